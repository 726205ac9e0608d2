#include <gtest/gtest.h>

#include "platform/arena.h"
#include "world/formation.h"
#include "world/formtype.h"

namespace {

// One formation type in a low block, as the table is loaded: slot s at
// (s, 0, 0) units and row r at (0, -10 r, r) units.
class OneType : public testing::Test {
protected:
    void SetUp() override {
        block_ = static_cast<char*>(platform::LowAllocZeroed(sizeof(FormationTable) + sizeof(FormationType)));
        auto* table = reinterpret_cast<FormationTable*>(block_);
        table->first.set(reinterpret_cast<FormationType*>(block_ + sizeof(FormationTable)));
        table->count = 1;
        type_ = table->Record(0);
        type_->inUse = 1;
        for (int s = 0; s < kFormationSlots; ++s) type_->slots[s][0] = float(s);
        for (int r = 0; r < kFormationRows; ++r) {
            type_->rows[r][1] = -10.0f * r;
            type_->rows[r][2] = float(r);
        }
        type_->Setup();
        g_FormationTypeList.Build(*table);
    }
    void TearDown() override {
        g_FormationTypeList.Clear();
        platform::LowFree(block_);
    }
    static Vectort<Fint> Units(float x, float y, float z) { return {Fint(x), Fint(y), Fint(z)}; }

    char* block_ = nullptr;
    FormationType* type_ = nullptr;
};

struct Member {
    int n;
    float x, y, z;
};

class FormationMembers : public OneType, public testing::WithParamInterface<Member> {};

TEST_P(FormationMembers, SitAtTheirSlotAndRow) {
    const Member m = GetParam();
    EXPECT_EQ(FormationSlotPosition(*type_, m.n, -1), Units(m.x, m.y, m.z));
    Formation formation;
    Vectort<Fint> offset;
    formation.SlotOffset(offset, m.n);
    EXPECT_EQ(offset, Units(m.x, m.y, m.z));
}

// 0 is slot 0 of row 0, 5 slot 1 of row 1, 23 slot 3 of row 5; members past
// the six rows keep their slot in the last row.
INSTANTIATE_TEST_SUITE_P(Members, FormationMembers,
                         testing::Values(Member{0, 0, 0, 0}, Member{5, 1, -10, 1}, Member{23, 3, -50, 5},
                                         Member{24, 0, -50, 5}, Member{30, 2, -50, 5}));

TEST_F(OneType, AScaleAnswerOfTwoDoublesTheOffsets) {
    const Vectort<Fint> offset = FormationSlotPosition(*type_, 5, -1);
    EXPECT_EQ(ScaleSlotOffset(offset, 1), offset);
    EXPECT_EQ(ScaleSlotOffset(offset, 2), Units(2, -20, 2));
    // Without a property record for the member type the answer is 1.
    EXPECT_EQ(FormationSlotPosition(*type_, 5, 77), offset);
}

TEST_F(OneType, BuildPositionsPlacesEveryMember) {
    Formation formation;
    EXPECT_EQ(formation.BuildPositions(-1, 6), 6);
    ASSERT_EQ(formation.positions.Count(), 6);
    EXPECT_EQ(formation.positions.Capacity(), 6);  // shrink-wrapped
    EXPECT_EQ(formation.positions[5], Units(1, -10, 1));
    formation.type = 3;  // no such type: every member at the leader
    EXPECT_EQ(formation.BuildPositions(-1, 2), 2);
    EXPECT_EQ(formation.positions[1], Vectort<Fint>());
}

}  // namespace
