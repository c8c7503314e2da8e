// The per-thread cache of small blocks behind handles.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kiv/handle_cache.hpp"
#include "kiv/value_impl.hpp"

namespace {

TEST(HandleCache, AFreedBlockIsReusedBySizesOfItsClass) {
    void* a = KIV::cachedAlloc(24);
    KIV::cachedFree(a, 24);
    EXPECT_EQ(KIV::cachedAlloc(32), a);  // 17 .. 32 bytes share a class
    void* b = KIV::cachedAlloc(40);
    EXPECT_NE(b, a);
    KIV::cachedFree(a, 32);
    KIV::cachedFree(b, 40);
    // blocks past the cached sizes come from the general allocator
    void* big = KIV::cachedAlloc(4096);
    static_cast<char*>(big)[4095] = 1;
    KIV::cachedFree(big, 4096);
    KIV::cachedFree(nullptr, 16);
}

// Blocks made on one thread may be given back on another; a thread's cache
// goes back when it ends (the sanitizer build reports a leak otherwise).
TEST(HandleCache, BlocksCrossThreadsAndGoBackWhenAThreadEnds) {
    auto size = [](std::size_t i) { return 16 + i % 128; };
    std::vector<void*> made;
    void* reusedByMaker = nullptr;
    void* reusedByTaker = nullptr;
    std::thread maker([&] {
        for (std::size_t i = 0; i < 10000; ++i) made.push_back(KIV::cachedAlloc(size(i)));
        for (std::size_t i = 0; i < 5000; ++i) KIV::cachedFree(made[i], size(i));
        reusedByMaker = KIV::cachedAlloc(size(4999));
        KIV::cachedFree(reusedByMaker, size(4999));
    });
    maker.join();
    // the other half goes back on another thread, which reuses it
    std::thread taker([&] {
        for (std::size_t i = 5000; i < 10000; ++i) KIV::cachedFree(made[i], size(i));
        reusedByTaker = KIV::cachedAlloc(size(9999));
        KIV::cachedFree(reusedByTaker, size(9999));
    });
    taker.join();
    EXPECT_EQ(reusedByMaker, made[4999]);
    EXPECT_EQ(reusedByTaker, made[9999]);
}

}  // namespace
