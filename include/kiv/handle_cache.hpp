// Small blocks for handles and their shared representations, kept per
// thread for reuse: a block makes and drops several handles per statement,
// and the general allocator costs more than the work they stand for.
#pragma once

#include <cstddef>
#include <new>

#include "ovcgir/export.hpp"

namespace KIV {

// A block of at least bytes; the same size goes back to cachedFree.
KIV_API void* cachedAlloc(std::size_t bytes);
KIV_API void cachedFree(void* p, std::size_t bytes) noexcept;

// An allocator over the cache, for boost::allocate_shared.
template <class T>
struct CachingAllocator {
    using value_type = T;
    CachingAllocator() = default;
    template <class U>
    CachingAllocator(CachingAllocator<U> const&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(cachedAlloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { cachedFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(CachingAllocator<U> const&) const {
        return true;
    }
    template <class U>
    bool operator!=(CachingAllocator<U> const&) const {
        return false;
    }
};

}  // namespace KIV

// Class-level allocation of a handle class from the cache (handles are
// made with new, possibly nothrow, and given back with delete).  The
// nothrow delete gives back a block whose constructor threw.
#define KIV_CACHED_ALLOCATION(Class)                                                                    \
    static void* operator new(std::size_t n) { return ::KIV::cachedAlloc(n); }                          \
    static void* operator new(std::size_t n, std::nothrow_t const&) noexcept {                          \
        try {                                                                                           \
            return ::KIV::cachedAlloc(n);                                                               \
        } catch (...) {                                                                                 \
            return nullptr;                                                                             \
        }                                                                                               \
    }                                                                                                   \
    static void operator delete(void* p, std::size_t n) noexcept { ::KIV::cachedFree(p, n); }           \
    static void operator delete(void* p, std::nothrow_t const&) noexcept { ::KIV::cachedFree(p, sizeof(Class)); }
