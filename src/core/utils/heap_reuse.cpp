#include "core/utils/heap_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velora {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Free space at the top of a heap is given back only past this much (the
    // default starts at 128 KiB and rarely grows past a few MiB).
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // Blocks below this size come from the heaps, so that they are reused
    // too; larger ones are mapped and unmapped on their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

}  // namespace velora
