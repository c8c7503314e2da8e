/*
 * Supplies the slow halves of a per-thread cache of small blocks: a freed block is linked into the
 * free list of its size class, or goes back to the heap when its class is full, its size has no
 * class or the thread is ending.
 */
#include "kiv/handle_cache.hpp"

namespace KIV::handle_cache {

__thread __attribute__((tls_model("initial-exec"))) Cache tCache;

namespace {

struct Reaper {
    Reaper() { tCache.reaped = true; }
    ~Reaper() {
        // Set before draining, so that a later free on this thread goes to the heap, not into a
        // drained list.
        tCache.dead = true;
        for (Block*& b : tCache.head)
            while (b) {
                Block* next = b->next;
                ::operator delete(b);
                b = next;
            }
    }
    Reaper(Reaper const&) = delete;
    Reaper& operator=(Reaper const&) = delete;
};

void startReaper() { static thread_local Reaper reaper; }

}  // namespace

void* allocSlow(std::size_t bytes) {
    std::size_t const c = classOf(bytes);
    return ::operator new(c < kClasses ? (c + 1) * kGrain : bytes);
}

void freeSlow(void* p, std::size_t bytes) noexcept {
    std::size_t const c = classOf(bytes);
    Cache& cache = tCache;
    if (c >= kClasses || cache.dead || cache.count[c] >= kMaxCached) {
        ::operator delete(p);
        return;
    }
    // the first block this thread caches
    startReaper();
    Block* b = static_cast<Block*>(p);
    b->next = cache.head[c];
    cache.head[c] = b;
    ++cache.count[c];
}

}  // namespace KIV::handle_cache
