// Fixtures of the group tests: a small table of object types behind the
// campaign data, and the save -> load -> save round trip of records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "outside/fieldbook/fieldbook.h"
#include "tests/support/fieldbooktest.h"
#include "theatre/campdata.h"

namespace grouptest {

// Types: 10 and 11 ground vehicles (value 5, 7; 100 hit points), 20 a
// building (value 30, 200), 30 a carrier (category 32, flight deck,
// airfield 3; value 90, 400), 31 an escort (category 32, sub-category 4;
// value 40, 400), 40 an aircraft (value 10, 100).
struct Types {
    Types();
    ~Types();
};

// The bytes of whatever write puts into a file.
std::vector<uint8_t> Bytes(const std::function<void(Fieldbook&)>& write);

// A file written by write, open for reading.
struct Written : vextest::WrittenFile {
    explicit Written(const std::function<void(Fieldbook&)>& write) : WrittenFile("groups.tag", write) {}
};

// The records of bytes as text (tagdump's form).
std::string Dump(const std::vector<uint8_t>& bytes);

}  // namespace grouptest
