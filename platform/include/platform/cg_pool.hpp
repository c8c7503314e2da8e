// Arena pools of the IR context, interned strings and the object flags base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#define CG_API __attribute__((visibility("default")))

class CG_Ctx;

// An arena.  Objects placed in it are never destroyed one by one; memory
// given back with free() is kept on a size-class list and reused by later
// allocations of the same class, so scratch work does not grow the pool.
// A larger block given back serves a later request that would otherwise
// take a new chunk.
class CG_API MemPool {
public:
    explicit MemPool(std::size_t chunkBytes = 64 * 1024);
    ~MemPool();
    MemPool(MemPool const&) = delete;
    MemPool& operator=(MemPool const&) = delete;

    // A block from the free list of its size class, else carved from the
    // current chunk, else from a new chunk.
    void* alloc(std::size_t bytes) {
        std::size_t const n = bytes ? (bytes + kAlign - 1) & ~(kAlign - 1) : kAlign;
        std::size_t const cls = n / kAlign - 1;
        if (cls < kClasses && fFree[cls]) {
            FreeBlock* b = fFree[cls];
            fFree[cls] = b->next;
            fInUse += n;
            return b;
        }
        if (static_cast<std::size_t>(fEnd - fCur) >= n) {
            void* p = fCur;
            fCur += n;
            fInUse += n;
            return p;
        }
        return allocFromNewChunk(n);
    }
    void free(void* p, std::size_t bytes);

    template <class T, class... A>
    T* make(A&&... args) {
        static_assert(alignof(T) <= kAlign, "pool blocks are aligned to 8 bytes");
        return new (alloc(sizeof(T))) T(std::forward<A>(args)...);
    }
    template <class T>
    T* allocArray(std::size_t n) {
        static_assert(alignof(T) <= kAlign, "pool blocks are aligned to 8 bytes");
        if (n == 0) return nullptr;
        T* p = static_cast<T*>(alloc(sizeof(T) * n));
        for (std::size_t i = 0; i < n; ++i) new (p + i) T();
        return p;
    }
    template <class T>
    void freeArray(T* p, std::size_t n) {
        if (p) free(p, sizeof(T) * n);
    }
    char const* strdup(char const* s);
    // Whether p points into memory of this pool (one look at each chunk).
    bool owns(void const* p) const;

    // Bytes taken from the system, and bytes handed out and not given back.
    std::size_t bytesReserved() const { return fReserved; }
    std::size_t bytesInUse() const { return fInUse; }
    // The most bytes in use at any one time so far (in use rises only in
    // alloc and falls only in free, so free keeps the mark).
    std::size_t peakBytesInUse() const { return fPeakInUse > fInUse ? fPeakInUse : fInUse; }

    // Every block is aligned to this many bytes; sizes round up to it.
    static constexpr std::size_t kAlign = 8;

private:
    void* allocFromNewChunk(std::size_t n);
    static constexpr std::size_t kClasses = 128;  // free lists for 8 .. 1024 bytes
    struct Chunk;
    struct FreeBlock {
        FreeBlock* next;
    };
    // a block above the size classes given back, for a later request of
    // its size (a descriptor of many dimensions is dropped and made again)
    struct LargeBlock {
        LargeBlock* next;
        std::size_t bytes;
    };
    Chunk* fChunks = nullptr;
    char* fCur = nullptr;
    char* fEnd = nullptr;
    std::size_t fChunkBytes;
    std::size_t fReserved = 0;
    std::size_t fInUse = 0;
    std::size_t fPeakInUse = 0;
    FreeBlock* fFree[kClasses] = {};
    LargeBlock* fLarge = nullptr;
};

// Scratch array of n value-initialised entries from a pool, given back
// when it goes out of scope.
template <class T>
class ScratchArray {
public:
    ScratchArray(MemPool& pool, std::size_t n) : fPool(pool), fData(pool.allocArray<T>(n)), fSize(n) {}
    ~ScratchArray() { fPool.freeArray(fData, fSize); }
    ScratchArray(ScratchArray const&) = delete;
    ScratchArray& operator=(ScratchArray const&) = delete;
    T* data() const { return fData; }
    T& operator[](std::size_t i) const { return fData[i]; }

private:
    MemPool& fPool;
    T* fData;
    std::size_t fSize;
};

CG_API MemPool* cg_pool_create_(CG_Ctx* ctx);
CG_API void cg_pool_destroy(CG_Ctx* ctx, MemPool* pool);
CG_API MemPool* cg_ctx_pool0(CG_Ctx* ctx);

// A growable array whose storage lives in a pool; trivially destructible so
// that it may sit inside pool objects.
template <class T>
class PoolVector {
public:
    std::size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    T& operator[](std::size_t i) { return fData[i]; }
    T const& operator[](std::size_t i) const { return fData[i]; }
    T* begin() { return fData; }
    T* end() { return fData + fSize; }
    T const* begin() const { return fData; }
    T const* end() const { return fData + fSize; }
    T& back() { return fData[fSize - 1]; }
    void push_back(MemPool& pool, T const& v) {
        if (fSize == fCap) grow(pool);
        fData[fSize++] = v;
    }
    void clear() { fSize = 0; }
    void release(MemPool& pool) {
        pool.freeArray(fData, fCap);
        fData = nullptr;
        fSize = fCap = 0;
    }

private:
    void grow(MemPool& pool) {
        std::size_t cap = fCap ? fCap * 2 : 4;
        T* d = static_cast<T*>(pool.alloc(sizeof(T) * cap));
        if (fSize) std::memcpy(static_cast<void*>(d), static_cast<void const*>(fData), sizeof(T) * fSize);
        pool.freeArray(fData, fCap);
        fData = d;
        fCap = cap;
    }
    T* fData = nullptr;
    std::size_t fSize = 0;
    std::size_t fCap = 0;
};

// Flags of every IR object.
class CG_API CG_Obj {
public:
    uint32_t flags() const { return fFlags; }
    void setFlags(uint32_t f) { fFlags |= f; }
    void clearFlags(uint32_t f) { fFlags &= ~f; }
    bool hasFlags(uint32_t f) const { return (fFlags & f) == f; }

protected:
    uint32_t fFlags = 0;
};

namespace CG {

// An interned string: one object per distinct text in a context, so
// pointer equality is text equality.
class Symbol;
class Scope;
struct Numbered;

class CG_API String {
public:
    // the text follows the object, in the same block
    char const* text() const { return reinterpret_cast<char const*>(this + 1); }
    std::size_t length() const { return fLength; }
    // (computed from the text: the context's table keeps the hashes of its
    // strings itself)
    std::size_t hash() const;
    String(String const&) = delete;
    String& operator=(String const&) = delete;

private:
    friend class ::CG_Ctx;
    friend class Scope;
    explicit String(std::size_t n) : fLength(static_cast<uint32_t>(n)) {}
    // A string of the n characters of text (and a terminating zero).
    static String* make(MemPool& pool, char const* text, std::size_t n) { return make(pool, text, n, n); }
    // A string of length characters, the first n of them text's, the rest
    // for the maker to write (and a terminating zero).
    static String* make(MemPool& pool, char const* text, std::size_t n, std::size_t length) {
        auto* s = new (pool.alloc(sizeof(String) + length + 1)) String(length);
        char* copy = reinterpret_cast<char*>(s + 1);
        std::memcpy(copy, text, n);
        copy[length] = '\0';
        return s;
    }
    // The header is five 4-byte words, so that the text follows it at a
    // 4-byte boundary: the two pointers are kept in pairs of words.
    template <class T>
    static T* load(uint32_t const (&w)[2]) {
        T* p;
        std::memcpy(&p, w, sizeof p);
        return p;
    }
    template <class T>
    static void store(uint32_t (&w)[2], T* p) {
        std::memcpy(w, &p, sizeof p);
    }
    // The symbol of this name while one scope alone binds it, and whether
    // the scopes' tables keep the name instead (the low bit of the word:
    // a symbol is aligned to 8 bytes).  The scopes' business; see Scope.
    Symbol* soleBinding() const {
        return reinterpret_cast<Symbol*>(reinterpret_cast<uintptr_t>(load<void>(fSoleBinding)) & ~uintptr_t{1});
    }
    bool boundInTables() const { return reinterpret_cast<uintptr_t>(load<void>(fSoleBinding)) & 1u; }
    void setSoleBinding(Symbol* s) { store(fSoleBinding, s); }
    void setBoundInTables() { store(fSoleBinding, reinterpret_cast<void*>(uintptr_t{1})); }
    // the names made from this one by numbering, by number (the context's
    // business; see CG_Ctx::numberedName)
    Numbered* numbered() const { return load<Numbered>(fNumbered); }
    void setNumbered(Numbered* n) { store(fNumbered, n); }
    uint32_t fLength;  // the context refuses longer texts
    uint32_t fSoleBinding[2] = {0, 0};
    uint32_t fNumbered[2] = {0, 0};
};
static_assert(sizeof(String) == 20 && alignof(String) == 4, "a string's header is five 4-byte words");

}  // namespace CG

CG_API CG::String* cg_string_create(CG_Ctx* ctx, char const* text);
CG_API char const* cg_string_toascii(CG::String const* s);
// Orders like strcmp; a null string sorts before every other.
CG_API int cg_strcmp(CG::String const* a, CG::String const* b);
