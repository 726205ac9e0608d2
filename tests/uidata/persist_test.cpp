// The tagged form of the four persisted singletons, read from files of the
// tools' writer and from malformed files built tag by tag.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fieldbooktest.h"
#include "tests/support/testsupport.h"
#include "tools/uidata/uitagwriter.h"
#include "uidata/uidata.h"

namespace {

using vextest::WrittenFile;

// Gives the bytes the object writes to a file held in memory. They are copied out while the file
// is still open, so the result does not depend on the Fieldbook that goes away here.
template <class T>
std::vector<uint8_t> Saved(const T& object) {
    Fieldbook file;
    file.OpenForWrite();
    object.SaveToFieldbook(file);
    std::vector<uint8_t> bytes = file.Bytes();
    EXPECT_TRUE(file.Close());
    return bytes;
}

// Reads the writer's file into a fresh object and saves that again: every
// field the reader drops or the writer orders differently shows as a
// difference.
template <class T>
void ExpectRoundTrip(void (*write)(Fieldbook&), T& object) {
    // WrittenFile lets the given function write and then offers the result twice: as file.in for
    // the loader and as file.bytes for the comparison.
    WrittenFile file("sample.tag", write);
    EXPECT_TRUE(object.LoadFromFieldbook(file.in));
    EXPECT_EQ(Saved(object), file.bytes);
    // And the library's own file gives its bytes again.
    const std::vector<uint8_t> first = Saved(object);
    Fieldbook again;
    ASSERT_TRUE(again.OpenForRead(first.data(), first.size()));
    // The reset has to come before the second load, because list tags append: three saved advances
    // would otherwise become six and the bytes would differ. This pass goes through
    // LoadDataFromFieldbook, so both load calls are covered.
    object.ResetMission();
    EXPECT_TRUE(object.LoadDataFromFieldbook(again));
    EXPECT_EQ(Saved(object), first);
}

TEST(UIDataFiles, CommonDataRoundTrips) {
    vextest::LogCapture log;
    UICommonData common;
    ExpectRoundTrip(uitagwriter::WriteCommon, common);
    // The byte saved for "none" reads back as none (a deviation: not 255).
    EXPECT_EQ(common.EscortingFromWaypoint(), -1);
    EXPECT_EQ(common.EscortingToWaypoint(), 6);
    EXPECT_STREQ(common.TargetLocationName(), "Sariwon");
    EXPECT_EQ(common.MissionType(), 9);
    EXPECT_EQ(common.TheaterLowerRightY(), -400000);
    EXPECT_FALSE(common.IsEscort());  // not persisted
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.All();
}

// Only the low byte of the mission type survives the save and load, so 0x1234 comes back as 0x34.
// The escort flag is not in the file, so loading leaves the value set before it, here true.
TEST(UIDataFiles, CommonDataKeepsTheLowByteOfTheMissionType) {
    UICommonData common;
    common.SetMissionType(0x1234);
    const std::vector<uint8_t> bytes = Saved(common);
    Fieldbook file;
    ASSERT_TRUE(file.OpenForRead(bytes.data(), bytes.size()));
    UICommonData read;
    read.SetIsEscort(true);
    read.LoadFromFieldbook(file);
    EXPECT_EQ(read.MissionType(), 0x34);
    EXPECT_TRUE(read.IsEscort());
}

TEST(UIDataFiles, BriefingDataRoundTrips) {
    UIBriefingData briefing;
    ExpectRoundTrip(uitagwriter::WriteBriefing, briefing);
    EXPECT_TRUE(briefing.HasEscort());
    EXPECT_TRUE(briefing.FACExists());
    EXPECT_STREQ(briefing.FACCallsign(), "Nail 11");
    EXPECT_STREQ(briefing.TimeOnStation(), "00:45:00");
    EXPECT_EQ(briefing.MaximumFuel(), 9001);
    EXPECT_EQ(briefing.MinimumFuel(), 4500);
    EXPECT_EQ(briefing.InteligenceReliability(), 80);
}

TEST(UIDataFiles, BriefingFlagsAndNoneWriteNoTag) {
    UIBriefingData briefing;  // no escort, no controller, no time on station
    WrittenFile file("briefing.tag", [&](Fieldbook& f) { briefing.SaveToFieldbook(f); });
    const std::string dump = file.in.DumpText();
    // A flag that is off and a time that is not set are saved by leaving their tags out; a reader
    // starting from the reset state then has the same values. The space after each number keeps a
    // search for tag 15 from matching a longer number such as 150.
    EXPECT_EQ(dump.find("tag 15 "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("tag 21 "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("tag 13 "), std::string::npos) << dump;
    UIBriefingData read;
    read.LoadFromFieldbook(file.in);
    EXPECT_FALSE(read.HasEscort());
    EXPECT_EQ(read.TimeOnStation(), nullptr);
}

TEST(UIDataFiles, CampaignBriefingDataRoundTrips) {
    UICampaignBriefingData campaign;
    ExpectRoundTrip(uitagwriter::WriteCampaignBriefing, campaign);
    EXPECT_EQ(campaign.NumAircraftReplacementsToday(), 2);
    EXPECT_EQ(campaign.AircraftReplacementsToday(1), 250);
    EXPECT_EQ(campaign.NumOrdnanceTypesArrivedToday(), 8);
    EXPECT_EQ(campaign.OrdnanceArrivedToday(7), 3);
    EXPECT_TRUE(campaign.SquadronTransferred());
}

TEST(UIDataFiles, DebriefingDataRoundTrips) {
    UIDebriefingData debriefing;
    ExpectRoundTrip(uitagwriter::WriteDebriefing, debriefing);
    EXPECT_EQ(debriefing.PlayerMissionResult(), 3);  // as saved, not derived again
    // 399 is the last object type of the table and 255 the most a one-byte count can hold.
    EXPECT_EQ(debriefing.PlayerFlightKills(399), 255);
    EXPECT_EQ(debriefing.Losses(2, 7), 9);
    EXPECT_STREQ(debriefing.NameOfLandingArea(), "Inchon");
    EXPECT_TRUE(debriefing.LandingOccured());
    EXPECT_EQ(debriefing.WinningSide(), 2);
}

TEST(UIDataFiles, ListTagsAppendToWhatTheObjectHolds) {
    UIDebriefingData debriefing;
    WrittenFile file("debriefing.tag", uitagwriter::WriteDebriefing);
    debriefing.LoadFromFieldbook(file.in);
    ASSERT_EQ(debriefing.NumAlliedAdvances(), 3);
    // Reading has used up file.in, so the same bytes are opened anew. Without a ResetMission in
    // between, the second load adds its three advances behind the first three, and index 5 is the
    // last of them.
    Fieldbook again;
    ASSERT_TRUE(again.OpenForRead(file.bytes.data(), file.bytes.size()));
    debriefing.LoadFromFieldbook(again);
    EXPECT_EQ(debriefing.NumAlliedAdvances(), 6);
    EXPECT_STREQ(debriefing.AlliedAdvancedAt(5), "Haeju");
}

TEST(UIDataFiles, HotNodeTagIsReportedAsUnhandled) {
    vextest::LogCapture log;
    TagScope scope("UICampaignBriefingData", nullptr, 1);
    WrittenFile file("report.tag", [&](Fieldbook& f) {
        f.OpenScope(scope);
        // The unhandled tag stands first, so its text must be skipped whole, or tags 14 and 9
        // after it would not be found.
        f.PutTag(12);
        f.PutString("Depot");
        f.PutTag(14);
        f.PutInt32(0);  // an empty ordnance list reads nothing more
        f.PutTag(9);
        f.PutByte(4);
        f.CloseScope();
    });
    UICampaignBriefingData campaign;
    EXPECT_TRUE(campaign.LoadFromFieldbook(file.in));
    EXPECT_EQ(campaign.NextExpectedPlayerSquadronReplacements(), 4);
    EXPECT_EQ(campaign.NumOrdnanceTypesArrivedToday(), 0);
    ASSERT_EQ(log.With("WARNING:").size(), 1u) << log.All();
    EXPECT_TRUE(log.Has("Unhandled tag in SingleClassExample load: tag 12 (Hot Node)")) << log.All();
}

// Files are input: a wrong kind, a short tag, counts past the tables and a
// side beyond 7 leave the object whole and are said with scope and tag.
TEST(UIDataFiles, MalformedTagsKeepTheirFieldsAndTheRestIsRead) {
    vextest::LogCapture log;
    // The scope name must be the one the loader looks for, spaces included; a record with another
    // name is not read at all.
    TagScope scope("UI Common Data", nullptr, 1);
    WrittenFile file("common.tag", [&](Fieldbook& f) {
        f.OpenScope(scope);
        f.PutTag(12);
        f.PutString("three");  // Day is a byte
        f.PutTag(18);           // no value at all
        f.PutTag(99);
        f.PutByte(1);
        // A good tag behind three bad ones: reading 7 from it shows that the loader finds the next
        // tag again after each of them.
        f.PutTag(13);
        f.PutByte(7);
        f.CloseScope();
    });
    UICommonData common;
    // Day and target number get values before the load, so keeping 3 and 12 shows that a malformed
    // tag leaves its field as it was rather than clearing it.
    common.SetTime({3, 1, 0});
    common.SetPlayersTargetNumber(12);
    common.LoadFromFieldbook(file.in);
    EXPECT_EQ(common.Day(), 3);
    EXPECT_EQ(common.PlayersTargetNumber(), 12);
    EXPECT_EQ(common.Cycle(), 7);
    EXPECT_TRUE(log.Has("WARNING: UI Common Data: tag 12 (Day) in common.tag is malformed")) << log.All();
    EXPECT_TRUE(log.Has("tag 18 (Player Target Number) in common.tag is malformed")) << log.All();
    EXPECT_TRUE(log.Has("Unhandled tag in UICommonData load: tag 99")) << log.All();
}

TEST(UIDataFiles, TablesTakeAtMost400AndNoSideBeyond7) {
    vextest::LogCapture log;
    TagScope scope("UIDebriefingData", nullptr, 1);
    WrittenFile file("debriefing.tag", [&](Fieldbook& f) {
        f.OpenScope(scope);
        // Side 9 comes before side 3, so the loader must pass over the whole refused list to reach
        // the valid one. Each entry holds its side's number, so a 9 in a table would tell where it
        // came from.
        for (int side : {9, 3}) {
            f.PutTag(20);
            f.PutByte(uint8_t(side));
            f.PutUInt16(500);
            f.StartList();
            for (int i = 0; i < 500; ++i) f.PutByte(uint8_t(side));
            f.EndList();
        }
        f.PutTag(18);
        // The count claims 600 but the list ends after two bytes. Entries 0 and 1 take 5 and 6,
        // and the others stay 0.
        f.PutUInt16(600);  // more than the list holds
        f.StartList();
        f.PutByte(5);
        f.PutByte(6);
        f.EndList();
        f.CloseScope();
    });
    UIDebriefingData debriefing;
    debriefing.LoadFromFieldbook(file.in);
    EXPECT_EQ(debriefing.Losses(3, 399), 3);
    for (int side = 0; side < 8; ++side)
        if (side != 3) {
            EXPECT_EQ(debriefing.Losses(uint8_t(side), 0), 0) << side;
        }
    EXPECT_EQ(debriefing.PlayerFlightKills(1), 6);
    EXPECT_EQ(debriefing.PlayerFlightKills(2), 0);
    EXPECT_TRUE(log.Has("tag 20 (Losses) in debriefing.tag names side 9")) << log.All();
    EXPECT_TRUE(log.Has("holds 500 entries; the first 400 are kept")) << log.All();
    EXPECT_TRUE(log.Has("tag 18 (Player Flight Kills) in debriefing.tag holds 600")) << log.All();
}

TEST(UIDataFiles, OrdnanceFromAFileStopsAt400Types) {
    vextest::LogCapture log;
    TagScope scope("UICampaignBriefingData", nullptr, 1);
    WrittenFile file("report.tag", [&](Fieldbook& f) {
        f.OpenScope(scope);
        f.PutTag(14);
        // The count asks for 1 << 30 entries, over a billion, while 450 follow. The loader stops
        // at 400, and as each value equals its index, entry 399 must hold 399.
        f.PutInt32(1 << 30);
        for (int i = 0; i < 450; ++i) f.PutUInt16(uint16_t(i));
        f.CloseScope();
    });
    UICampaignBriefingData campaign;
    campaign.LoadFromFieldbook(file.in);
    EXPECT_EQ(campaign.NumOrdnanceTypesArrivedToday(), 400);
    EXPECT_EQ(campaign.OrdnanceArrivedToday(399), 399);
    EXPECT_TRUE(log.Has("more than 400 object types")) << log.All();
}

TEST(UIDataFiles, ARecordOfAnotherScopeIsNotRead) {
    WrittenFile file("briefing.tag", uitagwriter::WriteBriefing);
    UICommonData common;
    // The record is a briefing, so its scope does not match: the load returns false and the target
    // name is still the reset constant.
    EXPECT_FALSE(common.LoadFromFieldbook(file.in));
    EXPECT_EQ(common.TargetName(), kUINotAvailable);
}

}  // namespace
