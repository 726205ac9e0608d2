/*
 * Checks the bit layout and comparison of object ids, the allocation of runtime ids, and the
 * packing and text forms of parking ids and type flags. Expected values are mostly written as
 * shifts or whole words, so a change of layout fails here even if setters and getters still agree
 * with each other. Runtime ids draw on allocator state shared by the whole process, so those tests
 * use a fixture that resets it first and then depend on the exact order of allocations and frees.
 */
#include "shell/woid.h"

#include <gtest/gtest.h>

#include "shell/parkid.h"
#include "shell/woflags.h"
#include "tests/support/testsupport.h"

namespace {

// Allocator state is static and outlives a test. Without the reset, a local player of 3 or a full
// table left by one test would shift the ids the next one expects.
class NetIdsTest : public ::testing::Test {
protected:
    void SetUp() override { NetIds::Reset(); }
};

// The side is set first because allocation keeps it while filling in the group number. When no
// slot is left the whole id comes back null, side included.
WOID Runtime(int side = 2) {
    WOID id;
    id.Set(0, side, 0, 0);
    id.AllocateRuntime();
    return id;
}

TEST(WOID, NullId) {
    const WOID null;
    EXPECT_EQ(null.Word(), 0xFFFEFFF0u);
    EXPECT_EQ(null, WOID::Null());
    EXPECT_FALSE(null.IsRuntime());
    EXPECT_EQ(null.Side(), 15);
    EXPECT_EQ(null.Member(), 255);
    EXPECT_EQ(null.GroupNumber(), 0x7FFF);
    EXPECT_EQ(null.RuntimePlayer(), 255);
}

TEST(WOID, SetPacksTheFields) {
    WOID id;
    id.Set(4, 3, 1234, 7);
    EXPECT_EQ(id.Word(), (1234u << 17) | (7u << 8) | (3u << 4) | 4u);
    EXPECT_EQ(id.GroupType(), 4);
    EXPECT_EQ(id.Side(), 3);
    EXPECT_EQ(id.GroupNumber(), 1234);
    EXPECT_EQ(id.Member(), 7);
    EXPECT_FALSE(id.SideIndependent());
}

// One flagged operand is enough to skip the side, whichever side of the comparison it stands on.
TEST(WOID, SideIsIgnoredOnlyForSideIndependentIds) {
    WOID a, b;
    a.Set(1, 1, 20, 255);
    b.Set(1, 2, 20, 255);
    EXPECT_NE(a, b);
    b.SetSideIndependent(true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, a);
    a.SetSideIndependent(true);
    EXPECT_EQ(a, b);
    // With the flag cleared on both a and its copy c, sides 1 and 2 differ again.
    a.SetSideIndependent(false);
    WOID c = a;
    c.SetSide(2);
    EXPECT_NE(a, c);
    WOID other;
    other.Set(1, 2, 21, 255);
    other.SetSideIndependent(true);
    EXPECT_NE(a, other);  // the group number still counts
}

// The group keeps its low ten bits and the member its low three: 0x5AB becomes 0x1AB, 13 becomes
// 5, and the packed value is 0x6AE8.
TEST(CompactId, KeepsGroupAndLowMemberBits) {
    WOID id;
    id.Set(1, 2, 0x5AB, 13);
    EXPECT_EQ(CompactId::FromWOID(id).Value(), ((0x5AB & 0x3FF) << 6) | (5 << 3));
    CompactId c = CompactId::FromWOID(id);
    c.Clear();
    EXPECT_EQ(c.Value(), 0);
}

TEST_F(NetIdsTest, IdsCarryTheLocalPlayer) {
    NetIds::SetLocalPlayer(3);
    const WOID id = Runtime(5);
    EXPECT_TRUE(id.IsRuntime());
    // The player sits above a ten-bit slot, so player 3 starts at 3 << 10 = 3072 and the next
    // allocation gives 3073.
    EXPECT_EQ(id.GroupNumber(), 3072);
    EXPECT_EQ(id.RuntimePlayer(), 3);
    EXPECT_EQ(id.Member(), 0);
    EXPECT_EQ(id.GroupType(), 0);
    EXPECT_EQ(id.Side(), 5);
    EXPECT_EQ(Runtime().GroupNumber(), 3073);
}

TEST_F(NetIdsTest, ExhaustionAndReuse) {
    for (int i = 0; i < NetIds::kSlots; ++i) EXPECT_EQ(NetIds::Allocate(), i);
    EXPECT_EQ(NetIds::FreeCount(), 0);
    // With the table full the result is 0, which for player 0 is also the number of the first
    // slot, so the value alone doesn't reveal exhaustion.
    EXPECT_EQ(NetIds::Allocate(), 0);
    EXPECT_TRUE(Runtime().IsNull());
    NetIds::Free(17);
    EXPECT_EQ(NetIds::FreeCount(), 1);
    EXPECT_EQ(NetIds::Allocate(), 17);
}

// Allocation moves on from the last slot handed out instead of taking the lowest free one. After
// slots 0 to 9, freeing 3 still yields 10, and 3 returns once 1023 has been passed.
TEST_F(NetIdsTest, FreedSlotsWaitForTheRotationToComeRound) {
    for (int i = 0; i < 10; ++i) NetIds::Allocate();
    NetIds::Free(3);
    EXPECT_EQ(NetIds::Allocate(), 10);
    for (int i = 11; i < NetIds::kSlots; ++i) NetIds::Allocate();
    EXPECT_EQ(NetIds::Allocate(), 3);
}

// Copies are values; only the owner's release returns the slot, once.
TEST_F(NetIdsTest, OnlyTheOwnerReleasesARuntimeId) {
    WOID owner = Runtime();
    ASSERT_EQ(NetIds::FreeCount(), 1023);
    {
        WOID copy = owner;
        WOID assigned;
        assigned = copy;
    }
    EXPECT_EQ(NetIds::FreeCount(), 1023);
    WOID copy = owner;
    owner.ReleaseRuntime();
    EXPECT_TRUE(owner.IsNull());
    EXPECT_EQ(NetIds::FreeCount(), 1024);
    // The copy still holds the old id, but releasing a slot that is already free must not raise
    // the count past 1024.
    copy.ReleaseRuntime();  // the slot is free already
    EXPECT_EQ(NetIds::FreeCount(), 1024);
    WOID().ReleaseRuntime();
    EXPECT_EQ(NetIds::FreeCount(), 1024);
}

TEST_F(NetIdsTest, OtherPlayersIdsAreNotOurs) {
    NetIds::SetLocalPlayer(1);
    const uint16_t mine = NetIds::Allocate();
    EXPECT_EQ(mine, 1024);
    WOID remote = WOID::FromWord((uint32_t{2 << 10} << 17) | 8u);  // player 2, slot 0
    EXPECT_EQ(remote.RuntimePlayer(), 2);
    remote.ReleaseRuntime();
    // Ids 0 and 2048 share slot 0 with our 1024. Looking at the low ten bits alone would free our
    // slot, so the player part has to match too.
    NetIds::Free(0);
    EXPECT_EQ(NetIds::FreeCount(), 1023);
    NetIds::Free(mine);
    EXPECT_EQ(NetIds::FreeCount(), 1024);
}

TEST(ParkID, Labels) {
    struct Case {
        int location, step;
        const char* locationName;
        const char* stepName;
    } cases[] = {{0, 0, "  NONE  ", " FINISH "},  {1, 1, " IN AIR ", "  PARK  "}, {2, 2, " RUNWAY ", " ENTRY  "},
                 {3, 3, " TAXIWAY", " FUNNEL "},  {4, 4, " PARKWAY", "  TAXI  "}, {5, 5, " PARKLOT", " ERROR  "},
                 {6, 15, "  SPACE ", " ERROR  "}, {7, 0, " ERROR  ", " FINISH "}};
    for (const Case& c : cases) {
        // The location takes three bits from bit 23, the step starts at bit 26, and the indices
        // lie below both. Location 1 with step 1 gives 0x04801234.
        const ParkID id = ParkID::FromValue((c.step << 26) | (c.location << 23) | 0x1234);
        EXPECT_EQ(id.Location(), c.location);
        EXPECT_EQ(id.Indices(), 0x1234);
        EXPECT_STREQ(id.LocationName(), c.locationName);
        EXPECT_STREQ(id.StepName(), c.stepName);
    }
    EXPECT_TRUE(ParkID().IsNull());
    EXPECT_EQ(ParkID::Null().Value(), -1);
}

TEST(WOFlags, SetAndFromObjectType) {
    // Starting from 0xC7 shows what Set preserves: the top two bits stay, the low three are
    // cleared, and alive with radar off comes in as 0x28, giving 0xE8.
    WOFlags f = WOFlags::FromBytes(0xC7, 0, 0, 0);
    f.Set(WOFlags::kGroundForce, 1, 2);
    EXPECT_EQ(f.State(), 0xC0 | 0x28);
    EXPECT_EQ(f.Byte(1), (2 << 4) | 9);
    EXPECT_EQ(f.StatusBits(), WOFlags::kAlive);
    EXPECT_EQ(f.RadarBits(), WOFlags::kRadarOff);
    EXPECT_EQ(f.CategoryBits(), 2);
    EXPECT_EQ(f.SubCategory(), 1);
    const WOFlags typed = WOFlags::FromObjectType(1, 2, 0, true);
    EXPECT_EQ(typed.State(), 0x38);
    EXPECT_TRUE(typed.HasState(WOFlags::kHasRadar));
    EXPECT_EQ(WOFlags::FromObjectType(1, 2, 0, false).State(), 0x28);
    // From the lowest byte up: state 0x38, then function 0 in the high nibble above a fixed 9,
    // then the arguments 1 and 2.
    EXPECT_EQ(typed.Word(), 0x02010938u);
    EXPECT_EQ(WOFlags::FromWord(typed.Word()), typed);
}

// The category is tested against the first mask and the subcategory against the second. Category 2
// with subcategory 1 passes 0x02 and 0x03, but fails when either mask lacks its bit.
TEST(WOFlags, WithinMasks) {
    WOFlags f;
    EXPECT_TRUE(f.Within(0x10, 0x10));  // empty bytes always lie within
    f.Set(WOFlags::kGroundForce, 1, 4);
    EXPECT_TRUE(f.Within(0x02, 0x03));
    EXPECT_FALSE(f.Within(0x01, 0xFF));
    EXPECT_FALSE(f.Within(0x02, 0x02));
    EXPECT_TRUE(f.WithinFunction(2, 1, 4));
    EXPECT_FALSE(f.WithinFunction(2, 1, 3));
}

struct DumpCase {
    int category, subcategory, function, status, radar;
    const char* line;
};

TEST(WOFlags, DumpTexts) {
    // The rows cover the fallbacks as well as the names: unnamed values print as numbers, radar 0
    // prints empty brackets, and category 127 runs its names together. The SubCat and Function
    // parts appear just for some combinations.
    const DumpCase cases[] = {
        {1, 1, 0, 1, 2, "WOFlags: Radar[Off] Status[Alive] Category[Aircraft] SubCat[Fixed Wing] Function[0]"},
        {1, 2, 4, 2, 1, "WOFlags: Radar[On] Status[Dead] Category[Aircraft] SubCat[Helicopter] Function[]"},
        {2, 1, 7, 3, 3,
         "WOFlags: Radar[Any] Status[Limbo] Category[Ground Force] SubCat[AntiAircraft] Function[7] Function[Any]"},
        {2, 2, 4, 1, 0, "WOFlags: Radar[] Status[Alive] Category[Ground Force] SubCat[AntiGround] Function[Artillery]"},
        {2, 4, 0, 1, 2, "WOFlags: Radar[Off] Status[Alive] Category[Ground Force] SubCat[Soft]"},
        {4, 8, 0, 0, 2, "WOFlags: Radar[Off] Status[ILLEGAL 0] Category[Weapon] SubCat[Decoy]"},
        {8, 3, 0, 1, 2, "WOFlags: Radar[Off] Status[Alive] Category[Effect] SubCat[3]"},
        {16, 2, 1, 1, 2, "WOFlags: Radar[Off] Status[Alive] Category[Passive] SubCat[Airfield] Function[Runway]"},
        {16, 64, 0, 1, 2, "WOFlags: Radar[Off] Status[Alive] Category[Passive] SubCat[Industrial]"},
        {127, 255, 0, 1, 2, "WOFlags: Radar[Off] Status[Alive] Category[AircraftGround ForceWeaponEffectPassiveAny]"},
        {32, 0, 0, 1, 2, "WOFlags: Radar[Off] Status[Alive] Category[32]"},
    };
    for (const DumpCase& c : cases) {
        WOFlags f;
        // Set also writes alive and radar off into the state, so it has to run before the status
        // and radar of the row are applied.
        f.Set(c.category, c.subcategory, c.function);
        f.SetStatusBits(c.status);
        f.SetRadarBits(c.radar);
        vextest::LogCapture log;
        f.Dump();
        // Asserted rather than expected, since the next line indexes the first entry and must not
        // run on an empty log.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], c.line);
    }
}

}  // namespace
