#include "heapretention.h"

#include <malloc.h>
#include <windows.h>

namespace {
// From the Windows 8.1 SDK; MinGW-w64's headers do not name it yet.
constexpr auto HeapOptimizeResources = static_cast<HEAP_INFORMATION_CLASS>(3);
struct HeapOptimizeResourcesInformation
{
    DWORD version = 1; // HEAP_OPTIMIZE_RESOURCES_CURRENT_VERSION
    DWORD flags = 0;
};

void optimizeResources(HANDLE heap)
{
    HeapOptimizeResourcesInformation information;
    // Windows before 8.1 refuses the class; the heap then stays as it was.
    if (heap)
        HeapSetInformation(heap, HeapOptimizeResources, &information, sizeof information);
}
} // namespace

// Blocks of a megabyte and more (whole decoded pictures) are mapped on their own and go
// back to the system when freed. What stays behind are the heap segments that many
// smaller blocks (rows, tiles, metadata) filled on two threads at once: asked to, the
// heap decommits the free pages of those at once instead of keeping them for later.
// GLib, libvips and exiv2 allocate through msvcrt's malloc, whose heap is its own on
// some Windows versions, so both the process heap and the C library's are asked.
void LimitHeapRetention()
{
    optimizeResources(GetProcessHeap());
    const auto crtHeap = reinterpret_cast<HANDLE>(_get_heap_handle());
    if (crtHeap != GetProcessHeap())
        optimizeResources(crtHeap);
}
