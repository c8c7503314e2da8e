#include <cstdlib>

#include "platform/cg_ctx.hpp"

struct MemPool::Chunk {
    Chunk* next;
    std::size_t bytes;
};

namespace {
constexpr std::size_t roundUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }
}  // namespace

MemPool::MemPool(std::size_t chunkBytes) : fChunkBytes(chunkBytes) {}

MemPool::~MemPool() {
    while (fChunks) {
        Chunk* next = fChunks->next;
        std::free(fChunks);
        fChunks = next;
    }
}

void* MemPool::allocFromNewChunk(std::size_t n) {
    // a large block given back that fits, not more than twice as large
    for (LargeBlock** at = &fLarge; *at; at = &(*at)->next) {
        LargeBlock* b = *at;
        if (b->bytes < n || b->bytes / 2 > n) continue;
        *at = b->next;
        fInUse += n;
        return b;
    }
    std::size_t want = n > fChunkBytes / 4 ? n : fChunkBytes;
    std::size_t header = roundUp(sizeof(Chunk), kAlign);
    auto* c = static_cast<Chunk*>(std::malloc(header + want));
    if (!c) throw std::bad_alloc();
    c->next = fChunks;
    c->bytes = want;
    fChunks = c;
    fReserved += header + want;
    fInUse += n;
    char* base = reinterpret_cast<char*>(c) + header;
    if (want != fChunkBytes) {
        // a large block gets a chunk of its own; the current chunk stays
        return base;
    }
    fCur = base + n;
    fEnd = base + want;
    return base;
}

void MemPool::free(void* p, std::size_t bytes) {
    if (!p) return;
    std::size_t n = roundUp(bytes ? bytes : 1, kAlign);
    if (fInUse > fPeakInUse) fPeakInUse = fInUse;
    fInUse -= n;
    std::size_t cls = n / kAlign - 1;
    if (cls < kClasses) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = fFree[cls];
        fFree[cls] = b;
    } else {
        // (its memory stays with the pool until it is destroyed)
        fLarge = new (p) LargeBlock{fLarge, n};
    }
}

bool MemPool::owns(void const* p) const {
    // (addresses compared as integers: p may belong to no chunk at all)
    auto const at = reinterpret_cast<std::uintptr_t>(p);
    std::size_t header = roundUp(sizeof(Chunk), kAlign);
    for (Chunk const* c = fChunks; c; c = c->next) {
        auto const base = reinterpret_cast<std::uintptr_t>(c) + header;
        if (at >= base && at < base + c->bytes) return true;
    }
    return false;
}

char const* MemPool::strdup(char const* s) {
    std::size_t n = std::strlen(s);
    char* p = static_cast<char*>(alloc(n + 1));
    std::memcpy(p, s, n + 1);
    return p;
}
