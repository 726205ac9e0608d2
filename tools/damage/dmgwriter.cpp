/*
 * Turns the text form of a damage table into a checked table, and a table into the archive that
 * holds it. Parse fills the caller's table; TableArchive wraps the bytes TableBlob lays out.
 * Neither of those two checks values again, so a table should pass Parse first.
 */
#include "tools/damage/dmgwriter.h"

#include <cmath>
#include <sstream>

namespace dmgwriter {

// Rows are stored as they are read, so after a failure the table may be partly overwritten.
bool Parse(std::string_view text, Table& table, std::string* error) {
    auto fail = [&](int line, const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    std::istringstream lines{std::string(text)};
    std::string line;
    int next = 0;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        int system = 0;
        // A failed read leaves the stream unusable, so a second one tells blank or comment-only
        // lines from stray text.
        if (!(words >> system)) {
            std::string rest;
            std::istringstream again(line);
            if (again >> rest) return fail(number, "not a system line");
            continue;
        }
        System entry;
        if (!(words >> entry.maximum >> entry.share[0] >> entry.share[1] >> entry.share[2]))
            return fail(number, "a system needs a maximum and three shares");
        std::string rest;
        if (words >> rest) return fail(number, "more than three shares");
        if (system != next) return fail(number, "system " + std::to_string(next) + " expected");
        // Guards the array: a line numbered 40 passes the order check once 0 to 39 are stored.
        if (next >= kSystems) return fail(number, "more than 40 systems");
        if (entry.maximum < 0 || entry.maximum > 255) return fail(number, "maximum outside 0..255");
        // Written as a negated range so that NaN would fail too.
        for (double share : entry.share)
            if (!(share >= 0.0 && share <= 100.0)) return fail(number, "share outside 0..100");
        table[next++] = entry;
    }
    if (next != kSystems) return fail(number, "40 systems expected, " + std::to_string(next) + " given");
    for (int band = 0; band < 3; ++band) {
        double sum = 0.0;
        for (const System& system : table) sum += system.share[band];
        if (std::fabs(sum - 100.0) > 0.01) {
            std::ostringstream why;
            why << "the shares of band " << band << " add up to " << sum << ", not 100";
            return fail(number, why.str());
        }
    }
    return true;
}

nob::Blob TableBlob(const Table& table) {
    nob::Blob blob;
    std::array<double, 3> cumulated{};
    for (const System& system : table) {
        blob.Put(uint8_t{0});
        blob.Put(static_cast<uint8_t>(system.maximum));
        blob.Put(uint16_t{0});
        // Running sums per band: shares 2.5 then 4 are stored as 2.5 and 6.5. Summing in double
        // keeps float rounding from building up.
        for (int band = 0; band < 3; ++band) {
            cumulated[band] += system.share[band];
            blob.Put(static_cast<float>(cumulated[band]));
        }
    }
    return blob;
}

nob::Archive TableArchive(const Table& table) {
    nob::Archive archive(kIdBase);
    archive.Add(ResTypeCode("DMGT"), TableBlob(table));
    return archive;
}

}  // namespace dmgwriter
