// Handing the heap's free memory back, through glibc's malloc_trim.
#include "platform/memory_heap.hpp"

#include <malloc.h>

namespace nalvo::platform {

void give_free_heap_back() { (void)::malloc_trim(0); }

}  // namespace nalvo::platform
