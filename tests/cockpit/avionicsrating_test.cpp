// The release radius the avionics take from the campaign: the player's
// side's rating of the target's kind in that side's table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/campaign.h"
#include "campaign/sidetabl.h"
#include "cockpit/avionics.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "tools/campaign/sidetablwriter.h"
#include "tests/support/testsupport.h"
#include "tools/lib/vextools.h"

namespace {

// Brings up the resource system and a campaign for each test and mounts side tables on request. A
// test can therefore look at the rating both before and after the tables exist.
class AvionicsRating : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000));
        Campaign::Create();
    }
    void TearDown() override {
        // Taken down in reverse order: the tables were built over the loaded blocks, the blocks
        // came from the mounted file, and the resource system goes last. Null blocks and an empty
        // path are skipped, so a test that never mounted anything ends the same way.
        for (auto& table : tables_) table.reset();
        for (void* block : blocks_)
            if (block) ResFree(block);
        if (!mounted_.empty()) ResRemove(mounted_.c_str());
        Campaign::Destroy();
        ResTerm();
    }
    // Side 1 rates ground forces of sub-category 1 at 100, side 2 at 200.
    void MountTables() {
        nob::Archive archive(60100);
        nob::Blob blobs[2];
        for (int side = 0; side < 2; ++side) {
            sidetablwriter::Table table;
            // The index is the sub-category. Different values for the two sides show whose table
            // was read.
            table.ratings[1] = 100.0f * float(side + 1);
            blobs[side] = sidetablwriter::Write(table);
            archive.Add(ResTypeCode("SIDE"), blobs[side]);
        }
        mounted_ = dir_.file("sidetabl.nob");
        std::string error;
        ASSERT_TRUE(archive.Write(mounted_, &error)) << error;
        ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
        for (int n = 0; n < 2; ++n) {
            // The two tables are read back under numbers 60101 and 60103, two apart.
            blocks_[n] = ResLoad(60101 + 2 * n);
            ASSERT_NE(blocks_[n], nullptr);
            // Sides count from 1 and the array from 0, hence n + 1.
            tables_[n] = std::make_unique<SideTable>(blocks_[n], size_t(ResSize(60101 + 2 * n)), n + 1, 200);
        }
    }

    vextest::TempDir dir_;
    std::string mounted_;
    void* blocks_[2] = {};
    std::unique_ptr<SideTable> tables_[2];
};

TEST_F(AvionicsRating, TheReleaseRadiusIsThePlayersSidesRatingOfTheTarget) {
    const WOFlags bunker = WOFlags::FromObjectType(WOFlags::kGroundForce, 1, 0, false);
    // With no table to look in, the rating is 0 and not an error.
    EXPECT_EQ(Avionics::SideRating(bunker), 0.0f) << "no tables yet";
    MountTables();
    // The target stays the same and just the player's side changes, so the rating must be looked
    // up again on each call.
    Campaign::Instance()->SetPlayerSide(1);
    EXPECT_EQ(Avionics::SideRating(bunker), 100.0f);
    Campaign::Instance()->SetPlayerSide(2);
    EXPECT_EQ(Avionics::SideRating(bunker), 200.0f);
    EXPECT_EQ(Avionics::SideRating(WOFlags::FromObjectType(WOFlags::kWeapon, 1, 0, false)), 0.0f)
        << "a kind the table does not rate";
    Campaign::Instance()->SetPlayerSide(3);
    EXPECT_EQ(Avionics::SideRating(bunker), 0.0f) << "a side without a table";
}

}  // namespace
