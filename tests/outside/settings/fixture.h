// A data folder and a user folder of their own for every test, and the log
// lines written while it runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "tests/support/testsupport.h"
#include "tools/lib/vextools.h"

class SettingsTest : public ::testing::Test {
protected:
    // Leaves the library itself unstarted, so that a test can write its files before calling Init.
    // VEXSETTINGS is cleared because a value from outside would decide where the store lies.
    void SetUp() override {
        std::filesystem::create_directories(data());
        std::filesystem::create_directories(user());
        setenv("VEXDATA", data().c_str(), 1);
        unsetenv("VEXSETTINGS");
        debug_set_sink(&SettingsTest::Collect, this);
    }
    // The library stops first, while the sink can still collect its last lines. The sink holds a
    // pointer to this object and must be gone before the object is.
    void TearDown() override {
        SettingsTerm();
        debug_set_sink(nullptr, nullptr);
        unsetenv("VEXDATA");
    }

    std::string data() const { return dir_.file("data"); }
    std::string user() const { return dir_.file("user"); }
    std::string store() const { return user() + "/vexsettings.ini"; }

    void WriteStrings(const settings::StringMap& texts) {
        vextools::Output output(data());
        ASSERT_TRUE(vextools::WriteStringTable(output, "stringsE.tab", texts));
    }
    void Init() { ASSERT_TRUE(SettingsInit(store().c_str())); }
    // Plays a program restart: values that were not saved are lost, and pointers taken earlier
    // must be fetched again.
    void Reinit() {
        SettingsTerm();
        Init();
    }

    // Searches for a part of a line, so tests need not repeat paths and prefixes.
    bool Logged(const std::string& part) const {
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> lines_;

private:
    static void Collect(const char* line, void* self) { static_cast<SettingsTest*>(self)->lines_.push_back(line); }
    vextest::TempDir dir_;
};
