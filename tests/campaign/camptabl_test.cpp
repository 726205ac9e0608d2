// The campaign tables, read in place from blocks the data set's writers
// build, and from the default data set.
#include "campaign/camptabl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <string>

#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/theatdesc.h"
#include "outside/settings/stringtable.h"
#include "outside/tessel/tessel.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "tests/shell/simtest.h"
#include "tools/campaign/camptablwriter.h"
#include "tools/loadout/loadoutwriter.h"
#include "tools/theatre/descwriter.h"

namespace {

// Size given to CTMan for the object database, so valid object types run from 0 to 199. The tests
// lean on this: 200, 500 and the negative types lie outside it, while 150 lies inside it but has
// no rating.
constexpr int kObjectTypes = 200;

// Build writes the source tables into a block and passes it to BuildFrom, which archives and
// mounts it, and Mount then loads it and builds the CTMan. A test that mounts an archive itself
// sets mounted_, so that TearDown takes it out again.
class CampaignTablesTest : public testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, so its steps have to cope
    // with members that were not set.
    void SetUp() override { ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000)); }
    void TearDown() override {
        // The tables read the block in place, so they go before the block is freed. The archive is
        // removed after that, and the resource system ends last because the earlier steps still
        // call it.
        tables_.reset();
        // Null when a test has already freed the block, or when the tables were loaded through a
        // CampaignManager or Campaign instead of Mount.
        if (block_) ResFree(block_);
        if (!mounted_.empty()) ResRemove(mounted_.c_str());
        ResTerm();
    }
    // Mounts camptabl.nob with the tables and builds them over resource 60001.
    CTMan& Build(const camptabl::Tables& source) {
        // The campaign tables share their block with the loadout tables: the blob starts as an
        // empty loadout block and camptabl::Write completes it.
        nob::Blob blob = loadouts::TablesBlob({});
        camptabl::Write(blob, source);
        return BuildFrom(blob);
    }
    CTMan& BuildFrom(const nob::Blob& blob) {
        // The archive's base id is 60000 and its first resource is loaded as 60001, the id Mount
        // asks for. The block must therefore stay the first one added.
        nob::Archive archive(60000);
        archive.Add(ResTypeCode("CTAB"), blob);
        mounted_ = dir_.file("camptabl.nob");
        std::string error;
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
        // void. After a failure here the following steps still run.
        EXPECT_TRUE(archive.Write(mounted_, &error)) << error;
        EXPECT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
        return Mount();
    }
    // Needs an archive with resource 60001 already mounted. The old block_ is overwritten without
    // being freed, so a test that mounts twice first resets tables_, frees the block and removes
    // the archive.
    CTMan& Mount() {
        block_ = ResLoad(60001);
        // The size goes in with the pointer so that the constructor can refuse a block that is too
        // short or a list that runs past its end.
        tables_ = std::make_unique<CTMan>(block_, size_t(ResSize(60001)), kObjectTypes);
        return *tables_;
    }

    vextest::TempDir dir_;
    std::string mounted_;
    void* block_ = nullptr;
    std::unique_ptr<CTMan> tables_;
};

// Sets the ratings at index 0 and index 3 only; the others keep the defaults of camptabl::Rating.
// Two distinct positions let a test see that a whole record was taken, not just its first value.
camptabl::Rating R(int16_t type, uint8_t first, uint8_t fourth) {
    camptabl::Rating r;
    r.type = type;
    r.ratings[0] = first;
    r.ratings[3] = fourth;
    return r;
}

// Type 7 has two records, 10 and 1, then 20 and 2, with type 9 between them. The answers 20 and 2
// show that both values come from the later record, and 30 that the neighbour is untouched.
TEST_F(CampaignTablesTest, TheLaterOfTwoRatingsForATypeStands) {
    camptabl::Tables source;
    source.baseRatings = {R(7, 10, 1), R(9, 30, 3), R(7, 20, 2)};
    CTMan& tables = Build(source);
    ASSERT_TRUE(tables.IsValid());
    EXPECT_EQ(tables.BaseObjectRating(7, 0), 20);
    EXPECT_EQ(tables.BaseObjectRating(7, 3), 2);
    EXPECT_EQ(tables.BaseObjectRating(9, 0), 30);
    // No record, no such rating: 0.
    const std::pair<int, int> none[] = {{8, 0}, {7, 6}, {7, -1}, {-3, 0}, {500, 0}};
    // The pairs cover a type without a record, a rating index just past the last one (5), a
    // negative index, a negative type and a type past the 200 known ones.
    for (auto [type, n] : none) EXPECT_EQ(tables.BaseObjectRating(type, n), 0) << type << " " << n;
}

TEST_F(CampaignTablesTest, ARatingForATypeBeyondTheDatabaseIsSkipped) {
    camptabl::Tables source;
    // 200 is the first type past the end and -2 lies below the start, so two errors are logged.
    // The third record must still be read: a bad rating does not end the list or invalidate the
    // tables.
    source.baseRatings = {R(kObjectTypes, 10, 0), R(-2, 10, 0), R(3, 40, 0)};
    // The capture has to exist before Build, because the errors are logged while the tables are
    // constructed.
    simtest::LogCapture log;
    CTMan& tables = Build(source);
    EXPECT_EQ(log.With("ERROR: campaign tables: a rating for object type").size(), 2u) << log.All();
    EXPECT_EQ(tables.BaseObjectRating(3, 0), 40);
}

// Each case sets the factor in a child of its own.
void ExpectDefenceRating(const char* factor, uint8_t stored, uint8_t expected) {
    // The environment change stays in the child and cannot reach other tests. The child reports
    // through its exit code: 2 when the setup fails, 1 for a wrong rating, 0 for the expected one.
    const vextest::ChildResult result = vextest::RunInChild([&] {
        // Set before the resources and the tables exist, so the factor is in place by the time the
        // constructor can apply it. The unset branch also clears a value inherited from the
        // caller's environment.
        if (factor)
            setenv("VEX_DEFENSE_FACTOR", factor, 1);
        else
            unsetenv("VEX_DEFENSE_FACTOR");
        camptabl::Tables source;
        source.defenceRatings = {R(30, 0, stored)};
        nob::Blob blob = loadouts::TablesBlob({});
        camptabl::Write(blob, source);
        vextest::TempDir dir;
        nob::Archive archive(60000);
        archive.Add(ResTypeCode("CTAB"), blob);
        std::string error;
        // The order matters: the archive must be on disk before it is added, and the resource
        // system must run before ResAdd. The short circuit stops at the first step that fails.
        if (!archive.Write(dir.file("camptabl.nob"), &error) ||
            !ResInit(GameClock::RealTime, false, 0x4000, 200000) || ResAdd(dir.file("camptabl.nob").c_str(), 1) != RES_OK)
            std::_Exit(2);
        void* block = ResLoad(60001);
        CTMan tables(block, size_t(ResSize(60001)), kObjectTypes);
        if (tables.ObjectRating(30, 3) != expected) std::_Exit(1);
    });
    EXPECT_TRUE(result.exited && result.code == 0) << (factor ? factor : "unset") << ": " << result.code;
}

TEST(CampaignTablesDefenceTest, TheDefenceFactorMultipliesInBytes) {
    // With no variable set the factor is 2, so a stored 100 reads as 200.
    ExpectDefenceRating(nullptr, 100, 200);
    ExpectDefenceRating("3", 100, 44);  // 300 modulo 256
    // The low byte of 257 is 1, and 100 * 1 stays 100.
    ExpectDefenceRating("257", 100, 100);  // only the low byte
}

TEST_F(CampaignTablesTest, MissionsFallIntoTheirCategoriesInTypeOrder) {
    camptabl::Tables source;
    // The 22 types are dealt out in turn: category 0 gets 0, 3, ..., 21, category 1 gets 1, 4,
    // ..., 19 and category 2 gets 2, 5, ..., 20.
    for (int t = 0; t < 22; ++t) source.missions[t].category = t % 3;
    source.missions[5].category = 7;  // out of range: in none
    // Written in range by the writer; a block made otherwise is checked.
    nob::Blob blob = loadouts::TablesBlob({});
    camptabl::Write(blob, source);
    simtest::LogCapture log;
    CTMan& tables = BuildFrom(blob);
    // A bad category is reported but costs only that mission its place; the lists of the other
    // missions are still built, as the counts below show.
    EXPECT_TRUE(log.Has("mission type 5 has category 7")) << log.All();
    EXPECT_EQ(tables.NumMissionsInCategory(0), 8);  // 0, 3, ..., 21
    EXPECT_EQ(tables.NumMissionsInCategory(1), 7);
    EXPECT_EQ(tables.NumMissionsInCategory(2), 6);  // 2, 8, ... without 5
    EXPECT_EQ(tables.MissionInCategory(1, 0), 1);
    // Entries keep ascending type order, so entry 6 of category 1 is 1 + 6 * 3 = 19.
    EXPECT_EQ(tables.MissionInCategory(1, 6), 19);
    // With type 5 left out, the list of category 2 closes up and runs 2, 8, 11, ..., so entry 1 is
    // 8 and not 5.
    EXPECT_EQ(tables.MissionInCategory(2, 1), 8);
    EXPECT_EQ(tables.MissionInCategory(2, 7), -1);
    // Categories run from 0 to 5. One outside that range counts as empty, and asking it for an
    // entry gives -1, as does an entry past the end of a list.
    EXPECT_EQ(tables.NumMissionsInCategory(6), 0);
    EXPECT_EQ(tables.MissionInCategory(-1, 0), -1);
    // Types 0 to 21 have a mission, so 21 is the last and 22 gives null.
    ASSERT_NE(tables.Mission(21), nullptr);
    EXPECT_EQ(tables.Mission(21)->missionType, 21);
    EXPECT_EQ(tables.Mission(22), nullptr);
}

// Builds three bad blocks in turn. Each leaves a CTMan that exists but is not valid, so callers
// have to ask IsValid; the first case also shows that lookups then answer null or 0 instead of
// reading the block.
TEST_F(CampaignTablesTest, ABlockThatFailsItsChecksIsRefused) {
    // Too short a block.
    {
        nob::Blob blob;
        blob.Append(std::string(1000, '\0'));
        simtest::LogCapture log;
        CTMan& tables = BuildFrom(blob);
        EXPECT_FALSE(tables.IsValid());
        EXPECT_TRUE(log.Has("is not the tables")) << log.All();
        EXPECT_EQ(tables.Mission(1), nullptr);
        EXPECT_EQ(tables.Generation(3), nullptr);
        EXPECT_EQ(tables.NumMissionsInCategory(1), 0);
        EXPECT_EQ(tables.FlightName(0), 0);
        // Takes down this case in the same order as TearDown, so that the next BuildFrom can write
        // camptabl.nob anew and load 60001 from it.
        tables_.reset();
        ResFree(block_);
        block_ = nullptr;
        ResRemove(mounted_.c_str());
    }
    // A rating list that claims more records than the block holds.
    camptabl::Tables source;
    source.baseRatings = {R(1, 1, 1)};
    nob::Blob blob = loadouts::TablesBlob({});
    camptabl::Write(blob, source);
    // A list is stored as a reference followed by its 32-bit count at +4. The list really has one
    // record; raising only the count to 100000 makes its end fall past the block.
    blob.SetU32(offsetof(CampaignTablesBlock, baseRatings) + 4, 100000);
    {
        simtest::LogCapture log;
        CTMan& tables = BuildFrom(blob);
        EXPECT_FALSE(tables.IsValid());
        EXPECT_TRUE(log.Has("a list lies outside the block")) << log.All();
        tables_.reset();
        ResFree(block_);
        block_ = nullptr;
        ResRemove(mounted_.c_str());
    }
    // A defence-rating list over the missions' words: the factor would
    // rewrite them after the check.
    nob::Blob over = loadouts::TablesBlob({});
    camptabl::Write(over, source);
    // The reference points at the missions and the count is 2, so the list starts inside the
    // block. It is refused with the same message as a list that runs past the end, so the check
    // must look at overlap as well.
    over.SetRef(offsetof(CampaignTablesBlock, defenceRatings), uint32_t(offsetof(CampaignTablesBlock, missions)));
    over.SetU32(offsetof(CampaignTablesBlock, defenceRatings) + 4, 2);
    simtest::LogCapture log;
    CTMan& tables = BuildFrom(over);
    EXPECT_FALSE(tables.IsValid());
    EXPECT_TRUE(log.Has("a list lies outside the block")) << log.All();
}

TEST_F(CampaignTablesTest, ScalarsAndFlightNamesReadBack) {
    camptabl::Tables source;
    // 0.25, 0.75 and 2.5 are exact in binary floating point, which lets the checks below compare
    // for equality.
    source.squadronShares[0] = 0.25f;
    source.squadronShares[1] = 0.75f;
    source.costFactor = -12;
    source.spread = 9;
    source.capabilityMultiplier = 2.5f;
    source.flightNameValue = 4;
    source.flightNames = {9200, 9201, 9202};
    CTMan& tables = Build(source);
    EXPECT_EQ(tables.SquadronShare(0), 0.25f);
    EXPECT_EQ(tables.SquadronShare(1), 0.75f);
    // There are two shares, so index 2 is past the end and gives 0, just as FlightName(3) does for
    // three names.
    EXPECT_EQ(tables.SquadronShare(2), 0.0f);
    EXPECT_EQ(tables.CostFactor(), -12);
    EXPECT_EQ(tables.Spread(), 9);
    EXPECT_EQ(tables.CapabilityMultiplier(), 2.5f);
    EXPECT_EQ(tables.FlightNameValue(), 4);
    EXPECT_EQ(tables.NumFlightNames(), 3);
    EXPECT_EQ(tables.FlightName(2), 9202);
    EXPECT_EQ(tables.FlightName(3), 0);
}

TEST_F(CampaignTablesTest, AGenerationDescriptionsPlanningOptionsReachItsRequest) {
    camptabl::Tables source;
    std::string error;
    // Type 1 sets its planning words and type 3 leaves them out. The flags checked for type 3 must
    // come out false, which shows that nothing carries over from the description before it.
    ASSERT_TRUE(camptabl::Parse("generation 1 players 4 others 2 full schedule groups\ngeneration 3 others 3\n", source,
                                &error))
        << error;
    CTMan& tables = Build(source);
    // MakeRequest hands over a request that the caller owns.
    const std::unique_ptr<GenerationRequest> campaign = tables.Generation(1)->MakeRequest();
    EXPECT_TRUE(campaign->DoFullMapGeneration());
    EXPECT_FALSE(campaign->DoBoardLevelPlanning());
    EXPECT_TRUE(campaign->DoMissionScheduling());
    EXPECT_TRUE(campaign->GenerateBattleGroups());
    EXPECT_EQ(campaign->NonPlayerStartLocation(), 2);
    EXPECT_EQ(campaign->MaximumNumberOfPlayers(), 4);
    const std::unique_ptr<GenerationRequest> instant = tables.Generation(3)->MakeRequest();
    EXPECT_FALSE(instant->DoFullMapGeneration());
    EXPECT_FALSE(instant->GenerateBattleGroups());
    EXPECT_EQ(instant->NonPlayerStartLocation(), 3);
}

TEST_F(CampaignTablesTest, AGenerationDescriptionMakesItsRequest) {
    camptabl::Tables source;
    std::string error;
    // The number after "sides" is a bit mask: 6 is binary 110, so sides 1 and 2 are in use and
    // side 0 is not. The pair after "regenerate" is a mission type and its delay.
    ASSERT_TRUE(camptabl::Parse("generation 4 time 2 start 3 side 1 sides 6 custom ignorestart regenerate 7 5000\n",
                                source, &error))
        << error;
    CTMan& tables = Build(source);
    ASSERT_NE(tables.Generation(4), nullptr);
    const std::unique_ptr<GenerationRequest> request = tables.Generation(4)->MakeRequest();
    EXPECT_EQ(request->TimeOfDay(), 2);
    EXPECT_EQ(request->PlayerStartLocation(), 3);
    EXPECT_EQ(request->SideForPlayer(0), 1);
    EXPECT_TRUE(request->AllowCustomLoadouts());
    EXPECT_TRUE(request->IgnorePlayerStartLocationOptions());
    EXPECT_TRUE(request->UseSide(1));
    EXPECT_TRUE(request->UseSide(2));
    EXPECT_FALSE(request->UseSide(0));
    EXPECT_TRUE(request->MissionIsRegeneratable(7));
    EXPECT_EQ(request->RegenerationDelay(7), 5000);
    EXPECT_FALSE(request->MissionIsRegeneratable(8));
    // A type the source does not describe asks nothing.
    const std::unique_ptr<GenerationRequest> none = tables.Generation(2)->MakeRequest();
    EXPECT_FALSE(none->UseSide(1));
    EXPECT_FALSE(none->MissionIsRegeneratable(7));
}

TEST(CampaignTablesSourceTest, MalformedLinesAreRefusedWithTheirNumber) {
    // Most entries step just past a limit or break the form: 22 is one past the last mission type,
    // 6 one past the last category, 9 one past the last generation type, and "rating base" has
    // five values where six are needed.
    const char* bad[] = {"mission 22 1", "mission 3 6", "mission 3 1 flight 3 2", "rating other 1 0 0 0 0 0 0",
                         "rating base 1 0 0 0 0 0", "generation 9", "generation 3 start 4", "spread 0",
                         "tanker 1", "mission 3 1 colour 2"};
    for (const char* line : bad) {
        camptabl::Tables source;
        std::string error;
        EXPECT_FALSE(camptabl::Parse(std::string("# a comment\n") + line + "\n", source, &error)) << line;
        // The comment line counts too, so the bad line is number 2. A result of 0 from rfind with
        // position 0 means that the message starts with this text.
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

TEST(TheatreSlotsTest, SlotsGrowToTheIdPlusTwo) {
    TheatreSlots slots;
    // The pointer is only stored and compared, so the address of any object will do; nothing here
    // reads a TheatreDesc through it.
    const auto* marker = reinterpret_cast<const TheatreDesc*>(&slots);
    for (int id : {0, 1, 2, 7}) slots.Put(id, marker);
    // The highest id put is 7, so the capacity is 7 + 2 = 9 and the count is 7 + 1 = 8. The count
    // therefore includes the empty slots 3 to 6 and is not the number of theatres put.
    EXPECT_EQ(slots.Capacity(), 9);
    EXPECT_EQ(slots.Count(), 8);
    // Covers the gaps, slot 8 inside the capacity but not filled, and 9 and -1 outside it.
    for (int id : {3, 4, 5, 6, 8, 9, -1}) EXPECT_EQ(slots.At(id), nullptr) << id;
    for (int id : {0, 1, 2, 7}) EXPECT_EQ(slots.At(id), marker) << id;
}

TEST_F(CampaignTablesTest, TheDataSetNamesItsMissions) {
    simtest::Settings settings;
    // Kept in mounted_ so that TearDown removes the archive; Mount then loads resource 60001 from
    // it.
    mounted_ = simtest::DataSet() + "/camptabl.nob";
    ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
    simtest::LogCapture log;
    CTMan& tables = Mount();
    ASSERT_TRUE(tables.IsValid());
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    EXPECT_STREQ(tables.Mission(7)->name, "Combat air patrol");
    EXPECT_STREQ(tables.Mission(1)->description, "Destroy the target and return to base.");
    int listed = 0;
    for (int c = 0; c < 6; ++c) listed += tables.NumMissionsInCategory(c);
    // A mission with a bad category appears in no list, so a total of 22 over the six categories
    // means that each type was placed.
    EXPECT_EQ(listed, 22);
    EXPECT_GT(tables.Spread(), 0);
    EXPECT_GT(tables.ObjectRating(30, 3), 0);
    for (int type = 0; type < 9; ++type) EXPECT_NE(tables.Generation(type), nullptr);
    EXPECT_EQ(tables.Generation(3)->MakeRequest()->SideForPlayer(0), 2);
}

// The campaign reads its tables from the program's resources as the shell
// hands them over.
class CampaignTablesSourceFixture : public CampaignTablesTest {
protected:
    // The base goes first because the source loads from the resource system that it starts.
    void SetUp() override {
        CampaignTablesTest::SetUp();
        campaigntables::SetSource(campaigntables::ResourceSource(kObjectTypes));
    }
    void TearDown() override {
        // The source is shared by the whole process, so it is cleared before the resources it
        // reads from end, and a later test does not inherit it.
        campaigntables::SetSource({});
        CampaignTablesTest::TearDown();
    }
};

TEST_F(CampaignTablesSourceFixture, TheManagerBuildsEachTypesRequestFromItsDescription) {
    camptabl::Tables source;
    std::string error;
    ASSERT_TRUE(camptabl::Parse("generation 4 side 1 ignorestart regenerate 7 5000\ngeneration 3 side 2 start 3\n",
                                source, &error))
        << error;
    // Does the archive steps of BuildFrom but stops short of Mount: here the manager has to load
    // the block itself through the source.
    nob::Blob blob = loadouts::TablesBlob({});
    camptabl::Write(blob, source);
    nob::Archive archive(60000);
    archive.Add(ResTypeCode("CTAB"), blob);
    mounted_ = dir_.file("camptabl.nob");
    ASSERT_TRUE(archive.Write(mounted_, &error)) << error;
    ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
    // Built after ResAdd, since a manager made with nothing mounted has no tables.
    CampaignManager manager(2);
    ASSERT_NE(manager.Tables(), nullptr);
    manager.SelectGenerationType(4);
    ASSERT_NE(manager.Request(), nullptr);
    EXPECT_EQ(manager.PlayerSide(), 1);
    EXPECT_TRUE(manager.Request()->IgnorePlayerStartLocationOptions());
    EXPECT_EQ(manager.Request()->RegenerationDelay(7), 5000);
    // Selecting another type replaces the request. Side 2 comes from the new description, and
    // mission 7 is no longer regeneratable because type 3 does not ask for it.
    manager.SelectGenerationType(3);
    EXPECT_EQ(manager.PlayerSide(), 2);
    EXPECT_FALSE(manager.Request()->MissionIsRegeneratable(7));
}

TEST_F(CampaignTablesSourceFixture, WithoutTheTablesTheManagerHasNone) {
    CampaignManager manager(2);  // nothing mounted
    EXPECT_EQ(manager.Tables(), nullptr);
    manager.SelectGenerationType(3);
    // The manager still makes a request without tables, so callers can use Request() after a
    // selection, while Tables() has to be checked for null.
    EXPECT_NE(manager.Request(), nullptr);
}

TEST_F(CampaignTablesSourceFixture, TheFacadeAnswersFromTheDataSetsTables) {
    simtest::Settings settings;
    mounted_ = simtest::DataSet() + "/camptabl.nob";
    ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
    Campaign* campaign = Campaign::Create();
    // The cache and the facade must share one set of tables and one manager, not hold copies;
    // hence the pointer comparison.
    EXPECT_EQ(CampaignCache::Instance()->CampaignTables(), campaign->Manager()->Tables());
    EXPECT_EQ(CampaignCache::Instance()->CampaignManager(), campaign->Manager());
    EXPECT_STREQ(campaign->MissionName(7), "Combat air patrol");
    EXPECT_STREQ(campaign->MissionDescription(1), "Destroy the target and return to base.");
    // A type past the last mission gives an empty string, not null, so the result can be printed
    // as it is.
    EXPECT_STREQ(campaign->MissionName(22), "");
    // Base ratings of type 1: 80 70 60 40 0 0; defence of type 30: 50 at 3,
    // doubled by the default defence factor.
    EXPECT_EQ(campaign->MaxObjectRating(1), 80);
    EXPECT_EQ(campaign->BaseObjectRating(1, 2), 60);
    EXPECT_EQ(campaign->ObjectRating(30, 3), 100);
    EXPECT_EQ(campaign->ObjectRating(1, 3), 0);  // no defence rating
    EXPECT_EQ(campaign->MaxObjectRating(150), 0);
    // Has to come before TearDown, which clears the source and ends the resource system. It takes
    // the cache down as well.
    Campaign::Destroy();
    EXPECT_EQ(CampaignCache::Instance(), nullptr);
}

}  // namespace

namespace {

void WriteText(const std::string& path, const std::string& text) {
    // Binary mode and an explicit length keep the bytes exact, which the encoded string table
    // needs. A failed ASSERT returns from this helper only, not from the test that called it.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string TheatreList(int id, int status, const char* archive, int resource) {
    return "[Theater]\nId=" + std::to_string(id) + "\nName=T" + std::to_string(id) + "\nStatus=" +
           std::to_string(status) + "\nDescriptionFile=" + archive + "\nDescriptionResId=" + std::to_string(resource) +
           "\nFiles=0\n";
}

}  // namespace

// The theatre list names each theatre's description; its texts come from
// the theatre's language string table.
TEST_F(CampaignTablesSourceFixture, TheTheatreListsDescriptionsFillTheirSlots) {
    descwriter::Description desc;
    std::string error;
    ASSERT_TRUE(descwriter::Parse(vextest::ReadFile(vextest::SourceDir() + "/data/theatre/theatdesc.txt"), desc, &error))
        << error;
    // The %s takes the language's code; in this test it gives theatre/thE.tab, the file written
    // below.
    desc.languageFormat = "theatre/th%s.tab";
    desc.nameId = 5001;
    desc.textIds[0] = 5002, desc.textIds[1] = 5003;
    ASSERT_EQ(mkdir(dir_.file("theatre").c_str(), 0755), 0);
    nob::Archive archive(theatredesc::kIdBase);
    archive.Add(theatredesc::kResourceType, descwriter::Write(desc));
    ASSERT_TRUE(archive.Write(dir_.file("theatre/theatdsc.nob"), &error)) << error;
    WriteText(dir_.file("theatre/thE.tab"), settings::EncodeStringTable({{5001, "Kerrin"}, {5002, "Two coasts"}}));
    // The four lists differ by one case each: theatre 1 is good, 2 has status 2 and is passed over
    // without an error, 4 names a resource its archive does not hold, and 5 has status 0 but is
    // still tried and fails on a missing archive.
    WriteText(dir_.file("a.thd"), TheatreList(1, 1, "theatre/theatdsc.nob", theatredesc::kResourceId));
    WriteText(dir_.file("b.thd"), TheatreList(2, 2, "theatre/theatdsc.nob", theatredesc::kResourceId));
    WriteText(dir_.file("c.thd"), TheatreList(4, 1, "theatre/theatdsc.nob", theatredesc::kResourceId + 7));
    WriteText(dir_.file("d.thd"), TheatreList(5, 0, "theatre/none.nob", theatredesc::kResourceId));
    simtest::Settings settings(dir_.path());
    simtest::LogCapture log;
    CTMan& tables = Build({});
    // Takes the mount, load and release functions of the source that the fixture's SetUp
    // installed.
    tables.LoadTheatreDescriptions({campaigntables::CurrentSource().mount, campaigntables::CurrentSource().load,
                                    campaigntables::CurrentSource().release});
    EXPECT_EQ(log.With("Language stringtable theatre/thE.tab loaded").size(), 1u) << log.All();
    EXPECT_EQ(log.With("ERROR: theatre 4: description 60508 is not in theatre/theatdsc.nob").size(), 1u) << log.All();
    EXPECT_EQ(log.With("ERROR: theatre 5: description").size(), 1u) << log.All();
    // Exactly two errors, for theatres 4 and 5, so skipping theatre 2 is silent.
    EXPECT_EQ(log.With("ERROR:").size(), 2u) << log.All();
    // One description was loaded, in slot 1, and the count is the highest filled id plus one.
    EXPECT_EQ(tables.NumTheatres(), 2);
    const TheatreDesc* one = tables.TheatreDescription(1);
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->Name(), "Kerrin");
    EXPECT_STREQ(one->texts[0], "Two coasts");
    EXPECT_STREQ(one->texts[1], "???");
    EXPECT_STREQ(one->TheatreFile(0), "theatre/theatre.thr");
    for (int id : {0, 2, 3, 4, 5}) EXPECT_EQ(tables.TheatreDescription(id), nullptr) << id;
    tables.FreeTheatreDescriptions();
    EXPECT_EQ(tables.NumTheatres(), 0);
    EXPECT_EQ(tables.TheatreDescription(1), nullptr);
}

// The data set lists its one theatre with its description: the facade
// answers it and its name.
TEST_F(CampaignTablesSourceFixture, TheDataSetsTheatreHasItsDescription) {
    simtest::Settings settings;
    mounted_ = simtest::DataSet() + "/camptabl.nob";
    ASSERT_EQ(ResAdd(mounted_.c_str(), 1), RES_OK);
    simtest::LogCapture log;
    Campaign* campaign = Campaign::Create();
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    // The single theatre has id 1 and slot 0 is empty, so the count is 2. Code that walks the
    // theatres has to ask IsValidTheatre for each id.
    EXPECT_EQ(campaign->NumTheatres(), 2);
    EXPECT_TRUE(campaign->IsValidTheatre(1));
    ASSERT_NE(campaign->TheatreDesc(1), nullptr);
    EXPECT_STREQ(campaign->TheatreDesc(1)->Name(), "Straits of Kerrin");
    EXPECT_FALSE(campaign->IsValidTheatre(2));
    // Freeing leaves the campaign usable: the theatre is invalid until the descriptions are loaded
    // again, and the second load restores it.
    campaign->FreeTheatreDescriptions();
    EXPECT_FALSE(campaign->IsValidTheatre(1));
    campaign->LoadTheatreDescriptions();
    EXPECT_TRUE(campaign->IsValidTheatre(1));
    Campaign::Destroy();
}
