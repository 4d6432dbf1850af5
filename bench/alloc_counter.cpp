// Replaces the global allocation functions so the benchmarks can see every heap allocation,
// including those made inside Ogre, which links to the same operator new.

#include "alloc_counter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace mvx_bench {
// Constant-initialised, so allocations made by static constructors before main are counted too.
std::atomic<std::uint64_t> heap_allocations{0};
}

namespace {

void* allocate(std::size_t size) {
    // Relaxed order is enough because only the total matters and no other data is published
    // through it. Counting comes before malloc, so a failed attempt counts as well.
    mvx_bench::heap_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhaustion here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    mvx_bench::heap_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = std::max(sizeof(void*), std::size_t(alignment));
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
    // With alignment 32, a size of 20 rounds up to 32 and 33 to 64, but 0 stays 0, so one whole
    // alignment unit is requested instead.
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// An exception leaving a noexcept function would terminate the program, so bad_alloc becomes the
// null that nothrow callers test for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate_aligned(size, a); }

// Both malloc and aligned_alloc memory goes back through free, so every form below can ignore its
// size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
