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
class LogCapture {
public:
    LogCapture() { debug_set_sink(&LogCapture::Sink, this); }
    ~LogCapture() { debug_set_sink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool Has(const std::string& text) const {
        for (const std::string& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The lines that start with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : lines_)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    std::string All() const {
        std::string all;
        for (const std::string& line : lines_) all += line + "\n";
        return all;
    }

private:
    static void Sink(const char* line, void* user) { static_cast<LogCapture*>(user)->lines_.push_back(line); }
    std::vector<std::string> lines_;
};

}  // namespace simtest
