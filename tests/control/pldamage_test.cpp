// The player aircraft's damage table: archives written by the table's own
// writer into a temporary folder, mounted and read by PlayerDamage.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "control/pldamage.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "shell/resource.h"
#include "tests/support/testsupport.h"
#include "tools/damage/dmgwriter.h"

namespace {

// Each test writes its own table as an archive, mounts it through PlayerDamage and checks the
// counters, the total and the returned state.
class PlayerDamageTest : public testing::Test {
protected:
    // Runs once for the whole suite, before any test mounts an archive.
    static void SetUpTestSuite() { ResInit(timeGetTime, false, 0x4000, 200000); }
    // Reseeding before each test gives it the same random sequence whichever tests ran earlier, so
    // a failure can be repeated.
    void SetUp() override { platform::SeedRandom(1234); }

    // Every system takes maximum points and an equal share of every band
    // (2.5 percent each).
    static dmgwriter::Table Even(int maximum) {
        // Forty systems at 2.5 percent make 100, so every roll in every band has an owner.
        dmgwriter::Table table;
        for (auto& system : table) system = {maximum, {2.5, 2.5, 2.5}};
        return table;
    }
    // Returns the path for PlayerDamage to mount. A test that needs two archives side by side
    // passes a second name, since the default one would be written again.
    std::string Write(const dmgwriter::Table& table, const char* name = "dmgtbl.nob") {
        const std::string path = dir.file(name);
        std::string error;
        EXPECT_TRUE(dmgwriter::TableArchive(table).Write(path, &error)) << error;
        return path;
    }
    // Adds up the points held by all systems, which shows how much of a hit was really placed.
    static int CounterSum(const PlayerDamage& damage) {
        int sum = 0;
        for (int i = 0; i < PlayerDamage::kSystems; ++i) sum += damage.Counter(i);
        return sum;
    }

    vextest::TempDir dir;
};

// Shares accumulate in table order and a system's upper bound belongs to it. With 10 percent each,
// system 0 owns rolls up to 10 and system 1 owns 11 to 20, so 15 gives 1 and 99 gives 9.
TEST_F(PlayerDamageTest, TheBandSharesRouteARollToItsSystem) {
    dmgwriter::Table table;
    for (int i = 0; i < 10; ++i) table[i] = {10, {10, 10, 10}};
    const std::string path = Write(table);
    PlayerDamage damage(path.c_str());
    ASSERT_TRUE(damage.HasTable());
    EXPECT_EQ(damage.SystemForRoll(0, 15), 1);
    EXPECT_EQ(damage.SystemForRoll(0, 10), 0);
    EXPECT_EQ(damage.SystemForRoll(0, 11), 1);
    EXPECT_EQ(damage.SystemForRoll(0, 99), 9);
}

// The total grows by points * 100 / hit points, here 700 / 140 = 5, while the seven points
// themselves are spread over the systems.
TEST_F(PlayerDamageTest, AHitOfSevenOnHundredFortyHitPointsAddsFivePercentAndSpreadsSevenPoints) {
    const std::string path = Write(Even(50));
    PlayerDamage damage(path.c_str());
    EXPECT_EQ(damage.Apply(7, 140), PlayerDamage::kIntact);
    EXPECT_EQ(damage.Total(), 5);
    EXPECT_EQ(CounterSum(damage), 7);
}

TEST_F(PlayerDamageTest, TheTotalGivesTheState) {
    const std::string path = Write(Even(50));
    struct Case {
        int total;
        int state;
    };
    // With 100 hit points the points equal the percentage, so each case lands exactly on one side
    // of a limit: 25, 65 or 100. A fresh PlayerDamage per case keeps totals from adding up.
    for (const Case c : {Case{24, 0}, Case{25, 3}, Case{64, 3}, Case{65, 2}, Case{99, 2}, Case{100, 4}}) {
        PlayerDamage damage(path.c_str());
        EXPECT_EQ(damage.RandomHit(c.total, 100, 5), c.state) << c.total;
        EXPECT_EQ(damage.Total(), c.total);
    }
}

TEST_F(PlayerDamageTest, AFullAirframeOrFirstEngineDestroysTheAircraft) {
    for (int system : {PlayerDamage::kAirframe, PlayerDamage::kLeftEngine}) {
        const std::string path = Write(Even(4));
        PlayerDamage damage(path.c_str());
        int state = 0;
        // Each hit places one to four points, so a maximum of 4 is full after four hits at the
        // latest, and the bound of eight only stops an endless loop. 4 * 100 / 100000 rounds down
        // to 0, so the total stays at 0 and the full system alone causes the destroyed state.
        for (int i = 0; i < 8 && damage.SystemPercent(system) < 100; ++i) state = damage.RandomHit(4, 100000, system);
        EXPECT_EQ(damage.SystemPercent(system), 100);
        EXPECT_EQ(state, PlayerDamage::kDestroyed) << system;
        EXPECT_EQ(damage.Total(), 0);
    }
}

TEST_F(PlayerDamageTest, DistributionEndsWhenNoSystemOfTheBandHasRoom) {
    // Only systems 0 and 1 own rolls; they hold three points together.
    dmgwriter::Table table;
    // Rolls up to 50 go to system 0 and the rest to system 1. System 2 has plenty of room but no
    // share, so no roll can reach it.
    table[0] = {1, {50, 50, 50}};
    table[1] = {2, {50, 50, 50}};
    table[2] = {200, {0, 0, 0}};
    const std::string path = Write(table);
    PlayerDamage damage(path.c_str());
    // Only three of the 1000 points find room, and Apply has to return instead of rolling forever.
    // The total gains 1000 * 100 / 1000000 = 0, so the state comes from the full airframe.
    EXPECT_EQ(damage.Apply(1000, 1000000), PlayerDamage::kDestroyed) << "the airframe is full";
    EXPECT_EQ(damage.Counter(0), 1);
    EXPECT_EQ(damage.Counter(1), 2);
    EXPECT_EQ(damage.Counter(2), 0);
    // With both systems already full nothing more is placed, yet the state stays destroyed.
    EXPECT_EQ(damage.Apply(10, 1000000), PlayerDamage::kDestroyed);
    EXPECT_EQ(CounterSum(damage), 3);
}

TEST_F(PlayerDamageTest, ChunksAreOneToFourPointsAndNeverMoreThanTheRoom) {
    const std::string path = Write(Even(255));
    PlayerDamage damage(path.c_str());
    // The 200 hits go round the 40 systems five times, at most 20 points each, so the maximum of
    // 255 never cuts a chunk short and the range 1 to 4 is tested by itself.
    for (int hit = 0; hit < 200; ++hit) {
        int before[PlayerDamage::kSystems];
        for (int i = 0; i < PlayerDamage::kSystems; ++i) before[i] = damage.Counter(i);
        damage.RandomHit(9, 100000, hit % PlayerDamage::kSystems);
        const int grew = damage.Counter(hit % PlayerDamage::kSystems) - before[hit % PlayerDamage::kSystems];
        ASSERT_GE(grew, 1);
        ASSERT_LE(grew, 4);
    }
    const std::string small = Write(Even(2), "small.nob");
    PlayerDamage full(small.c_str());
    // Every hit adds at least one point while there is room, so two hits fill the maximum of 2 and
    // the later ones must add nothing.
    for (int hit = 0; hit < 5; ++hit) full.RandomHit(4, 100000, 7);
    EXPECT_EQ(full.Counter(7), 2);
    EXPECT_EQ(full.SystemPercent(7), 100);
}

TEST_F(PlayerDamageTest, HitPointsZeroCountAsOneAndAZeroMaximumIsZeroPercent) {
    dmgwriter::Table table = Even(10);
    table[3].maximum = 0;
    const std::string path = Write(table);
    PlayerDamage damage(path.c_str());
    // Zero hit points are taken as one, so a single point is 1 * 100 / 1 = 100 percent.
    EXPECT_EQ(damage.Apply(1, 0), PlayerDamage::kDestroyed);
    EXPECT_EQ(damage.Total(), 100);
    // System 3 has a maximum of 0 and therefore no room: its counter stays at 0, and its
    // percentage is 0 instead of a division by zero.
    EXPECT_EQ(damage.RandomHit(3, 100, 3), PlayerDamage::kDestroyed);
    EXPECT_EQ(damage.Counter(3), 0);
    EXPECT_EQ(damage.SystemPercent(3), 0);
    // Valid systems are 0 to 39, so -1 and 40 are the nearest indexes outside and read as 0
    // percent.
    EXPECT_EQ(damage.SystemPercent(-1), 0);
    EXPECT_EQ(damage.SystemPercent(40), 0);
    damage.Reset();
    EXPECT_EQ(damage.Total(), 0);
    EXPECT_EQ(CounterSum(damage), 0);
}

TEST_F(PlayerDamageTest, WithoutAUsableTableOnlyTheTotalChanges) {
    const std::string wrongId = dir.file("other.nob");
    {
        // A well-formed archive whose table sits under another id, so mounting works but the
        // lookup of 7001 fails.
        nob::Archive archive(7100);
        archive.Add(ResTypeCode("DMGT"), dmgwriter::TableBlob(Even(10)));
        std::string error;
        ASSERT_TRUE(archive.Write(wrongId, &error)) << error;
    }
    const std::string shortTable = dir.file("short.nob");
    {
        nob::Blob blob = dmgwriter::TableBlob(Even(10));
        nob::Blob cut;
        // Keeps 39 of the 40 records of 16 bytes, so the table is found but has the wrong size.
        cut.Append(blob.bytes().substr(0, 39 * 16));
        nob::Archive archive(dmgwriter::kIdBase);
        archive.Add(ResTypeCode("DMGT"), cut);
        std::string error;
        ASSERT_TRUE(archive.Write(shortTable, &error)) << error;
    }
    const std::string notAnArchive = dir.file("junk.nob");
    vextest::WriteFile(notAnArchive, "not an archive at all");
    struct Case {
        const char* path;
        const char* logged;
    };
    // Each way of failing logs exactly one warning and leaves the object usable without a table.
    for (const Case c : {Case{nullptr, "dmgtbl.nob not found"}, Case{wrongId.c_str(), "has no damage table 7001"},
                         Case{shortTable.c_str(), "is not 40 records of 16 bytes"},
                         Case{notAnArchive.c_str(), "cannot mount"}}) {
        vextest::LogCapture log;
        PlayerDamage damage(c.path);
        EXPECT_FALSE(damage.HasTable());
        ASSERT_EQ(log.With("WARNING:").size(), 1u) << log.All();
        EXPECT_TRUE(log.Has(c.logged)) << log.All();
        EXPECT_EQ(damage.Apply(7, 140), PlayerDamage::kIntact);
        // Each hit is rounded down before it is added: 700 / 140 = 5 and 3000 / 140 = 21, which
        // gives 26 and passes the limit of 25 for light damage.
        EXPECT_EQ(damage.RandomHit(30, 140, 15), PlayerDamage::kLight);
        EXPECT_EQ(damage.Total(), 26);
        EXPECT_EQ(CounterSum(damage), 0);
        EXPECT_EQ(damage.SystemPercent(15), 0);
    }
}

TEST_F(PlayerDamageTest, TheDataSetsTableParsesAndCoversEveryRoll) {
    dmgwriter::Table table;
    std::string error;
    ASSERT_TRUE(dmgwriter::Parse(vextest::ReadFile(vextest::SourceDir() + "/data/control/dmgtbl.txt"), table, &error))
        << error;
    const std::string path = Write(table);
    PlayerDamage damage(path.c_str());
    ASSERT_TRUE(damage.HasTable());
    // A negative result would mean that no system owns the roll, so a gap in any band of the
    // shipped table shows up here.
    for (int band = 0; band < 3; ++band)
        for (int roll = 1; roll <= 99; ++roll) EXPECT_GE(damage.SystemForRoll(band, roll), 0) << band << " " << roll;
    EXPECT_EQ(damage.Maximum(PlayerDamage::kAirframe), table[0].maximum);
}

TEST(DamageTableSource, MalformedSourcesAreRefusedWithTheirLine) {
    std::string good;
    // Forty valid lines whose shares add up to 100 in each band; the cases below cut or replace
    // parts of this text.
    for (int i = 0; i < 40; ++i) good += std::to_string(i) + " 5 2.5 2.5 2.5\n";
    dmgwriter::Table table;
    std::string error;
    EXPECT_TRUE(dmgwriter::Parse("# comment\n" + good, table, &error)) << error;
    struct Case {
        std::string text;
        const char* reason;
    };
    // The one-line cases lack 39 systems as well, but the expected reason is the fault in the line
    // itself. The last case swaps the line of system 0, giving 3.5 + 39 * 2.5 = 101 in band 0.
    const Case cases[] = {
        {good.substr(0, good.rfind("39 ")), "40 systems expected"},
        {"1 5 2.5 2.5 2.5\n", "system 0 expected"},
        {"0 256 2.5 2.5 2.5\n", "maximum outside 0..255"},
        {"0 5 -1 2.5 2.5\n", "share outside 0..100"},
        {"0 5 2.5 2.5\n", "a maximum and three shares"},
        {"0 5 2.5 2.5 2.5 1\n", "more than three shares"},
        {"zero 5 2.5 2.5 2.5\n", "not a system line"},
        {"0 5 3.5 2.5 2.5\n" + good.substr(good.find('\n') + 1), "band 0 add up to 101"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(dmgwriter::Parse(c.text, table, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
