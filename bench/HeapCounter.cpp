/*
 * Backs the plain, array and sized forms of global new and delete with malloc and free, updating
 * shared atomic counters while counting is on. Allocations and frees both feed one running net,
 * from which the peak is raised. Stop leaves the totals in place, so they can be read until the
 * next Start zeroes them.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench::heap {
namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};
std::atomic<std::int64_t> allocations{0};
std::atomic<std::int64_t> large{INT64_MAX};
std::atomic<std::int64_t> largeAllocations{0};

void Add(std::int64_t bytes) {
  const std::int64_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t high = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads high, so the loop ends once another thread has stored a peak at
  // least as large. With live 100 and peak 120, adding 50 raises the peak to 150; a later -50
  // leaves it there.
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

void Start(std::int64_t largeBytes) {
  large.store(largeBytes, std::memory_order_relaxed);
  largeAllocations.store(0, std::memory_order_relaxed);
  live.store(0, std::memory_order_relaxed);
  peak.store(0, std::memory_order_relaxed);
  allocations.store(0, std::memory_order_relaxed);
  counting.store(true, std::memory_order_seq_cst);
}

std::int64_t Stop() {
  counting.store(false, std::memory_order_seq_cst);
  return peak.load(std::memory_order_relaxed);
}

std::int64_t Allocations() { return allocations.load(std::memory_order_relaxed); }

std::int64_t LargeAllocations() { return largeAllocations.load(std::memory_order_relaxed); }

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which the next line would take for exhaustion.
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // Compares the requested size, whereas the net uses the usable size.
    if (static_cast<std::int64_t>(size) >= large.load(std::memory_order_relaxed)) {
      largeAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    Add(static_cast<std::int64_t>(malloc_usable_size(block)));
  }
  return block;
}

void Free(void* block) noexcept {
  if (!block) return;
  if (counting.load(std::memory_order_relaxed)) {
    // The size must be read while the block is still allocated.
    Add(-static_cast<std::int64_t>(malloc_usable_size(block)));
  }
  std::free(block);
}

}  // namespace bench::heap

void* operator new(std::size_t size) { return bench::heap::Allocate(size); }
void* operator new[](std::size_t size) { return bench::heap::Allocate(size); }
void operator delete(void* block) noexcept { bench::heap::Free(block); }
void operator delete[](void* block) noexcept { bench::heap::Free(block); }
void operator delete(void* block, std::size_t) noexcept { bench::heap::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { bench::heap::Free(block); }
