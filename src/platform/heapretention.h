#pragma once

// Keeps the C library's heap from holding on to memory that threads have freed. Pictures
// decoded on two threads at once otherwise leave hundreds of MB behind in per-thread
// heaps, and every whole decoded picture raises the size below which freed blocks stay.
// Call before the threads start; it lasts for the process.
void LimitHeapRetention();
