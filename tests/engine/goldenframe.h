// Compares an encoded frame with the one kept in tests/engine/golden/;
// VEX_UPDATE_GOLDEN=1 writes it anew (after a deliberate change, checked by
// eye).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace enginetest {

inline void ExpectKeptFrame(const std::string& name, const std::vector<uint8_t>& frame) {
    std::string path = vextest::SourceDir() + "/tests/engine/golden/" + name;
    std::string bytes(frame.begin(), frame.end());
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1') vextest::WriteFile(path, bytes);
    EXPECT_TRUE(vextest::ReadFile(path) == bytes) << "differs from " << path;
}

}  // namespace enginetest
