// The devices over scripted input: events on the manual clock become
// requests through the bindings of the eight modifier layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/ini.h"
#include "tests/input/inputtest.h"

namespace {

namespace in = platform::input;
using inputtest::InputTest;
using inputtest::Lines;
using inputtest::LogCapture;
using inputtest::TestWindow;
using inputtest::WriteIni;

constexpr int kReturn = 28, kG = 34, kSpace = 57, kLShift = 42, kLCtrl = 29;

// A test calls Start once, scripts events at times wrapped in T(), then steps through them with
// At(). The table is loaded in SetUp, before Start, because bindings look requests up by name.
// Queued requests show in what At() returns; stored axis values and repeat flags are read from the
// templates through Data() and Armed().
class Scripted : public InputTest {
protected:
    void SetUp() override {
        // The devices deliver only while this window is active, so a failure here stops the test
        // before its body can report misleading empty results.
        ASSERT_TRUE(platform::IsWindowActive(window_.handle()));
        // The first number is the request's code and the second its group. T is followed by the
        // repeat delay in milliseconds, P by the range that axis values are scaled into.
        LoadRequests({{"GunFire", "506,4,0,0,T,100"},
                      {"GunAlt", "507,4,0,0,T,100"},
                      {"WeaponFire", "505,4,0,0,T,150"},
                      {"GearToggle", "22,2,0,0"},
                      {"Pause", "101,1,0,0"},
                      {"SnapUp", "209,9,0,0"},
                      {"SnapRight", "208,9,0,0"},
                      {"SnapForward", "205,9,0,0"},
                      {"LookUp", "203,9,0,0,T,50"},
                      {"StickX", "15,0,0,0,P,-100,100"},
                      {"StickY", "16,0,0,0,P,-100,100"}});
    }
    // A hub with every device, the bindings of lines and, unless told
    // otherwise, every group active.
    Player* Start(const Lines& keyboard, const Lines& joystick = {}, bool activate = true) {
        // Each WriteIni call loads the file before adding its section, so the second call keeps
        // the keyboard lines. A device without lines still gets an empty section.
        std::string path = dir_.file("bindings.ini");
        WriteIni(path, "Keyboard", keyboard);
        WriteIni(path, "Joystick1", joystick);
        Player::CreateInstance(16, window_.handle(), nullptr,
                               Player::DeviceKeyboard | Player::DeviceMouse | Player::DeviceJoystick);
        Player* player = Player::Instance();
        player->LoadConfig(path.c_str());
        if (activate) player->ActivateAll();
        return player;
    }
    // The clock moves to `at` (ms after the start) and the ring is drained.
    std::vector<int> At(DWORD at) {
        // The clock advances by the difference from the time already passed: At(60) after At(50)
        // gives 60 - (1050 - 1000) = 10. Times must not decrease within a test, because the
        // unsigned subtraction would wrap to a huge step.
        platform::AdvanceClock(at - (timeGetTime() - kStart));
        return Drain();
    }
    static DWORD T(DWORD at) { return kStart + at; }
    // The lookup result is used unchecked, so the name must be one of those loaded in SetUp; the
    // same holds for Armed().
    static int Data(const char* name) { return PlayerRequestTemplate::GetTableEntryWithName(name)->GetData(); }
    static bool Armed(const char* name) {
        return PlayerRequestTemplate::GetTableEntryWithName(name)->GetRepeatState();
    }

    // This must equal the time InputTest sets the manual clock to, or T() and At() would no longer
    // agree with the scripted events.
    static constexpr DWORD kStart = 1000;
    TestWindow window_;
};

// The 50 ms pass lies inside GunFire's 100 ms delay, so a held key must stay silent there. The
// last pass, at 500, is long after that delay and shows that the release really ended the repeat.
TEST_F(Scripted, AHeldKeyQueuesOnceAndItsReleaseDisarmsEveryLayer) {
    Start({{"Key_Return", "GunFire"}, {"Shift+Key_Return", "GunAlt"}});
    in::Key(T(0), kReturn, true);
    in::Key(T(60), kReturn, false);
    EXPECT_EQ(At(0), std::vector<int>{506});
    EXPECT_TRUE(Armed("GunFire"));
    // Shift is never pressed here, so the Shift layer's request is armed by hand to show that the
    // release disarms it as well.
    PlayerRequestTemplate::GetTableEntryWithName("GunAlt")->SetRepeatState(true);
    EXPECT_TRUE(At(50).empty());  // held: no second request
    EXPECT_TRUE(At(60).empty());  // the release queues nothing
    EXPECT_FALSE(Armed("GunFire"));
    EXPECT_FALSE(Armed("GunAlt"));
    EXPECT_TRUE(At(500).empty());
}

TEST_F(Scripted, ATypematicKeyRepeatsFirstOneDelayAfterThePress) {
    Start({{"Key_Space", "WeaponFire"}});
    in::Key(T(0), kSpace, true);
    std::vector<DWORD> fired;
    // Passes every 10 ms up to 320 cover the press and two repeats of the 150 ms delay; a third
    // would fall at 450.
    for (DWORD at = 0; at <= 320; at += 10)
        for (int code : At(at))
            if (code == 505) fired.push_back(at);
    // A repeat restarts the timer at the next pass, here the one that finds
    // the ring empty.
    EXPECT_EQ(fired, (std::vector<DWORD>{0, 150, 300}));
}

// A layer without a binding does not fall back to layer zero. G under Shift is ignored, and the
// same key gives 22 once Shift has been released.
TEST_F(Scripted, ShiftWithAKeyBoundOnlyInLayerZeroQueuesNothing) {
    Start({{"Key_G", "GearToggle"}});
    in::Key(T(0), kLShift, true);
    in::Key(T(0), kG, true);
    in::Key(T(10), kG, false);
    in::Key(T(20), kLShift, false);
    in::Key(T(30), kG, true);
    EXPECT_TRUE(At(0).empty());
    EXPECT_TRUE(At(20).empty());
    EXPECT_EQ(At(30), std::vector<int>{22});
}

// Events with the same time are handled in the order they were scripted, so the modifier has to be
// scripted before G. Before the second G, Shift goes up at 10 and Ctrl down at 20, which leaves
// Ctrl alone and selects SnapUp, code 209.
TEST_F(Scripted, TheModifierLayerChoosesTheBinding) {
    Start({{"Key_G", "GearToggle"}, {"Shift+Key_G", "Pause"}, {"Ctrl+Key_G", "SnapUp"}});
    in::Key(T(0), kLShift, true);
    in::Key(T(0), kG, true);
    in::Key(T(10), kG, false);
    in::Key(T(10), kLShift, false);
    in::Key(T(20), kLCtrl, true);
    in::Key(T(20), kG, true);
    EXPECT_EQ(At(0), std::vector<int>{101});
    EXPECT_EQ(At(20), std::vector<int>{209});
}

TEST_F(Scripted, HatDirectionsQueueTheirBindings) {
    in::JoystickSpec spec;
    spec.hats = 1;
    in::AttachJoystick(spec);
    Start({}, {{"Joy_Hat1Up", "SnapUp"},
               {"Shift+Joy_Hat1Up", "LookUp"},
               {"Joy_Hat1Right", "SnapRight"},
               {"Joy_Hat1Center", "SnapForward"}});
    // Hat positions are in hundredths of a degree clockwise from up, so 9000 is right and 4500 is
    // halfway between up and right.
    in::JoyHat(T(0), 0, 0, 0);
    in::JoyHat(T(10), 0, 0, 9000);
    in::JoyHat(T(20), 0, 0, in::kHatCentered);
    in::JoyHat(T(30), 0, 0, 4500);
    EXPECT_EQ(At(0), std::vector<int>{209});
    // LookUp is bound to the same direction under Shift, which is not held. Arming it by hand
    // shows whether leaving Up releases the other layers too.
    PlayerRequestTemplate::GetTableEntryWithName("LookUp")->SetRepeatState(true);
    EXPECT_EQ(At(10), std::vector<int>{208});  // Up straight to Right
    EXPECT_FALSE(Armed("LookUp"));             // Up's bindings were let go in every layer
    EXPECT_EQ(At(20), std::vector<int>{205});
    EXPECT_EQ(At(30), std::vector<int>{209});  // a diagonal counts as Up
}

// The rows up to 45000 agree with whole division by 9000: 8999 gives 0 for Up, 35999 gives 3 for
// Left, 36000 gives 4 for Center, and 45000 gives 5, which is no direction. The last two rows show
// that a low word of 0xFFFF means centered whatever the high word holds.
TEST(HatDirection, ValuesMapToDirections) {
    struct Row {
        DWORD value;
        int direction;
    } rows[] = {{0, Joystick::HatUp},
                {8999, Joystick::HatUp},
                {9000, Joystick::HatRight},
                {18000, Joystick::HatDown},
                {27000, Joystick::HatLeft},
                {35999, Joystick::HatLeft},
                {36000, Joystick::HatCenter},
                {45000, -1},
                {0xFFFFFFFFu, Joystick::HatCenter},
                {0x0001FFFFu, Joystick::HatCenter}};
    for (const Row& row : rows) EXPECT_EQ(Joystick::HatDirectionOf(row.value), row.direction) << row.value;
}

// A binding in any layer makes the axis present, but its value reaches the template only while
// that layer's modifiers are held. Full deflection at 0 comes without Ctrl and leaves 0; the
// minimum at 20 comes with Ctrl and stores -100; the maximum at 40 comes after Ctrl is released
// and leaves -100.
TEST_F(Scripted, AnAxisBoundOnlyInLayerTwoIsReadOnlyInThatState) {
    in::AttachJoystick({});
    Start({}, {{"Ctrl+Joy_Y", "StickY"}});
    Joystick* joystick = Player::Instance()->GetJoystick(0);
    EXPECT_TRUE(joystick->HasY());
    EXPECT_FALSE(joystick->HasX());
    in::JoyAxis(T(0), 0, in::Axis::Y, in::kRawAxisMax);
    in::Key(T(10), kLCtrl, true);
    in::JoyAxis(T(20), 0, in::Axis::Y, in::kRawAxisMin);
    in::Key(T(30), kLCtrl, false);
    in::JoyAxis(T(40), 0, in::Axis::Y, in::kRawAxisMax);
    At(0);
    EXPECT_EQ(Data("StickY"), 0);
    // The device's own position follows the stick even when no binding of the current layer takes
    // the value.
    EXPECT_EQ(joystick->YPos(), 100);  // scaled into the template's range
    At(20);
    EXPECT_EQ(Data("StickY"), -100);
    At(40);
    EXPECT_EQ(Data("StickY"), -100);
    PlayerRequest polled;
    // Code 16 is StickY. Polling returns the value last stored in the template, not the current
    // stick position, which is at its maximum by now.
    Player::Instance()->PollRequest(16, polled);
    EXPECT_EQ(polled.data, -100);
}

TEST_F(Scripted, AxesStayWhereTheyWereUntilTheGroupsAreActive) {
    in::AttachJoystick({});
    Player* player = Start({}, {{"Joy_X", "StickX"}}, false);
    // Resuming events does not activate the groups. The movement at 0 is therefore refused and
    // StickX keeps 0, while the one at 20, after ActivateAll, is stored as -100.
    player->ResumeEvents(0xFF);
    in::JoyAxis(T(0), 0, in::Axis::X, in::kRawAxisMax);
    in::JoyAxis(T(20), 0, in::Axis::X, in::kRawAxisMin);
    At(0);
    EXPECT_EQ(Data("StickX"), 0);
    player->ActivateAll();
    At(20);
    EXPECT_EQ(Data("StickX"), -100);
}

TEST_F(Scripted, OnlyTheFirst32Of40DriverButtonsAreRead) {
    in::JoystickSpec spec;
    spec.buttons = 40;
    in::AttachJoystick(spec);
    // Binding names count buttons from 1 and the script counts from 0, so Joy_Button32 is index 31
    // and Joy_Button1 is index 0.
    Start({}, {{"Joy_Button32", "GunFire"}, {"Joy_Button1", "GearToggle"}});
    // The driver's full count is still reported, although presses of indexes 35 and 39 below queue
    // nothing.
    EXPECT_EQ(Player::Instance()->GetJoystick(0)->NumButtons(), 40);
    in::JoyButton(T(0), 0, 35, true);
    in::JoyButton(T(0), 0, 39, true);
    in::JoyButton(T(10), 0, 31, true);
    in::JoyButton(T(20), 0, 0, true);
    EXPECT_TRUE(At(0).empty());
    EXPECT_EQ(At(10), std::vector<int>{506});
    EXPECT_EQ(At(20), std::vector<int>{22});
}

// The ninth joystick is dropped without disturbing the first eight. Indexes outside 0 to 7 give
// null, and so does an id that belongs to no device. Looking each id up again also shows that the
// ids differ.
TEST_F(Scripted, AtMostEightJoysticksAreKeptAndFoundById) {
    for (int i = 0; i < 9; ++i) in::AttachJoystick({});
    Start({});
    ASSERT_EQ(Joystick::NumDevices(), 8);
    EXPECT_EQ(Joystick::Get(8), nullptr);
    EXPECT_EQ(Joystick::Get(-1), nullptr);
    EXPECT_EQ(Player::Instance()->GetJoystick(0), Joystick::Get(0));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Joystick::GetById(Joystick::Get(i)->GetId().Data1), Joystick::Get(i));
    EXPECT_EQ(Joystick::GetById(0), nullptr);
}

TEST_F(Scripted, AFileWithoutAJoystickSectionClearsEveryJoystickBinding) {
    in::AttachJoystick({});
    Player* player = Start({{"Key_G", "GearToggle"}}, {{"Joy_X", "StickX"}, {"Joy_Button1", "GearToggle"}});
    Joystick* joystick = player->GetJoystick(0);
    ASSERT_TRUE(joystick->HasX());
    std::string keysOnly = dir_.file("keys.ini");
    WriteIni(keysOnly, "Keyboard", {{"Key_G", "Pause"}});
    // Updating replaces the bindings instead of merging them. G moves from GearToggle to Pause,
    // and the joystick, which has no section in the new file, loses its axis and its button.
    player->UpdateConfig(keysOnly.c_str());
    EXPECT_FALSE(joystick->HasX());
    EXPECT_EQ(joystick->GetAssignedRequestTemplate(Joystick::ButtonKey(0, true), Player::StateNone), nullptr);
    EXPECT_EQ(joystick->GetAssignedRequestTemplate(Joystick::AxisKey(0), Player::StateNone), nullptr);
    EXPECT_EQ(player->GetKeyboard(0)->GetAssignedRequestTemplate(kG, Player::StateNone)->GetCode(), 101);
}

TEST_F(Scripted, SavingWritesEveryJoystickBindingWithDeadZoneAndSaturation) {
    in::AttachJoystick({});
    // The file gives the dead zone in whole percent and the device keeps hundredths, so 7 becomes
    // 700 and is written back as 7.
    Player* player = Start({{"Key_G", "GearToggle"}}, {{"Joy_X", "StickX"}, {"Joy_DeadZone", "7"}});
    Joystick* joystick = player->GetJoystick(0);
    EXPECT_EQ(joystick->DeadZone(), 700);
    EXPECT_EQ(joystick->Saturation(), 10000);  // no saturation line: 100 percent
    // The key functions count hats from 0 while the file counts from 1, so hat 3 is saved as
    // Joy_Hat4Center.
    joystick->AssignRequestTemplate(Joystick::HatKey(3, Joystick::HatCenter), Player::StateAltCtrlShift,
                                    PlayerRequestTemplate::GetTableEntryWithName("Pause"));
    ASSERT_TRUE(player->SaveConfig());
    platform::IniFile saved = platform::IniFile::Load(dir_.file("bindings.ini"));
    // Only two keys are bound, yet 60 lines are written for each of the eight layers. With the
    // dead zone and the saturation that makes 482.
    EXPECT_EQ(saved.Entries("Joystick1").size(), 8u * 60 + 2);
    EXPECT_EQ(*saved.Find("Joystick1", "Joy_Saturation"), "100");
    EXPECT_EQ(*saved.Find("Joystick1", "Joy_DeadZone"), "7");
    EXPECT_EQ(*saved.Find("Joystick1", "Joy_X"), "StickX");
    EXPECT_EQ(*saved.Find("Joystick1", "Alt+Ctrl+Shift+Joy_Hat4Center"), "Pause");
    EXPECT_EQ(*saved.Find("Keyboard", "Key_G"), "GearToggle");
    LogCapture log;
    // The directory "gone" does not exist, so the file cannot be written and the call reports
    // failure.
    EXPECT_FALSE(player->SaveConfigAs(dir_.file("gone/bindings.ini").c_str()));
    EXPECT_EQ(log.With("ERROR:").size(), 2u);  // keyboard and joystick
}

TEST_F(Scripted, AHatTheDriverHidesIsFoundThroughTheMultimediaCapabilities) {
    in::JoystickSpec hidden;
    hidden.hats = 1;
    // The stick has one hat but its driver reports none, so a count of 1 can only come from the
    // multimedia capabilities.
    hidden.reportedHats = 0;
    in::AttachJoystick(hidden);
    Start({});
    EXPECT_EQ(Player::Instance()->GetJoystick(0)->NumPovs(), 1);
}

TEST_F(Scripted, WithoutMultimediaCapabilitiesTheJoystickWarns) {
    in::JoystickSpec spec;
    spec.hats = 1;
    spec.reportedHats = 0;
    // With the fallback gone too, the hat count stays 0. The capture is compared as a whole, so
    // this one warning must be the only line logged.
    spec.multimediaCaps = false;
    in::AttachJoystick(spec);
    LogCapture log;
    Start({});
    EXPECT_EQ(Player::Instance()->GetJoystick(0)->NumPovs(), 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"IDJOY: WARNING - can't get joystick capabilities!!!"});
}

TEST_F(Scripted, FocusLossStopsInputUntilTheDevicesAreResumed) {
    Player* player = Start({{"Key_G", "GearToggle"}});
    in::Key(T(0), kG, true);
    in::Key(T(5), kG, false);
    EXPECT_EQ(At(0), std::vector<int>{22});
    platform::SetAppActive(false);
    in::Key(T(10), kG, true);
    in::Key(T(15), kG, false);
    // The passes at 10 and 20 cover both the press and the release made while the application was
    // inactive. Neither is queued, and neither is kept for later delivery.
    EXPECT_TRUE(At(10).empty());
    EXPECT_TRUE(At(20).empty());
    platform::SetAppActive(true);
    player->ResumeEvents(0xFF);   // what the window's activation does
    EXPECT_TRUE(At(25).empty());  // what happened meanwhile is gone
    in::Key(T(30), kG, true);
    EXPECT_EQ(At(30), std::vector<int>{22});
}

TEST_F(Scripted, TheMouseQueuesButtonsAndStoresMovements) {
    // Start writes only keyboard and joystick sections, so this test writes its own file and
    // creates a player with the mouse alone.
    std::string path = dir_.file("mouse.ini");
    WriteIni(path, "Mouse",
             {{"Mouse_Button1Down", "GearToggle"}, {"Mouse_Button2Up", "Pause"}, {"Mouse_X", "StickX"}});
    Player::CreateInstance(16, window_.handle(), nullptr, Player::DeviceMouse);
    Player* player = Player::Instance();
    player->LoadConfig(path.c_str());
    player->ActivateAll();
    in::MouseButton(T(0), 0, true);
    in::MouseMove(T(0), 7, 0);
    // Only the release of the second button is bound, so the press at 10 queues nothing and the
    // release at 20 gives 101.
    in::MouseButton(T(10), 1, true);
    in::MouseButton(T(20), 1, false);
    EXPECT_EQ(At(0), std::vector<int>{22});
    // The movement is stored in the template and does not enter the ring, which is why the pass
    // above returned only 22.
    EXPECT_EQ(Data("StickX"), 7);
    EXPECT_TRUE(At(10).empty());
    EXPECT_EQ(At(20), std::vector<int>{101});
}

}  // namespace
