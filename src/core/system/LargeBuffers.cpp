#include "core/system/LargeBuffers.h"

#include <malloc.h>

namespace platform {

void keepLargeBuffersMapped()
{
    // Blocks up to 32 MiB (a 4K frame) come from the heap rather than from mappings of their own,
    // which are unmapped when freed; and the heap keeps up to 64 MiB free at its top. Larger
    // frames (8K) are still mapped and unmapped each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void shareOneHeapBetweenThreads()
{
    mallopt(M_ARENA_MAX, 1);
}

void returnFreeMemory()
{
    malloc_trim(0);
}

} // namespace platform
