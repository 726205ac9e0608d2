// What the resource tests share: archives made with the writer in a
// temporary folder, a resource system started per test with the manual
// clock, and the log lines of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "shell/resource.h"
#include "tests/support/testsupport.h"
#include "tools/nob/nobwriter.h"

namespace restest {

// Data whose every word is known from the id: word k holds id * 7919 + k,
// except every sixteenth word (k % 16 == 3), which holds the offset of the
// following word and is relocated.
inline nob::Blob Pattern(int id, size_t bytes) {
    nob::Blob blob;
    size_t words = bytes / 4;
    for (size_t k = 0; k < words; ++k) {
        if (k % 16 == 3 && k + 1 < words) blob.PutRef(uint32_t(4 * (k + 1)));
        else blob.Put(uint32_t(id * 7919 + int(k)));
    }
    return blob;
}

// True when data holds Pattern(id, bytes) with its words relocated.
inline bool HoldsPattern(int id, const void* data, size_t bytes) {
    const char* base = static_cast<const char*>(data);
    size_t words = bytes / 4;
    for (size_t k = 0; k < words; ++k) {
        uint32_t word;
        std::memcpy(&word, base + 4 * k, 4);
        uint32_t expected = (k % 16 == 3 && k + 1 < words)
                                ? uint32_t(reinterpret_cast<uintptr_t>(base + 4 * (k + 1)))
                                : uint32_t(id * 7919 + int(k));
        if (word != expected) return false;
    }
    return true;
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseManualClock(1000);
        debug_set_sink(
            [](const char* line, void* user) { static_cast<Fixture*>(user)->log.emplace_back(line); }, this);
        ASSERT_TRUE(ResInit(timeGetTime, false, 0x4000, 200000));
    }
    void TearDown() override {
        for (const std::string& path : mounted) ResRemove(path.c_str());
        ResTerm();
        debug_set_sink(nullptr, nullptr);
        platform::UseRealClock();
    }

    // Writes the archive as name in the test's folder; its path.
    std::string Write(const std::string& name, const nob::Archive& archive) {
        std::string image, error;
        EXPECT_TRUE(archive.Build(&image, &error)) << error;
        std::string path = dir.file(name);
        vextest::WriteFile(path, image);
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        std::string path = dir.file(name);
        vextest::WriteFile(path, bytes);
        return path;
    }
    // Mounts and removes the archive again at the end of the test.
    int Mount(const std::string& path, int preload = 0) {
        int code = ResAdd(path.c_str(), preload);
        if (code == RES_OK) mounted.push_back(path);
        return code;
    }
    bool Logged(const std::string& start) const {
        for (const std::string& line : log) {
            if (line.rfind(start, 0) == 0) return true;
        }
        return false;
    }

    vextest::TempDir dir;
    std::vector<std::string> log;
    std::vector<std::string> mounted;
};

}  // namespace restest
