// The session screen's texts that depend on nothing but their inputs.
#include <cstdio>
#include <cstring>

#include "screens/page04/page04.h"

namespace page04 {

namespace {
constexpr int kChatWidth = 40;
constexpr int kChatPieces = 10;
// Longer texts are cut to this length before they are split, so the rest is dropped.
constexpr size_t kChatLongest = 254;
}  // namespace

// Breaks a chat text into rows at the last blank within reach of the limit, or hard at the limit
// when there is none. Both branches move start forward, so the loop ends. The result has at least
// one piece, even for an empty text.
std::vector<std::string> ChatPieces(const std::string& whole) {
    const std::string text = whole.substr(0, kChatLongest);
    const int n = static_cast<int>(text.size());
    if (n < kChatWidth) return {text};
    std::vector<std::string> pieces;
    int start = 0, limit = kChatWidth;
    for (;;) {
        // Only a text of exactly 40 characters needs the clamp: limit then equals n in the first
        // round, and later rounds run only while limit is below n.
        int at = limit < n ? limit : n - 1;
        while (at >= start && text[static_cast<size_t>(at)] != ' ') --at;
        if (at >= start) {
            // The blank ends the piece and is not shown.
            pieces.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
            start = at + 1;
            // Counted from the blank, not from start, so the next piece has at most 39 characters.
            // A blank at 40 gives start 41 and limit 80.
            limit = at + kChatWidth;
        } else {
            // No blank: the piece ends at the limit and the next begins there.
            pieces.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(limit - start)));
            start = limit;
            limit += kChatWidth;
        }
        // Stops at nine pieces, so that the tail makes the tenth; the tail is not split again.
        if (limit >= n || static_cast<int>(pieces.size()) == kChatPieces - 1) break;
    }
    // Nothing is left when 40 characters without a blank went out as one piece.
    if (start < n) pieces.push_back(text.substr(static_cast<size_t>(start)));
    return pieces;
}

std::string SessionRow(const std::string& pattern, const std::string& name, uint32_t tenths, bool modem) {
    // The pattern's first "%s" takes the name as it stands, then two "%d"
    // the count's whole part and tenths; nothing else in it expands.
    const uint32_t whole = modem ? 0 : tenths / 10, part = modem ? 0 : tenths % 10;
    std::string out;
    int numbers = 0;
    bool named = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char c = pattern[i + 1];
            if (c == 's' && !named) {
                out += name;
                named = true;
                ++i;
                continue;
            }
            if ((c == 'd' || c == 'u') && numbers < 2) {
                // The first number is the whole part, the second the tenths: 57 tenths in "%s
                // %d.%d" give "5.7" after the name, and a modem gives "0.0".
                out += std::to_string(numbers++ == 0 ? whole : part);
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        // A third number, a second "%s", an unknown letter or a lone "%" at the end lands here and
        // is copied as it stands.
        out += pattern[i];
    }
    return out;
}

// Reads a fixed-size field that may fill its space without a closing zero. The caller must own all
// size bytes.
std::string Field(const uint8_t* at, int size) {
    if (!at || size <= 0) return "";
    const void* end = std::memchr(at, 0, static_cast<size_t>(size));
    const size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - at) : static_cast<size_t>(size);
    return std::string(reinterpret_cast<const char*>(at), length);
}

// Pads to 28 characters; a longer name is returned whole, not cut.
std::string PaddedName(const std::string& name) {
    std::string out = name;
    if (out.size() < 28) out.append(28 - out.size(), ' ');
    return out;
}

// Gives a text id, or 0 for an unknown type or row. Type 1 has one id per row, so row 2 gives
// 5862; rows past the type's player count give 4116.
int RowStatusText(int sessionType, int row) {
    if (row < 0 || row >= kRows) return 0;
    switch (sessionType) {
        case 0: return row < 4 ? 5860 : 4116;
        case 1: return row < 8 ? 5860 + row : 4116;
        case 2: return row < 4 ? 5860 : row < 8 ? 5868 : 4116;
        default: return 0;
    }
}

int ResultText(int result) {
    switch (result) {
        case 0: return 6327;
        case 1: return 6328;
        case 2: return 6329;
        case 3: return 6330;
        case 4: return 6331;
        default: return 1042;
    }
}

// Must agree with RowStatusText, where rows from this count on get 4116.
int MostPlayers(int sessionType) {
    switch (sessionType) {
        case 0: return 4;
        case 1:
        case 2: return 8;
        default: return 0;
    }
}

// Each pair is a label's text id and its value's, in order. Type 0 gives twelve lines, types 1 and
// 2 give six, and any other type none.
std::vector<std::pair<int, int>> SummaryLines(const Options& o) {
    std::vector<std::pair<int, int>> lines;
    if (o.sessionType < 0 || o.sessionType > 2) return lines;
    const bool mission = o.sessionType == 0;
    // A skill of 3 gives 407; a value outside 0 to 5 gives 0 in place of a text id.
    const auto skill = [](int v) { return v >= 0 && v <= 5 ? 404 + v : 0; };
    // Only exactly 1 counts as on.
    const auto onOff = [](int v) { return v == 1 ? 1034 : 1035; };
    lines.push_back({385, o.flightModel == 0 ? 398 : 399});
    if (mission) {
        lines.push_back({384, o.beginMission == 0 ? 400 : o.beginMission == 1 ? 402 : 0});
        lines.push_back({386, skill(o.wingmenSkill)});
        lines.push_back({387, skill(o.aircraftSkill[0])});
        lines.push_back({388, skill(o.groundSkill[0])});
        lines.push_back({389, skill(o.aircraftSkill[1])});
        lines.push_back({390, skill(o.groundSkill[1])});
    }
    lines.push_back({392, onOff(o.unlimitedFuel)});
    lines.push_back({393, onOff(o.unlimitedAmmunition)});
    lines.push_back({394, onOff(o.sunblind)});
    lines.push_back({395, onOff(o.blackouts)});
    lines.push_back({396, o.radarMode == 0 ? 398 : 399});
    return lines;
}

}  // namespace page04
