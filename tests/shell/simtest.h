// What the flight's tests share: the default data set, built once per test
// program with the project's builder, and the captured log.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "tests/support/testsupport.h"

namespace simtest {

inline const std::string& DataSet() {
    static vextest::TempDir* dir = [] {
        auto* d = new vextest::TempDir;
        const std::string command = vextest::BuildDir() + "/bin/vexdata " + vextest::SourceDir() + "/data " +
                                    d->path() + " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return d;
    }();
    return dir->path();
}

// Settings on the data set with a user store of their own.
class Settings {
public:
    explicit Settings(const std::string& data = DataSet()) {
        setenv("VEXDATA", data.c_str(), 1);
        SettingsInit(store_.file("vexsettings.ini").c_str());
    }
    ~Settings() { SettingsTerm(); }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    vextest::TempDir store_;
};

// Every log line while it exists.
using LogCapture = vextest::LogCapture;

}  // namespace simtest
