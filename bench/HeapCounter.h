// A count of the heap bytes the process holds, for the peak-memory
// benchmark. The benchmark executable replaces the global operator new and
// delete (HeapCounter.cpp); the stand-in host and the module, which are
// shared objects, allocate through them too. Counting is off except between
// Start and Stop, so the other benchmarks pay one relaxed load per call.
#pragma once

#include <cstdint>

namespace bench::heap {

// Starts counting from zero: what is freed from then on counts negative,
// what is allocated positive (malloc_usable_size of each block). An
// allocation of at least largeBytes counts as large too.
void Start(std::int64_t largeBytes = INT64_MAX);
// Stops counting; returns the highest net count reached since Start, in
// bytes (0 when nothing was added).
std::int64_t Stop();
// The number of operator new calls counted since Start.
std::int64_t Allocations();
// The number of large allocations counted since Start.
std::int64_t LargeAllocations();

}  // namespace bench::heap
