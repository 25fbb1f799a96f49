// The heap's free memory, handed back to the system on request.
#pragma once

namespace nalvo::platform {

// Returns the free pages of every heap arena to the system. Freed blocks otherwise stay with the
// process for reuse, large ones too once the allocator has seen a few freed: it then raises the
// size from which it maps blocks apart, and serves them from arenas it seldom shrinks.
void give_free_heap_back();

}  // namespace nalvo::platform
