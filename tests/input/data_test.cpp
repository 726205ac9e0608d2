// The default data set's request and binding files load cleanly and cover
// every request the dispatcher knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "platform/ini.h"
#include "tests/input/inputtest.h"

namespace {

using inputtest::InputTest;
using inputtest::LogCapture;

// Both ends of a range are included, so {111, 112} adds 111 and 112; a range whose first is above
// its last adds nothing.
std::vector<int> Codes(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> codes;
    for (auto [first, last] : ranges)
        for (int code = first; code <= last; ++code) codes.push_back(code);
    return codes;
}

// The codes the request dispatcher acts on, and the polled axes.
const std::vector<int> kPlayCodes = Codes({{11, 34},
                                           {51, 66},
                                           {101, 103},
                                           {111, 112},
                                           {151, 157},
                                           {201, 211},
                                           {251, 271},
                                           {306, 309},
                                           {312, 319},
                                           {351, 356},
                                           {401, 404},
                                           {451, 452},
                                           {460, 468},
                                           {501, 502},
                                           {504, 506},
                                           {508, 514},
                                           {800, 806},
                                           {810, 811}});
// The debug request file must define each of these codes and the play file none of them. 622 and
// 623 lie between the two ranges and are not checked.
const std::vector<int> kDebugCodes = Codes({{600, 621}, {624, 631}});

struct DataSet {
    const char* requests;
    const char* bindings;
    bool debug;
};

// Each parameter is one pair of request and binding files, so the test body runs once for each
// pair and names the files through GetParam().
class DefaultData : public InputTest, public ::testing::WithParamInterface<DataSet> {
protected:
    static std::string DataFile(const char* name) { return vextest::SourceDir() + "/data/" + name; }
};

TEST_P(DefaultData, LoadsWithoutWarningsAndBindsOnlyKnownRequests) {
    platform::input::JoystickSpec stick;
    // The stick is attached before the player is created, because creation is what makes the
    // joystick device that GetJoystick(0) returns below.
    stick.axes = 0xFF;
    stick.buttons = 12;
    stick.hats = 1;
    platform::input::AttachJoystick(stick);
    // The capture starts before the request file is loaded, so warnings from both the requests and
    // the bindings are caught. The requests come first because bindings refer to them by name.
    LogCapture log;
    Player::LoadTemplates(DataFile(GetParam().requests).c_str());
    Player::CreateInstance(16, nullptr, nullptr, Player::DeviceKeyboard | Player::DeviceJoystick);
    Player* player = Player::Instance();
    ASSERT_NE(player, nullptr);
    std::string bindings = DataFile(GetParam().bindings);
    player->LoadConfig(bindings.c_str());
    // The message after << is evaluated only when the expectation fails, so [0] is not reached on
    // an empty list.
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.With("WARNING:")[0];
    EXPECT_TRUE(log.With("ERROR:").empty());

    for (int code : kPlayCodes) EXPECT_NE(PlayerRequestTemplate::GetTableEntryWithCode(code), nullptr) << code;
    // Comparing with the debug flag checks both directions: code 600 must be found with dbgreq.ini
    // and must be missing with playreq.ini.
    for (int code : kDebugCodes)
        EXPECT_EQ(PlayerRequestTemplate::GetTableEntryWithCode(code) != nullptr, GetParam().debug) << code;

    // The binding file is read a second time as plain ini entries, so each request name in it is
    // checked against the table without relying on what LoadConfig kept.
    platform::IniFile ini = platform::IniFile::Load(bindings);
    for (const char* section : {"Keyboard", "Joystick1"}) {
        auto entries = ini.Entries(section);
        // Without a minimum size, a missing or empty section would let the loop below pass without
        // checking anything.
        EXPECT_GT(entries.size(), 10u);
        for (const auto& [key, value] : entries) {
            // These two keys hold percentages, not request names, so a table lookup would fail on
            // them.
            if (key == "Joy_DeadZone" || key == "Joy_Saturation") continue;
            EXPECT_NE(PlayerRequestTemplate::GetTableEntryWithName(value.c_str()), nullptr) << key << "=" << value;
        }
    }
    // The stick, rudder and throttle axes are bound and present.
    Joystick* joystick = player->GetJoystick(0);
    ASSERT_NE(joystick, nullptr);
    EXPECT_TRUE(joystick->HasX() && joystick->HasY() && joystick->HasZrot() && joystick->HasSlider1());
    // Saturation is kept in hundredths of a percent, so 10000 is 100 percent.
    EXPECT_EQ(joystick->Saturation(), 10000);
    const PlayerRequestTemplate* pause = player->GetKeyboard(0)->GetAssignedRequestTemplate(25, Player::StateNone);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->GetCode(), 101);
}

// The name generator gives the two instances different suffixes, Play and Debug, which GoogleTest
// requires within one suite.
INSTANTIATE_TEST_SUITE_P(Files, DefaultData,
                         ::testing::Values(DataSet{"playreq.ini", "qxplayE.ini", false},
                                           DataSet{"dbgreq.ini", "dbgplay.ini", true}),
                         [](const auto& info) { return info.param.debug ? "Debug" : "Play"; });

}  // namespace
