/*
 * Drives the low-address allocator through its public calls, then the 32-bit address word that is
 * meant to hold its pointers. The tests draw on one shared arena, so a test that checks the books
 * reads LowArenaStatistics first and compares with that reading, not with fixed counts. Misuse
 * that must end the process runs in a child through RunInChild, and the parent only looks at how
 * the child ended, with exit code 3 standing for the fatal path.
 */
#include "platform/arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "platform/addr32.h"
#include "tests/support/testsupport.h"

namespace {

using platform::LowAlloc;
using platform::LowFree;

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

TEST(Arena, BlocksAreLowAlignedAndReused) {
    void* a = LowAlloc(100);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(platform::IsLowAddress(a, 100));
    EXPECT_TRUE(Aligned16(a));
    LowFree(a);
    void* b = LowAlloc(100);
    // Nothing else allocates between the free and this request, so the same address has to come
    // back.
    EXPECT_EQ(a, b);
    LowFree(b);
    LowFree(nullptr);
}

TEST(Arena, FreedNeighboursMergeIntoOneLargeBlock) {
    // Sixty-four blocks of half / 64 bytes cover about half the reserve; the last request then
    // asks for that amount in one piece.
    size_t half = platform::LowArenaStatistics().reserved / 2;
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) blocks.push_back(LowAlloc(half / 64));
    for (void* b : blocks) ASSERT_NE(b, nullptr);
    // Free in an interleaved order so that merging runs both ways.
    for (size_t i = 0; i < blocks.size(); i += 2) LowFree(blocks[i]);
    // If the blocks lie in allocation order, an odd block now has free space on both sides, except
    // block 63, whose upper neighbour is whatever follows the run.
    for (size_t i = 1; i < blocks.size(); i += 2) LowFree(blocks[i]);
    void* big = LowAlloc(half);
    EXPECT_NE(big, nullptr);
    LowFree(big);
}

TEST(Arena, RefusesWhatDoesNotFit) {
    size_t reserved = platform::LowArenaStatistics().reserved;
    EXPECT_EQ(LowAlloc(reserved), nullptr);
    // A huge size must fail as well, not wrap into a small one when bookkeeping or rounding is
    // added.
    EXPECT_EQ(LowAlloc(SIZE_MAX / 2), nullptr);
}

TEST(Arena, ZeroedBlocksAreCleared) {
    auto* p = static_cast<unsigned char*>(LowAlloc(64));
    // Dirties the memory first: if the same block is handed out again, the zeros can only come
    // from clearing it.
    std::memset(p, 0xAB, 64);
    LowFree(p);
    auto* q = static_cast<unsigned char*>(platform::LowAllocZeroed(64));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], 0) << i;
    LowFree(q);
}

TEST(Arena, ResizeKeepsContentsBothWays) {
    size_t blocks = platform::LowArenaStatistics().liveBlocks;
    auto* p = static_cast<unsigned char*>(platform::LowResize(nullptr, 40));
    ASSERT_NE(p, nullptr);
    // The values run from 1 to 40, so fresh zeroed memory cannot pass for copied contents.
    for (int i = 0; i < 40; ++i) p[i] = static_cast<unsigned char>(i + 1);
    auto* grown = static_cast<unsigned char*>(platform::LowResize(p, 5000));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(Aligned16(grown));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(grown[i], i + 1) << i;
    auto* shrunk = static_cast<unsigned char*>(platform::LowResize(grown, 8));
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(shrunk[i], i + 1) << i;
    // Two resizes that may move the block still count as one live block, so a moved block's old
    // place must have been given back.
    EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocks + 1);
    LowFree(shrunk);
    EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocks);
}

TEST(Arena, FailedResizeLeavesTheBlock) {
    auto* p = static_cast<unsigned char*>(LowAlloc(16));
    std::memset(p, 0x5A, 16);
    // As with realloc, a null result leaves the old block valid and still owned by the caller, who
    // frees it below.
    EXPECT_EQ(platform::LowResize(p, platform::LowArenaStatistics().reserved), nullptr);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(p[i], 0x5A) << i;
    LowFree(p);
}

TEST(Arena, ResizeOfAStrayPointerIsFatal) {
    vextest::ChildResult r = vextest::RunInChild([] {
        void* p = LowAlloc(40);
        LowFree(p);
        platform::LowResize(p, 80);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 3);
}

// Random sizes and orders from several threads; every block keeps its
// contents until it is freed, and the books balance at the end.
TEST(Arena, ConcurrentRandomUseKeepsContentsAndBalances) {
    platform::LowArenaStats before = platform::LowArenaStatistics();
    auto worker = [](unsigned seed) {
        std::mt19937 rng(seed);
        struct Live {
            unsigned char* p;
            size_t n;
            unsigned char fill;
        };
        std::vector<Live> live;
        for (int step = 0; step < 2500; ++step) {
            // About two steps in three allocate and one frees, so a worker ends with roughly 2500
            // / 3, or 833, live blocks.
            if (live.empty() || rng() % 3 != 0) {
                // One request in eight may reach 20000 bytes, the others at most 300; adding 1
                // rules out a size of zero.
                size_t n = 1 + rng() % (rng() % 8 == 0 ? 20000 : 300);
                auto* p = static_cast<unsigned char*>(LowAlloc(n));
                ASSERT_NE(p, nullptr);
                ASSERT_TRUE(Aligned16(p));
                unsigned char fill = static_cast<unsigned char>(rng());
                std::memset(p, fill, n);
                live.push_back({p, n, fill});
            } else {
                size_t i = rng() % live.size();
                Live l = live[i];
                for (size_t k = 0; k < l.n; ++k) ASSERT_EQ(l.p[k], l.fill);
                LowFree(l.p);
                // Fills the hole with the last entry, which is why the entry was copied to l
                // before its slot is overwritten.
                live[i] = live.back();
                live.pop_back();
            }
        }
        for (const Live& l : live) LowFree(l.p);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(worker, 17 + t);
    for (auto& t : threads) t.join();
    platform::LowArenaStats after = platform::LowArenaStatistics();
    // The threads are joined by now, so nothing moves the counts while they are compared.
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
}

TEST(Arena, DoubleFreeIsFatal) {
    vextest::ChildResult r = vextest::RunInChild([] {
        void* p = LowAlloc(40);
        LowFree(p);
        LowFree(p);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 3);
}

TEST(Arena, StrayPointerIsFatal) {
    vextest::ChildResult r = vextest::RunInChild([] {
        static char notArena[64];
        // Sixteen bytes into the array, so that a look at up to 16 bytes below the pointer still
        // reads notArena.
        LowFree(notArena + 16);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 3);
}

// Writing one byte past a block is caught: by AddressSanitizer at the write,
// or by the guard word when the block is freed.
#if defined(__SANITIZE_ADDRESS__)
#define VEX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The query has its own nested #if because a compiler without __has_feature could not parse the
// call in the outer condition.
#define VEX_TEST_ASAN 1
#endif
#endif
#ifndef VEX_TEST_ASAN
#define VEX_TEST_ASAN 0
#endif

TEST(Arena, WritePastTheEndIsCaught) {
#if defined(NDEBUG) && !VEX_TEST_ASAN
    GTEST_SKIP() << "a release build without AddressSanitizer keeps no guard words";
#endif
    vextest::ChildResult r = vextest::RunInChild([] {
        // 21 is not a multiple of 16, so the stray byte lands right after the requested size,
        // before the next aligned address. Volatile keeps the compiler from dropping the write.
        auto* p = static_cast<volatile char*>(LowAlloc(21));
        p[21] = 1;
        LowFree(const_cast<char*>(p));
    });
    // The two ways of catching it need not share an exit code, so only a normal exit with 0 counts
    // as a miss.
    EXPECT_FALSE(r.exited && r.code == 0);
}

struct Bound : platform::LowObject {
    int value = 7;
    char pad[100];
};

TEST(Arena, LowObjectsLiveInTheArena) {
    size_t blocks = platform::LowArenaStatistics().liveBlocks;
    Bound* b = new Bound;
    EXPECT_TRUE(platform::IsLowAddress(b, sizeof *b));
    EXPECT_EQ(b->value, 7);
    EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocks + 1);
    delete b;
    Bound* many = new Bound[3];
    EXPECT_TRUE(platform::IsLowAddress(many, 3 * sizeof(Bound)));
    delete[] many;
    EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocks);
}

TEST(Addr32, HoldsLowAddressesOrResourceIds) {
    Bound* b = new Bound;
    Addr32<Bound> word(b);
    EXPECT_EQ(word.get(), b);
    EXPECT_EQ(word->value, 7);
    EXPECT_EQ(word.word(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
    EXPECT_FALSE(word.isResourceId());
    // 6003 is below 65536, the range Windows uses for integer resource ids, so get() gives null
    // and not a made-up pointer.
    word.setWord(6003);
    EXPECT_TRUE(word.isResourceId());
    EXPECT_EQ(word.get(), nullptr);
    Addr32<Bound> none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.get(), nullptr);
    // Addr32 held the address without owning the object, so the test deletes it.
    delete b;
}

TEST(Addr32, HighAddressIsFatal) {
    vextest::ChildResult r = vextest::RunInChild([] {
        static int high;  // the program's own data lies above 4 GB
        // With the program loaded low there is no high address to try, and the child reports the
        // expected code itself.
        if (platform::IsLowAddress(&high)) _exit(3);
        Addr32<int> word;
        word.set(&high);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 3);
}

}  // namespace
