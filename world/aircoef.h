// The aircraft configuration coefficient table of the data set: aircoef.nob,
// resource 2101, one record of 340 bytes per aircraft type (the property
// records have no room for them): the type (uint16) and two spare bytes,
// the six base coefficients, the six clean values, then the six values of
// each of the twelve configuration items, all floats. The data-set builder
// writes it from objprop/coefficients.txt (tools/objprop/coefwriter.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "world/engage.h"

namespace aircoef {

inline constexpr const char* kArchive = "aircoef.nob";
inline constexpr int32_t kIdBase = 2100;
inline constexpr int32_t kResourceId = kIdBase + 1;
inline constexpr size_t kRecordSize = 4 + 4 * (2 + AircraftCoefficients::kItems) * AircraftCoefficients::kValues;
// Coefficients stand for how visible a flight is: none is negative, none
// is absurdly large.
inline constexpr float kLargest = 100.0f;

using Table = std::map<int, AircraftCoefficients>;

// The records of a resource; false with the reason (nothing in out then)
// for a size that is no whole number of records, a type 0 or one given
// twice, or a value that is no number within 0..kLargest.
bool Read(const void* data, size_t size, Table& out, std::string* error);

// Mounts the data set's table and gives each type its coefficients (see
// SetAircraftCoefficients); without the archive, or with a bad one (logged
// as an ERROR), every type stays neutral. Forget takes them all out again.
void Load();
void Forget();

}  // namespace aircoef
