// What the flight's tests share: the default data set of the build tree and
// the captured log.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "tests/support/testsupport.h"

namespace simtest {

using vextest::DataSet;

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
