#include <sys/mman.h>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cg_except.hpp"
#include "platform/cg_facade.hpp"
#include "platform/cg_tags.hpp"
#include "platform/fxp_analysis.hpp"

namespace {

// FNV-1a: cheap, and good enough for names and short keys.
std::size_t hashText(char const* t, std::size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(t[i])) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

// "00", "01", ... "99": the decimal digits of a number below 100
char const kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

std::size_t hashPointer(void const* p) {
    uint64_t h = reinterpret_cast<uintptr_t>(p);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// Storage for the large tables of a context: past 2 MiB, in huge pages
// where the system gives them, so that a lookup in a table of millions of
// entries costs one cache miss and no page walk.
template <class T>
struct TableAllocator {
    using value_type = T;
    static constexpr std::size_t kHuge = std::size_t(2) << 20;
    TableAllocator() = default;
    template <class U>
    TableAllocator(TableAllocator<U> const&) {}
    T* allocate(std::size_t n) {
        std::size_t const bytes = n * sizeof(T);
        if (bytes < kHuge) return static_cast<T*>(::operator new(bytes));
        std::size_t const rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, rounded);
        if (!p) throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);  // advice only: no huge pages is fine
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kHuge)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(TableAllocator<U> const&) const {
        return true;
    }
    template <class U>
    bool operator!=(TableAllocator<U> const&) const {
        return false;
    }
};

// The interned strings: open addressing, the table twice the count at
// least; each slot keeps the hash, so that a probe reads no string.
class StringTable {
public:
    StringTable() : fSlots(1024) {}
    // The string of the text, or null with *free the slot for it.
    CG::String* find(char const* text, std::size_t n, std::size_t h, std::size_t* free) const {
        std::size_t const mask = fSlots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot const& s = fSlots[i];
            if (!s.string) {
                *free = i;
                return nullptr;
            }
            if (s.hash == h && s.string->length() == n && std::memcmp(s.string->text(), text, n) == 0)
                return s.string;
        }
    }
    // Fills the free slot that find() gave, with nothing added since.
    void add(std::size_t free, CG::String* s, std::size_t h) {
        fSlots[free] = Slot{h, s};
        if (++fCount * 2 <= fSlots.size()) return;
        std::vector<Slot, TableAllocator<Slot>> old(fSlots.size() * 2);
        old.swap(fSlots);
        std::size_t const mask = fSlots.size() - 1;
        for (Slot const& o : old) {
            if (!o.string) continue;
            std::size_t i = o.hash & mask;
            while (fSlots[i].string) i = (i + 1) & mask;
            fSlots[i] = o;
        }
    }

private:
    struct Slot {
        std::size_t hash = 0;
        CG::String* string = nullptr;
    };
    std::vector<Slot, TableAllocator<Slot>> fSlots;
    std::size_t fCount = 0;
};

// Whether a text is base '_' k with k > 0 in decimal (no leading zero, at
// most 32 bits); then the base's length and k.
bool splitNumbered(char const* text, std::size_t n, std::size_t* baseLength, unsigned* k) {
    std::size_t i = n;
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
    std::size_t const digits = n - i;
    if (digits == 0 || digits > 10 || i < 2 || text[i - 1] != '_' || text[i] == '0') return false;
    uint64_t v = 0;
    for (std::size_t j = i; j < n; ++j) v = v * 10 + static_cast<uint64_t>(text[j] - '0');
    if (v > UINT32_MAX) return false;
    *baseLength = i - 1;
    *k = static_cast<unsigned>(v);
    return true;
}

// The hashes of the strings of the table that have the numbered form: a
// numbered name is made without looking at the table unless the filter
// says its text may be there.
class NumberedFilter {
public:
    NumberedFilter() : fBits(kStartWords, 0) {}
    bool mayContain(std::size_t h) const { return has(h, fBits); }
    bool empty() const { return fHashes.empty(); }
    void add(std::size_t h) {
        fHashes.push_back(h);
        if (fHashes.size() * 8 > fBits.size() * 64) {
            std::vector<uint64_t> bits(fBits.size() * 2, 0);
            for (std::size_t old : fHashes) set(old, bits);
            fBits.swap(bits);
        } else {
            set(h, fBits);
        }
    }

private:
    static constexpr std::size_t kStartWords = 128;
    static std::size_t bit(std::size_t h, std::size_t i, std::size_t words) {
        uint64_t const x = static_cast<uint64_t>(h);
        return static_cast<std::size_t>((i ? x >> 32 : x) % (words * 64));
    }
    static void set(std::size_t h, std::vector<uint64_t>& bits) {
        for (std::size_t i = 0; i < 2; ++i) {
            std::size_t const b = bit(h, i, bits.size());
            bits[b / 64] |= uint64_t(1) << (b % 64);
        }
    }
    static bool has(std::size_t h, std::vector<uint64_t> const& bits) {
        for (std::size_t i = 0; i < 2; ++i) {
            std::size_t const b = bit(h, i, bits.size());
            if (!(bits[b / 64] & (uint64_t(1) << (b % 64)))) return false;
        }
        return true;
    }
    std::vector<uint64_t> fBits;
    std::vector<std::size_t> fHashes;
};

// The uniqued objects by typed key: open addressing, the table twice the
// count at least; each slot keeps the key's hash, so that a probe reads a
// stored key only when the hashes agree.  A stored key lives in the pool:
// the object, the word count, then the words.
class UniqueTable {
public:
    UniqueTable() : fSlots(1024) {}
    void* find(CG::UniqueKey const& k) const {
        uint64_t const h = k.hash();
        Slot const* slots = fSlots.data();
        for (std::size_t i = h & fMask;; i = (i + 1) & fMask) {
            Slot const& s = slots[i];
            if (!s.entry) return nullptr;
            if (s.hash == h && k.sameWords(s.entry + 2, s.entry[1]))
                return reinterpret_cast<void*>(static_cast<uintptr_t>(s.entry[0]));
        }
    }
    // A key that find() did not find; objects made since may have grown
    // the table, so the slot is probed for again (the hash is the key's).
    void add(MemPool& pool, CG::UniqueKey const& k, void* object) {
        uint32_t const n = k.size();
        auto* e = static_cast<uint64_t*>(pool.alloc(sizeof(uint64_t) * (n + 2)));
        e[0] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
        e[1] = n;
        std::memcpy(e + 2, k.words(), sizeof(uint64_t) * n);
        if ((fCount + 1) * 2 > fSlots.size()) grow();
        place(Slot{k.hash(), e});
        ++fCount;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        uint64_t* entry = nullptr;
    };
    void place(Slot s) {
        std::size_t i = s.hash & fMask;
        while (fSlots[i].entry) i = (i + 1) & fMask;
        fSlots[i] = s;
    }
    void grow() {
        std::vector<Slot, TableAllocator<Slot>> old(fSlots.size() * 2);
        old.swap(fSlots);
        fMask = fSlots.size() - 1;
        for (Slot const& o : old)
            if (o.entry) place(o);
    }
    std::vector<Slot, TableAllocator<Slot>> fSlots;
    std::size_t fMask = fSlots.size() - 1;
    std::size_t fCount = 0;
};

}  // namespace

namespace CG {
// The numbered names of a base, by number (0 is never used); pool storage.
// The first kPage numbers are in one array that doubles as it fills; the
// numbers past them in pages of kPage that stay where they are made, so
// that a base numbered a million times copies no array of a million.
struct Numbered {
    static constexpr uint32_t kPage = 256;
    String** first = nullptr;  // numbers below firstCap (at most kPage)
    uint32_t firstCap = 0;
    uint32_t numPages = 0;     // pages[p] holds numbers p * kPage on, p > 0
    String*** pages = nullptr;

    String* at(unsigned k) const {
        if (k < firstCap) return first[k];
        unsigned const p = k / kPage;
        return p && p < numPages && pages[p] ? pages[p][k % kPage] : nullptr;
    }
    // The place of number k, made (empty) when there is none.
    String*& slot(MemPool& pool, unsigned k) {
        if (k < kPage) {
            if (k >= firstCap) grow(pool, first, firstCap, k, 8);
            return first[k];
        }
        unsigned const p = k / kPage;
        if (p >= numPages) grow(pool, pages, numPages, p, 4);
        if (!pages[p]) pages[p] = pool.allocArray<String*>(kPage);
        return pages[p][k % kPage];
    }

private:
    // Gives array (of cap entries, none at first) room for index k, doubling
    // from start, its entries kept.
    template <class T>
    static void grow(MemPool& pool, T*& array, uint32_t& cap, unsigned k, uint32_t start) {
        uint32_t n = cap ? cap : start;
        while (n <= k) n *= 2;
        T* grown = pool.allocArray<T>(n);
        if (cap) std::memcpy(grown, array, sizeof(T) * cap);
        pool.freeArray(array, cap);
        array = grown;
        cap = n;
    }
};
}  // namespace CG

struct CG_Ctx::Impl {
    StringTable strings;
    NumberedFilter numbered;
    std::vector<CG::MathModes const*> modes;  // the distinct modes attached so far
    CG::MathModes const* lastModes = nullptr;
    UniqueTable unique;
    std::unordered_map<std::string, void*> interned;
    fxpHWWordLengths embeddedWords;
    CG::TagHandlerRegistry handlers;
};

CG_Ctx::CG_Ctx() : fImpl(new Impl), fTypeChecker(new CG::TypeChecker), fDefaultScope(nullptr) {
    fDefaultScope = createScope(nullptr);
    fIntrinsicScope = createScope(nullptr);
    fLibraryScope = createScope(nullptr);
    fTflScope = createScope(nullptr);
}

CG::MathModes const* CG_Ctx::sharedModes(CG::MathModes const& m) {
    // a handful of combinations in practice; past that, each gets its own
    // a construction asks for the same modes over and over
    CG::MathModes const*& last = fImpl->lastModes;
    if (last && *last == m) return last;
    auto& all = fImpl->modes;
    for (CG::MathModes const* known : all)
        if (*known == m) return last = known;
    CG::MathModes const* made = fPool0.make<CG::MathModes>(m);
    if (all.size() < 64) all.push_back(made);
    return last = made;
}

CG::TagHandlerRegistry* CG_Ctx::handlerRegistry() const { return &fImpl->handlers; }

void* CG_Ctx::findInterned(std::string const& key) const {
    auto it = fImpl->interned.find(key);
    return it == fImpl->interned.end() ? nullptr : it->second;
}

void CG_Ctx::intern(std::string const& key, void* object) { fImpl->interned.emplace(key, object); }

void* CG_Ctx::findUnique(CG::UniqueKey const& key) const { return fImpl->unique.find(key); }

void CG_Ctx::addUnique(CG::UniqueKey const& key, void* object) { fImpl->unique.add(fPool0, key, object); }

CG_Ctx::~CG_Ctx() {
    delete fTypeChecker;
    delete fImpl;
}

CG::String* CG_Ctx::internString(char const* text) { return internString(text, std::strlen(text)); }

// The string of a text if there is one: in the table, or numbered with
// its base (a base may itself be numbered).
// *numbered tells whether a text found nowhere has the numbered form.
CG::String* CG_Ctx::existingString(char const* text, std::size_t n, std::size_t h, std::size_t* free,
                                   bool* numbered) const {
    *numbered = false;
    if (CG::String* s = fImpl->strings.find(text, n, h, free)) return s;
    std::size_t baseLength = 0;
    unsigned k = 0;
    if (!splitNumbered(text, n, &baseLength, &k)) return nullptr;
    *numbered = true;
    std::size_t ignored = 0;
    bool baseNumbered = false;
    CG::String const* base = existingString(text, baseLength, hashText(text, baseLength), &ignored, &baseNumbered);
    CG::Numbered const* list = base ? base->numbered() : nullptr;
    return list ? list->at(k) : nullptr;
}

CG::String* CG_Ctx::internString(char const* text, std::size_t n) {
    if (n > UINT32_MAX) client_assertion_failed("platform\\cg_ctx", __LINE__, "a string of 4 GiB or more");
    std::size_t const h = hashText(text, n);
    std::size_t free = 0;
    bool numbered = false;
    if (CG::String* known = existingString(text, n, h, &free, &numbered)) return known;
    CG::String* made = CG::String::make(fPool0, text, n);
    fImpl->strings.add(free, made, h);
    if (numbered) fImpl->numbered.add(h);
    return made;
}

CG::String* CG_Ctx::numberedName(CG::String* base, unsigned k) {
    CG::Numbered* list = base->numbered();
    if (CG::String* known = list ? list->at(k) : nullptr) return known;
    // the text, base '_' k, written in place: k from its last digits, two
    // at a time
    std::size_t const stem = base->length();
    int digits = 1;
    for (uint64_t p = 10; digits < 10 && k >= p; p *= 10) ++digits;
    std::size_t const n = stem + 1 + static_cast<std::size_t>(digits);
    if (n > UINT32_MAX) client_assertion_failed("platform\\cg_ctx", __LINE__, "a string of 4 GiB or more");
    CG::String* made = CG::String::make(fPool0, base->text(), stem, n);
    char* text = reinterpret_cast<char*>(made + 1);
    text[stem] = '_';
    char* d = text + n;
    unsigned v = k;
    for (; v >= 100; v /= 100) {
        d -= 2;
        std::memcpy(d, kDigitPairs + 2 * (v % 100), 2);
    }
    if (v >= 10)
        std::memcpy(d - 2, kDigitPairs + 2 * v, 2);
    else
        d[-1] = static_cast<char>('0' + v);
    // a text the table may hold is looked up there: one object per text;
    // while the table holds no text of the numbered form, none is hashed
    if (!fImpl->numbered.empty()) {
        std::size_t const h = hashText(text, n);
        std::size_t free = 0;
        if (fImpl->numbered.mayContain(h))
            if (CG::String* s = fImpl->strings.find(text, n, h, &free)) {
                fPool0.free(made, sizeof(CG::String) + n + 1);
                return s;
            }
    }
    if (!list) {
        list = fPool0.make<CG::Numbered>();
        base->setNumbered(list);
    }
    list->slot(fPool0, k) = made;
    return made;
}

std::size_t CG::String::hash() const { return hashText(text(), fLength); }

CG::Scope* CG_Ctx::createScope(CG::Scope* parent) {
    auto* s = fPool0.make<CG::Scope>(CG::Scope(this, parent));
    if (parent) {
        if (parent->fLastChild)
            parent->fLastChild->fNextSibling = s;
        else
            parent->fFirstChild = s;
        parent->fLastChild = s;
    }
    return s;
}

CG::Cfg* CG_Ctx::createCfg(CG::Fcn* fcn) {
    auto* g = fPool0.make<CG::Cfg>(CG::Cfg(this, fcn));
    CG::NodeFactory nf(this, g);
    g->fStart = nf.boundaryStmt(CG::OP::START_STMT);
    g->fEnd = nf.boundaryStmt(CG::OP::END_STMT);
    nf.link(g->fStart, g->fEnd);
    return g;
}

fxpHWWordLengths CG_Ctx::getEmbeddedHWWordLengths() const { return fImpl->embeddedWords; }

void CG_Ctx::setEmbeddedHWWordLengths(fxpHWWordLengths const& w) {
    if (w.charBits <= 0 || w.shortBits <= 0 || w.intBits <= 0 || w.longBits <= 0 || w.longLongBits <= 0)
        client_assertion_failed("platform\\cg_ctx", __LINE__, "word lengths must be positive");
    fImpl->embeddedWords = w;
}

CG_Ctx* cg_ctx_create() { return new CG_Ctx; }
void cg_ctx_destroy(CG_Ctx* ctx) { delete ctx; }

MemPool* cg_pool_create_(CG_Ctx*) { return new MemPool; }
void cg_pool_destroy(CG_Ctx*, MemPool* pool) { delete pool; }
MemPool* cg_ctx_pool0(CG_Ctx* ctx) { return &ctx->pool0(); }

CG::String* cg_string_create(CG_Ctx* ctx, char const* text) { return ctx->internString(text ? text : ""); }
char const* cg_string_toascii(CG::String const* s) { return s ? s->text() : ""; }
int cg_strcmp(CG::String const* a, CG::String const* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return std::strcmp(a->text(), b->text());
}


namespace CG {

// ---------------------------------------------------------------- scopes

Symbol* Scope::add(int kind, String* name, void* object) {
    // the symbol and the object it names in one block
    auto* s = new (fCtx->pool0().alloc(sizeof(Symbol) + sizeof(void*))) Symbol(kind, name, this);
    *reinterpret_cast<void**>(s + 1) = object;
    return link(s);
}

Symbol* Scope::link(Symbol* s) {
    String* name = s->fName;
    if (fLast)
        fLast->fNext = s;
    else
        fFirst = s;
    fLast = s;
    if (name) bind(s);
    return s;
}

// The slot of name in a table that has one free slot at least.
Scope::SymbolSlot* Scope::slotOf(String const* name) const {
    uint32_t const mask = fTableCap - 1;
    for (uint32_t i = static_cast<uint32_t>(hashPointer(name)) & mask;; i = (i + 1) & mask)
        if (!fTable[i].name || fTable[i].name == name) return &fTable[i];
}

void Scope::bind(Symbol* s) {
    String* name = s->fName;
    if (!name->boundInTables()) {
        Symbol* sole = name->soleBinding();
        if (!sole || sole->fScope == this) {
            name->setSoleBinding(s);
            return;
        }
        // a second scope binds the name: from now on the tables keep it
        name->setBoundInTables();
        sole->fScope->tableInsert(sole);
    }
    tableInsert(s);
}

void Scope::tableInsert(Symbol* s) {
    if ((fTableCount + 1) * 2 > fTableCap) {
        MemPool& pool = fCtx->pool0();
        SymbolSlot* old = fTable;
        uint32_t const oldCap = fTableCap;
        fTableCap = oldCap ? oldCap * 2 : 8;
        fTable = pool.allocArray<SymbolSlot>(fTableCap);
        for (uint32_t i = 0; i < oldCap; ++i)
            if (old[i].name) *slotOf(old[i].name) = old[i];
        pool.freeArray(old, oldCap);
    }
    SymbolSlot* slot = slotOf(s->fName);
    if (!slot->name) ++fTableCount;
    *slot = SymbolSlot{s->fName, s};
}

Symbol* Scope::addConst(Const* c) { return add(SYM_CONST, c->name(), c); }
Symbol* Scope::addType(String* name, Type* t) { return add(SYM_TYPE, name, t); }

Var* Scope::createVar(String* name, Type* t, VarKind k) {
    // the variable and its symbol in one block
    auto* v = new (fCtx->pool0().alloc(sizeof(Var))) Var(name, t, this, k);
    link(v);
    return v;
}

Symbol* Scope::lookupLocal(String* name) const {
    if (!name) return nullptr;
    if (!name->boundInTables()) {
        Symbol* sole = name->soleBinding();
        return sole && sole->fScope == this ? sole : nullptr;
    }
    return fTableCap ? slotOf(name)->symbol : nullptr;
}

String* Scope::uniqueName(char const* base) {
    // the base of the last call is known again without measuring the text
    String* s = fLastBase;
    std::size_t stem = 0;
    if (s) {
        char const* known = s->text();
        std::size_t const length = s->length();
        while (stem < length && known[stem] == base[stem]) ++stem;
        if (stem != length || base[stem] != '\0') s = nullptr;
    }
    if (!s) {
        stem = std::strlen(base);
        s = fCtx->internString(base, stem);
    }
    fLastBase = s;
    Symbol* taken = lookupLocal(s);
    if (!taken) return s;
    // The search resumes where the last one for this base ended, so that n
    // names from one base cost n probes in all, not n^2/2.
    for (unsigned i = taken->fNextSuffix ? taken->fNextSuffix : 1;; ++i) {
        // a name this base was numbered with before is found without its text
        CG::Numbered const* list = s->numbered();
        if (String* known = list ? list->at(i) : nullptr) {
            if (lookupLocal(known)) continue;
            taken->fNextSuffix = i;
            return known;
        }
        String* candidate = fCtx->numberedName(s, i);
        if (!lookupLocal(candidate)) {
            taken->fNextSuffix = i;
            return candidate;
        }
    }
}

// ---------------------------------------------------------------- functions

Fcn* cg_fcn_create_start2(Scope* scope, char const* name) {
    CG_Ctx* ctx = scope->context();
    Scope* local = ctx->createScope(scope);
    auto* f = Const::place<Fcn>(ctx, ctx->pool0(), static_cast<Type*>(nullptr), ctx->internString(name), scope,
                                Const::Predicate(), local);
    scope->addConst(f);
    return f;
}

Var* cg_fcn_create_add_input(Fcn* fcn, char const* name, Type* type) {
    if (!fcn->fOpen) client_assertion_failed("platform\\cg_fcn", __LINE__, "function creation already ended");
    CG_Ctx* ctx = fcn->context();
    Var* v = fcn->fLocalScope->createVar(ctx->internString(name), type, VarKind::Input);
    fcn->fInputs.push_back(ctx->pool0(), v);
    return v;
}

Var* cg_fcn_create_add_output(Fcn* fcn, char const* name, Type* type) {
    if (!fcn->fOpen) client_assertion_failed("platform\\cg_fcn", __LINE__, "function creation already ended");
    CG_Ctx* ctx = fcn->context();
    Var* v = fcn->fLocalScope->createVar(ctx->internString(name), type, VarKind::Output);
    fcn->fOutputs.push_back(ctx->pool0(), v);
    return v;
}

void cg_fcn_create_end(Fcn* fcn, bool withBody) {
    if (!fcn->fOpen) client_assertion_failed("platform\\cg_fcn", __LINE__, "function creation already ended");
    fcn->fOpen = false;
    CG_Ctx* ctx = fcn->context();
    ScratchArray<Type*> inputs(ctx->pool0(), fcn->numInputs());
    for (unsigned i = 0; i < fcn->numInputs(); ++i) inputs[i] = fcn->input(i)->type();
    fcn->fType = ctx->functionType(fcn->resultType(), inputs.data(), fcn->numInputs());
    if (withBody) fcn->fCfg = ctx->createCfg(fcn);
}

Scope* cg_fcn_local_scope(Fcn const* fcn) { return fcn->fcnScope(); }

CG_Ctx* Const::context() const { return fHasExtras ? extras()->context : fType->context(); }

MemPool& Const::pool() const { return context()->pool0(); }

void cg_var_set_type(Var* v, Type* t) { v->fType = t; }

bool cg_const_is_function(Const const* c) { return Fcn::isa(c); }
Const* cg_const(Symbol const* s) { return s ? s->constant() : nullptr; }

}  // namespace CG
