/*
 * Turns a text table into Entry records and then into the binary table. Parse reads it line by
 * line and checks syntax, field ranges and that each index appears exactly once. Write checks the
 * entry count and the formation lists, then emits all fixed-size entries followed by all formation
 * lists. Both return false through Fail, which fills in the reason if the caller passed a string
 * for it.
 */
#include "tools/campaign/waypwriter.h"

#include <sstream>

namespace waypwriter {

namespace {

constexpr int kEntryBytes = 16;
constexpr int kFormationBytes = 8;

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool Parse(const std::string& text, std::vector<Entry>& entries, std::string* error) {
    // Fields a line leaves out keep the defaults of Entry. On failure the caller's vector is left
    // partly filled.
    entries.assign(kEntries, Entry{});
    std::vector<bool> seen(kEntries, false);
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        const std::string where = "line " + std::to_string(number);
        int index = -1;
        if (word != "entry" || !(words >> index) || index < 0 || index >= kEntries)
            return Fail(error, where + ": not an entry line of 0-27");
        if (seen[size_t(index)]) return Fail(error, where + ": entry " + std::to_string(index) + " given twice");
        seen[size_t(index)] = true;
        Entry& entry = entries[size_t(index)];
        while (words >> word) {
            bool ok = true;
            if (word == "speed")
                ok = bool(words >> entry.speedPercent) && entry.speedPercent >= 0 && entry.speedPercent < 256;
            else if (word == "vary")
                ok = bool(words >> entry.speedVariation) && entry.speedVariation >= 0 && entry.speedVariation < 128;
            else if (word == "radar")
                ok = bool(words >> entry.radar) && entry.radar >= 0 && entry.radar < 256;
            else if (word == "react")
                ok = bool(words >> entry.reactionFactor);
            else if (word == "form") {
                Formation f;
                char colon = 0;
                // Takes "3:40" as formation 3 at 40 percent; repeated "form" fields add to the
                // list in order.
                ok = bool(words >> f.formation >> colon >> f.percent) && colon == ':';
                entry.formations.push_back(f);
            } else
                ok = false;
            if (!ok) return Fail(error, where + ": bad field \"" + word + "\"");
        }
    }
    for (int i = 0; i < kEntries; ++i)
        if (!seen[size_t(i)]) return Fail(error, "entry " + std::to_string(i) + " is missing");
    return true;
}

bool Write(const std::vector<Entry>& entries, int formationTypes, nob::Blob& out, std::string* error) {
    if (int(entries.size()) != kEntries)
        return Fail(error, std::to_string(entries.size()) + " entries, " + std::to_string(kEntries) + " needed");
    for (int i = 0; i < kEntries; ++i) {
        int sum = 0;
        for (const Formation& f : entries[size_t(i)].formations) {
            // The number is written as one byte, hence the fixed upper limit besides
            // formationTypes.
            if (f.formation < 0 || f.formation >= formationTypes || f.formation > 254)
                return Fail(error, "entry " + std::to_string(i) + ": formation " + std::to_string(f.formation) +
                                       " is not one of the " + std::to_string(formationTypes) + " formation types");
            // Without this, chances of 150 and -50 would pass the sum check.
            if (f.percent < 0) return Fail(error, "entry " + std::to_string(i) + ": a chance below 0");
            sum += f.percent;
        }
        // An entry with no formations sums to 0 and is refused too.
        if (sum != 100)
            return Fail(error, "entry " + std::to_string(i) + ": formation chances add up to " +
                                   std::to_string(sum) + ", not 100");
    }
    // Lists start after the entries, at 28 * 16 = 448. If entry 0 has two formations, entry 1's
    // list is at 464.
    uint32_t list = kEntries * kEntryBytes;
    for (const Entry& e : entries) {
        // These casts rely on the ranges Parse enforces; Write doesn't check them again.
        out.Put(uint8_t(e.speedPercent));
        out.Put(uint8_t(e.speedVariation));
        out.Put(uint8_t(e.radar));
        out.Put(uint8_t(0));
        out.Put(e.reactionFactor);
        out.PutRef(list);
        out.Put(int32_t(e.formations.size()));
        list += uint32_t(kFormationBytes * e.formations.size());
    }
    // Must follow the same order as the loop above, which worked out the list offsets.
    for (const Entry& e : entries)
        for (const Formation& f : e.formations) {
            out.Put(uint8_t(f.formation));
            out.Append(std::string(3, '\0'));
            out.Put(int32_t(f.percent));
        }
    return true;
}

}  // namespace waypwriter
