/*
 * Checks the zeroing of a byte range, then the engine's allocate, zeroed allocate, resize and free
 * calls, which go through a replaceable table. One test expects low addresses from the table in
 * place at the start; another swaps in a table whose allocations all fail, for the length of a
 * scope.
 */
#include "raster/enginemem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/arena.h"

namespace {

TEST(EngineZero, ClearsExactlyTheBytesAskedFor) {
    // The longest run, 64, covers buffer[1] to buffer[64], which leaves 15 bytes of 0xEE behind it
    // to show an overrun.
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{64}}) {
        unsigned char buffer[80];
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(EngineZero(buffer + 1, n), 0);  // misaligned on purpose
        EXPECT_EQ(buffer[0], 0xEE) << n;
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(buffer[1 + i], 0) << n << " " << i;
        for (size_t i = n + 1; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xEE) << n << " " << i;
    }
}

TEST(EngineMemory, StartsOnTheLowArena) {
    void* p = EngineMalloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(platform::IsLowAddress(p, 100));
    p = EngineResize(p, 300);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(platform::IsLowAddress(p, 300));
    EngineFree(p);
    auto* z = static_cast<unsigned char*>(EngineMallocZeroed(10, 12));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(z[i], 0) << i;
    EngineFree(z);
    EngineFree(nullptr);
    EXPECT_EQ(EngineMallocZeroed(SIZE_MAX / 2, 4), nullptr);  // count x size overflows
}

int g_freed = 0;
void* Refuse(size_t) { return nullptr; }
void* RefuseZeroed(size_t, size_t) { return nullptr; }
void* RefuseResize(void*, size_t) { return nullptr; }
// Freeing returns nothing, so the count is what shows that the call reached this table.
void CountFree(void*) { ++g_freed; }

TEST(EngineMemory, AFailingTableGivesNull) {
    {
        EngineAllocatorScope scope({Refuse, RefuseZeroed, RefuseResize, CountFree});
        EXPECT_EQ(EngineMalloc(16), nullptr);
        EXPECT_EQ(EngineMallocZeroed(2, 8), nullptr);
        // A local can pose as a heap block because no function in this table touches the memory it
        // is given.
        int block = 0;
        EXPECT_EQ(EngineResize(&block, 8), nullptr);
        EngineFree(&block);
        EXPECT_EQ(g_freed, 1);
    }
    // The inner block has ended the scope, so the low arena's table must be back before the next
    // allocation.
    EXPECT_EQ(EngineAllocatorTable().allocate, EngineLowArenaAllocator().allocate);
    void* p = EngineMalloc(16);
    EXPECT_NE(p, nullptr);
    EngineFree(p);
}

}  // namespace
