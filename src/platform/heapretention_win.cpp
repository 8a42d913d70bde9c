#include "heapretention.h"

// The Windows heap has no per-thread arenas to limit.
void LimitHeapRetention() {}
