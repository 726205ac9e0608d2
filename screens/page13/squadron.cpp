// The squadron's two boards (the last fifteen landing grades of every active
// pilot, and their records) and the mission briefing page of one mission
// for one aircraft of its flight.
#include <cstdio>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "screens/page13/page13.h"
#include "ui/panelsvc/panelsvc.h"
#include "uidata/uidata.h"

namespace page13 {

namespace {

// Three screens share one course: OpenBoard sets the waiting cursor, opens a control array built
// once and sets its image, the caller fills in the texts, and EndBoard restores the cursor and
// paints. Both boards take their rows from ActivePilots, so a pilot has the same row on each. The
// briefing page instead points the campaign's data at the mission asked for, collects numbered
// inserts and has them formatted into a string-table template. State keeps the player's mission
// meanwhile, and CloseBriefingPage must follow to put it back.
constexpr int kLandingImage = 10391, kRecordImage = 10531, kPageImage = 10549;
constexpr int kBriefingTemplate = 10241;
constexpr int kInserts = 53;
constexpr int kActive = 2;
constexpr int kEscortLine = 6250, kAircraftWord = 1051;
// Grade 1-3: the image when rand() is odd, when it is even.
constexpr int kGradeImages[3][2] = {{10377, 10379}, {10381, 10383}, {10373, 10375}};
// How far each grade cell sits right of the one before.
constexpr int kCellSteps[kGradeCells - 1] = {28, 27, 29, 29, 27, 27, 28, 27, 28, 29, 28, 29, 28, 29};
// Shared by the headings and the totals below them, so a column moves as a whole.
constexpr int kTotalX[5] = {712, 758, 805, 854, 901};

std::vector<_UI_CONTROL> BuildLanding() {
    std::vector<_UI_CONTROL> a;
    Backdrop(a, kLandingEdge, 1489);
    a.push_back(Text(23170, 1421, kTextStyle, 57, 48, 907, 20));
    a.push_back(Text(23171, 1422, kHeaderStyle, 77, 125, 206, 19));
    for (int c = 0; c < 5; ++c) a.push_back(Text(23172 + c, 1423 + c, kTextStyle, kTotalX[c], 125, 36, 19));
    for (int r = 0; r < kBoardRows; ++r) {
        const int base = kLandingName + kLandingStep * r;
        // Row 0 stands on its own coordinates; a later row hangs 23 below the control with the
        // same column's id in the row above, which puts row 3 at y 144 + 69 = 213.
        const auto below = [&](const _UI_CONTROL& t) { return r == 0 ? t : Placed(t, t.id - kLandingStep, 0, 23); };
        a.push_back(below(Text(base, kUINoText1024, kHeaderStyle, 77, 144, 206, 19)));
        a.push_back(below(Record(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, "STATIC", kBitmapStyle, 286, 142, 27, 24,
                                 base + 1, kPlain)));
        for (int c = 1; c < kGradeCells; ++c) {
            const _UI_CONTROL cell = Record(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, "STATIC", kBitmapStyle, 0, 0, 0, 0,
                                            base + 1 + c, kPlain);
            // The cell hangs on its left neighbour, whose id is base + c, so changing one step
            // moves all cells after it. From x 286 the fourteen steps add up to 393 and put the
            // last cell at 679, short of the totals at 712.
            a.push_back(Placed(cell, base + c, kCellSteps[c - 1], 0));
        }
        for (int c = 0; c < 5; ++c)
            a.push_back(below(Text(kLandingTotal + kLandingStep * r + c, kUINoText1024, kTextStyle, kTotalX[c], 144, 36, 19)));
    }
    a.push_back(_UI_CONTROL{});
    return a;
}

std::vector<_UI_CONTROL> BuildRecord() {
    std::vector<_UI_CONTROL> a;
    Backdrop(a, kRecordEdge, 1490);
    a.push_back(Text(23622, 1428, kTextStyle, 57, 48, 907, 20));
    const int x[5] = {77, 580, 677, 769, 858}, cx[5] = {499, 93, 93, 93, 93};
    for (int c = 0; c < 5; ++c) a.push_back(Text(23623 + c, 1429 + c, c == 0 ? kHeaderStyle : kTextStyle, x[c], 125, cx[c], 19));
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < 5; ++c) {
            const _UI_CONTROL t =
                Text(kRecordName + kRecordStep * r + c, kUINoText1024, c == 0 ? kHeaderStyle : kTextStyle, x[c], 144, cx[c], 19);
            // Relies on t.id - kRecordStep being the same column one row up, so the ids of a row
            // must stay in column order.
            a.push_back(r == 0 ? t : Placed(t, t.id - kRecordStep, 0, 23));
        }
    // The zeroed record ends the list for a reader that gets only a pointer; controls must be
    // added before it.
    a.push_back(_UI_CONTROL{});
    return a;
}

std::vector<_UI_CONTROL> BuildPage() {
    std::vector<_UI_CONTROL> a;
    Backdrop(a, kPageEdge, 1491);
    a.push_back(Text(kPageText, kUINoText1024, 0x40020280, 119, 53, 786, 632));
    a.push_back(_UI_CONTROL{});
    return a;
}

// The mission-type string blocks: base of texts A-E and the label.
int BlockBase(int type, bool escort) {
    // Must come before the switch, where type 11 would give the plain block 6205 instead of 6235.
    if (type == 11 && escort) return 6235;
    // A block is five texts followed by the label that TypeLabel returns: type 5 has 6144-6148 and
    // label 6149. Type 3 is one id longer, 6198 to 6204, which MissionText allows for.
    switch (type) {
        case 1: return 6174;
        case 2: return 6162;
        case 3: return 6198;
        case 4: return 6180;
        case 5: return 6144;
        case 6: return 6150;
        case 7: return 6168;
        case 8: return 6192;
        case 9: return 6156;
        case 10: return 6186;
        case 11: return 6205;
        case 15: return 6211;
        case 16: return 6217;
        case 18: return 6223;
        case 20: return 6229;
    }
    // A type without a block ends as -1 in MissionText too, and StringText turns that into an
    // empty insert.
    return -1;
}

int ThreatText(int level) {
    switch (level) {
        case 0: return 1044;
        case 1: return 1045;
        case 2: return 1046;
    }
    // Any level outside 0-2 gets this text, so a threat insert always has a string id.
    return 1042;
}

// Types 0-2 give 6252-6254; another value gives -1 and so an empty insert.
int CloudText(int type) { return type >= 0 && type <= 2 ? 6252 + type : -1; }

void OpenBoard(HWND window, const _UI_CONTROL* array, int image) {
    SetCursorOf(UI_CURSOR_WAITING);
    OpenDialog(window, array);
    SetImage(Control(window, array, kBackground), image);
}

// Has to be reached on every way out after OpenBoard, or the waiting cursor stays and the filled
// controls are not painted here.
void EndBoard(HWND window) {
    SetCursorOf(UI_CURSOR_NORMAL);
    UIPaintControls(window, nullptr);
}

// Inserts are texts of the template: what players type or the campaign's
// data names goes in as it stands, its "%" no insert of its own.
std::string Literal(const char* text) {
    std::string out;
    // The length is tested before a character is added, so a doubled "%" is never cut in half and
    // the result has at most 256 characters. "50% up" becomes "50%% up"; null gives an empty
    // string.
    for (const char* p = text ? text : ""; *p && out.size() < 255; ++p) {
        out.push_back(*p);
        if (*p == '%') out.push_back('%');
    }
    return out;
}

std::string Number(int value) { return std::to_string(value); }

// The string table's own texts may hold inserts of the template's.
std::string StringText(int id) {
    char text[256];
    // Unlike Literal this leaves "%" alone, so inserts within the table's text still work. A
    // negative id gives an empty string.
    return id >= 0 ? std::string(String(id, text)) : std::string();
}

}  // namespace

const _UI_CONTROL* LandingArray() {
    static const std::vector<_UI_CONTROL> array = BuildLanding();
    return array.data();
}

const _UI_CONTROL* RecordArray() {
    static const std::vector<_UI_CONTROL> array = BuildRecord();
    return array.data();
}

const _UI_CONTROL* PageArray() {
    static const std::vector<_UI_CONTROL> array = BuildPage();
    return array.data();
}

// k picks one of the five texts, 0-4. An unknown type or another k gives -1, which StringText
// accepts.
int MissionText(int missionType, bool escort, int k) {
    const int base = BlockBase(missionType, escort);
    if (base < 0 || k < 0 || k > 4) return -1;
    // Type 3's block passes over 6199 after its first text, so k = 1 gives 6200 here, where type 5
    // gives 6144 + 1 = 6145.
    if (base == 6198) {
        constexpr int kStrikeTexts[5] = {6198, 6200, 6201, 6202, 6203};
        return kStrikeTexts[k];
    }
    return base + k;
}

// Keeps the squadron's order and stops at kBoardRows, so a pilot's index is his row and no row id
// runs past the arrays. The pointers are the squadron's own profiles; the boards use them at once
// and don't keep them.
std::vector<PilotSettings*> ActivePilots() {
    std::vector<PilotSettings*> pilots;
    SquadronSettings* squadron = PlayerSquadronSettings();
    for (int j = 0; squadron && j < squadron->NumberOfPilots() && int(pilots.size()) < kBoardRows; ++j) {
        PilotSettings* pilot = squadron->PilotProfile(j);
        if (pilot && pilot->Status() == kActive) pilots.push_back(pilot);
    }
    return pilots;
}

void OpenLandingBoard(HWND window) {
    OpenBoard(window, LandingArray(), kLandingImage);
    const std::vector<PilotSettings*> pilots = ActivePilots();
    char text[300];
    for (int r = 0; r < int(pilots.size()); ++r) {
        const PilotSettings& p = *pilots[size_t(r)];
        PilotLabel(p, p.Callsign(), text, sizeof text);
        SetText(Control(window, LandingArray(), kLandingName + kLandingStep * r), text);
        // Counts the pictures set, apart from g, so a grade without a picture leaves no gap in the
        // row.
        int cell = 0;
        // Runs from the highest index down to 0. If grades 14, 13 and 12 are 2, 0 and 3, cell 0
        // shows the 2 and cell 1 the 3.
        for (int g = kGradeCells - 1; g >= 0; --g) {
            const int grade = p.LandingGrade(g);
            // Bolters and wave-offs have no picture; the totals count them.
            if (grade < 1 || grade > 3) continue;
            // Chosen anew at each opening: grade 2 shows 10381 for an odd number and 10383 for an
            // even one.
            const int image = kGradeImages[grade - 1][platform::Random() % 2 ? 0 : 1];
            SetImage(Control(window, LandingArray(), kLandingCell + kLandingStep * r + cell), image);
            ++cell;
        }
        // The order must match the five headings built by BuildLanding, since c picks both the
        // total and its column.
        const int totals[5] = {p.LandingGradeSummary(1), p.LandingGradeSummary(2), p.LandingGradeSummary(3),
                               p.LandingBolters(), p.LandingWaveOffs()};
        for (int c = 0; c < 5; ++c) {
            std::snprintf(text, sizeof text, "%d", totals[c]);
            SetText(Control(window, LandingArray(), kLandingTotal + kLandingStep * r + c), text);
        }
    }
    EndBoard(window);
}

void OpenRecordBoard(HWND window) {
    OpenBoard(window, RecordArray(), kRecordImage);
    const std::vector<PilotSettings*> pilots = ActivePilots();
    // Two buffers, because PilotLabel reads the full name while it writes the label into text.
    char name[256], text[300];
    for (int r = 0; r < int(pilots.size()); ++r) {
        const PilotSettings& p = *pilots[size_t(r)];
        const int base = kRecordName + kRecordStep * r;
        PilotLabel(p, p.ConstructFullPilotName(name, 255, false), text, sizeof text);
        SetText(Control(window, RecordArray(), base), text);
        std::snprintf(text, sizeof text, "%d", p.CombatSorties());
        SetText(Control(window, RecordArray(), base + 1), text);
        std::snprintf(text, sizeof text, "%.1f", p.CombatHours());
        SetText(Control(window, RecordArray(), base + 2), text);
        std::snprintf(text, sizeof text, "%d", p.KillCredited(0));
        SetText(Control(window, RecordArray(), base + 3), text);
        std::snprintf(text, sizeof text, "%d", p.MedalAwarded(0));
        SetText(Control(window, RecordArray(), base + 4), text);
    }
    EndBoard(window);
}

// mission and aircraft count from 0. The mission chooses the data shown; the aircraft only gives
// the number in insert 6.
void OpenBriefingPage(HWND window, int mission, int aircraft) {
    State& s = S();
    const PilotSettings* player = PlayerPilotSettings();
    const SquadronSettings* squadron = PlayerSquadronSettings();
    const AirWingSettings* airWing = PlayerAirWingSettings();
    // Zeroed, so that without a player profile the two rank inserts come out empty.
    char rank[256] = {}, shortRank[256] = {};
    if (player) {
        player->ConstructPilotRank(rank, 255, false);
        player->ConstructPilotRank(shortRank, 255, true);
    }
    UIBriefingData* briefing = UIBriefingData::Instance();
    UICommonData* common = UICommonData::Instance();
    const UIMissionSummary* summary = briefing ? briefing->MissionSummary(mission) : nullptr;
    OpenBoard(window, PageArray(), kPageImage);
    // The page is already open here, so a mission without a summary shows an empty page, and the
    // campaign's data is left alone.
    if (!summary || !common) {
        debug("WARNING: page13: mission %d has no summary: its briefing stays empty\n", mission);
        EndBoard(window);
        return;
    }
    // Must be read before the next line switches the data singletons to the mission shown;
    // afterwards the player's own index could be lost.
    s.pageReturnMission = common->PlayerMissionIndex();
    if (G_fpCampaignSystem.SetMissionBriefingData) G_fpCampaignSystem.SetMissionBriefingData(mission);

    // Read after the switch, so that flag and type belong to the mission shown and pick its text
    // block.
    const bool escort = common->IsEscort();
    const int type = common->MissionType();
    std::vector<std::string> in(kInserts);
    // Inserts are numbered from 1 as in the template, the vector from 0: at(53) is in[52]. Numbers
    // not set below, such as 21, 27 and 36-39, stay empty strings.
    const auto at = [&](int n) -> std::string& { return in[size_t(n - 1)]; };
    at(1) = Literal(player ? player->PilotName() : "");
    at(2) = Literal(player ? player->Callsign() : "");
    at(3) = Literal(rank);
    at(4) = Literal(shortRank);
    at(5) = Literal(squadron ? squadron->SquadronName() : "");
    at(6) = Number(aircraft + 1);
    at(7) = Literal(airWing ? airWing->AirWingName() : "");
    at(8) = Literal(common->PlayerSquadronAirbaseName());
    at(9) = Number(common->Day());
    at(10) = Number(mission + 1);
    at(11) = StringText(MissionText(type, escort, 0));
    at(12) = Number(summary->NumAircraftAllocated());
    at(13) = StringText(MissionText(type, escort, 1));
    // The last text of the block comes here, ahead of the third and fourth, which are inserts 17
    // and 18. The numbers follow the template and not the block.
    at(14) = StringText(MissionText(type, escort, 4));
    at(15) = Literal(common->TakeOffTime());
    at(16) = Literal(common->TimeOnTarget());
    at(17) = StringText(MissionText(type, escort, 2));
    at(18) = StringText(MissionText(type, escort, 3));
    at(19) = Number(briefing->InteligenceReliability());
    at(20) = Literal(common->TargetLocationName());
    at(22) = briefing->HasEscort() ? StringText(kEscortLine) : std::string();
    at(23) = Number(common->EscortingFromWaypoint() + 1);
    at(24) = Number(common->EscortingToWaypoint() + 1);
    at(25) = Literal(common->TargetName());
    at(26) = Number(common->PlayersTargetNumber());
    at(28) = Literal(common->EscortedCallsign());
    at(29) = Literal(common->EscortedMissionName());
    at(30) = Number(common->NumEscortedAircraft());
    at(31) = Literal(common->EscortedAircraftName());
    at(32) = Literal(briefing->FACCallsign());
    at(33) = Literal(briefing->EscortCallsign());
    at(34) = Number(briefing->NumEscortAircraft());
    at(35) = Literal(briefing->EscortAircraftName());
    at(40) = StringText(kAircraftWord);
    at(41) = StringText(ThreatText(briefing->AirToAirThreat()));
    at(42) = StringText(ThreatText(briefing->GroundToAirThreat()));
    at(43) = StringText(ThreatText(briefing->EWThreat()));
    at(44) = Number(briefing->CloudCeiling());
    at(45) = StringText(CloudText(briefing->CloudType()));
    at(46) = Number(briefing->Visibility());
    at(47) = Number(briefing->WindSpeed());
    at(48) = Number(briefing->WindDirection());
    at(49) = Literal(briefing->Dawn());
    at(50) = Literal(briefing->Sunrise());
    at(51) = Literal(briefing->Sunset());
    at(52) = Literal(briefing->Dusk());
    at(53) = Number(briefing->WindOverDeck());
    // Every insert is a text, the empty ones too: the formatter counts them
    // up to the first null.
    const char* arguments[kInserts + 1] = {};
    // The pointers lead into the strings of in, so these must not change before UILoadText
    // returns. The one extra element stays null and ends the list.
    for (int n = 0; n < kInserts; ++n) arguments[n] = in[size_t(n)].c_str();
    UILoadText(SystemSettings::WindowsStringTable(), kBriefingTemplate, s.text, kBriefingTextSize, arguments);
    SetText(Control(window, PageArray(), kPageText), s.text);
    EndBoard(window);
}

void CloseBriefingPage(HWND window) {
    State& s = S();
    CloseDialog(window, PageArray());
    // The data singletons show the player's mission again.
    if (s.pageReturnMission >= 0 && G_fpCampaignSystem.SetMissionBriefingData)
        G_fpCampaignSystem.SetMissionBriefingData(s.pageReturnMission);
    // -1 means there is nothing to put back, so a second close does not switch the campaign's data
    // again.
    s.pageReturnMission = -1;
}

}  // namespace page13
