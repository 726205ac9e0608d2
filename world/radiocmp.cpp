/*
 * Takes a message id through three tables: message rows give a range of phrases, a phrase gives
 * fragment ids, and string resources give each fragment its text. Compose has PhraseOf draw the
 * phrase and Expand walk it, and Expand hands ids from kFirstMacro up to Macro, which turns
 * numbers into digits. The constructor fills the phrase and text tables, which the code here then
 * only reads. What changes later is the cached home control and the last bogey, both found through
 * the radio links' player.
 */
#include "world/radiocmp.h"

#include <cstdio>

#include "control/sensor.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/radio.h"
#include "world/wgeom.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

// The one fragment of each phrase; 0 for the phrases of several.
constexpr int16_t kSingleFragment[RadioComposer::kPhrases] = {
    19119, 19120, 19121, 19122, 19123, 19124, 19125, 19126, 19127, 19128,
    19060, 19000, 19001, 19002, 19003, 19004, 19005, 19006, 19007, 19008,
    19009, 19010, 19011, 19012, 19013, 19014, 19015, 19016, 19017, 19018,
    19019, 19020, 19021, 19022, 19023, 19024, 19025, 19026, 19027, 19028,
    19029, 19030, 19031, 19032, 19033, 19034, 19035, 19036, 19037, 19038,
    19039, 19040, 19041, 19042, 19043, 19044, 19045, 19046, 19047, 19048,
    19049, 19050, 19051, 19052, 19053, 19054, 19055, 19056, 19057, 19058,
    19059, 19061, 19062, 19063, 19064, 19065, 19066, 19067, 19068, 19069,
    19070, 19071, 19072, 19073, 19074, 19075, 19076, 19077, 19078, 19079,
    19080, 19081, 19082, 19083, 19084, 19085, 19086, 19087, 19088, 19089,
    19090, 19091, 19092, 19093, 19094, 19095, 19096, 19097, 19098, 19099,
    19100, 19101, 19102, 19103, 19104, 19105, 19106, 19107, 19108, 19109,
    19110, 19111, 19112, 19113, 19114, 19115, 19116, 19117, 19118, 19129,
    19130, 19131, 19133, 19135, 19137, 19138, 19139, 19140, 19141, 19146,
    19148, 0, 0, 19149, 19150, 19151, 19152, 0, 0, 19153,
    19154, 19155, 19156, 19157, 19158, 19159, 19160, 19161, 19162, 19163,
    19164, 19165, 19166, 19167, 19168, 19169, 19170, 19171, 19172, 19173,
    19174, 19175, 19176, 19177, 19178, 19179, 19180, 19181, 19182, 19183,
    19184, 19185, 19186, 19187, 19188, 19189, 19190, 19191, 19192, 19193,
    19194, 19195, 19196, 19197, 19198, 19199, 19200, 19201, 19202, 19203,
    19204, 19205, 19206, 19207, 19208, 19209, 19210, 19211, 19212, 19213,
    19214, 19215, 19216, 19217, 19218, 19219, 19220, 19221, 19242, 19243,
};

// One phrase with its ids in spoken order, recordings and number macros mixed. Phrase 141, for
// instance, has 19505, 19504 and 19506 between its recordings, which Macro speaks as 042, 012 and
// 4.
struct LongPhrase {
    int phrase;
    std::vector<int16_t> fragments;
};
// The phrases that speak numbers: the early warning's picture and the vector
// to the home runway.
const LongPhrase kLongPhrases[] = {
    {141, {19145, 19505, 19132, 19504, 19142, 19506}},
    {142, {19134, 19505, 19132, 19507, 19143, 19506, 19144}},
    {147, {19147, 19501, 19132, 19502}},
    {148, {19136, 19501, 19132, 19502}},
};

// Message ids to phrases: ids first..last take the phrases lo..hi of their
// row, one row per id unless step says otherwise (step 2: id k takes
// lo + 2 (k - first) .. lo + 2 (k - first) + 1; step 1: lo + k - first).
struct MessageRow {
    int first;
    int last;
    int16_t lo;
    int16_t hi;
    // With step 1 or 2 PhraseOf works out the upper end itself and ignores hi.
    int step;  // 0: every id of the row has lo..hi
};
// Searched from the top, and the first row that holds the id wins. The phrases reached must stay
// within 0-219, since they index phrases_ unchecked: the step 1 row runs from 151 for id 24745 to
// 217 for id 24811.
constexpr MessageRow kMessages[] = {
    {0, 0, 2, 2, 0}, {1, 1, 3, 3, 0}, {2, 2, 4, 4, 0}, {3, 3, 5, 5, 0}, {4, 4, 8, 9, 0}, {5, 5, 6, 6, 0},
    {24595, 24595, 0, 1, 0}, {24596, 24596, 59, 61, 0}, {24597, 24597, 50, 51, 0}, {24598, 24598, 52, 53, 0},
    {24602, 24602, 70, 70, 0}, {24603, 24614, 14, 15, 2}, {24615, 24615, 38, 39, 0},
    {24616, 24616, 40, 41, 0}, {24617, 24617, 44, 45, 0}, {24618, 24618, 46, 47, 0}, {24619, 24619, 48, 49, 0},
    {24620, 24620, 42, 43, 0}, {24621, 24621, 73, 73, 0}, {24622, 24622, 62, 63, 0}, {24623, 24623, 68, 68, 0},
    {24624, 24624, 69, 69, 0},
    {24704, 24704, 75, 76, 0}, {24705, 24705, 77, 77, 0}, {24706, 24706, 78, 78, 0}, {24707, 24707, 79, 80, 0},
    {24708, 24708, 82, 82, 0},
    {24709, 24709, 86, 87, 0}, {24710, 24710, 88, 91, 0}, {24711, 24711, 106, 107, 0}, {24712, 24712, 92, 94, 0},
    {24713, 24713, 95, 96, 0}, {24714, 24714, 97, 99, 0}, {24715, 24715, 100, 102, 0}, {24716, 24716, 103, 105, 0},
    {24717, 24717, 109, 109, 0}, {24718, 24718, 110, 110, 0}, {24719, 24719, 111, 113, 0}, {24720, 24720, 114, 114, 0},
    {24721, 24721, 115, 115, 0}, {24722, 24722, 116, 116, 0}, {24723, 24723, 108, 108, 0}, {24724, 24724, 117, 117, 0},
    {24725, 24725, 83, 85, 0}, {24726, 24726, 74, 74, 0},
    {24727, 24727, 135, 135, 0}, {24728, 24728, 130, 130, 0}, {24729, 24729, 131, 131, 0}, {24730, 24730, 132, 132, 0},
    {24731, 24731, 133, 134, 0}, {24732, 24732, 134, 134, 0}, {24733, 24733, 133, 133, 0},
    {24734, 24734, 141, 142, 0}, {24735, 24735, 147, 148, 0}, {24736, 24736, 143, 144, 0}, {24737, 24737, 145, 146, 0},
    {24738, 24738, 150, 150, 0}, {24739, 24739, 149, 149, 0},
    {24740, 24740, 136, 136, 0}, {24741, 24741, 140, 140, 0}, {24742, 24742, 137, 137, 0}, {24743, 24743, 138, 138, 0},
    {24744, 24744, 139, 139, 0},
    {24745, 24811, 151, 151, 1},
    {24812, 24812, 118, 118, 0}, {24813, 24813, 119, 119, 0}, {24814, 24814, 120, 120, 0}, {24815, 24815, 121, 121, 0},
    {24816, 24816, 126, 126, 0}, {24817, 24817, 122, 122, 0}, {24818, 24818, 123, 123, 0}, {24819, 24819, 124, 124, 0},
    {24820, 24820, 125, 125, 0}, {24821, 24821, 127, 127, 0}, {24822, 24822, 128, 128, 0}, {24823, 24823, 129, 129, 0},
    {24825, 24825, 218, 218, 0}, {24826, 24826, 219, 219, 0},
};
// The one message whose phrase depends on a search: PhraseOf gives it none while FindBogey finds
// nobody.
constexpr int kBogeyDope = 24615;

constexpr int kBearingMacro = 19501;
constexpr int kDistanceMacro = 19502;
constexpr int kDigitMacro = 19506;  // the single digit 4
constexpr double kDegreesPerRadian = 57.29577951;
// A distance of 10000 units gives 5.4, which Macro cuts to 5 and speaks as 005.
constexpr double kNauticalMilesPerUnit = 0.00054;

}  // namespace

// The long phrases go into the slots that the single-fragment table leaves at 0 (141, 142, 147 and
// 148). A phrase given in neither table would stay empty, and Compose would treat its message as
// having no phrase.
RadioComposer::RadioComposer(RadioLinks& links) : links_(links), sensor_(std::make_unique<Sensor>()) {
    for (int p = 0; p < kPhrases; ++p)
        if (kSingleFragment[p]) phrases_[p] = {kSingleFragment[p]};
    for (const LongPhrase& phrase : kLongPhrases) phrases_[phrase.phrase] = phrase.fragments;
    char text[kTextLength];
    for (int i = 0; i < kFragments; ++i) {
        // The buffer is reused, so it is emptied first: a load that writes nothing then leaves an
        // empty text, not the previous fragment's.
        text[0] = '\0';
        SystemSettings::WindowsLoadString(static_cast<UINT>(kFirstFragment + i), text, kTextLength);
        texts_[i] = text;
    }
}

// Defined here because the header only declares Sensor, and unique_ptr needs the full type to
// delete it.
RadioComposer::~RadioComposer() = default;

// Covers ids 19000 to 19243. The pointer is into texts_, so it must not be used after the composer
// is gone.
const char* RadioComposer::FragmentText(int id) const {
    const int i = id - kFirstFragment;
    return i >= 0 && i < kFragments ? texts_[i].c_str() : "";
}

// Looks at the table alone. Bogey dope counts as known even when PhraseOf would return -1 for it.
bool RadioComposer::Knows(int messageId) {
    for (const MessageRow& row : kMessages)
        if (messageId >= row.first && messageId <= row.last) return true;
    return false;
}

// Takes the first matching row, shifts its phrase range by the id's place in the row, and draws
// one phrase from it. Two calls with the same id can therefore differ.
int RadioComposer::PhraseOf(int messageId) {
    for (const MessageRow& row : kMessages) {
        if (messageId < row.first || messageId > row.last) continue;
        // The search comes before the draw, so a failed one uses up no random number. A successful
        // one also replaces the last bogey.
        if (messageId == kBogeyDope && !FindBogey()) return -1;
        const int k = messageId - row.first;
        const int lo = row.lo + row.step * k;
        // Id 24605 is the third of its step 2 row, so k is 2, lo is 14 + 4 = 18 and hi is 19.
        const int hi = row.step == 2 ? lo + 1 : row.step == 1 ? lo : row.hi;
        // Both ends can be drawn: 24596 has lo 59 and hi 61, so the remainder by 3 gives 59, 60 or
        // 61. This relies on Random being non-negative. A row with one phrase still takes a random
        // number.
        return lo + platform::Random() % (hi - lo + 1);
    }
    return -1;
}

// The count is reset before anything can fail, while the text is cleared only once a phrase is
// certain. The caller's array needs room for kMaxSequence ids.
void RadioComposer::Compose(int messageId, std::string& text, int* fragments, int& count) {
    count = 0;
    const int phrase = PhraseOf(messageId);
    if (phrase < 0 || phrases_[phrase].empty()) return;
    text.clear();
    Expand(phrases_[phrase], text, fragments, count);
}

// Appends to both outputs in phrase order. No space is put between the pieces, so any spacing has
// to come from the texts themselves.
void RadioComposer::Expand(const std::vector<int16_t>& phrase, std::string& text, int* fragments, int& count) {
    for (const int16_t fragment : phrase) {
        // Recorded fragments end at 19243, well below the first macro, so one comparison tells the
        // two apart.
        if (fragment >= kFirstMacro) {
            Macro(fragment, text, fragments, count);
        } else {
            // Once the sequence is full, further ids are dropped but the text goes on growing.
            text += FragmentText(fragment);
            if (count < kMaxSequence) fragments[count++] = fragment;
        }
    }
}

// Only a success is cached. While the links return null they are asked again at each call; a
// control once found is kept without asking again.
ATC* RadioComposer::HomeControl() {
    if (!homeLooked_) {
        home_ = links_.HomeATC(links_.Player());
        homeLooked_ = home_ != nullptr;
    }
    return home_;
}

void RadioComposer::Macro(int macro, std::string& text, int* fragments, int& count) {
    int number = 0;
    switch (macro) {
        case kBearingMacro:
        case kDistanceMacro: {
            WorldObject* player = links_.Player();
            ATC* home = player ? HomeControl() : nullptr;
            // Without a player or a home control the macro adds nothing, and the rest of the
            // phrase is still spoken around the gap.
            if (!home) return;
            const auto* aircraft = dynamic_cast<const AirObject*>(player);
            WOPosition from = player->Position();
            // An aircraft is led to the runway point for its own park; any other player gets the
            // one for a default ParkID.
            WOPosition to = home->RunwayInitialPoint(aircraft ? aircraft->Park() : ParkID());
            // Heights are zeroed so that only the horizontal offset counts.
            from.z = Fint();
            to.z = Fint();
            // Both values are cut, not rounded: a bearing of 0.8 radians is 45.8 degrees and is
            // spoken as 045.
            number = macro == kBearingMacro ? static_cast<int>(WeaponBearing(from, to) * kDegreesPerRadian)
                                            : static_cast<int>(WOPositionDistance2D(from, to) * kNauticalMilesPerUnit);
            break;
        }
        case 19504: number = 12; break;
        case 19505: number = 42; break;
        case 19507: number = 56; break;
        // Returns before the three-digit formatting, so the digit is spoken alone, as fragment
        // 19232.
        case kDigitMacro:
            text += '4';
            if (count < kMaxSequence) fragments[count++] = kFirstDigit + 4;
            return;
        default: return;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    text += digits;
    // The spoken form has exactly three digits. A number outside 0-999 appears in the text but
    // adds no fragments.
    if (number < 0 || number >= 1000) return;
    // For 42 the digits are 0, 4 and 2, giving fragments 19228, 19232 and 19230.
    for (const int digit : {number / 100, number / 10 % 10, number % 10})
        if (count < kMaxSequence) fragments[count++] = kFirstDigit + digit;
}

// Takes the first group the scan returns whose side differs from the player's, without comparing
// it with later ones. A failed search leaves the earlier bogey in place, so LastBogey can be set
// although this returned false.
bool RadioComposer::FindBogey() {
    WorldObject* player = links_.Player();
    if (!player) return false;
    sensor_->Configure(player, Sensor::kVisual | Sensor::kRadar | Sensor::kInfrared, 1, false, false, false);
    sensor_->BeginScan(kBogeyRange);
    WOGroup* found = nullptr;
    int level = 0;
    while (WOGroup* group = sensor_->NextGroup(level)) {
        if (group->Side() != player->Side()) {
            found = group;
            break;
        }
    }
    // Reached after a find as well as after an exhausted scan, so each BeginScan gets its EndScan.
    sensor_->EndScan();
    if (found) bogey_ = found;
    return found != nullptr;
}
