// The heap's threshold for mapping blocks apart, through glibc's mallopt.
#include "platform/memory_heap.hpp"

#include <malloc.h>

namespace nalvo::platform {

void keep_large_heap_blocks_mapped() { (void)::mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace nalvo::platform
