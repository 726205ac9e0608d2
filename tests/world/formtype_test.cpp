/*
 * Builds small formation tables in low memory and checks three things on them: the conversion of
 * offsets to fixed point, the global list made from a table, and the size test on a table. Each
 * Table frees its block when it leaves scope, so the list test clears the global list before its
 * records go.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/arena.h"
#include "world/formtype.h"

namespace {

// A table of n records in one low block, as the resource system loads it.
class Table {
public:
    explicit Table(int n) : size_(sizeof(FormationTable) + n * sizeof(FormationType)) {
        block_ = static_cast<char*>(platform::LowAllocZeroed(size_));
        table()->first.set(reinterpret_cast<FormationType*>(block_ + sizeof(FormationTable)));
        table()->count = n;
    }
    ~Table() { platform::LowFree(block_); }
    FormationTable* table() { return reinterpret_cast<FormationTable*>(block_); }
    size_t size() const { return size_; }

private:
    size_t size_;
    char* block_;
};

TEST(FormationType, SetupConvertsOffsetsRoundingHalfAwayFromZero) {
    Table t(1);
    FormationType* type = t.table()->Record(0);
    type->inUse = 1;
    type->slots[1][0] = 1.5f;
    type->slots[3][2] = -0.002f;
    type->rows[5][1] = -20.0f;
    type->Setup();
    // Fixed point counts 256ths of a unit: 1.5 gives 384 and -20 gives -5120. -0.002 gives -0.512,
    // which must round to -1 where plain truncation would give 0.
    EXPECT_EQ(type->slotsFixed[1][0], 384);
    EXPECT_EQ(type->slotsFixed[3][2], -1);
    EXPECT_EQ(type->rowsFixed[5][1], -5120);
    EXPECT_STREQ(type->name, "");  // no name id
}

TEST(FormationTypeList, BuildListsEveryRecordInOrder) {
    Table t(3);
    g_FormationTypeList.Build(*t.table());
    ASSERT_EQ(g_FormationTypeList.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_FormationTypeList.Type(i), t.table()->Record(i));
    EXPECT_EQ(g_FormationTypeList.Type(3), nullptr);
    EXPECT_EQ(g_FormationTypeList.Type(-1), nullptr);
    g_FormationTypeList.Clear();
    EXPECT_EQ(g_FormationTypeList.Count(), 0);
}

TEST(FormationTable, FitsInChecksHeaderAndRecords) {
    Table t(2);
    EXPECT_TRUE(t.table()->FitsIn(t.size()));
    EXPECT_FALSE(t.table()->FitsIn(t.size() - 1));
    EXPECT_FALSE(t.table()->FitsIn(8));
    t.table()->count = -1;
    EXPECT_FALSE(t.table()->FitsIn(t.size()));
    // With this count the records' byte size no longer fits 32 bits, so a product kept in 32 bits
    // could wrap to something small and pass.
    t.table()->count = 1 << 30;
    EXPECT_FALSE(t.table()->FitsIn(t.size()));
    t.table()->count = 1;
    // Count and size are valid again here, so only the zero record reference can make the check
    // fail.
    t.table()->first.setWord(0);
    EXPECT_FALSE(t.table()->FitsIn(t.size()));
}

}  // namespace
