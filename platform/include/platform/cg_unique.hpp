// Keys of the objects a context keeps one of per distinct value (types and
// symbolic sizes): a family and code word, then the parameters as words
// (part pointers, counts, bit patterns).  A lookup and the insertion after
// it hash the key once, and no text is formatted on the way.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace CG {

enum class UniqueFamily : uint8_t { Builtin = 1, Type = 2, Size = 3 };

class UniqueKey {
public:
    UniqueKey(UniqueFamily family, unsigned code) { add((static_cast<uint64_t>(family) << 32) | code); }
    UniqueKey(UniqueKey const&) = delete;
    UniqueKey& operator=(UniqueKey const&) = delete;

    void add(uint64_t w) {
        if (fSize == fCap) grow();
        fWords[fSize++] = w;
    }
    void add(void const* p) { add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
    // A pointer with a flag in its low bit (the objects keyed are 8-aligned).
    void add(void const* p, bool flag) { add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) | (flag ? 1u : 0u)); }
    // A real by its bits: -0 and 0 are one value, and so are all NaNs.
    void addReal(double d) {
        d += 0.0;
        if (d != d) d = std::numeric_limits<double>::quiet_NaN();
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        add(b);
    }

    uint64_t const* words() const { return fWords; }
    uint32_t size() const { return fSize; }
    // Computed once the key is complete, on the first call: the lookup and
    // the insertion after it share it.
    uint64_t hash() const {
        if (!fHashed) {
            // the products do not wait for each other; the sum waits only
            // for a rotation and an addition per word
            uint64_t h = fSize;
            for (uint32_t i = 0; i < fSize; ++i) h = ((h << 23) | (h >> 41)) + fWords[i] * 0x9e3779b97f4a7c15ull;
            h ^= h >> 32;
            h *= 0xd6e8feb86659fd93ull;
            h ^= h >> 29;
            fHash = h;
            fHashed = true;
        }
        return fHash;
    }
    bool sameWords(uint64_t const* w, uint64_t n) const {
        if (n != fSize) return false;
        for (uint32_t i = 0; i < fSize; ++i)
            if (w[i] != fWords[i]) return false;
        return true;
    }

private:
    void grow() {
        std::unique_ptr<uint64_t[]> more(new uint64_t[fCap * 2]);
        std::memcpy(more.get(), fWords, sizeof(uint64_t) * fSize);
        fCap *= 2;
        fHeap = std::move(more);
        fWords = fHeap.get();
    }
    static constexpr uint32_t kInline = 12;
    uint64_t fInline[kInline];
    uint64_t* fWords = fInline;
    std::unique_ptr<uint64_t[]> fHeap;
    uint32_t fSize = 0;
    uint32_t fCap = kInline;
    mutable uint64_t fHash = 0;
    mutable bool fHashed = false;
};

}  // namespace CG
