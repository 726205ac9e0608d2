// The side tables, read in place from blocks the data set's writer builds,
// and the data set's Red and Blue tables.
#include "campaign/sidetabl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "campaign/campaign.h"
#include "campaign/sideplan.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "shell/woflags.h"
#include "tests/shell/simtest.h"
#include "theatre/randseed.h"
#include "tools/campaign/sidetablwriter.h"
#include "tools/lib/vextools.h"

namespace {

// Feeds side tables with blocks made by the writer and checks what they answer about forces,
// stock, ratings, planning values and loadouts. A source, given as text or as a struct, is written
// to a blob, mounted as a resource, loaded and handed to a SideTable, which reads it in place. The
// loaded block must therefore outlive its table, and the resource system and campaign cache must
// outlive both. Where a result depends on chance, the tests pick a seed by its first draw or
// repeat the draw on a copy.
constexpr int kObjectTypes = 200;

class SideTableTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000));
        // The tables register here under their side, so the cache must exist before Build and stay
        // until they are reset.
        CampaignCache::Create();
    }
    void TearDown() override {
        // Tables go first, as they still point into the blocks freed next.
        for (auto& t : tables_) t.reset();
        for (void* block : blocks_)
            if (block) ResFree(block);
        // Empty when nothing was mounted or when the test has already removed its own archive.
        if (!mounted_.empty()) ResRemove(mounted_.c_str());
        CampaignCache::Destroy();
        ResTerm();
    }
    // Mounts the tables as resources 60101, 60103 ..., and builds a side over
    // the n-th.
    void Mount(std::initializer_list<const nob::Blob*> blobs) {
        nob::Archive archive(60100);
        for (const nob::Blob* blob : blobs) archive.Add(ResTypeCode("SIDE"), *blob);
        mounted_ = dir_.file("sidetabl.nob");
        std::string error;
        ASSERT_TRUE(archive.Write(mounted_, &error)) << error;
        ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
    }
    // The index n must be 0 or 1, the room in blocks_ and tables_, and its resource must be
    // mounted: n = 1 loads 60103. The slot is simply overwritten, so a test that builds twice at
    // one n first resets the table and frees the block.
    SideTable& Build(int n, int side) {
        blocks_[n] = ResLoad(60101 + 2 * n);
        tables_[n] = std::make_unique<SideTable>(blocks_[n], size_t(ResSize(60101 + 2 * n)), side, kObjectTypes);
        return *tables_[n];
    }
    SideTable& BuildFrom(const sidetablwriter::Table& table) {
        const nob::Blob blob = sidetablwriter::Write(table);
        Mount({&blob});
        return Build(0, 1);
    }
    SideTable& Parsed(const std::string& text) {
        sidetablwriter::Table table;
        std::string error;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void. After a failed parse the table is still built from whatever was read.
        EXPECT_TRUE(sidetablwriter::Parse(text, table, &error)) << error;
        return BuildFrom(table);
    }

    vextest::TempDir dir_;
    std::string mounted_;
    void* blocks_[2] = {};
    std::unique_ptr<SideTable> tables_[2];
};

// A seed whose next draw modulo 100 is r.
RandSeed SeedDrawing(int r) {
    // Tries every 16-bit seed on a probe, since Next moves the generator on, and returns a new one
    // whose first draw is still to come. No seed fits an r of 100 or more, and the default
    // generator is returned.
    for (uint32_t s = 0; s < 65536; ++s) {
        RandSeed probe{uint16_t(s)};
        if (probe.Next() % 100 == r) return RandSeed(uint16_t(s));
    }
    return RandSeed();
}

TEST_F(SideTableTest, ChancesThatRunOutPickForceZeroWithAnError) {
    simtest::LogCapture log;
    // Force 5 has 50 chances and force 6 has 40, so a draw of 45 picks 5 and 55 picks 6. The sum
    // is 90, and 95 lies beyond it: the answer is 0. The shortfall is reported, but the table
    // stays valid.
    SideTable& table = Parsed("forcetable 2 5 50 6 40\n");
    ASSERT_TRUE(table.IsValid());
    EXPECT_TRUE(log.Has("ERROR: Force chances add to 90, not 100, possible fatal error later")) << log.All();
    RandSeed at95 = SeedDrawing(95), at45 = SeedDrawing(45), at55 = SeedDrawing(55);
    EXPECT_EQ(table.PickStandardForce(2, at95), 0);
    EXPECT_TRUE(log.Has("ERROR: Force chances didn't add up to 100, selecting entry zero")) << log.All();
    EXPECT_EQ(table.PickStandardForce(2, at45), 5);
    EXPECT_EQ(table.PickStandardForce(2, at55), 6);
}

TEST_F(SideTableTest, AForceGivesOneEntryFromEachBlockOfAHundred) {
    // Chances 60 and 40 fill the first hundred, and 100 alone fills the second. A draw of 59 gives
    // two of type 32, a draw of 60 three of type 33, and the third entry comes every time.
    SideTable& table = Parsed(
        "force 7 0\n"
        "entry 60 0\nlegion 32 2\n"
        "entry 40 0\nlegion 33 3\n"
        "entry 100 0\nlegion 30 1 33 1\n");
    const sidetable::StandardForce* force = table.StandardForce(7);
    ASSERT_NE(force, nullptr);
    EXPECT_EQ(force->unitCount, 2);  // (200 + 50) / 100
    for (uint32_t s = 0; s < 400; s += 7) {
        RandSeed seed{uint16_t(s)};
        // A second generator with the same seed foretells the draw. This holds only while
        // CreateForceGroups makes the first block's choice with its first draw.
        const int first = RandSeed(uint16_t(s)).Next() % 100;
        const std::vector<PlacedGroup*> groups = table.CreateForceGroups(*force, nullptr, seed, 1.0f);
        ASSERT_EQ(groups.size(), 2u) << s;
        // The first block's entry by its draw, then the third entry.
        EXPECT_EQ(groups[0]->MemberType(0), first < 60 ? 32 : 33) << s;
        EXPECT_EQ(groups[0]->NumMembers(), first < 60 ? 2 : 3);
        EXPECT_EQ(groups[1]->NumMembers(), 2);
        EXPECT_EQ(groups[1]->Composition()->index[1], 2);
        EXPECT_EQ(groups[1]->Composition()->index[2], 7);
        // The groups pass to the caller, who must delete them.
        for (PlacedGroup* group : groups) delete group;
    }
}

TEST_F(SideTableTest, APlanTakesItsValuesStockAbilitiesAndForcesFromItsTable) {
    SideTable& table = Parsed(
        "player 2 3\n"
        "forcetable 0 7 100\nforcetable 3 8 100\nforcetable 4 8 100\nforcetable 5 7 100\n"
        "force 7 0\nentry 100 0\nlegion 32 3 33 1\n"
        "force 8 0\nentry 100 0\nlegion 30 2\n"
        "capability 2 70 7 90 8 0\n"
        "stock 2 16 4 3 2 8 3 5\nstock 32 4 0 0 0 0 0 0\nstock 33 9 0 0 0 0 0 0\n"
        "value 42 900\n"
        "plan score 1000\nplan objective 0.6\nplan victory 2.0\nplan capshare 0.3\nplan weight 7 1.5\n"
        "plan shares 0.2 0.2 0.1 0.1 0.1 0.0 0.4 0.4 0.3 0.3 0.2 0.1\n");
    RandSeed seed{77};
    SideTablePlan plan;
    plan.initialScore = 5;  // a hand value the table replaces
    // The seed is handed over by address and has to outlive its use by the plan: CreateForce below
    // takes no seed of its own.
    plan.SetTable(&table, &seed);
    EXPECT_EQ(plan.Table(), &table);
    EXPECT_EQ(plan.initialScore, 1000);
    EXPECT_FLOAT_EQ(plan.objectiveThreshold, 0.6f);
    EXPECT_FLOAT_EQ(plan.victoryRatio, 2.0f);
    EXPECT_FLOAT_EQ(plan.patrolShare, 0.3f);
    EXPECT_FLOAT_EQ(plan.MissionWeight(7), 1.5f);
    // The first and the last of the twelve shares in the source, which land at the two ends of the
    // minimum and maximum arrays.
    EXPECT_FLOAT_EQ(plan.minimumShare[0], 0.2f);
    EXPECT_FLOAT_EQ(plan.maximumShare[5], 0.1f);
    EXPECT_EQ(plan.playerAircraftType, 2);
    EXPECT_EQ(plan.playerSquadronAircraftType, 3);
    EXPECT_EQ(plan.TypeValue(42), 900);
    // Type 41 has no value line and 5000 lies beyond the 200 types; both answer 0.
    EXPECT_EQ(plan.TypeValue(41), 0);
    EXPECT_EQ(plan.TypeValue(5000), 0);
    // The stock in the table's order, with its basing.
    ASSERT_EQ(plan.stock.records.size(), 3u);
    // In a stock line the first two numbers are type and total, the last three squadron size and
    // the two bases: 2 16 ... 8 3 5.
    EXPECT_EQ(plan.stock.records[0].type, 2);
    EXPECT_EQ(plan.stock.records[0].total, 16);
    EXPECT_EQ(plan.stock.records[0].squadronSize, 8);
    EXPECT_EQ(plan.stock.records[0].primaryBase, 3);
    EXPECT_EQ(plan.stock.records[0].secondaryBase, 5);
    // Abilities are the capability's mission values; none without a record.
    EXPECT_EQ(plan.MissionAbility(2, 7), 90);
    EXPECT_EQ(plan.MissionAbility(2, 8), 0);
    EXPECT_EQ(plan.MissionAbility(2, 0), 0);
    // Mission 22, a number the writer refuses in a capability line, answers 0 as well.
    EXPECT_EQ(plan.MissionAbility(2, 22), 0);
    EXPECT_EQ(plan.MissionAbility(3, 7), 0);
    // Node status 4 (landing zone) draws from table 3, the fallback from 5;
    // status 3 is no status and draws nothing.
    EXPECT_EQ(plan.DrawForce(0, seed), 7);
    EXPECT_EQ(plan.DrawForce(4, seed), 8);
    EXPECT_EQ(plan.DrawForce(SidePlan::kExtraAirDefence, seed), 8);
    EXPECT_EQ(plan.DrawForce(SidePlan::kFallbackForces, seed), 7);
    EXPECT_EQ(plan.DrawForce(3, seed), -1);
    // A force's groups take their members from the plan's stock.
    std::vector<GroundGroup*> groups;
    ASSERT_TRUE(plan.CreateForce(7, 1.0f, 1, groups));
    // Stock starts with 4 of type 32 and 9 of type 33. The first call takes 3 and 1, a group of 4;
    // the second finds 1 left of type 32 and adds 1 of type 33, a group of 2. Used ends at 4 and
    // 2. Short stock shrinks a group and does not fail the call.
    ASSERT_TRUE(plan.CreateForce(7, 1.0f, 1, groups));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->NumMembers(), 4);
    EXPECT_EQ(groups[1]->NumMembers(), 2);  // one tank was left, and trucks
    EXPECT_EQ(plan.stock.Find(32)->used, 4);
    EXPECT_EQ(plan.stock.Find(33)->used, 2);
    // No force 9 is in the source, so the call reports failure.
    EXPECT_FALSE(plan.CreateForce(9, 1.0f, 1, groups));
    for (GroundGroup* group : groups) delete group;
    // A new campaign puts the stock back as the table first gave it.
    plan.ResetForces();
    EXPECT_EQ(plan.stock.Find(32)->used, 0);
    // Without its table the plan's values go back to the defaults.
    plan.SetTable(nullptr, &seed);
    EXPECT_EQ(plan.Table(), nullptr);
    EXPECT_EQ(plan.initialScore, 0);
    EXPECT_TRUE(plan.stock.records.empty());
    EXPECT_EQ(plan.DrawForce(0, seed), -1);
}

TEST_F(SideTableTest, APlanThatNeverHadATableKeepsItsOwnValues) {
    RandSeed seed{1};
    SideTablePlan plan;
    plan.initialScore = 7;
    plan.stock.records.resize(2);
    // Defaults are put back only when a table is taken away, as in the test before; here there was
    // none, so the values set by hand stay.
    plan.SetTable(nullptr, &seed);
    EXPECT_EQ(plan.initialScore, 7);
    EXPECT_EQ(plan.stock.records.size(), 2u);
    // Without a table the answer is 1, while a table that lacks a record for the type answers 0.
    EXPECT_EQ(plan.MissionAbility(1, 7), 1);  // the base's answer
}

TEST_F(SideTableTest, TakingStockFallsBackOnASubstitute) {
    SideTable& table = Parsed("stock 5 5 0 0 0 0 0 0\nstock 6 9 0 0 0 0 0 0\nsubstitute 5 4 6\n");
    ObjectAvailability* five = table.Availability(5);
    ASSERT_NE(five, nullptr);
    five->used = 3;  // 2 free
    // The second argument is a number the free count must exceed. Here 5 - 3 = 2 is above 1, so
    // one is taken, and it comes off total while used stays at 3.
    EXPECT_EQ(table.TakeObject(5, 1), 5);
    EXPECT_EQ(five->total, 4);
    // Now 1 free: 1 is not below it, so the substitute (type 4 has no stock).
    EXPECT_EQ(table.TakeObject(5, 1), 6);
    EXPECT_EQ(table.Availability(6)->total, 8);
    // Type 5 has 1 free and its substitute 6 has 8. Neither is above 9, so nothing is taken.
    EXPECT_EQ(table.TakeObject(5, 9), sidetable::kNoObject);
    EXPECT_EQ(table.TakeObject(77, 1), sidetable::kNoObject);
    // Recover lowers used, 3 - 2 = 1, and leaves total alone; only Reset brings total back from 4
    // to 5.
    table.Recover(5, 2);
    EXPECT_EQ(five->used, 1);
    table.Reset();
    EXPECT_EQ(five->used, 0);
    EXPECT_EQ(five->total, 5);
    EXPECT_EQ(five->referenceTotal, 5);
}

TEST_F(SideTableTest, TwoTablesRegisterUnderTheirSides) {
    sidetablwriter::Table red, blue;
    // One blank stock record makes the red table differ from the empty blue one.
    red.stock.push_back({});
    const nob::Blob a = sidetablwriter::Write(red), b = sidetablwriter::Write(blue);
    Mount({&a, &b});
    SideTable& one = Build(0, 1);
    SideTable& two = Build(1, 2);
    CampaignCache& cache = *CampaignCache::Instance();
    EXPECT_EQ(cache.SideTable(1), &one);
    EXPECT_EQ(cache.SideTable(2), &two);
    EXPECT_EQ(cache.SideAvailability(1), &one.AvailabilityIndex());
    EXPECT_EQ(cache.SideAvailability(2), &two.AvailabilityIndex());
    // Destroying a table must clear its own side's entries in the cache and leave the other side's
    // in place.
    tables_[0].reset();
    EXPECT_EQ(cache.SideTable(1), nullptr);
    EXPECT_EQ(cache.SideAvailability(1), nullptr);
    EXPECT_EQ(cache.SideTable(2), &two);
}

TEST_F(SideTableTest, EachKindHasItsRating) {
    sidetablwriter::Table source;
    // Slot n holds n + 1, so an expected rating names its slot: 14 means slot 13. An expected 0
    // means that the kind has no rating.
    for (int n = 0; n < sidetable::kRatings; ++n) source.ratings[n] = float(n + 1);
    SideTable& table = BuildFrom(source);
    struct Case {
        int category, sub, function;
        float rating;
    };
    const Case cases[] = {{1, 4, 0, 1},   {2, 1, 0, 2},   {2, 4, 0, 4},    {2, 8, 0, 0},    {16, 1, 0, 7},
                          {16, 2, 1, 5},  {16, 2, 2, 13}, {16, 2, 4, 6},   {16, 2, 3, 0},   {16, 4, 0, 12},
                          {16, 128, 0, 8}, {16, 16, 0, 11}, {16, 32, 0, 10}, {16, 64, 0, 9}, {32, 8, 0, 14},
                          {32, 32, 0, 15}, {32, 16, 0, 11}, {4, 1, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(table.RatingFor(WOFlags::FromObjectType(c.category, c.sub, c.function, false)), c.rating)
            << c.category << "/" << c.sub << "/" << c.function;
    // k = 2 .. 7 from one draw: 100 x r0 x (1 + log2 k).
    for (int r : {0, 50, 99}) {
        RandSeed seed = SeedDrawing(r);
        // Worked out on a copy, because SeedDrawing settles the draw only modulo 100 while k
        // depends on it modulo 600. A remainder of 250 gives k = 4 and, with the first rating at
        // 1, 100 x (1 + 2) = 300.
        const int k = (RandSeed(seed.Seed()).Next() % 600) / 100 + 2;
        EXPECT_FLOAT_EQ(table.RandomAirRating(seed), 100.0f * (1.0f + std::log2(float(k))));
    }
}

TEST_F(SideTableTest, ABlockThatFailsItsChecksIsRefused) {
    {
        nob::Blob blob;
        blob.Append(std::string(300, '\0'));
        simtest::LogCapture log;
        Mount({&blob});
        SideTable& table = Build(0, 1);
        EXPECT_FALSE(table.IsValid());
        EXPECT_TRUE(log.Has("is not a side table")) << log.All();
        // A refused block is never registered, yet the object can still be asked and answers as if
        // it had no stock.
        EXPECT_EQ(CampaignCache::Instance()->SideTable(1), nullptr);
        EXPECT_EQ(table.TakeObject(1, 1), sidetable::kNoObject);
        // The table, its block and the archive all go before the next Mount, which writes to the
        // same file name and fills the same slot.
        tables_[0].reset();
        ResFree(blocks_[0]);
        blocks_[0] = nullptr;
        ResRemove(mounted_.c_str());
    }
    // A list too long for the block, one over the fixed part, one over
    // another list (the battle groups' construction would write into it).
    sidetablwriter::Table source;
    // Stock, capabilities and a battle group are filled so that the faults below have real lists
    // to spoil or to collide with.
    source.stock.resize(2);
    source.capabilities.resize(20);
    source.battleGroups.resize(1);
    source.battleGroups[0].ships = {{40, 1}};
    const nob::Blob written = sidetablwriter::Write(source);
    uint32_t capabilities = 0;
    // Reads where the writer placed the capabilities, which the third fault uses as the battle
    // groups' position.
    std::memcpy(&capabilities, written.bytes().data() + offsetof(sidetable::Block, capabilities), 4);
    // A list field is a 4-byte reference followed by its count, hence the + 4. The second fault
    // also sets a count of 1, because the source has no type values and an empty list would cover
    // nothing.
    const std::function<void(nob::Blob&)> faults[] = {
        [](nob::Blob& b) { b.SetU32(offsetof(sidetable::Block, availability) + 4, 100000); },
        [](nob::Blob& b) { b.SetRef(offsetof(sidetable::Block, typeValues), 16), b.SetU32(offsetof(sidetable::Block, typeValues) + 4, 1); },
        [&](nob::Blob& b) { b.SetRef(offsetof(sidetable::Block, battleGroups), capabilities); },
    };
    for (const auto& fault : faults) {
        // Each fault works on a fresh copy, so only one is present at a time.
        nob::Blob blob = written;
        fault(blob);
        simtest::LogCapture log;
        Mount({&blob});
        SideTable& table = Build(0, 1);
        EXPECT_FALSE(table.IsValid());
        EXPECT_TRUE(log.Has("a list lies outside the block or over another")) << log.All();
        tables_[0].reset();
        ResFree(blocks_[0]);
        blocks_[0] = nullptr;
        ResRemove(mounted_.c_str());
        // Keeps TearDown from removing the archive a second time after the last fault.
        mounted_.clear();
    }
}

TEST_F(SideTableTest, ValuesThatAreNoNumberCountAsZero) {
    sidetablwriter::Table source;
    source.ratings[0] = std::nanf("");
    source.ratings[1] = 2.0f;
    source.planning.victoryRatio = INFINITY;
    source.planning.missionWeights[3] = std::nanf("");
    simtest::LogCapture log;
    SideTable& table = BuildFrom(source);
    ASSERT_TRUE(table.IsValid());
    // The three are rating 0, the victory ratio and mission weight 3; infinity counts as no number
    // too. Each is set to zero and the table stays valid.
    EXPECT_TRUE(log.Has("ERROR: side table 1: 3 ratings or planning values are no number")) << log.All();
    EXPECT_EQ(table.RatingAt(0), 0.0f);
    EXPECT_EQ(table.RatingAt(1), 2.0f);
    EXPECT_EQ(table.Planning()->victoryRatio, 0.0f);
    RandSeed seed(5);
    // The air rating is a multiple of rating 0, which has become zero, so the draw no longer
    // matters.
    EXPECT_EQ(table.RandomAirRating(seed), 0.0f);
}

TEST_F(SideTableTest, AnOversizedLegionIsReportedAndKept) {
    simtest::LogCapture log;
    // 20 + 5 = 25 members, one above the limit of 24. The limit is only reported: the group made
    // below still has all 25.
    SideTable& table = Parsed("force 1 0\nentry 100 0\nlegion 32 20 33 5\n");
    EXPECT_TRUE(log.Has("ERROR: some legion has size 25 (max 24)")) << log.All();
    RandSeed seed(1);
    const std::vector<PlacedGroup*> groups = table.CreateForceGroups(*table.StandardForce(1), nullptr, seed, 1.0f);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->NumMembers(), 25);
    delete groups[0];
}

TEST_F(SideTableTest, TheDataSetsTablesReadWhole) {
    const char* sources[] = {"red.txt", "blue.txt"};
    nob::Blob blobs[2];
    for (int n = 0; n < 2; ++n) {
        std::string text, error;
        sidetablwriter::Table table;
        ASSERT_TRUE(vextools::ReadFile(vextest::SourceDir() + "/data/campaign/" + sources[n], text));
        ASSERT_TRUE(sidetablwriter::Parse(text, table, &error)) << sources[n] << ": " << error;
        for (const auto& forceTable : table.forceTables) {
            int sum = 0;
            for (const sidetable::ForceChance& c : forceTable) sum += c.chance;
            // A table must be empty or add up to exactly 100; any other sum makes the side table
            // log an ERROR, as an earlier test shows.
            EXPECT_TRUE(forceTable.empty() || sum == 100) << sources[n];
        }
        blobs[n] = sidetablwriter::Write(table);
    }
    simtest::LogCapture log;
    // Both go into one archive, since a second Mount would write over the first one's file.
    Mount({&blobs[0], &blobs[1]});
    for (int n = 0; n < 2; ++n) {
        SideTable& table = Build(n, n + 1);
        ASSERT_TRUE(table.IsValid());
        // A carrier battle group each (the carriers 40 and 42).
        ASSERT_GE(table.NumBattleGroups(), 2);
        const StdBattleGroup* group = table.BattleGroupAt(1);
        ASSERT_NE(group, nullptr);
        ASSERT_GT(group->numEntries, 0u);
        EXPECT_EQ(group->composition.get()[0].type, n == 0 ? 40 : 42);
        EXPECT_GT(table.Planning()->initialScore, 0);
        // Without this record every mission ability of the player's squadron type would be 0.
        EXPECT_NE(table.Capability(table.PlayerSquadronAircraftType()), nullptr);
    }
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
}

TEST(SideTableSourceTest, MalformedLinesAreRefusedWithTheirNumber) {
    // Some lines hold a number out of range, such as force table 6, chance 101 or mission 22. Some
    // lack the line they belong to: an entry needs a force before it, and a legion an entry, not
    // just a force. Others have too few numbers or an unknown word.
    const char* bad[] = {"rating 15 1",        "forcetable 6 1 100",   "forcetable 0 1 101", "entry 50 0",
                         "force 1 0\nlegion 3 1", "legion 3 1",       "battlegroup 1 0 2",  "capability 3 1 22 5",
                         "substitute 3",       "stock 3 1 1 1",        "plan colour 2",      "plan weight 22 1",
                         "unknown 1"};
    for (const char* line : bad) {
        sidetablwriter::Table table;
        std::string error;
        // The comment line in front must be skipped by the parser, so the refusal is for the line
        // under test.
        EXPECT_FALSE(sidetablwriter::Parse(std::string("# a comment\n") + line + "\n", table, &error)) << line;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// Object types by category for the default loadouts: 10-19 aircraft, 20-29
// weapons (2), 30-39 ground units (32), the rest none.
class LoadoutTypes : public SideTypes {
public:
    int Category(int type) const override {
        if (type >= 10 && type < 20) return 1;
        if (type >= 20 && type < 30) return 2;
        if (type >= 30 && type < 40) return 32;
        return 0;
    }
};

// A composition or an entry record whose object type is `type`, marked in
// a byte no loadout reads (6 of a composition, 2 of an entry): the records
// are built in place.
size_t MarkAt(size_t bytes) { return bytes == sidetable::kCompositionBytes ? 6 : 2; }
// keyAt is where the type is stored: 4 in a composition and 0 in an entry, as the calls below pass
// it. The mark tells apart records that share a type.
std::vector<uint8_t> Record(size_t bytes, size_t keyAt, uint16_t type, uint8_t mark) {
    std::vector<uint8_t> record(bytes, 0);
    std::memcpy(record.data() + keyAt, &type, sizeof type);
    record[MarkAt(bytes)] = mark;
    return record;
}

TEST_F(SideTableTest, DefaultLoadoutsTakeTheLaterKeyThenTheFallbacks) {
    using sidetable::DefaultLoadout;
    using sidetable::kCompositionBytes;
    using sidetable::kEntryBytes;
    sidetablwriter::Table written;
    // Type 11 gets no record of its own, so its loadout can come only from type 12, the player
    // squadron's.
    written.playerAircraftType = 11;
    written.playerSquadronAircraftType = 12;
    // The table's own: type 12's composition over the campaign's, type 13's
    // entry over its own composition.
    written.compositions = {Record(kCompositionBytes, 4, 12, 1), Record(kCompositionBytes, 4, 13, 2)};
    written.entries = {Record(kEntryBytes, 0, 13, 3), Record(kEntryBytes, 0, 999, 4)};
    // The campaign tables': 12 and 14 composed, 14's entry over that, 21 an
    // entry of the second list.
    std::vector<uint8_t> compositions, entries1, entries2;
    for (uint16_t type : {12, 14}) {
        // Marks 22 and 24, unlike any the table's own records carry, so a mark shows which source
        // won.
        const std::vector<uint8_t> r = Record(kCompositionBytes, 4, type, uint8_t(10 + type));
        compositions.insert(compositions.end(), r.begin(), r.end());
    }
    entries1 = Record(kEntryBytes, 0, 14, 20);
    entries2 = Record(kEntryBytes, 0, 21, 21);
    // Passed on as bare pointers and later recognised by address, so both vectors must stay alive
    // while the table is asked.
    const std::vector<uint8_t> aircraft(kCompositionBytes, 0), weapon(kEntryBytes, 0);
    sidetable::LoadoutSources sources;
    sources.compositions = compositions;
    sources.entries[0] = entries1;
    sources.entries[1] = entries2;
    sources.defaultComposition = aircraft.data();
    sources.defaultWeapon = weapon.data();

    vextest::LogCapture log;
    SideTable& table = BuildFrom(written);
    ASSERT_TRUE(table.IsValid());
    table.IndexDefaultLoadouts(sources, LoadoutTypes());
    // Gives -1 when there is no record, which no expected mark equals. The byte to read depends on
    // the kind of record found.
    auto mark = [&](int type) {
        const DefaultLoadout d = table.DefaultLoadoutOf(type);
        const size_t bytes = d.kind == DefaultLoadout::kComposition ? kCompositionBytes : kEntryBytes;
        return d.record ? int(d.record[MarkAt(bytes)]) : -1;
    };
    EXPECT_EQ(table.DefaultLoadoutOf(12).kind, DefaultLoadout::kComposition);
    EXPECT_EQ(mark(12), 1);  // the table's over the campaign's
    EXPECT_EQ(table.DefaultLoadoutOf(13).kind, DefaultLoadout::kEntry);
    EXPECT_EQ(mark(13), 3);
    EXPECT_EQ(table.DefaultLoadoutOf(14).kind, DefaultLoadout::kEntry);
    // Type 14 has mark 24 as a composition and 20 as an entry; 20 shows that the entry wins within
    // the campaign's records too.
    EXPECT_EQ(mark(14), 20);  // the first entry list over the compositions
    EXPECT_EQ(mark(21), 21);
    // The player's own aircraft type flies the player squadron's loadout.
    EXPECT_EQ(table.DefaultLoadoutOf(11).record, table.DefaultLoadoutOf(12).record);
    // Other aircraft the default composition, weapons and ground units the
    // default weapon entry, anything else none.
    EXPECT_EQ(table.DefaultLoadoutOf(15).record, aircraft.data());
    EXPECT_EQ(table.DefaultLoadoutOf(22).record, weapon.data());
    EXPECT_EQ(table.DefaultLoadoutOf(35).record, weapon.data());
    EXPECT_EQ(table.DefaultLoadoutOf(45).kind, DefaultLoadout::kNone);
    // The valid types run from 0 to 199, so -1 and 200 lie just outside at either end and answer
    // none.
    EXPECT_EQ(table.DefaultLoadoutOf(-1).kind, DefaultLoadout::kNone);
    EXPECT_EQ(table.DefaultLoadoutOf(kObjectTypes).kind, DefaultLoadout::kNone);
    // A key beyond the object types is skipped with an ERROR.
    EXPECT_TRUE(log.Has("a loadout entry for object type 999, beyond the 200 types; it is skipped")) << log.All();

    // Without the campaign's defaults nothing falls back.
    table.IndexDefaultLoadouts({}, LoadoutTypes());
    EXPECT_EQ(table.DefaultLoadoutOf(15).kind, DefaultLoadout::kNone);
    EXPECT_EQ(mark(11), 1);
}

}  // namespace
