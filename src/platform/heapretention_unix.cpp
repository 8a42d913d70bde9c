#include "heapretention.h"

#include <malloc.h>

void LimitHeapRetention()
{
#ifdef __GLIBC__
    // One heap for all threads, so what one thread frees another reuses.
    mallopt(M_ARENA_MAX, 1);
    // Blocks from 16 MB up (whole decoded pictures) are mapped on their own and given
    // back when freed; a fixed value also keeps glibc from raising it after each one.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
}
