// The debriefing's texts: the summary's lists and end, the result texts, the
// awards sentences, and names that reach the templates as they were typed.
#include <gtest/gtest.h>

#include "screens/page17/debrief.h"
#include "tests/screens/page17/fixture.h"

namespace {

using namespace page17;

// Checks the texts that the debriefing puts into its templates, mostly by calling the insert
// builders with no screen open. The builders read the shared debriefing, common and pilot data, so
// a test changes that data and then asks for a new set of inserts. Inserts are numbered from 1, so
// with a count of 21 the last is [21]. Expected texts are looked up by string id rather than
// spelled out, and in the raw inserts a line break is %n and a literal percent sign is %%.
class DebriefingTextsTest : public ScreenModuleTest {
protected:
    // A pilot of the player's squadron other than the player's own, seated
    // in the mission's aircraft 1.
    static PilotSettings* SeatedWingman() {
        SquadronSettings* squadron = PlayerSquadronSettings();
        squadron->AssignPilotToAircraft(0, 1, false);
        for (int i = 0; i < squadron->NumberOfPilots(); ++i) {
            PilotSettings* p = squadron->PilotProfile(i);
            // The player's own pilot may be seated too and is passed over by comparing pointers.
            // The result is null when nobody else is assigned, so the caller has to check it.
            if (p->Assigned() && p != PlayerPilotSettings()) return p;
        }
        return nullptr;
    }
    static std::string Name(const PilotSettings* p) { return p->PilotName(); }
};

TEST_F(DebriefingTextsTest, TheSummaryListsTheFrontAndTheCampaignsEnd) {
    UIDebriefingData& d = *UIDebriefingData::Instance();
    Inserts inserts = SummaryInserts();
    EXPECT_EQ(inserts.Count(), 21);
    EXPECT_EQ(inserts[16], String(1042)) << "no allied advances";
    EXPECT_EQ(inserts[21], "") << "the campaign goes on";
    d.RecordAlliedAdvance("Harrow");
    d.RecordAlliedAdvance("Kell 50%");
    d.RecordEnemyAdvance("Moss");
    // Built again because the earlier inserts are a snapshot from before the advances were
    // recorded.
    inserts = SummaryInserts();
    EXPECT_EQ(inserts[16], "Harrow%nKell 50%%") << "a line break between, none after, the name kept as it is";
    EXPECT_EQ(inserts[18], "Moss");
    EXPECT_EQ(inserts[17], String(1042));
    // State 1 has a text for each winner. The numbers are the debriefing data's own: here the
    // ignored stalemate is state 4, while the scripted campaign calls a stalemate 2. An unknown
    // state such as 9 falls back to 1042.
    struct Case {
        int state, winner;
        bool ignored;
        int text;  // 0: empty
    } cases[] = {{1, 2, false, 6256}, {1, 1, false, 6257}, {2, 2, false, 6258}, {3, 1, false, 6261},
                 {4, 2, false, 6262}, {4, 1, true, 0},     {9, 2, false, 1042}};
    for (const Case& c : cases) {
        d.RecordCampaignState(c.state, static_cast<unsigned char>(c.winner));
        PlayerAirWingSettings()->SetStalemateIgnored(c.ignored);
        EXPECT_EQ(SummaryInserts()[21], c.text ? String(c.text) : "") << c.state << " " << c.winner;
    }
    // One landing fills two inserts, the heading in 19 and the place name in 20.
    d.RecordTroopLanding("Gull Beach");
    inserts = SummaryInserts();
    EXPECT_EQ(inserts[19], String(6355));
    EXPECT_EQ(inserts[20], "Gull Beach");
}

TEST_F(DebriefingTextsTest, EachResultHasItsOwnText) {
    // Result 2 shows 6329, the results' own text, not the skill label 407.
    const struct {
        // The values sit on the edges of the ranges: 41 and 60 both give result 2, and 61 already
        // gives the next. 101 is past the end and gets the fallback 1042.
        int effectiveness, text;
    } cases[] = {{0, 6327}, {21, 6328}, {41, 6329}, {60, 6329}, {61, 6330}, {100, 6331}, {101, 1042}};
    for (const auto& c : cases) {
        UIDebriefingData::Instance()->SetMissionEffectiveness(c.effectiveness);
        EXPECT_EQ(DebriefingInserts()[13], String(c.text)) << c.effectiveness;
    }
    EXPECT_EQ(ResultText(2), 6329);
    // Makes sure the two strings differ in the data set; were they equal, the checks above could
    // not tell which one was used.
    EXPECT_NE(String(6329), String(407));
    EXPECT_EQ(ResultText(-1), 1042);
}

// A known type gives three consecutive strings: type 5 fills inserts 14, 15 and 23 with 6272, 6273
// and 6274. A type without texts leaves all three empty, not at the fallback 1042.
TEST_F(DebriefingTextsTest, TheMissionTypeGivesTextsFGAndH) {
    const struct {
        int type;
        bool escort;
        int first;  // 0: none
    } cases[] = {{1, false, 6287}, {5, false, 6272}, {11, false, 6302}, {11, true, 6317},
                 {20, false, 6314}, {0, false, 0},    {12, false, 0},    {21, true, 0}};
    for (const auto& c : cases) {
        UICommonData::Instance()->SetMissionType(c.type);
        // Set for every case, as the shared data would otherwise keep the flag of the case before.
        // It changes the texts of type 11, but gives type 21 none.
        UICommonData::Instance()->SetIsEscort(c.escort);
        const Inserts inserts = DebriefingInserts();
        EXPECT_EQ(inserts.Count(), 75);
        EXPECT_EQ(inserts[14], c.first ? String(c.first) : "") << c.type;
        EXPECT_EQ(inserts[15], c.first ? String(c.first + 1) : "") << c.type;
        EXPECT_EQ(inserts[23], c.first ? String(c.first + 2) : "") << c.type;
    }
}

TEST_F(DebriefingTextsTest, TheAwardsNameMedalsPromotionsLossesAndNewPilots) {
    PilotSettings* player = PlayerPilotSettings();
    ASSERT_NE(player, nullptr);
    PlayerSquadronSettings()->AssignPilotToAircraft(0, 0, true);
    ASSERT_TRUE(player->Assigned());
    PilotSettings* wingman = SeatedWingman();
    ASSERT_NE(wingman, nullptr);
    char rank[256] = {};
    // Builds an expected sentence with the data set's string as the printf format, with one
    // argument or two depending on b. The closing %n%n is added after formatting, because printf
    // would take %n as a conversion of its own.
    auto sentence = [](int id, const std::string& a, const char* b = nullptr) {
        char out[512] = {};
        const std::string format = SystemSettings::WindowsDisplayString(static_cast<UINT>(id));
        if (b)
            std::snprintf(out, sizeof out, format.c_str(), a.c_str(), b);
        else
            std::snprintf(out, sizeof out, format.c_str(), a.c_str());
        return std::string(out) + "%n%n";
    };
    // The player's pilot is the one with awards; the wingman has none.
    player->SetAwardMask(0x14000);
    player->SetStatus(2);
    EXPECT_EQ(AwardsText(), sentence(6324, Name(player), (String(3587) + ", " + String(3589)).c_str()))
        << "medals of bits 0x4000 and 0x10000; status 2 gives no status sentence";
    // Only the status changes, so the medal sentence stays as it was and a second sentence with
    // string 1938 follows it.
    player->SetStatus(0);
    EXPECT_EQ(AwardsText(), sentence(6324, Name(player), (String(3587) + ", " + String(3589)).c_str()) +
                                sentence(6325, Name(player), String(1938).c_str()));
    player->SetAwardMask(0x02);
    EXPECT_EQ(AwardsText(), sentence(6323, Name(player), player->ConstructPilotRank(rank, 255, false)))
        << "a promotion and no status sentence";
    // A shot-down player: the weapon goes inside the status sentence's stop.
    player->SetAwardMask(0x100);
    player->SetStatus(1);
    UIDebriefingData::Instance()->RecordPlayerDeath(1, 1, "SA-6");
    std::string status = sentence(6325, Name(player), String(1939).c_str());
    // Cuts the last five characters, the full stop and %n%n, then puts the weapon in front of a
    // new stop and break.
    status = status.substr(0, status.size() - 5) + " (SA-6).%n%n";
    EXPECT_EQ(AwardsText(), sentence(6324, Name(player), "") + status) << "bit 0x100 names no medal";
    // An unassigned pilot marked new gets the new-pilot sentence only.
    player->SetAwardMask(0);
    // Unseats both pilots. The wingman then gets medal and promotion bits and a status that would
    // give sentences to a seated pilot, yet only the new-pilot mark may count.
    PlayerSquadronSettings()->ClearPilotAssignments();
    wingman->SetAwardMask(0x14002);
    wingman->SetStatus(0);
    wingman->SetNugget(true);
    EXPECT_EQ(AwardsText(), sentence(6326, Name(wingman)));
}

TEST_F(DebriefingTextsTest, AnEmptyStatusSentenceKeepsItsLastCharacter) {
    // Without string 6325 the sentence is empty: nothing to cut before the weapon.
    ChangeTexts({{6325, ""}});
    PilotSettings* player = PlayerPilotSettings();
    PlayerSquadronSettings()->AssignPilotToAircraft(0, 0, true);
    // A mask that names no medal still produces the medal sentence, so there is text before the
    // empty status sentence that a wrong cut could damage.
    player->SetAwardMask(0x100);
    player->SetStatus(0);
    UIDebriefingData::Instance()->RecordPlayerDeath(1, 1, "AA gun");
    const std::string text = AwardsText();
    // Cutting a character from the joined text would leave "%n%" before the weapon, and this
    // search would fail.
    EXPECT_NE(text.find("%n%n (AA gun).%n%n"), std::string::npos) << text;
}

TEST_F(DebriefingTextsTest, TypedNamesReachTheTextsAsTheyWereTyped) {
    PilotSettings* player = PlayerPilotSettings();
    player->SetPilotName("Ann %1 %99 100%");
    player->SetCallsign("%n%n");
    // Every percent sign is doubled in the insert, so the template formatting turns it back into
    // one and does not read %1 or %99 as an insert.
    EXPECT_EQ(SummaryInserts()[1], "Ann %%1 %%99 100%%");
    UIDebriefingData::Instance()->SetMissionEffectiveness(50);
    Open(17, 0);
    Click(kSummaryButton);
    const std::string text = TextOf(kSummaryLeft);
    // After formatting, the callsign must still show the four typed characters %n%n and not two
    // line breaks.
    EXPECT_NE(text.find("Ann %1 %99 100% \"%n%n\""), std::string::npos) << text;
    // The summary has to close first, since the screen's own buttons are disabled while a dialog
    // lies over it.
    Click(kSummaryEdge);
    Click(kDebriefingButton);
    EXPECT_NE(TextOf(kDebriefingLeft).find("Ann %1 %99 100% \"%n%n\""), std::string::npos) << TextOf(kDebriefingLeft);
    EXPECT_NE(TextOf(kDebriefingLeft).find(String(6329)), std::string::npos);
}

}  // namespace
