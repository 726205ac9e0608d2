// Fixtures of the input library's tests: ini files built with the
// platform's ini writer, a log capture, and a clean input world (request
// table, player, scripted devices, manual clock).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "input/player.h"
#include "input/request.h"
#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"

namespace inputtest {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Adds the lines to a section of the ini file at path (created when new).
inline void WriteIni(const std::string& path, const std::string& section, const Lines& lines) {
    platform::IniFile ini = platform::IniFile::Load(path);
    ini.AddSection(section);
    for (const auto& [key, value] : lines) ini.Set(section, key, value);
    ASSERT_TRUE(ini.Save(path));
}

// A visible top-level window, active from its creation: foreground input
// devices deliver while it stays so.
class TestWindow {
public:
    TestWindow()
        : handle_(CreateWindowExA(0, "STATIC", "input test", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr)) {}
    ~TestWindow() { DestroyWindow(handle_); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND handle() const { return handle_; }

private:
    HWND handle_;
};

using vextest::LogCapture;

// A fresh input world per test: no table, no player, a keyboard and mouse
// with nothing pressed, no joysticks, a manual clock at 1000 ms.
class InputTest : public ::testing::Test {
protected:
    InputTest() {
        platform::input::Reset();
        platform::UseManualClock(1000);
    }
    ~InputTest() override {
        Player::DestroyInstance();
        PlayerRequestTemplate::CleanupTable();
        platform::input::Reset();
        platform::UseRealClock();
    }

    std::string RequestFile(const Lines& lines, const std::string& name = "playreq.ini") {
        std::string path = dir_.file(name);
        WriteIni(path, "playreq", lines);
        return path;
    }
    // Loads a request table of the lines and activates every group.
    void LoadRequests(const Lines& lines) { Player::LoadTemplates(RequestFile(lines).c_str()); }
    PlayerRequestTemplate* Template(const char* name) {
        return PlayerRequestTemplate::GetTableEntryWithName(name);
    }

    // Drains the ring, returning the codes in order.
    std::vector<int> Drain() {
        std::vector<int> codes;
        PlayerRequest request;
        while (Player::Instance()->GetNextRequest(request, true)) codes.push_back(request.code);
        return codes;
    }

    vextest::TempDir dir_;
};

}  // namespace inputtest
