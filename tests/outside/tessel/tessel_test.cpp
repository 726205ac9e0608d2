/*
 * Checks a GenerationRequest from its defaults through its setters to the file it is saved in, and
 * the stock arithmetic of ObjectAvailability. The round-trip tests set some values, turn the
 * request into bytes with Written, load those into a fresh request and write that out again:
 * getters check chosen values, and equal bytes cover the rest. Other tests build a Fieldbook by
 * hand with bad records and expect an error line for each while the load itself succeeds. They
 * redirect the debug output during the load and must restore it before their local error store
 * goes away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/tessel/tessel.h"

namespace {

TEST(GenerationRequest, FreshRequestRegeneratesNothing) {
    GenerationRequest request;
    EXPECT_FALSE(request.AllowCustomLoadouts());
    for (int mission = 0; mission < GenerationRequest::kMissionTypes; ++mission) {
        EXPECT_FALSE(request.MissionIsRegeneratable(static_cast<uint8_t>(mission)));
        // A delay of 0 does not tell a mission that never regenerates from one that does so at
        // once; only MissionIsRegeneratable does. Mission 2 in the next test has the same delay
        // and is regeneratable.
        EXPECT_EQ(request.RegenerationDelay(mission), 0);
    }
}

TEST(GenerationRequest, RulesPerMissionType) {
    GenerationRequest request;
    request.SetRegeneration(8, 120000);
    request.SetRegeneration(2, -5);  // taken as at once
    // Neither 300 nor -1 is a mission type, so both calls are ignored, and asking for their delay
    // later gives 0 rather than 1000.
    request.SetRegeneration(300, 1000);
    request.SetRegeneration(-1, 1000);
    EXPECT_TRUE(request.MissionIsRegeneratable(8));
    EXPECT_EQ(request.RegenerationDelay(8), 120000);
    EXPECT_TRUE(request.MissionIsRegeneratable(2));
    EXPECT_EQ(request.RegenerationDelay(2), 0);
    EXPECT_FALSE(request.MissionIsRegeneratable(9));
    EXPECT_EQ(request.RegenerationDelay(300), 0);
    EXPECT_EQ(request.RegenerationDelay(-1), 0);
    // Clears one type only. Mission 2 was left set so that ClearRegeneration, which takes them
    // all, still has something to remove.
    request.ClearMission(8);
    EXPECT_FALSE(request.MissionIsRegeneratable(8));
    request.ClearRegeneration();
    EXPECT_FALSE(request.MissionIsRegeneratable(2));
}

TEST(ObjectAvailability, StockComesBackAndReplacementsComeEachPeriod) {
    ObjectAvailability a;
    a.total = 10;
    a.used = 4;
    // Recover gives back used stock: 4 - 3 leaves 1. Giving back more than is used stops at 0, and
    // a negative count changes nothing.
    a.Recover(3);
    EXPECT_EQ(a.used, 1);
    a.Recover(5);  // never below 0
    EXPECT_EQ(a.used, 0);
    a.Recover(-2);
    EXPECT_EQ(a.used, 0);
    // Nothing ever comes without a period or a count.
    EXPECT_EQ(a.Replenish(3), 0);
    EXPECT_EQ(a.TurnsToNextReplenish(1), ObjectAvailability::kNever);
    a.replenishPeriod = 3;
    a.replacements = 2;
    struct Case {
        int turn, added, next;
    };
    // With a period of 3, stock comes on turns 3 and 6. Turn 0 is a multiple of 3 too but brings
    // nothing. On a turn that does bring stock the wait is a full 3, not 0, since it counts to the
    // following delivery; on turn 4 it is 2.
    const Case cases[] = {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}, {3, 2, 3}, {4, 0, 2}, {6, 2, 3}};
    // Kept alongside the object, from 10 to 12 on turn 3 and 14 on turn 6, so that a turn reported
    // as adding nothing must also leave the total alone.
    int total = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(a.TurnsToNextReplenish(c.turn), c.next) << c.turn;
        EXPECT_EQ(a.Replenish(c.turn), c.added) << c.turn;
        total += c.added;
        EXPECT_EQ(a.total, total);
    }
    // The total is one below the 16-bit limit and turn 9 is due 2 more. Only 1 fits, and Replenish
    // returns what was really added rather than the 2 replacements.
    a.total = 0xFFFE;  // the count stops at its limit
    EXPECT_EQ(a.Replenish(9), 1);
    EXPECT_EQ(a.total, 0xFFFF);
}

TEST(GenerationRequest, PlayersAndTheirStart) {
    GenerationRequest request;
    // Side 2 is the answer for a player who has not been named, and also for an index out of range
    // such as -1.
    EXPECT_EQ(request.SideForPlayer(0), 2);
    request.SetSideForPlayer(3, 1);
    request.SetSideForPlayer(4, 7);  // not a side: kept as not named
    // There is no player 99, so this call must leave the others as they were.
    request.SetSideForPlayer(99, 1);
    EXPECT_EQ(request.SideForPlayer(3), 1);
    EXPECT_EQ(request.SideForPlayer(4), 2);
    EXPECT_EQ(request.SideForPlayer(-1), 2);
    EXPECT_EQ(request.PlayerStartLocation(), 1);
    EXPECT_TRUE(request.SetPlayerStartLocation(3));
    // Start locations run from 1 to 3. A refused value returns false and leaves the earlier
    // choice, so 3 is still there at the end.
    EXPECT_FALSE(request.SetPlayerStartLocation(4));
    EXPECT_FALSE(request.SetPlayerStartLocation(0));
    EXPECT_EQ(request.PlayerStartLocation(), 3);
}

// Saves a request to a Fieldbook in memory and hands back its bytes by value, so they outlive the
// Fieldbook. Tests also call it on a loaded request, to compare the two files byte for byte.
std::vector<uint8_t> Written(const GenerationRequest& request) {
    Fieldbook file;
    file.OpenForWrite();
    request.SaveToFieldbook(file);
    return file.Bytes();
}

TEST(GenerationRequest, ARequestReadsBackFromItsFile) {
    GenerationRequest request;
    // The values differ from the defaults wherever a default is known from the other tests, such
    // as start location 2 rather than 1, so a field lost in the file cannot pass as read.
    request.SetRandomSeed(4242);
    request.SetTheatreId(1);
    request.SetTimeOfDay(3);
    request.SetPlayerStartLocation(2);
    request.SetIgnorePlayerStartLocationOptions(true);
    request.SetAllowCustomLoadouts(true);
    request.SetUseSide(1, true);
    request.SetUseSide(2, true);
    request.SetPlayerNumber(1);
    request.SetSideForPlayer(1, 1);
    request.SetRegeneration(7, 60000);
    request.SideDetails(2)->AddSquadron(1, 12);
    request.SetNodePlacementFile("theatre/mission.bin");
    // Kept in a named vector because OpenForRead gets a bare pointer and a size, and the same
    // bytes are compared again at the end.
    const std::vector<uint8_t> bytes = Written(request);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    GenerationRequest loaded;
    ASSERT_TRUE(loaded.LoadFromFieldbook(in));
    EXPECT_EQ(loaded.RandomSeed(), 4242);
    EXPECT_EQ(loaded.TheatreId(), 1);
    EXPECT_EQ(loaded.TimeOfDay(), 3);
    EXPECT_EQ(loaded.PlayerStartLocation(), 2);
    EXPECT_TRUE(loaded.IgnorePlayerStartLocationOptions());
    EXPECT_TRUE(loaded.AllowCustomLoadouts());
    EXPECT_TRUE(loaded.UseSide(2));
    EXPECT_EQ(loaded.PlayerNumber(), 1);
    EXPECT_EQ(loaded.SideForPlayer(1), 1);
    EXPECT_EQ(loaded.RegenerationDelay(7), 60000);
    ASSERT_EQ(loaded.SideDetails(2)->SquadronDetails().Count(), 1);
    EXPECT_EQ(loaded.SideDetails(2)->SquadronDetails()[0]->total, 12);
    EXPECT_STREQ(loaded.NodePlacementFile(), "theatre/mission.bin");
    // A request without a placement file gives null, not an empty string, so callers must check
    // before using the name.
    EXPECT_EQ(GenerationRequest().NodePlacementFile(), nullptr);
    // Equal bytes cover what has no getter check above, such as the use of side 1, and show that
    // loading adds no field of its own.
    EXPECT_EQ(Written(loaded), bytes);
}

TEST(GenerationRequest, ThePlanningOptionsReadBackAndARangeIsChecked) {
    GenerationRequest request;
    EXPECT_FALSE(request.DoFullMapGeneration());
    EXPECT_EQ(request.NonPlayerStartLocation(), 1);
    EXPECT_FALSE(request.SetNonPlayerStartLocation(4));
    ASSERT_TRUE(request.SetNonPlayerStartLocation(3));
    request.SetFullMapGeneration(true);
    request.SetMissionScheduling(true);
    request.SetGenerateBattleGroups(true);
    request.SetMaximumNumberOfPlayers(6);
    const std::vector<uint8_t> bytes = Written(request);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    GenerationRequest loaded;
    ASSERT_TRUE(loaded.LoadFromFieldbook(in));
    EXPECT_TRUE(loaded.DoFullMapGeneration());
    // Never set, so it must stay false while the flags for the full map and scheduling come back
    // true; the planning flags do not share a value.
    EXPECT_FALSE(loaded.DoBoardLevelPlanning());
    EXPECT_TRUE(loaded.DoMissionScheduling());
    EXPECT_TRUE(loaded.GenerateBattleGroups());
    EXPECT_EQ(loaded.NonPlayerStartLocation(), 3);
    EXPECT_EQ(loaded.MaximumNumberOfPlayers(), 6);
    EXPECT_EQ(Written(loaded), bytes);

    Fieldbook file;
    file.OpenForWrite();
    // LoadFromFieldbook looks for its fields in this scope, so a file made by hand must open it
    // before the first tag.
    file.OpenScope(*TagScope::Find("Generation Request"));
    file.PutTag(23);
    file.PutByte(0);  // no such start location
    file.CloseScope();
    Fieldbook bad;
    const std::vector<uint8_t> badBytes = file.Bytes();
    ASSERT_TRUE(bad.OpenForRead(badBytes.data(), badBytes.size()));
    std::string error;
    // The sink is a plain function pointer, so the lambda captures nothing and reaches the string
    // through the void pointer. Other log lines are dropped, since only those starting with ERROR:
    // matter.
    debug_set_sink(
        [](const char* line, void* out) {
            if (std::string(line).rfind("ERROR:", 0) == 0) *static_cast<std::string*>(out) += line;
        },
        &error);
    GenerationRequest refused;
    // A bad value does not fail the load. The field keeps its default of 1, and the message names
    // the value and the range.
    EXPECT_TRUE(refused.LoadFromFieldbook(bad));
    // Detached before the string goes out of scope; a later log line would otherwise be written to
    // a dead object.
    debug_set_sink(nullptr, nullptr);
    EXPECT_EQ(refused.NonPlayerStartLocation(), 1);
    EXPECT_NE(error.find("non-player start location 0 is outside 1-3"), std::string::npos) << error;
}

TEST(GenerationRequest, ValuesOutOfRangeAreSkippedWithAnError) {
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(*TagScope::Find("Generation Request"));
    file.PutTag(10);
    file.PutByte(9);  // no such time of day
    file.PutTag(14);
    file.PutByte(8);  // no such side
    file.PutTag(18);  // a squadron of side 200
    // A squadron has several values, held together by a list. The side is refused at the first of
    // them, yet the two numbers after it must be passed over as well.
    file.StartList();
    file.PutByte(200);
    file.PutUInt16(1);
    file.PutUInt16(4);
    file.EndList();
    // Placed last on purpose: it is reached only if the reader found its way past the three bad
    // records.
    file.PutTag(11);
    file.PutByte(3);
    file.CloseScope();
    const std::vector<uint8_t> bytes = file.Bytes();
    std::vector<std::string> errors;
    debug_set_sink(
        [](const char* line, void* out) {
            if (std::string(line).rfind("ERROR:", 0) == 0) static_cast<std::vector<std::string>*>(out)->push_back(line);
        },
        &errors);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    GenerationRequest loaded;
    EXPECT_TRUE(loaded.LoadFromFieldbook(in));
    debug_set_sink(nullptr, nullptr);
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(loaded.TimeOfDay(), 0);
    // Sides run from 0 to 7, so the refused 8 is just past the end. None may have been switched on
    // in its place.
    for (int side = 0; side < 8; ++side) EXPECT_FALSE(loaded.UseSide(side));
    EXPECT_EQ(loaded.PlayerStartLocation(), 3);  // the rest still loads
}

}  // namespace

namespace {

TEST(GenerationRequest, ZoneRequestsReadBackFromTheFile) {
    GenerationRequest request;
    // Only one of the default settings is changed; Active must still read true after loading, so
    // the two are stored apart.
    request.DefaultZoneSettings().SetGeneratePlaced(false);
    ZoneRequest& sea = request.AddZoneRequest();
    sea.SetZoneId(501);
    sea.RequestBattleGroup(1, 2);
    ZoneRequest& node = request.AddZoneRequest();
    node.SetZoneId(3);
    node.SetActive(false);
    node.RequestStandardForce(1, 2);
    // Too large for 16 bits: a field of that width would bring back 5 instead of 0x10005.
    node.RequestStandardForce(1, 0x10005);
    const std::vector<uint8_t> bytes = Written(request);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    GenerationRequest loaded;
    ASSERT_TRUE(loaded.LoadFromFieldbook(in));
    EXPECT_FALSE(loaded.DefaultZoneSettings().GeneratePlaced());
    EXPECT_TRUE(loaded.DefaultZoneSettings().Active());
    ASSERT_EQ(loaded.NumberZoneRequests(), 2);
    // Requests come back in the order they were added, and index 0 is the first.
    EXPECT_EQ(loaded.ZoneRequestAt(0)->ZoneId(), 501);
    EXPECT_EQ(loaded.ZoneRequestAt(0)->BattleGroupRequested(), 1);
    EXPECT_EQ(loaded.ZoneRequestAt(0)->BattleGroupSide(), 2);
    EXPECT_FALSE(loaded.ZoneRequestAt(1)->Active());
    // This zone asked for no battle group, which must read as the marker value and not as the
    // group of the zone before it.
    EXPECT_EQ(loaded.ZoneRequestAt(1)->BattleGroupRequested(), ZoneRequest::NO_BATTLE_GROUP);
    ASSERT_EQ(loaded.ZoneRequestAt(1)->NumStandardForcesRequested(1), 2);
    EXPECT_EQ(loaded.ZoneRequestAt(1)->StandardForce(1, 1), 0x10005u);
    EXPECT_EQ(Written(loaded), bytes);
}

}  // namespace

namespace {

TEST(GenerationRequest, TargetRequestsReadBackFromTheFile) {
    GenerationRequest request;
    TargetRequest& defaults = request.SideDetails(1)->DefaultTargetDetails();
    defaults.SetGenerate(0, false);
    defaults.SetImposeTargetLimits(false);
    // Each request is filled in completely before the next is added, so no reference is used after
    // the collection has grown.
    TargetRequest& first = request.SideDetails(2)->AddTargetRequest();
    first.SetZoneId(502);
    first.SetMission(15);
    TargetRequest& second = request.SideDetails(2)->AddTargetRequest();
    second.SetZoneId(7);
    second.SetGenerate(3, false);
    second.SetSkipValueChecks(true);
    const std::vector<uint8_t> bytes = Written(request);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    GenerationRequest loaded;
    ASSERT_TRUE(loaded.LoadFromFieldbook(in));
    const TargetRequest& d = loaded.SideDetails(1)->DefaultTargetDetails();
    EXPECT_FALSE(d.Generate(0));
    // Kinds are numbered 0 to 3 and switched one by one: turning off kind 0 leaves the other three
    // on.
    EXPECT_TRUE(d.Generate(1) && d.Generate(2) && d.Generate(3));
    EXPECT_FALSE(d.ImposeTargetLimits());
    // The limits were lifted in the defaults of side 1 only, so side 2 must still impose them.
    EXPECT_TRUE(loaded.SideDetails(2)->DefaultTargetDetails().ImposeTargetLimits());
    ASSERT_EQ(loaded.SideDetails(2)->NumTargetRequests(), 2);
    const TargetRequest& a = *loaded.SideDetails(2)->TargetRequestAt(0);
    const TargetRequest& b = *loaded.SideDetails(2)->TargetRequestAt(1);
    EXPECT_EQ(a.ZoneId(), 502);
    EXPECT_EQ(a.Mission(), 15);
    EXPECT_EQ(b.ZoneId(), 7);
    EXPECT_FALSE(b.Generate(3));
    EXPECT_TRUE(b.SkipValueChecks());
    // Changing the defaults of a side does not count as a request; side 1 has none.
    EXPECT_EQ(loaded.SideDetails(1)->NumTargetRequests(), 0);
    EXPECT_EQ(Written(loaded), bytes);
}

TEST(GenerationRequest, ACutTargetRequestIsSkippedWithOneError) {
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(*TagScope::Find("Generation Request"));
    file.PutTag(30);  // side and zone, then the list ends
    file.StartList();
    file.PutByte(1);
    file.PutUInt16(4);
    file.EndList();
    file.PutTag(30);  // kinds beyond the four
    file.StartList();
    file.PutByte(1);
    file.PutUInt16(5);
    file.PutByte(0);
    // The kinds form a bit mask, with bits 0 to 3 for the four. 0x10 is bit 4, the first one past
    // them, in a record that is otherwise whole.
    file.PutByte(0x10);
    file.PutByte(0);
    file.EndList();
    file.PutTag(11);
    file.PutByte(2);
    file.CloseScope();
    const std::vector<uint8_t> bytes = file.Bytes();
    std::vector<std::string> errors;
    debug_set_sink(
        [](const char* line, void* out) {
            if (std::string(line).rfind("ERROR:", 0) == 0) static_cast<std::vector<std::string>*>(out)->push_back(line);
        },
        &errors);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    GenerationRequest loaded;
    EXPECT_TRUE(loaded.LoadFromFieldbook(in));
    debug_set_sink(nullptr, nullptr);
    EXPECT_EQ(errors.size(), 2u);  // one a bad record
    // Neither record leaves a half-filled request behind, although both name side 1 and a zone
    // before they go wrong.
    EXPECT_EQ(loaded.SideDetails(1)->NumTargetRequests(), 0);
    EXPECT_EQ(loaded.PlayerStartLocation(), 2);  // the rest still loads
}

}  // namespace

namespace {

TEST(GenerationRequest, TheWingmenAndSeatingReadBackAndAFreshRequestWritesNone) {
    GenerationRequest fresh;
    // 255 stands for a number that was never set, so it cannot serve as a real count of wingmen.
    EXPECT_EQ(fresh.NumberOfPlayerWingmen(), 255);
    GenerationRequest request;
    request.SetNumberOfPlayerWingmen(2);
    request.SetPlayersInSeperateFlights(true);
    request.SetPlayersOnAlturnateSides(true);
    const std::vector<uint8_t> bytes = Written(request);
    // The fields are written only when set, which is why the fresh request gives the shorter file.
    EXPECT_GT(bytes.size(), Written(fresh).size());
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    GenerationRequest loaded;
    ASSERT_TRUE(loaded.LoadFromFieldbook(in));
    EXPECT_EQ(loaded.NumberOfPlayerWingmen(), 2);
    // The one seating flag left alone. It must not follow the two beside it, which are set.
    EXPECT_FALSE(loaded.PlayersInSeperateSquadrons());
    EXPECT_TRUE(loaded.PlayersInSeperateFlights());
    EXPECT_TRUE(loaded.PlayersOnAlturnateSides());
    EXPECT_EQ(Written(loaded), bytes);
}

}  // namespace
