// How the heap keeps large blocks.
#pragma once

namespace nalvo::platform {

// Keeps large heap blocks in mappings of their own, which go back to the system when freed. glibc
// otherwise raises the size from which it maps blocks each time it frees a mapped one (up to
// 32 MiB), and then serves such blocks from per-thread arenas whose free tops it keeps: after a
// storm of large requests handled on many threads, the process would stay grown. The size stays at
// glibc's own default, 128 KiB; fixing it is what turns the raising off. Applies to the whole process.
void keep_large_heap_blocks_mapped();

}  // namespace nalvo::platform
