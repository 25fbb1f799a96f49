// Handing the heap's free memory back to the system.
#pragma once

namespace nalvo::platform {

// Returns the free pages of every heap arena to the system, and the main arena's free top. Freed
// blocks otherwise stay with the process for reuse. The heap's own thresholds are left alone on
// purpose: fixing them process-wide would make the web engine map and fault in its large frame
// buffers anew at every frame.
void give_free_heap_back();

}  // namespace nalvo::platform
