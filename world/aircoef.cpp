/*
 * Reads a table of coefficient records from a mounted archive, checks it and hands it to
 * SetAircraftCoefficients type by type. Read judges the whole resource before Load installs the
 * first record, so a bad record never leaves a half-applied table. Installed keeps the types set
 * so far; Load begins with Forget, which uses that list to take back what an earlier table set.
 */
#include "world/aircoef.h"

#include <cmath>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/resource.h"

namespace aircoef {

namespace {

std::map<int, bool>& Installed() {
    static std::map<int, bool> types;
    return types;
}

}  // namespace

bool Read(const void* data, size_t size, Table& out, std::string* error) {
    out.clear();
    auto fail = [&](const std::string& why) {
        out.clear();
        if (error) *error = why;
        return false;
    };
    if (!data && size) return fail("no data");
    // A record is 4 + 4 * 14 * 6 = 340 bytes. A size of 0 passes and gives an empty table.
    if (size % kRecordSize) return fail(std::to_string(size) + " bytes are no whole number of records of 340");
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t at = 0; at < size; at += kRecordSize) {
        uint16_t type = 0;
        std::memcpy(&type, bytes + at, sizeof type);
        if (type == 0) return fail("record " + std::to_string(at / kRecordSize) + " names type 0");
        AircraftCoefficients c;
        float* fields[2 + AircraftCoefficients::kItems] = {c.base, c.clean};
        for (int i = 0; i < AircraftCoefficients::kItems; ++i) fields[2 + i] = c.items[i];
        // Past the type and the two spare bytes; the rows follow in the order base, clean, items.
        const uint8_t* value = bytes + at + 4;
        for (float* row : fields)
            for (int k = 0; k < AircraftCoefficients::kValues; ++k, value += sizeof(float)) {
                std::memcpy(&row[k], value, sizeof(float));
                // The range test is negated so that a NaN, for which both comparisons are false,
                // is refused too.
                if (!(row[k] >= 0.0f && row[k] <= kLargest))
                    return fail("type " + std::to_string(type) + " has a value outside 0-100");
            }
        if (!out.emplace(type, c).second) return fail("type " + std::to_string(type) + " is given twice");
    }
    return true;
}

void Load() {
    Forget();
    const char* path = FileSettings::Find(kArchive, false);
    if (!path) return;  // a data set without the table: every type neutral
    if (ResAdd(path, 1) != RES_OK) {
        debug("ERROR: %s: the archive cannot be mounted: every aircraft type is neutral\n", kArchive);
        return;
    }
    void* data = ResLoad(kResourceId);
    const int32_t size = data ? ResSize(kResourceId) : 0;
    Table table;
    std::string error = "resource " + std::to_string(kResourceId) + " is missing";
    const bool ok = data && size >= 0 && Read(data, size_t(size), table, &error);
    // Read has copied the values into the table, so the resource and its archive can go before the
    // result is used.
    ResFree(data);
    ResRemove(path);
    if (!ok) {
        debug("ERROR: %s: %s: every aircraft type is neutral\n", kArchive, error.c_str());
        return;
    }
    for (const auto& [type, coefficients] : table) {
        SetAircraftCoefficients(type, &coefficients);
        Installed()[type] = true;
    }
}

void Forget() {
    for (const auto& [type, installed] : Installed()) SetAircraftCoefficients(type, nullptr);
    Installed().clear();
}

}  // namespace aircoef
