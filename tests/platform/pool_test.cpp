// MemPool size classes and accounting, PoolVector growth, interned strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/cg_ir.hpp"

namespace {

bool aligned8(void const* p) { return reinterpret_cast<std::uintptr_t>(p) % 8 == 0; }

// ---------------------------------------------------------------- MemPool

TEST(MemPool, FreedBlockIsReusedByTheSameSizeClassOnly) {
    MemPool pool;
    void* a = pool.alloc(24);  // class of 24 bytes
    pool.free(a, 24);

    // another size class does not take it
    void* other = pool.alloc(48);
    EXPECT_NE(other, a);
    // any request that rounds to 24 bytes does
    EXPECT_EQ(pool.alloc(17), a);
    EXPECT_NE(pool.alloc(32), a);
}

TEST(MemPool, FreeListsHandBlocksBackLastInFirstOut) {
    MemPool pool;
    void* a = pool.alloc(64);
    void* b = pool.alloc(64);
    pool.free(a, 64);
    pool.free(b, 64);
    EXPECT_EQ(pool.alloc(64), b);
    EXPECT_EQ(pool.alloc(64), a);
}

TEST(MemPool, LargestSizeClassIsReusedAndLargerBlocksAreNot) {
    MemPool pool;
    void* top = pool.alloc(1024);
    pool.free(top, 1024);
    EXPECT_EQ(pool.alloc(1024), top);

    void* big = pool.alloc(1040);
    pool.free(big, 1040);
    EXPECT_NE(pool.alloc(1040), big);
}

// A block above the size classes given back serves a later request that
// would take a new chunk, when it is at most twice as large as asked for.
TEST(MemPool, ALargeBlockGivenBackServesARequestThatNeedsANewChunk) {
    MemPool pool(1024);
    void* big = pool.alloc(4096);
    std::size_t const reserved = pool.bytesReserved();
    pool.free(big, 4096);
    EXPECT_EQ(pool.alloc(4096), big);
    pool.free(big, 4096);
    EXPECT_EQ(pool.alloc(3000), big) << "a little smaller";
    EXPECT_EQ(pool.bytesReserved(), reserved);
    pool.free(big, 3000);
    EXPECT_NE(pool.alloc(1400), big) << "less than half of it";
    EXPECT_GT(pool.bytesReserved(), reserved);
    EXPECT_EQ(pool.bytesInUse(), 1400u);
}

TEST(MemPool, BytesInUseCountsRoundedSizesAndReturnsToZero) {
    MemPool pool;
    EXPECT_EQ(pool.bytesInUse(), 0u);
    EXPECT_EQ(pool.bytesReserved(), 0u);

    struct Case {
        std::size_t asked, counted;
    };
    Case const cases[] = {{0, 8}, {1, 8}, {16, 16}, {17, 24}, {100, 104}, {1024, 1024}, {5001, 5008}};
    std::size_t total = 0;
    void* blocks[sizeof cases / sizeof cases[0]];
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        blocks[i] = pool.alloc(cases[i].asked);
        EXPECT_TRUE(aligned8(blocks[i])) << "size " << cases[i].asked;
        total += cases[i].counted;
        EXPECT_EQ(pool.bytesInUse(), total) << "size " << cases[i].asked;
    }
    EXPECT_GE(pool.bytesReserved(), total);

    // a reused block counts again; giving everything back leaves nothing in use
    pool.free(blocks[3], cases[3].asked);
    EXPECT_EQ(pool.bytesInUse(), total - 24);
    EXPECT_EQ(pool.alloc(20), blocks[3]);
    EXPECT_EQ(pool.bytesInUse(), total);
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) pool.free(blocks[i], cases[i].asked);
    EXPECT_EQ(pool.bytesInUse(), 0u);

    pool.free(nullptr, 64);
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

TEST(MemPool, LargeBlockThatDoesNotFitGetsItsOwnChunkAndTheCurrentChunkStays) {
    MemPool pool(1024);  // blocks above 256 bytes are large
    char* first = static_cast<char*>(pool.alloc(16));
    std::size_t const oneChunk = pool.bytesReserved();
    ASSERT_GT(oneChunk, 1024u);

    // a large block that fits is carved from the current chunk
    char* fits = static_cast<char*>(pool.alloc(604));
    EXPECT_EQ(fits, first + 16);
    EXPECT_EQ(pool.bytesReserved(), oneChunk);

    // one that does not fit gets a chunk sized to it
    char* big = static_cast<char*>(pool.alloc(604));
    EXPECT_TRUE(aligned8(big));
    std::size_t const bigChunk = pool.bytesReserved() - oneChunk;
    EXPECT_GE(bigChunk, 608u);
    EXPECT_LT(bigChunk, oneChunk);
    EXPECT_TRUE(big + 600 <= first || big >= first + 1024);
    std::memset(big, 0x5a, 600);

    // and the rest of the current chunk is still used: 400 bytes are left
    char* next = static_cast<char*>(pool.alloc(16));
    EXPECT_EQ(next, first + 16 + 608);
    for (int i = 0; i < 24; ++i) pool.alloc(16);
    EXPECT_EQ(pool.bytesReserved(), oneChunk + bigChunk);

    // a small block that does not fit starts a new full chunk
    char* fresh = static_cast<char*>(pool.alloc(16));
    EXPECT_EQ(pool.bytesReserved(), 2 * oneChunk + bigChunk);
    EXPECT_EQ(static_cast<char*>(pool.alloc(16)), fresh + 16);
}

TEST(MemPool, ScratchWorkDoesNotGrowThePool) {
    MemPool pool(4096);
    auto cycle = [&pool] {
        void* p[8];
        for (std::size_t i = 0; i < 8; ++i) p[i] = pool.alloc(16 * (i + 1));
        for (std::size_t i = 0; i < 8; ++i) pool.free(p[i], 16 * (i + 1));
    };
    cycle();
    std::size_t reserved = pool.bytesReserved();
    for (int i = 0; i < 1000; ++i) cycle();
    EXPECT_EQ(pool.bytesReserved(), reserved);
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

TEST(MemPool, PeakBytesInUseIsTheHighWaterMark) {
    MemPool pool;
    EXPECT_EQ(pool.peakBytesInUse(), 0u);
    void* a = pool.alloc(100);  // 104 counted
    void* b = pool.alloc(40);
    EXPECT_EQ(pool.peakBytesInUse(), 144u) << "the bytes in use now are the peak so far";
    pool.free(a, 100);
    EXPECT_EQ(pool.peakBytesInUse(), 144u) << "giving back keeps the mark";
    void* c = pool.alloc(16);
    EXPECT_EQ(pool.peakBytesInUse(), 144u) << "less than the mark in use again";
    void* d = pool.alloc(200);
    EXPECT_EQ(pool.bytesInUse(), 256u);
    EXPECT_EQ(pool.peakBytesInUse(), 256u) << "a new high";
    for (auto [p, n] : {std::pair<void*, std::size_t>{b, 40}, {c, 16}, {d, 200}}) pool.free(p, n);
    EXPECT_EQ(pool.bytesInUse(), 0u);
    EXPECT_EQ(pool.peakBytesInUse(), 256u);
}

TEST(MemPool, ArraysAreValueInitialisedAndStrdupCopies) {
    MemPool pool;
    EXPECT_EQ(pool.allocArray<int>(0), nullptr);
    pool.freeArray<int>(nullptr, 3);

    // a reused block is cleared for the new array
    int* a = pool.allocArray<int>(8);
    for (int i = 0; i < 8; ++i) a[i] = i + 100;
    pool.freeArray(a, 8);
    int* b = pool.allocArray<int>(8);
    ASSERT_EQ(b, a);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0);

    char text[] = "hello";
    char const* copy = pool.strdup(text);
    text[0] = 'j';
    EXPECT_STREQ(copy, "hello");
    EXPECT_STREQ(pool.strdup(""), "");
}

// ---------------------------------------------------------------- PoolVector

TEST(PoolVector, GrowsByDoublingKeepingContentsAndGivesOldStorageBack) {
    MemPool pool;
    PoolVector<int> v;
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.begin(), v.end());

    // capacity, after the push that needs it: 4, 8, 16, ...; only the
    // current storage is in use
    struct Step {
        int size;
        std::size_t bytes;
    };
    Step const steps[] = {{1, 16}, {4, 16}, {5, 32}, {8, 32}, {9, 64}, {100, 512}};
    int pushed = 0;
    for (Step const& s : steps) {
        while (pushed < s.size) v.push_back(pool, pushed++ * 3);
        EXPECT_EQ(v.size(), static_cast<std::size_t>(s.size));
        EXPECT_EQ(pool.bytesInUse(), s.bytes) << "size " << s.size;
    }
    for (int i = 0; i < 100; ++i) ASSERT_EQ(v[static_cast<std::size_t>(i)], i * 3);
    EXPECT_EQ(v.back(), 99 * 3);
    EXPECT_EQ(v.end() - v.begin(), 100);

    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(pool.bytesInUse(), 512u);  // storage kept for reuse
    v.push_back(pool, 7);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(pool.bytesInUse(), 512u);

    v.release(pool);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(pool.bytesInUse(), 0u);
    v.push_back(pool, 1);  // usable after release
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(pool.bytesInUse(), 16u);
}

TEST(PoolVector, RepeatedGrowAndReleaseReusesThePool) {
    MemPool pool(8192);
    auto fill = [&pool] {
        PoolVector<void*> v;
        for (int i = 0; i < 100; ++i) v.push_back(pool, &pool);
        v.release(pool);
    };
    fill();
    std::size_t reserved = pool.bytesReserved();
    for (int i = 0; i < 200; ++i) fill();
    EXPECT_EQ(pool.bytesReserved(), reserved);
}

// ---------------------------------------------------------------- strings

class InternedStrings : public ::testing::Test {
protected:
    ~InternedStrings() override { cg_ctx_destroy(ctx); }
    CG_Ctx* ctx = cg_ctx_create();
};

TEST_F(InternedStrings, SameTextGivesTheSameObject) {
    char buf[] = "signal";
    CG::String* a = cg_string_create(ctx, buf);
    buf[0] = 'S';  // the interned text is a copy
    CG::String* b = cg_string_create(ctx, "signal");
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->text(), "signal");
    EXPECT_EQ(a->length(), 6u);
    EXPECT_STREQ(cg_string_toascii(a), "signal");

    EXPECT_EQ(cg_string_create(ctx, "Signal"), cg_string_create(ctx, buf));
    EXPECT_NE(cg_string_create(ctx, "Signal"), a);
    EXPECT_EQ(ctx->internString("signal"), a);

    // null text is the empty string
    CG::String* empty = cg_string_create(ctx, nullptr);
    EXPECT_EQ(empty, cg_string_create(ctx, ""));
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_STREQ(cg_string_toascii(nullptr), "");
}

// enough strings for the table to grow several times
TEST_F(InternedStrings, ManyDistinctStringsStayDistinct) {
    int const n = 5000;
    std::set<CG::String*> seen;
    for (int i = 0; i < n; ++i) seen.insert(cg_string_create(ctx, ("n" + std::to_string(i)).c_str()));
    EXPECT_EQ(seen.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) {
        CG::String* again = cg_string_create(ctx, ("n" + std::to_string(i)).c_str());
        EXPECT_EQ(seen.count(again), 1u);
        EXPECT_EQ(again->text(), "n" + std::to_string(i));
    }
}

// Symbols by name per scope, through the table's growth; unique names skip
// names already taken in the scope, however they were taken.
TEST_F(InternedStrings, ScopesFindTheirSymbolsAndMakeUniqueNames) {
    CG::Scope* a = ctx->createScope(nullptr);
    CG::Scope* b = ctx->createScope(a);
    CG::Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
    std::vector<CG::Var*> vars;
    for (int i = 0; i < 300; ++i)
        vars.push_back(a->createVar(ctx->internString(("v" + std::to_string(i)).c_str()), dbl, CG::VarKind::Local));
    for (int i = 0; i < 300; ++i) {
        CG::String* name = ctx->internString(("v" + std::to_string(i)).c_str());
        ASSERT_NE(a->lookupLocal(name), nullptr);
        EXPECT_EQ(a->lookupLocal(name)->variable(), vars[std::size_t(i)]);
        EXPECT_EQ(b->lookupLocal(name), nullptr);  // a child scope has its own
    }
    // the symbol added last under a name is the one found
    CG::Var* again = a->createVar(ctx->internString("v7"), dbl, CG::VarKind::Local);
    EXPECT_EQ(a->lookupLocal(ctx->internString("v7"))->variable(), again);
    // a name of two scopes: each finds its own, a third none
    CG::Scope* c = ctx->createScope(a);
    CG::Var* inB = b->createVar(ctx->internString("v3"), dbl, CG::VarKind::Local);
    EXPECT_EQ(b->lookupLocal(ctx->internString("v3"))->variable(), inB);
    EXPECT_EQ(a->lookupLocal(ctx->internString("v3"))->variable(), vars[3]);
    EXPECT_EQ(c->lookupLocal(ctx->internString("v3")), nullptr);
    CG::Var* inA = a->createVar(ctx->internString("v3"), dbl, CG::VarKind::Local);
    EXPECT_EQ(a->lookupLocal(ctx->internString("v3"))->variable(), inA);
    EXPECT_EQ(b->lookupLocal(ctx->internString("v3"))->variable(), inB);

    a->createVar(ctx->internString("t"), dbl, CG::VarKind::Local);
    a->createVar(ctx->internString("t_2"), dbl, CG::VarKind::Local);
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        CG::String* u = a->uniqueName("t");
        made.push_back(u->text());
        a->createVar(u, dbl, CG::VarKind::Local);
    }
    EXPECT_EQ(made, (std::vector<std::string>{"t_1", "t_3", "t_4"}));
    EXPECT_STREQ(b->uniqueName("t")->text(), "t");
    std::string const longBase(100, 'x');
    a->createVar(ctx->internString(longBase.c_str()), dbl, CG::VarKind::Local);
    EXPECT_EQ(a->uniqueName(longBase.c_str())->text(), longBase + "_1");
}

// Names numbered from a base are kept with the base; the text of one is the
// same object however it is asked for, and whichever way came first.
TEST_F(InternedStrings, NumberedNamesAreTheSameObjectsAsTheirTexts) {
    CG::Scope* sc = ctx->createScope(nullptr);
    CG::Type* dbl = cg_ctx_type(ctx, CG::CG_DOUBLE);
    auto take = [&](CG::String* n) {
        sc->createVar(n, dbl, CG::VarKind::Local);
        return n;
    };
    CG::String* explicitFive = ctx->internString("t_5");  // before any numbering
    take(ctx->internString("t"));
    std::vector<CG::String*> made;
    for (int i = 0; i < 6; ++i) made.push_back(take(sc->uniqueName("t")));
    for (int i = 0; i < 6; ++i) {
        std::string const text = "t_" + std::to_string(i + 1);
        EXPECT_EQ(made[std::size_t(i)]->text(), text);
        EXPECT_EQ(ctx->internString(text.c_str()), made[std::size_t(i)]) << text;
        EXPECT_EQ(cg_string_create(ctx, text.c_str()), made[std::size_t(i)]) << text;
    }
    EXPECT_EQ(made[4], explicitFive);
    // a numbered base numbers again; texts that only look numbered are plain
    take(made[0]);
    CG::String* again = take(sc->uniqueName("t_1"));
    EXPECT_STREQ(again->text(), "t_1_1");
    EXPECT_EQ(ctx->internString("t_1_1"), again);
    for (char const* plain : {"t_01", "t_0", "t_", "_5", "t_99999999999"}) {
        CG::String* p = ctx->internString(plain);
        EXPECT_STREQ(p->text(), plain);
        EXPECT_EQ(ctx->internString(plain), p);
    }
    // another scope numbering the same base shares the objects
    CG::Scope* other = ctx->createScope(nullptr);
    other->createVar(ctx->internString("t"), dbl, CG::VarKind::Local);
    EXPECT_EQ(other->uniqueName("t"), made[0]);

    // many plain texts of the numbered form, then numbering over them
    std::vector<CG::String*> plainTexts;
    for (int i = 1; i <= 3000; ++i) plainTexts.push_back(ctx->internString(("n_" + std::to_string(i)).c_str()));
    take(ctx->internString("n"));
    for (int i = 1; i <= 3000; i += 7) take(plainTexts[std::size_t(i - 1)]);
    for (int i = 1; i <= 3000; ++i) {
        CG::String* u = sc->uniqueName("n");
        if (u->text() == "n_" + std::to_string(3001)) break;
        ASSERT_EQ(u, ctx->internString(u->text()));
        take(u);
    }
}

TEST_F(InternedStrings, CompareOrdersLikeStrcmpWithNullFirst) {
    CG_Ctx* other = cg_ctx_create();
    auto s = [this](char const* t) { return cg_string_create(ctx, t); };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    struct Case {
        CG::String const* a;
        CG::String const* b;
        int expected;
    };
    Case const cases[] = {
        {nullptr, nullptr, 0},
        {nullptr, s(""), -1},
        {s(""), nullptr, 1},
        {nullptr, s("a"), -1},
        {s("abc"), s("abc"), 0},
        {s("abc"), s("abd"), -1},
        {s("b"), s("a"), 1},
        {s("ab"), s("abc"), -1},
        {s(""), s("a"), -1},
        // text equality across contexts, where the objects differ
        {s("abc"), cg_string_create(other, "abc"), 0},
        {cg_string_create(other, "abd"), s("abc"), 1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(sign(cg_strcmp(c.a, c.b)), c.expected)
            << cg_string_toascii(c.a) << (c.a ? "" : "<null>") << " vs " << cg_string_toascii(c.b)
            << (c.b ? "" : "<null>");
    EXPECT_NE(cg_string_create(other, "abc"), s("abc"));
    cg_ctx_destroy(other);
}

TEST(ContextPools, ExtraPoolsAndPoolZero) {
    CG_Ctx* ctx = cg_ctx_create();
    EXPECT_EQ(cg_ctx_pool0(ctx), &ctx->pool0());
    MemPool* p = cg_pool_create_(ctx);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, cg_ctx_pool0(ctx));
    void* block = p->alloc(40);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(p->bytesInUse(), 40u);
    cg_pool_destroy(ctx, p);
    cg_ctx_destroy(ctx);
}

}  // namespace
