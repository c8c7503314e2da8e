#include "kiv/handle_cache.hpp"

#include <cstdint>

namespace KIV {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 8;      // blocks of 16 .. 128 bytes
constexpr std::size_t kMaxCached = 4096;  // per class and thread; the rest goes back

struct Block {
    Block* next;
};

// A thread's blocks.  Plain data in the initial-exec model, so that
// reaching it costs no call; the reaper, made on the first block cached,
// gives the blocks back when the thread ends, and from then on blocks of
// that thread go straight to the general allocator.
struct Cache {
    Block* head[kClasses];
    uint16_t count[kClasses];
    bool reaped;
    bool dead;
};

__attribute__((tls_model("initial-exec"))) thread_local Cache tCache;

struct Reaper {
    Reaper() { tCache.reaped = true; }
    ~Reaper() {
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

std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGrain; }

}  // namespace

void* cachedAlloc(std::size_t bytes) {
    std::size_t const c = classOf(bytes);
    if (c >= kClasses) return ::operator new(bytes);
    Cache& cache = tCache;
    if (Block* b = cache.head[c]) {
        cache.head[c] = b->next;
        --cache.count[c];
        return b;
    }
    return ::operator new((c + 1) * kGrain);
}

void cachedFree(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    std::size_t const c = classOf(bytes);
    Cache& cache = tCache;
    if (c >= kClasses || cache.dead || cache.count[c] >= kMaxCached) {
        ::operator delete(p);
        return;
    }
    if (!cache.reaped) startReaper();
    Block* b = static_cast<Block*>(p);
    b->next = cache.head[c];
    cache.head[c] = b;
    ++cache.count[c];
}

}  // namespace KIV
