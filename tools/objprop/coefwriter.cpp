/*
 * Turns the coefficient text into entries and the entries into a one-resource archive. Parse works
 * line by line: an "aircraft" line opens an entry and the lines after it fill rows of that entry
 * until the next one. TableBlob writes the entries as equal-length records in the order given, and
 * TableArchive wraps them. Parse does the range and completeness checks, and the other two write
 * what they are handed.
 */
#include "tools/objprop/coefwriter.h"

#include <cmath>
#include <set>
#include <sstream>

#include "world/aircoef.h"

namespace coefwriter {

bool Parse(std::string_view text, std::vector<Entry>& entries, std::string* error) {
    entries.clear();
    int number = 0;
    // Clears the entries, so a caller never sees part of a table after an error. The line number
    // is passed by value because callers take it from an entry that this clear destroys.
    auto fail = [&](int line, const std::string& why) {
        entries.clear();
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    std::set<int> items;
    bool base = false, clean = false;
    // Gives the reason the latest aircraft is incomplete, or an empty string. Having no aircraft
    // yet counts as complete, which lets the first "aircraft" line pass.
    auto complete = [&]() -> std::string {
        if (entries.empty() || (base && clean)) return {};
        return "aircraft " + std::to_string(entries.back().type) + " needs a base and a clean line";
    };
    std::set<int> types;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        ++number;
        // A "#" anywhere cuts the line. Without one, find returns npos and substr keeps the whole
        // line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key;
        if (!(words >> key)) continue;
        if (key == "aircraft") {
            // An aircraft ends only where the next one starts, so the previous block is checked
            // here and the error names that block's own line.
            if (const std::string why = complete(); !why.empty()) return fail(entries.back().line, why);
            long type = 0;
            std::string rest;
            if (!(words >> type) || (words >> rest) || type < 1 || type > 0xFFFE)
                return fail(number, "\"aircraft\" needs one type of 1-65534");
            if (!types.insert(int(type)).second) return fail(number, "aircraft " + std::to_string(type) + " is given twice");
            entries.push_back({uint16_t(type), number, {}});
            // Items and the two flags belong to one aircraft, while the set of types lasts for the
            // whole text.
            items.clear();
            base = clean = false;
            continue;
        }
        if (entries.empty()) return fail(number, "\"" + key + "\" before the first \"aircraft\" line");
        AircraftCoefficients& values = entries.back().values;
        // Each branch below points this at the row to fill, so the value loop is shared by all
        // three kinds of line.
        float* row = nullptr;
        if (key == "base") {
            if (base) return fail(number, "a second base line");
            base = true, row = values.base;
        } else if (key == "clean") {
            if (clean) return fail(number, "a second clean line");
            clean = true, row = values.clean;
        } else if (key == "item") {
            int item = -1;
            if (!(words >> item) || item < 0 || item >= AircraftCoefficients::kItems)
                return fail(number, "an item is 0-11");
            if (!items.insert(item).second) return fail(number, "item " + std::to_string(item) + " is given twice");
            row = values.items[item];
        } else {
            return fail(number, "expected \"aircraft\", \"base\", \"clean\" or \"item\"");
        }
        for (int k = 0; k < AircraftCoefficients::kValues; ++k) {
            double v = 0;
            if (!(words >> v)) return fail(number, "six values expected");
            // Written as a negated range so that a NaN, which fails both comparisons, is refused
            // too.
            if (!(v >= 0.0 && v <= aircoef::kLargest)) return fail(number, "a value outside 0-100");
            row[k] = float(v);
        }
        std::string rest;
        if (words >> rest) return fail(number, "more than six values");
    }
    // The last aircraft has no following line to trigger the check, so it is made once more here.
    // Text without any aircraft succeeds with an empty list.
    if (const std::string why = complete(); !why.empty()) return fail(entries.back().line, why);
    return true;
}

// A record is the type, two zero bytes that bring the floats to a multiple of 4, then the base,
// clean and item rows. With six values a row and twelve items that is 4 + 14 x 24 = 340 bytes.
// Rows of items the source did not name are written as well, which keeps the records equally long.
nob::Blob TableBlob(const std::vector<Entry>& entries) {
    nob::Blob blob;
    for (const Entry& entry : entries) {
        blob.Put(entry.type);
        blob.Put(uint16_t{0});
        const AircraftCoefficients& v = entry.values;
        for (float value : v.base) blob.Put(value);
        for (float value : v.clean) blob.Put(value);
        for (const auto& item : v.items)
            for (float value : item) blob.Put(value);
    }
    return blob;
}

// The table must be the first entry, as its id is the base plus 1.
nob::Archive TableArchive(const std::vector<Entry>& entries) {
    nob::Archive archive(aircoef::kIdBase);
    archive.Add(ResTypeCode("ACOF"), TableBlob(entries));
    return archive;
}

}  // namespace coefwriter
