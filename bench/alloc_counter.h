#pragma once
// Heap allocations made by this process, counted by the replacement operator new in
// alloc_counter.cpp. Read it before and after the code under test; the difference is what
// that code allocated (the renderer's threads are idle then, as nothing is drawn).

#include <atomic>
#include <cstdint>

namespace mvx_bench {

extern std::atomic<std::uint64_t> heap_allocations;

inline std::uint64_t allocations_so_far() { return heap_allocations.load(std::memory_order_relaxed); }

}  // namespace mvx_bench
