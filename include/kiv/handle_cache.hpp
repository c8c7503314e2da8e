// Small blocks for handles and their shared representations, kept per
// thread for reuse: a block makes and drops several handles per statement,
// and the general allocator costs more than the work they stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "ovcgir/export.hpp"

namespace KIV {

namespace handle_cache {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 8;       // blocks of 16 .. 128 bytes
constexpr std::size_t kMaxCached = 4096;  // per class and thread; the rest goes back

struct Block {
    Block* next;
};

// A thread's blocks.  Plain data in the initial-exec model, so that
// reaching it costs no call, and declared __thread, so that no access asks
// whether it needs a dynamic initialisation first (it never does: it starts
// zeroed); the reaper, made on the first block cached,
// gives the blocks back when the thread ends, and from then on blocks of
// that thread go straight to the general allocator.
struct Cache {
    Block* head[kClasses];
    uint16_t count[kClasses];
    bool reaped;
    bool dead;
};

extern __thread KIV_API __attribute__((tls_model("initial-exec"))) Cache tCache;

constexpr std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGrain; }

// What the inline paths leave to the general allocator or the reaper.
KIV_API void* allocSlow(std::size_t bytes);
KIV_API void freeSlow(void* p, std::size_t bytes) noexcept;

}  // namespace handle_cache

// A block of at least bytes; the same size goes back to cachedFree.  A
// cached block is handed out and taken back inline.
inline void* cachedAlloc(std::size_t bytes) {
    using namespace handle_cache;
    std::size_t const c = classOf(bytes);
    if (c < kClasses) {
        Cache& cache = tCache;
        if (Block* b = cache.head[c]) {
            cache.head[c] = b->next;
            --cache.count[c];
            return b;
        }
    }
    return allocSlow(bytes);
}

inline void cachedFree(void* p, std::size_t bytes) noexcept {
    using namespace handle_cache;
    if (!p) return;
    std::size_t const c = classOf(bytes);
    if (c < kClasses) {
        Cache& cache = tCache;
        if (cache.reaped && !cache.dead && cache.count[c] < kMaxCached) {
            Block* b = static_cast<Block*>(p);
            b->next = cache.head[c];
            cache.head[c] = b;
            ++cache.count[c];
            return;
        }
    }
    freeSlow(p, bytes);
}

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
