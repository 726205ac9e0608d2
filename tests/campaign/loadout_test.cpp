// The stand-in's standard loadouts, read from campaign tables the writer
// builds (and from the default data set).
#include <gtest/gtest.h>

#include <string>

#include "campaign/loadout.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "tests/shell/simtest.h"
#include "tools/loadout/loadoutwriter.h"

namespace {

class CampaignTables : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000)); }
    void TearDown() override {
        LoadoutStandIn::Clear();
        if (!mounted_.empty()) ResRemove(mounted_.c_str());
        ResTerm();
    }
    // Mounts camptabl.nob holding the blob as resource 60001 and reads it.
    void Read(const nob::Blob& tables) {
        nob::Archive archive(60000);
        archive.Add(ResTypeCode("CTAB"), tables);
        mounted_ = dir_.file("camptabl.nob");
        std::string error;
        ASSERT_TRUE(archive.Write(mounted_, &error)) << error;
        ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
        LoadoutStandIn::ReadCampaignTables();
    }
    static std::vector<loadouts::TypeLoadouts> Sample() {
        loadouts::TypeLoadouts t;
        t.type = 7;
        t.stores[3] = {20, 2, {{0, 0}, {8, 0}}};  // accessor 4
        t.stores[5] = {106, 30, {}};              // accessor 6
        loadouts::Composition strike;
        strike.mission = 4;
        strike.fuel = 8000;
        strike.loadoutByte = 3;
        strike.weapons = {{20, 2, {{1, 0}, {7, 0}}}, {21, 4, {{2, 0}, {3, 0}, {5, 1}, {6, 0}}}};
        strike.racks = {{105, 1, {{3, 0}}}};
        t.compositions = {strike};
        return {t};
    }

    vextest::TempDir dir_;
    std::string mounted_;
};

TEST_F(CampaignTables, LoadoutsReadBackAsWritten) {
    Read(loadouts::TablesBlob(Sample()));
    const AircraftLoadouts* l = LoadoutStandIn::Find(7);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(LoadoutStandIn::Find(8), nullptr);
    ASSERT_NE(l->Store(4), nullptr);
    EXPECT_EQ(*l->Store(4)->WeaponType(), 20);
    EXPECT_EQ(l->Store(4)->Count(), 2);
    EXPECT_EQ(l->Store(4)->Hardpoint(1)->hardpoint, 8);
    EXPECT_EQ(*l->Store(6)->WeaponType(), 106);
    EXPECT_EQ(l->Store(6)->Hardpoint(0), nullptr);
    const Loadout* c = l->Composition(4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->NumWeaponTypes(), 2);
    EXPECT_EQ(c->NumRackEntries(), 1);
    EXPECT_EQ(*c->RackType(0), 105);
    EXPECT_EQ(c->Count(1), 4);
    EXPECT_EQ(c->NumHardpoints(1), 4);
    EXPECT_EQ(c->Hardpoint(1, 2)->position, 1);
    EXPECT_EQ(c->Hardpoint(1, 6)->hardpoint, 5);  // pairs are taken modulo their number
    EXPECT_EQ(c->Fuel(), 8000);
    EXPECT_EQ(c->LoadoutByte(), 3);
    EXPECT_EQ(l->Composition(5)->NumEntries(), 0);
    EXPECT_EQ(l->Composition(22), nullptr);
}

TEST_F(CampaignTables, ACompositionClaimingMoreWeaponsThanEntriesIsCut) {
    nob::Blob tables = loadouts::TablesBlob(Sample());
    // Byte 4 of composition 4 of the first record: 9 weapons of 3 entries.
    tables.SetU32(loadouts::kTablesSize + 104 + 40 * 4 + 4, 9u | 3u << 8 | 8000u << 16);
    simtest::LogCapture log;
    Read(tables);
    EXPECT_TRUE(log.Has("ERROR: Loadout Composition claims 9 weapons, only 3 items available!"));
    EXPECT_EQ(LoadoutStandIn::Find(7)->Composition(4)->NumWeaponTypes(), 3);
}

TEST_F(CampaignTables, MalformedLoadoutsAreRefusedWhole) {
    nob::Blob tables = loadouts::TablesBlob(Sample());
    tables.SetU32(20, 2);  // a second record that is not there
    simtest::LogCapture log;
    Read(tables);
    EXPECT_TRUE(log.Has("ERROR: the loadouts of the campaign tables (resource 60001) are malformed"));
    EXPECT_EQ(LoadoutStandIn::Find(7), nullptr);
}

TEST_F(CampaignTables, TheDataSetGivesTheVexItsLoadouts) {
    mounted_ = simtest::DataSet() + "/camptabl.nob";
    ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
    simtest::LogCapture log;
    LoadoutStandIn::ReadCampaignTables();
    EXPECT_TRUE(log.With("ERROR:").empty());
    const AircraftLoadouts* vex = LoadoutStandIn::Find(1);
    ASSERT_NE(vex, nullptr);
    EXPECT_GT(vex->Composition(7)->NumWeaponTypes(), 0);
    EXPECT_NE(LoadoutStandIn::Find(2), nullptr);
}

}  // namespace
