/*
 * Puts text lines or an in-memory array into the table that PlayerRequestTemplate keeps in static
 * members, then reads it back through the lookups by code and by name, the copies and the repeat
 * table. Because that table outlives a single case, each RequestTable case loads its own content
 * before it looks anything up. The RequestTemplate cases at the end build templates directly,
 * without the table, to check copying and the repeat timer. The timer cases step a manual clock
 * and switch back to the real one when they finish.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "input/request.h"
#include "tests/input/inputtest.h"

namespace {

using inputtest::InputTest;
using inputtest::Lines;
using inputtest::LogCapture;

class RequestTable : public InputTest {
protected:
    void Load(const Lines& lines) { PlayerRequestTemplate::LoadTable(RequestFile(lines).c_str()); }
};

// A line holds code, group, name id, description id and a type letter. What follows depends on the
// letter: T takes a repeat delay, so "Fire" gets 150 and a range of 0 to 0, while the other
// letters take a minimum and a maximum.
TEST_F(RequestTable, ReadsEveryTypeOfLine) {
    // The odd lines matter most here. The unknown letter X falls back to Plain but keeps its range
    // of -5 to 5, lower-case r and p count like capitals, "Bare" reads its absent fields as 0, and
    // blanks around the fields are ignored.
    Load({{"Fire", "505,4,20505,21505,T,150"},
          {"StickX", "15,0,20015,21015,P,-100,100"},
          {"Other", "20,2,20020,21020,X,-5,5"},
          {"Wheel", "30,3,20030,21030,r,1,2"},
          {"Bare", "40,1"},
          {"Spaced", " 41 , 2 , 7 , 8 , p , -3 , 3 "}});
    struct Row {
        const char* name;
        PlayerRequest::Type type;
        int code, group, nameId, descriptionId, repeatDelay, min, max;
    } rows[] = {
        {"Fire", PlayerRequest::Typematic, 505, 4, 20505, 21505, 150, 0, 0},
        {"StickX", PlayerRequest::Position, 15, 0, 20015, 21015, 0, -100, 100},
        {"Other", PlayerRequest::Plain, 20, 2, 20020, 21020, 0, -5, 5},
        {"Wheel", PlayerRequest::Relative, 30, 3, 20030, 21030, 0, 1, 2},
        {"Bare", PlayerRequest::Plain, 40, 1, 0, 0, 0, 0, 0},
        {"Spaced", PlayerRequest::Position, 41, 2, 7, 8, 0, -3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlayerRequestTemplate* t = PlayerRequestTemplate::GetTableEntryWithCode(row.code);
        ASSERT_NE(t, nullptr);
        // Room for the 50 characters a name may keep, plus the terminator.
        char name[51];
        EXPECT_STREQ(t->GetName(name), row.name);
        EXPECT_EQ(t->GetType(), row.type);
        EXPECT_EQ(t->GetGroupId(), row.group);
        EXPECT_EQ(t->GetNameId(), row.nameId);
        EXPECT_EQ(t->GetDescriptionId(), row.descriptionId);
        EXPECT_EQ(t->GetRepeatDelay(), row.repeatDelay);
        EXPECT_EQ(t->GetDataMin(), row.min);
        EXPECT_EQ(t->GetDataMax(), row.max);
        EXPECT_EQ(t->GetData(), 0);
        EXPECT_FALSE(t->GetRepeatState());
    }
    // The highest group is that of "Fire", 4. "Fire" is also the one Typematic line, hence the
    // single entry in the repeat table.
    EXPECT_EQ(PlayerRequestTemplate::GetMaxGroup(), 4);
    ASSERT_EQ(PlayerRequestTemplate::NumRepeatTableEntries(), 1);
    EXPECT_EQ(PlayerRequestTemplate::RepeatTable()[0]->GetCode(), 505);
}

// The count is of templates, not slots: codes 2 and 7 give 2. A gap (3), a code past the end (8)
// and a negative code must each give null instead of reading outside the table.
TEST_F(RequestTable, TableIsAsLongAsTheHighestCodeAndListsCopiesInCodeOrder) {
    Load({{"Seven", "7,1,0,0,T,100"}, {"Two", "2,1,0,0"}});
    EXPECT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 2);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithCode(3), nullptr);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithCode(8), nullptr);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithCode(-1), nullptr);
    PlayerRequestTemplate* copies[4] = {};
    // GetTable fills the caller's array with new copies that the caller has to delete, which is
    // why they go straight into unique_ptrs.
    ASSERT_EQ(PlayerRequestTemplate::GetTable(copies, 4), 2);
    std::unique_ptr<PlayerRequestTemplate> first(copies[0]), second(copies[1]);
    EXPECT_EQ(first->GetCode(), 2);
    EXPECT_EQ(second->GetCode(), 7);
    EXPECT_NE(second.get(), PlayerRequestTemplate::GetTableEntryWithCode(7));
    EXPECT_EQ(second->GetUserData(), 0u);
    PlayerRequestTemplate* one[1] = {};
    // The second argument caps the copies: with room for one, the return value is 1 although the
    // table holds two.
    ASSERT_EQ(PlayerRequestTemplate::GetTable(one, 1), 1);
    delete one[0];
}

// Codes 0 to 400 make 401 lines, so the last is dropped with one warning. The limit is on lines
// and not on codes: code 505 loads in the first case.
TEST_F(RequestTable, TakesAtMost400LinesAndCutsLongNames) {
    Lines lines;
    for (int code = 0; code < 401; ++code)
        lines.push_back({"Request" + std::to_string(code), std::to_string(code) + ",1"});
    lines[3].first = std::string(60, 'N');
    // The capture has to exist before Load, or the warning would be logged before anything
    // listens.
    LogCapture log;
    Load(lines);
    EXPECT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 400);
    EXPECT_NE(PlayerRequestTemplate::GetTableEntryWithCode(399), nullptr);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithCode(400), nullptr);
    EXPECT_EQ(log.With("WARNING: request file").size(), 1u);
    char name[51];
    EXPECT_EQ(std::string(PlayerRequestTemplate::GetTableEntryWithCode(3)->GetName(name)), std::string(50, 'N'));
}

// Case is ignored but the whole name must match, so one extra letter at the end finds nothing.
TEST_F(RequestTable, NamesMatchWithoutRegardToCase) {
    Load({{"GearToggle", "22,2,0,0"}});
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithName("geartoggle"),
              PlayerRequestTemplate::GetTableEntryWithCode(22));
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithName("GearToggles"), nullptr);
    std::unique_ptr<PlayerRequest> request(PlayerRequest::MakePlayerRequestFromName("GEARTOGGLE"));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->code, 22);
    char name[51];
    EXPECT_STREQ(PlayerRequest::MakeNameFromPlayerRequest(name, *request), "GearToggle");
    // A default request has code -1, which no template can have, so the name comes back empty.
    EXPECT_STREQ(PlayerRequest::MakeNameFromPlayerRequest(name, PlayerRequest()), "");
    EXPECT_EQ(PlayerRequest::MakePlayerRequestFromName("Nothing"), nullptr);
}

// The first two lines fail on their code and "Huge" on its group. A refused line must leave no
// trace: the highest group stays at the 1 of "Good", and each refusal logs one warning.
TEST_F(RequestTable, RefusesCodesOutsideTheLimitsWithAWarning) {
    LogCapture log;
    Load({{"Typo", "2000000000,1,0,0"},
          {"Negative", "-4,1,0,0"},
          {"Huge", "12,99999999,0,0"},
          {"Good", "9,1,0,0"}});
    EXPECT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 1);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithName("Good")->GetCode(), 9);
    EXPECT_EQ(PlayerRequestTemplate::GetMaxGroup(), 1);
    EXPECT_EQ(log.With("WARNING: request file").size(), 3u);
}

// Code 5 comes twice. The later line wins, the name "Old" is no longer found, and the replacement
// is logged once. As "New" is Plain, code 6 alone is left to repeat.
TEST_F(RequestTable, ALaterLineWithTheSameCodeReplacesTheEarlierTemplateEverywhere) {
    LogCapture log;
    Load({{"Old", "5,1,0,0,T,100"}, {"Other", "6,1,0,0,T,200"}, {"New", "5,2,0,0"}});
    EXPECT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 2);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithName("Old"), nullptr);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithCode(5),
              PlayerRequestTemplate::GetTableEntryWithName("New"));
    // The replaced template is out of the repeat table too.
    ASSERT_EQ(PlayerRequestTemplate::NumRepeatTableEntries(), 1);
    EXPECT_EQ(PlayerRequestTemplate::RepeatTable()[0]->GetCode(), 6);
    PlayerRequestTemplate::ClearRepeatTable();
    EXPECT_EQ(log.With("WARNING: request file").size(), 1u);
}

// Neither a file that can't be opened nor a null path is an error: the table is empty and lookups
// return null.
TEST_F(RequestTable, MissingFileOrPathGivesAnEmptyTable) {
    PlayerRequestTemplate::LoadTable(dir_.file("none.ini").c_str());
    EXPECT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 0);
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithName("x"), nullptr);
    PlayerRequestTemplate::LoadTable(static_cast<const char*>(nullptr));
    EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithCode(0), nullptr);
}

TEST_F(RequestTable, LookupsLoadTheRememberedFileLazily) {
    std::string path = RequestFile({{"Late", "3,1,0,0"}, {"Later", "4,1,0,0"}});
    std::string missing = dir_.file("later.ini");
    PlayerRequestTemplate::LoadTable(missing.c_str());
    ASSERT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 0);
    // Moves the real file to the path LoadTable was given while nothing was there. The next lookup
    // has to read it without another LoadTable call.
    ASSERT_EQ(std::rename(path.c_str(), missing.c_str()), 0);
    EXPECT_NE(PlayerRequestTemplate::GetTableEntryWithCode(4), nullptr);
}

TEST_F(RequestTable, AdoptsATableBuiltInMemory) {
    // The array is indexed by code, and the trailing parentheses set its slots to null, so 0 and 2
    // stay valid gaps.
    auto** table = new PlayerRequestTemplate*[4]();
    table[1] = new PlayerRequestTemplate(PlayerRequest::Typematic, 1, 3, 0, 0, "One", 0, 50, 0, 0);
    table[3] = new PlayerRequestTemplate(PlayerRequest::Plain, 3, 5, 0, 0, "Three", 0, 0, 0, 0);
    // The table takes over the array and its templates, so nothing is deleted here. The repeat
    // table must point at the very same object, not at a copy.
    PlayerRequestTemplate::LoadTable(table, 4);
    EXPECT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 2);
    EXPECT_EQ(PlayerRequestTemplate::GetMaxGroup(), 5);
    ASSERT_EQ(PlayerRequestTemplate::NumRepeatTableEntries(), 1);
    EXPECT_EQ(PlayerRequestTemplate::RepeatTable()[0], table[1]);
}

TEST(RequestTemplate, CopiesKeepEverythingButTheUserData) {
    // The last four arguments are the data (40), the repeat delay (0) and the range (0 to 100).
    PlayerRequestTemplate t(PlayerRequest::Position, 7, 2, 11, 12, "Throttle", 40, 0, 0, 100);
    t.SetName(std::string(70, 'x').c_str());
    PlayerRequestTemplate copy(t);
    char a[51], b[51];
    // This also leaves the cut name of t in b, which the check after the assignment compares
    // against.
    EXPECT_STREQ(copy.GetName(a), t.GetName(b));
    EXPECT_EQ(std::string(a).size(), 50u);
    EXPECT_EQ(copy.GetData(), 40);
    EXPECT_EQ(copy.GetDataMax(), 100);
    PlayerRequestTemplate other(PlayerRequest::Plain, 1, 1, 0, 0, "Other", 0, 0, 0, 0);
    other = t;
    EXPECT_EQ(other.GetCode(), 7);
    EXPECT_STREQ(other.GetName(a), b);
    PlayerRequest request;
    EXPECT_EQ(request.code, -1);
    t.MakePlayerRequest(request);
    EXPECT_EQ(request.type, PlayerRequest::Position);
    EXPECT_EQ(request.code, 7);
    EXPECT_EQ(request.data, 40);
}

// With a delay of 150 the first check at 5000 starts the timer, 5149 is too early, 5150 fires and
// restarts it, and 5300 fires again. Once disarmed, no wait makes it fire.
TEST(RequestTemplate, RepeatFiresOneDelayAfterTheFirstCheckSinceArming) {
    platform::UseManualClock(5000);
    PlayerRequestTemplate t(PlayerRequest::Typematic, 1, 1, 0, 0, "Repeat", 0, 150, 0, 0);
    EXPECT_FALSE(t.NeedsRepeat());  // not armed
    t.SetRepeatState(true);
    EXPECT_FALSE(t.NeedsRepeat());  // starts the timer
    platform::AdvanceClock(149);
    EXPECT_FALSE(t.NeedsRepeat());
    platform::AdvanceClock(1);
    EXPECT_TRUE(t.NeedsRepeat());
    EXPECT_FALSE(t.NeedsRepeat());  // the timer restarted
    platform::AdvanceClock(150);
    EXPECT_TRUE(t.NeedsRepeat());
    t.SetRepeatState(false);
    platform::AdvanceClock(1000);
    EXPECT_FALSE(t.NeedsRepeat());
    platform::UseRealClock();
}

// The timer starts at 0xFFFFFF00 and the clock wraps: after 0x1FF ms it reads 0xFF, and one ms
// later 0x100. The 32-bit difference is then exactly the delay of 0x200, so elapsed time must be
// measured by unsigned subtraction.
TEST(RequestTemplate, RepeatTimerSurvivesTheClockWrapping) {
    platform::UseManualClock(0xFFFFFF00u);
    PlayerRequestTemplate t(PlayerRequest::Typematic, 1, 1, 0, 0, "Repeat", 0, 0x200, 0, 0);
    t.SetRepeatState(true);
    EXPECT_FALSE(t.NeedsRepeat());
    platform::AdvanceClock(0x1FF);
    EXPECT_FALSE(t.NeedsRepeat());
    platform::AdvanceClock(1);
    EXPECT_TRUE(t.NeedsRepeat());
    platform::UseRealClock();
}

}  // namespace
