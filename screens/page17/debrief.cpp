// The inserts of the campaign summary (10368) and the mission debriefing
// (10369, 10370).
#include "screens/page17/debrief.h"

#include <cstdio>
#include <cstring>

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace page17 {

namespace {

// Turns the campaign, squadron and pilot data into the numbered inserts that the summary and
// debriefing texts are filled with. SummaryInserts and DebriefingInserts each size a table, let
// PilotAndDay fill the shared first twelve entries, then add their own from the UICommonData and
// UIDebriefingData singletons, either of which may be null. The small id functions map result,
// grade, campaign end and mission type to string ids, and Text loads those strings. AwardsText
// goes through the squadron and builds one long insert out of checked sentences. ControlById,
// SetImage and SetText are how the screen reaches its controls.
constexpr int kNothing = 1042, kAircraftWord = 1051, kLanding = 6355;
constexpr int kPromotion = 6323, kMedals = 6324, kStatus = 6325, kNewPilot = 6326;
constexpr int kStatusKilled = 1938, kStatusMissing = 1939;
constexpr size_t kListLimit = 20400, kAwardsLimit = 0x3000;
// The two masks share no bit: 0xFE covers bits 1 to 7, 0xFFF01 covers bit 0 and bits 8 to 19. One
// award mask can therefore yield a promotion sentence, a medal sentence, or both.
constexpr DWORD kPromotionBits = 0xFE, kMedalOrStatusBits = 0xFFF01;
constexpr int kEscortType = 11;

// The load is limited to 255 characters in a zeroed buffer of 256, so the result is terminated
// even when the string is longer.
std::string Text(int id) {
    char buffer[256] = {};
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), buffer, 255);
    return buffer;
}

std::string Number(int value) { return std::to_string(value); }

using screens::Short;

// Names joined by line breaks, none after the last; string 1042 when there
// are none. Names that would pass the limit are left out.
template <class Name>
std::string List(int count, Name name) {
    std::string list;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        const char* text = name(i);
        // A null name is skipped without counting as added, so it leaves no blank line behind.
        if (!text) continue;
        const std::string item = Literal(text);
        // The 2 reserves room for the "%n" and is counted for the first name as well. The loop
        // stops at the first name that does not fit, so a shorter one after it is not tried.
        if (list.size() + item.size() + 2 > kListLimit) break;
        if (added++) list += "%n";
        list += item;
    }
    // The fallback depends on the count passed in, not on how many names were added.
    return count < 1 ? Text(kNothing) : list;
}

// A format text of the string table taking only texts ("%s"), as many as
// given; null when it has other conversions or another count.
bool TextFormatFits(const std::string& format, int texts) {
    // Guards the snprintf calls in Sentence, whose format comes from the string table: a
    // conversion that doesn't match the arguments would make them read the wrong memory. "%s:
    // %-20s" fits two texts, "%d" is refused, and a lone "%" at the end is refused too.
    int found = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i >= format.size()) return false;
        // "%%" prints a percent sign and takes no argument, so it is not counted.
        if (format[i] == '%') continue;
        while (i < format.size() && (format[i] == '-' || (format[i] >= '0' && format[i] <= '9'))) ++i;
        if (i >= format.size() || format[i] != 's') return false;
        ++found;
    }
    return found == texts;
}

// One sentence of the awards text; empty (with a WARNING) when the string
// is not a format of that many texts.
std::string Sentence(int id, const char* first, const char* second = nullptr) {
    // The number of texts follows from whether second is null, so a caller with two inserts must
    // pass a non-null second, even if it is an empty string.
    const std::string format = Text(id);
    if (!TextFormatFits(format, second ? 2 : 1)) {
        debug("WARNING: page17: string %d is not a text with %d text inserts; its sentence is left out", id,
              second ? 2 : 1);
        return "";
    }
    // snprintf cuts the sentence at 1023 characters and still terminates it.
    char buffer[1024] = {};
    if (second)
        std::snprintf(buffer, sizeof buffer, format.c_str(), first, second);
    else
        std::snprintf(buffer, sizeof buffer, format.c_str(), first);
    return buffer;
}

// The six bits run from 14 to 19, all inside kMedalOrStatusBits. The table's order is the order in
// which medals are listed in the sentence.
constexpr struct {
    DWORD bit;
    int text;
} kMedalNames[] = {{0x4000, 3587}, {0x8000, 3588}, {0x10000, 3589}, {0x20000, 3590}, {0x40000, 3591}, {0x80000, 3592}};

// Each entry gives the first of three consecutive string ids; type 5, for instance, uses 6272,
// 6273 and 6274. Types without an entry, such as 12, get 0 from MissionTypeTexts.
constexpr struct {
    int type;
    int first;
} kTypeTexts[] = {{1, 6287}, {2, 6281}, {3, 6299}, {4, 6290},  {5, 6272},  {6, 6275},  {7, 6284}, {8, 6296},
                  {9, 6278}, {10, 6293}, {11, 6302}, {15, 6305}, {16, 6308}, {18, 6311}, {20, 6314}};

// The kill classes of the four columns: category c, sub-category 255,
// function 7 (the bytes 0x28, 0x79, c, 0xFF).
uint32_t KillClass(int category) { return 0x28u | 0x79u << 8 | uint32_t(category) << 16 | 0xFFu << 24; }

// Inserts 1 to 12, which both texts share.
void PilotAndDay(Inserts& inserts) {
    // Both tables must have room for at least twelve inserts, since this runs before either caller
    // adds its own.
    screens::FillPilotAndDay(inserts);
    if (const UICommonData* common = UICommonData::Instance()) inserts[12] = Number(common->PlayerMissionIndex());
}

}  // namespace

int ResultText(int result) {
    // Result 2's own text (6329) in the results' run, where a fixed
    // skill-level label (407) would be plainly wrong.
    static constexpr int kTexts[] = {6327, 6328, 6329, 6330, 6331};
    // An unknown result, including a negative one, gives the "nothing" string 1042, so the caller
    // can load the returned id without a check.
    return result >= 0 && result <= 4 ? kTexts[result] : kNothing;
}

// Grades 1, 2 and 3 give strings 1423, 1424 and 1425; any other grade gives 1042.
int LandingGradeText(int grade) { return grade >= 1 && grade <= 3 ? 1422 + grade : kNothing; }

int CampaignOverText(int endState, int winningSide, bool stalemateIgnored) {
    // Side 2 takes the first id of each pair and every other value the second, so with side 2 lost
    // air bases give 6258, otherwise 6259.
    const bool blue = winningSide == 2;
    switch (endState) {
        case UIDebriefingData::kObjectivesAchieved: return blue ? 6256 : 6257;
        case UIDebriefingData::kAirBasesLost: return blue ? 6258 : 6259;
        case UIDebriefingData::kPlayerSideHasNoBases: return blue ? 6260 : 6261;
        // A stalemate the player chose to ignore is the one case that returns 0, and
        // SummaryInserts then leaves insert 21 alone.
        case UIDebriefingData::kStalemate: return stalemateIgnored ? 0 : 6262;
        default: return kNothing;
    }
}

int MissionTypeTexts(int type, bool escort) {
    // The escort flag matters only for type 11: with it the texts start at 6317, without it the
    // table gives 6302.
    if (type == kEscortType && escort) return 6317;
    for (const auto& t : kTypeTexts)
        if (t.type == type) return t.first;
    return 0;
}

int ResultSound(int result) {
    if (result == 0 || result == 1) return 20039;
    if (result == 2 || result == 3) return 20037;
    if (result == 4) return 20033;
    // Zero means silence. PlayResult passes -1 when there is no debriefing data and ends up here.
    return 0;
}

int ProgressString(int line) {
    if (line < 0 || line >= 30) return 39500;
    const int group = line / 3;
    switch (line % 3) {
        case 0: return 39501 + 2 * group;
        case 1: return 39500;
        default: return 39502 + 2 * group;
    }
}

Inserts SummaryInserts() {
    Inserts inserts(kSummaryInserts);
    PilotAndDay(inserts);
    const UICommonData* common = UICommonData::Instance();
    const UIDebriefingData* debriefing = UIDebriefingData::Instance();
    if (common) {
        inserts[13] = Number(common->PlayerSquadronMissionsScheduled());
        inserts[14] = Number(common->PlayerSquadronSortiesScheduled());
    }
    // Without debriefing data only the shared inserts and the two squadron counts are filled in.
    if (!debriefing) return inserts;
    const UIDebriefingData& d = *debriefing;
    inserts[15] = Number(d.NumSquadronAircraftLost());
    inserts[16] = List(d.NumAlliedAdvances(), [&](int i) { return d.AlliedAdvancedAt(i); });
    inserts[17] = List(d.NumStalemates(), [&](int i) { return d.StalemateAt(i); });
    inserts[18] = List(d.NumEnemyAdvances(), [&](int i) { return d.EnemyAdvancedAt(i); });
    // Inserts 19 and 20 belong together: both are set when a landing took place, and neither
    // otherwise.
    if (d.LandingOccured()) {
        inserts[19] = Text(kLanding);
        inserts[20] = Short(Literal(d.NameOfLandingArea()));
    }
    if (d.CampaignOver()) {
        const int text = CampaignOverText(d.CampaignEndState(), d.WinningSide(), PlayerAirWingSettings()->StalemateIgnored());
        if (text) inserts[21] = Text(text);
    }
    return inserts;
}

std::string AwardsText() {
    std::string text;
    const SquadronSettings* squadron = PlayerSquadronSettings();
    const PilotSettings* player = PlayerPilotSettings();
    const UIDebriefingData* debriefing = UIDebriefingData::Instance();
    auto append = [&](const std::string& sentence) {
        // The line break codes are added after Literal has handled the sentence, so they don't
        // pass through it themselves.
        const std::string item = Literal(sentence.c_str()) + "%n%n";
        // A sentence that would reach the limit of 12288 characters is dropped whole, while later,
        // shorter ones may still be added.
        if (text.size() + item.size() < kAwardsLimit) text += item;
    };
    for (int j = 0; squadron && j < squadron->NumberOfPilots(); ++j) {
        const PilotSettings* pilot = squadron->PilotProfile(j);
        if (!pilot) continue;
        const char* name = pilot->PilotName();
        const DWORD mask = pilot->AwardMask();
        // Promotions, medals and status are reported for assigned pilots only; the new pilot
        // sentence further down has no such condition.
        if (pilot->Assigned()) {
            if (mask & kPromotionBits) {
                char rank[256] = {};
                append(Sentence(kPromotion, name, pilot->ConstructPilotRank(rank, 255, false)));
            }
            if (mask & kMedalOrStatusBits) {
                std::string medals;
                for (const auto& medal : kMedalNames) {
                    if (!(mask & medal.bit)) continue;
                    const std::string next = (medals.empty() ? "" : ", ") + Text(medal.text);
                    // The length check includes the ", " in front, so the list never exceeds the
                    // short insert limit or ends in half a name.
                    if (medals.size() + next.size() <= screens::kShortInsert) medals += next;
                }
                append(Sentence(kMedals, name, medals.c_str()));
                if (pilot->Status() == 0 || pilot->Status() == 1) {
                    const std::string status = Text(pilot->Status() == 0 ? kStatusKilled : kStatusMissing);
                    std::string sentence = Sentence(kStatus, name, status.c_str());
                    // Pointer identity picks out the player's own pilot, the only one whose
                    // sentence can name the weapon.
                    if (pilot == player && debriefing && debriefing->PlayerWasShotDown()) {
                        // The weapon goes inside the sentence's full stop; an
                        // empty sentence has nothing to cut.
                        if (!sentence.empty()) sentence.pop_back();
                        sentence += std::string(" (") + debriefing->NameOfWeaponThatKilledPlayer() + ").";
                    }
                    append(sentence);
                }
            }
        }
        // Open in page17.cpp sets this flag on the pilots it adds as replacements and Close clears
        // it, so the text has to be built while the screen is open.
        if (pilot->Nugget()) append(Sentence(kNewPilot, name));
    }
    return text;
}

Inserts DebriefingInserts() {
    Inserts inserts(kDebriefingInserts);
    PilotAndDay(inserts);
    const UICommonData* common = UICommonData::Instance();
    const UIDebriefingData* debriefing = UIDebriefingData::Instance();
    const PilotSettings* pilot = PlayerPilotSettings();
    if (common) {
        const UICommonData& c = *common;
        // Type texts go to inserts 14, 15 and 23, which are not adjacent. A first id of 0 leaves
        // all three unset.
        if (const int first = MissionTypeTexts(c.MissionType(), c.IsEscort())) {
            inserts[14] = Text(first);
            inserts[15] = Text(first + 1);
            inserts[23] = Text(first + 2);
        }
        inserts[19] = Short(Literal(c.TimeOnTarget()));
        inserts[20] = Short(Literal(c.TakeOffTime()));
        inserts[24] = Short(Literal(c.TargetLocationName()));
        inserts[25] = Short(Literal(c.TargetName()));
        inserts[26] = Number(c.PlayersTargetNumber());
        inserts[27] = Short(Literal(c.EscortedCallsign()));
        inserts[28] = Short(Literal(c.EscortedMissionName()));
        inserts[31] = Number(c.NumEscortedAircraft());
        inserts[32] = Short(Literal(c.EscortedAircraftName()));
    }
    if (debriefing) {
        const UIDebriefingData& d = *debriefing;
        inserts[13] = Text(ResultText(d.PlayerMissionResult()));
        inserts[16] = Number(d.BattleDamageAssessment());
        inserts[17] = Number(d.MissionEffectiveness());
        inserts[18] = Short(Literal(d.ActualTimeOnTarget()));
        inserts[21] = Short(Literal(d.LandingTime()));
        inserts[22] = Short(Literal(d.FlightTime()));
        inserts[29] = Number(d.NumAircraftAssignedToPlayersFlight());
        inserts[30] = Number(d.PercentageOfTargetDestroyed());
        inserts[33] = Number(d.EscorteeFlightsSurvivalPercentage());
        // The order of this array is the numbering of the text: element 0 becomes insert 44 and
        // element 15 becomes insert 59. Adding or moving a value shifts all those after it, which
        // is why the naval counts are set separately as 72 to 75.
        const int columns[] = {
            d.PlayerFriendlyDestroyedAircraft(), d.PlayerFriendlyDestroyedVehicles(), d.PlayerFriendlyDestroyedStructures(),
            d.FlightEnemyDestroyedAircraft(),    d.FlightEnemyDestroyedVehicles(),    d.FlightEnemyDestroyedStructures(),
            d.PlayerFlightAircraftLost(),        d.EnemyDestroyedAircraft(),          d.EnemyDestroyedVehicles(),
            d.EnemyDestroyedStructures(),        d.FriendlyDestroyedAircraft(),       d.FriendlyDestroyedVehicles(),
            d.FriendlyDestroyedStructures(),     d.JointRivetAirToAirThreat(),        d.JointRivetGroundToAirThreat(),
            d.JointRivetEWThreat()};
        for (int i = 0; i < 16; ++i) inserts[44 + i] = Number(columns[i]);
        inserts[72] = Number(d.PlayerFriendlyDestroyedNavalVessels());
        inserts[73] = Number(d.FlightEnemyDestroyedNavalVessels());
        inserts[74] = Number(d.EnemyDestroyedNavalVessels());
        inserts[75] = Number(d.FriendlyDestroyedNavalVessels());
    } else {
        inserts[13] = Text(kNothing);
    }
    if (pilot) {
        inserts[36] = Text(LandingGradeText(pilot->LandingGrade(14)));
        inserts[37] = Number(pilot->LandingWire(14));
        inserts[41] = Number(pilot->KillSummary(KillClass(1)));
        // KillClass(2) is 0xFF027928: the category sits in the third byte, below the 0xFF.
        inserts[42] = Number(pilot->KillSummary(KillClass(2)));
        inserts[43] = Number(pilot->KillSummary(KillClass(16)));
        inserts[71] = Number(pilot->KillSummary(KillClass(32)));
    } else {
        inserts[36] = Text(kNothing);
    }
    inserts[40] = Text(kAircraftWord);
    inserts[70] = AwardsText();
    return inserts;
}

Panelwnd* ControlById(int id) {
    // The walk does not stop at the first match because ids repeat: 1000 is the background of the
    // screen and of each dialog. It relies on newer controls standing later in the chain. A
    // missing master gives null.
    UIMaster* master = UIMaster::Instance();
    Panelwnd* found = nullptr;
    for (Panelwnd* control = master ? master->Window() : nullptr; control; control = control->Next())
        if (control->Id() == id) found = control;
    return found;
}

void SetImage(HWND, int id, int image) {
    // An id with no control is ignored, so callers need not check whether a dialog is open.
    if (Panelwnd* control = ControlById(id)) SendMessageA(control->hWnd(), UM_SETIMAGE, 6, image);
}

void SetText(int id, const char* text) {
    if (Panelwnd* control = ControlById(id)) SendMessageA(control->hWnd(), UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

int DebriefingImage(const TheatreDesc* theatre) { return theatre ? theatre->DebriefingImage() : 0; }
int DebriefingImages(const TheatreDesc* theatre) { return theatre ? theatre->DebriefingImages() : 0; }

}  // namespace page17
