// The fly window: the flight start-up, the idle calls that run the flight,
// the end of a flight and the questions, on the default data set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "control/eject.h"
#include "control/spirit.h"
#include "input/player.h"
#include "net/netconn.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/mainwnd.h"
#include "shell/miscart.h"
#include "shell/resource.h"
#include "shell/simulator.h"
#include "tests/shell/flytest.h"
#include "tests/shell/simtest.h"
#include "tests/support/testsupport.h"
#include "tests/world/worldtest.h"
#include "render/rendman.h"
#include "world/objman.h"
#include "world/wod.h"

namespace {

using simtest::FlightTest;

// These names are compared letter for letter and in order with the log, so a changed spelling or a
// moved step on either side fails the test.
const std::vector<std::string> kSteps = {"Window Created",
                                         "Mission Generated",
                                         "Sound Initialized",
                                         "DirectX Setup",
                                         "Primay Buffer Setup",
                                         "Misc Setup",
                                         "QXPlayDevHog",
                                         "Palette Setup",
                                         "Terrain Object",
                                         "Render Manager",
                                         "Setup Midi",
                                         "Setup RCS",
                                         "Network Conection",
                                         "Create World Objects",
                                         "WORenderManager::LoadDefaults",
                                         "Misc II",
                                         "Simulator::PreStartInitialise"};

// Reduces each step line to its name. "----- Window Created 0" loses its six-character prefix and
// then everything from the last blank on, which leaves "Window Created". The trailing number is
// dropped because the order test compares names only.
std::vector<std::string> StepNames(const simtest::LogCapture& log) {
    std::vector<std::string> names;
    for (std::string line : log.With("----- ")) {
        line = line.substr(6);
        names.push_back(line.substr(0, line.rfind(' ')));
    }
    return names;
}

// Frames of 33 ms while the simulator stays in state, at most frames of them.
void FlyWhile(FlyWindow& fly, int state, int frames) {
    // The frame limit keeps a state that never changes from hanging the test. Reaching it reports
    // nothing, so callers check the state themselves afterwards.
    for (int frame = 0; frame < frames && g_Simulator->State() == state; ++frame) {
        // The fixture runs on a manual clock, so flight time passes only through this call.
        platform::AdvanceClock(33);
        fly.OnIdle(false);
    }
}

TEST_F(FlightTest, TheStartUpLogsItsSeventeenStepsInOrder) {
    simtest::LogCapture log;
    ASSERT_TRUE(fly.Init(nullptr));
    EXPECT_EQ(StepNames(log), kSteps) << log.All();
    EXPECT_TRUE(log.Has("----- Window Created 0")) << log.All();
    EXPECT_TRUE(log.Has("Progress Message: Preparing the flight"));
    EXPECT_TRUE(log.Has("Progress Message: Ready for take-off"));
    EXPECT_FALSE(log.Has("Progress Message: Theatre:"));  // a campaign flight shows line 0 only
    EXPECT_FALSE(fly.ProgressScreenUp());
    EXPECT_EQ(g_Simulator->State(), Simulator::kRunning);
    // Init only prepares the flight; no frame has been counted yet.
    EXPECT_EQ(GameClock::FrameCount(), 0u);
    // The first picture waits for the message Init posted.
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue, so looking at it does not draw the picture.
    EXPECT_TRUE(PeekMessageA(&msg, fly.Window(), WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_TRUE(graphics::Display().exclusive);
    fly.Term();
    EXPECT_EQ(fly.Window(), nullptr);
    EXPECT_EQ(Player::Instance(), nullptr);
}

TEST_F(FlightTest, AWindowThatCannotBeMadeEndsTheStartUpWithAnError) {
    g_MainWindow->SetWindow(reinterpret_cast<HWND>(0x7FFF0));  // no such parent
    simtest::LogCapture log;
    EXPECT_FALSE(fly.Init(nullptr));
    // The failing step is still logged, and none of the later steps may run after it.
    EXPECT_EQ(StepNames(log), std::vector<std::string>{"Window Created"});
    EXPECT_TRUE(log.Has("ERROR: FlyWindow: the fly window could not be created")) << log.All();
    // Term also has to cope with a start-up that stopped at its first step.
    fly.Term();
    g_MainWindow->SetWindow(parent_);
}

TEST_F(FlightTest, AnInstantActionFlightShowsItsFourLines) {
    // The type has to be set before Init, which passes it on to the campaign, as the last check of
    // this test shows.
    PlayerMissionSettings()->SetGenerationType(Campaign::kInstantAction);
    simtest::LogCapture log;
    ASSERT_TRUE(fly.Init(nullptr));
    const MissionSettings* mission = PlayerMissionSettings();
    EXPECT_TRUE(log.Has("Progress Message: Theatre: ")) << log.All();
    EXPECT_TRUE(log.Has(std::string("Progress Message: Time of day: ") + (mission->TimeOfDay() ? "night" : "day")));
    // The line counts the player as well, so three wingmen are shown as four aircraft.
    EXPECT_TRUE(log.Has("Progress Message: Aircraft in your flight: " + std::to_string(mission->NumberOfWingmen() + 1)));
    EXPECT_TRUE(log.Has("Progress Message: Enemy aircraft: " + std::to_string(mission->NumberOfEnemyAircraft())));
    EXPECT_TRUE(log.Has("Progress Message: Manning the aircraft"));
    EXPECT_EQ(Campaign::Instance()->GenerationType(), Campaign::kInstantAction);
    fly.Term();
}

TEST_F(FlightTest, TheFlightRunsOnIdleUntilItsFramesAreFlown) {
    // SetUp clears this variable before each test of the fixture, so the limit does not reach the
    // next one.
    setenv("VEXFLIGHTFRAMES", "3", 1);
    ASSERT_TRUE(fly.Init(nullptr));
    // Init leaves the first picture as a posted message. Dispatching it here is what gets the
    // flight started before the idle calls.
    Pump();
    EXPECT_TRUE(g_FlightStarted);
    fly.OnIdle(true);  // paused: no frame
    EXPECT_EQ(GameClock::FrameCount(), 0u);
    // The clock stands still here, so the limit counts frames flown and not time passed. The third
    // frame only changes the state; the end itself waits for the next idle call, which is why no
    // code has been posted yet.
    for (int i = 0; i < 3; ++i) fly.OnIdle(false);
    EXPECT_EQ(GameClock::FrameCount(), 3u);
    EXPECT_EQ(g_Simulator->State(), Simulator::kEndMission);
    EXPECT_TRUE(EndCodes().empty());
    simtest::LogCapture log;
    fly.OnIdle(false);
    fly.OnIdle(false);  // the guard: once only
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{kPhaseFly});
    EXPECT_TRUE(log.Has("Cleaning up main resource queue (size 0)")) << log.All();
    EXPECT_TRUE(log.Has("Progress Message: Evaluating the mission"));
    fly.Term();
}

TEST_F(FlightTest, AnEjectionEndsTheFlightWhenTheSeatLandsAndSettlesThePilot) {
    setenv("VEXFLIGHTFRAMES", "0", 1);  // only the ejection ends this flight
    PilotSettings* pilot = PlayerPilotSettings();
    ASSERT_NE(pilot, nullptr);
    // Starting from 0 makes the 2 expected at the end the work of this flight.
    pilot->SetStatus(0);
    ASSERT_TRUE(fly.Init(nullptr));
    Pump();
    fly.OnIdle(false);
    ASSERT_NE(g_ObjectManager->PlayerAircraft(), nullptr);
    Eject(0);
    ASSERT_EQ(g_Simulator->State(), Simulator::kPlayerEjected);
    ASSERT_NE(g_ObjectManager->EjectionObject(), nullptr) << "the seat is made at the aircraft";
    EXPECT_NE(dynamic_cast<Ejector*>(g_ObjectManager->EjectionObject()->Controller()), nullptr);
    // 3000 frames of 33 ms allow about 99 seconds for the descent. The loop normally stops sooner,
    // when the landing changes the state.
    FlyWhile(fly, Simulator::kPlayerEjected, 3000);
    EXPECT_EQ(g_Simulator->State(), 8) << "the seat landed under its parachute";
    // The landing only sets the state. This further idle call settles the pilot and posts the
    // code.
    fly.OnIdle(false);
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{kPhaseFly});
    EXPECT_EQ(pilot->Status(), 2) << "back on flying duty after a single mission";
    fly.Term();
    unsetenv("VEXFLIGHTFRAMES");
}

// The pilot's Ctrl+E from an input script, as a headless run reads it, goes
// through the request dispatcher to the ejection; the seat's landing ends
// the flight and the pilot is back on flying duty.
TEST_F(FlightTest, AScriptedEjectionEndsTheFlightAndSettlesThePilot) {
    vextest::TempDir dir;
    const std::string script = dir.file("eject.txt");
    {
        // The inner block closes the stream, so the whole script is on disk before the input is
        // reset and the flight begins.
        std::ofstream out(script);
        // Script times are absolute clock values, so they are built from the present time. The
        // keys start half a second on, which is about 15 frames into the flight.
        const DWORD at = timeGetTime() + 500;
        // Key 18 is held from +20 to +60 ms. Those 40 ms are longer than one 33 ms frame, so a
        // frame falls within the press, and key 29 stays down around all of it.
        out << at << " key 29 down\n" << at + 20 << " key 18 down\n" << at + 60 << " key 18 up\n"
            << at + 80 << " key 29 up\n";
    }
    vextest::ScopedEnv input("VEXINPUT", script.c_str());
    vextest::ScopedEnv frames("VEXFLIGHTFRAMES", "0");  // only the ejection ends this flight
    platform::input::Reset(true);
    PilotSettings* pilot = PlayerPilotSettings();
    ASSERT_NE(pilot, nullptr);
    pilot->SetStatus(0);
    ASSERT_TRUE(fly.Init(nullptr));
    Pump();
    ASSERT_NE(g_ObjectManager->PlayerAircraft(), nullptr);
    // 60 frames are about two seconds, well past the script's last event at 580 ms. Leaving the
    // running state early is the expected outcome.
    FlyWhile(fly, Simulator::kRunning, 60);
    ASSERT_EQ(g_Simulator->State(), Simulator::kPlayerEjected) << "the script's keys reach the ejection";
    ASSERT_NE(g_ObjectManager->EjectionObject(), nullptr);
    FlyWhile(fly, Simulator::kPlayerEjected, 3000);
    EXPECT_EQ(g_Simulator->State(), 8) << "the seat landed under its parachute";
    fly.OnIdle(false);
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{kPhaseFly});
    EXPECT_EQ(pilot->Status(), 2);
    fly.Term();
    // The input state belongs to the process and not to this fixture, so it is reset for the tests
    // that follow.
    platform::input::Reset();
}

// The player's aircraft destroyed: the death view's spirit rises for ten
// seconds and then hands the way the pilot died to the fly window.
TEST_F(FlightTest, ThePlayersDeathRaisesTheSpiritAndEndsTheFlightTenSecondsOn) {
    vextest::ScopedEnv frames("VEXFLIGHTFRAMES", "0");
    // Invulnerability is switched off before the flight is set up, so that the kill further down
    // can take effect.
    ASSERT_TRUE(PlayerMissionSettings()->SetInvulnerable(0));
    ASSERT_TRUE(fly.Init(nullptr));
    Pump();
    fly.OnIdle(false);
    WorldObject* aircraft = g_ObjectManager->PlayerAircraft();
    ASSERT_NE(aircraft, nullptr);
    ASSERT_TRUE(g_ObjectManager->Kill(aircraft, nullptr, nullptr, true));
    // The kill does not have to change the state at once; it gets up to ten frames to do so.
    FlyWhile(fly, Simulator::kRunning, 10);
    ASSERT_EQ(g_Simulator->State(), 15) << "destroyed by nothing in particular";
    ASSERT_NE(g_ObjectManager->DeathViewObject(), nullptr);
    EXPECT_NE(g_CurrentSpirit, nullptr);
    // Counting starts once state 15 has been reached, so the frames flown before it do not
    // lengthen the measured wait.
    const uint32_t deathFrame = GameClock::FrameCount();
    FlyWhile(fly, 15, 600);
    EXPECT_EQ(g_Simulator->State(), 3);
    // 9900 ms are 300 frames of 33 ms. That is about three frames short of ten seconds, which
    // leaves room for the frame on which the wait begins or ends. The 600 frames allowed above put
    // the upper bound near 20 seconds.
    EXPECT_GE((GameClock::FrameCount() - deathFrame) * 33, 9900u);
    fly.OnIdle(false);
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{kPhaseFly});
    fly.Term();
}

TEST_F(FlightTest, ClosingTheWindowQuitsTheProgram) {
    ASSERT_TRUE(fly.Init(nullptr));
    // Closing only sets the state. The window stays until Term, and the next idle call reports the
    // quit to the main window.
    SendMessageA(fly.Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(g_Simulator->State(), Simulator::kQuitProgram);
    fly.OnIdle(false);
    EXPECT_EQ(EndCodes(), std::vector<LPARAM>{kPhaseQuit});
    fly.Term();
}

TEST_F(FlightTest, ANetworkNoticeEndsARunningFlight) {
    ASSERT_TRUE(fly.Init(nullptr));
    SendMessageA(fly.Window(), 0x2005, 0, 0);
    EXPECT_EQ(g_Simulator->State(), Simulator::kEndMission);
    // The notice ends a running flight only. An ejection under way keeps its state, so it can run
    // to its own end and settle the pilot.
    g_Simulator->SetState(Simulator::kPlayerEjected);
    SendMessageA(fly.Window(), 0x2005, 0, 0);
    EXPECT_EQ(g_Simulator->State(), Simulator::kPlayerEjected);
    fly.Term();
}

TEST_F(FlightTest, ProgressLinesAreWhiteOnBlack) {
    ASSERT_TRUE(fly.Init(nullptr));
    HDC dc = GetDC(fly.Window());
    // The reply to this message is the brush for the control's background, while the text colour
    // and mode are set on the device context passed in. That is why the same context is queried
    // afterwards.
    const LRESULT brush = SendMessageA(fly.Window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    ReleaseDC(fly.Window(), dc);
    fly.Term();
}

struct WindowCase {
    const char* value;  // VEXFLYWINDOW, null unset
    bool captioned;
    bool exclusive;
};

class FlyWindowSwitch : public FlightTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(FlyWindowSwitch, ChoosesTheWindowAndTheDisplayAccess) {
    const WindowCase c = GetParam();
    // A null value needs no unsetenv, as SetUp has already cleared the variable.
    if (c.value) setenv("VEXFLYWINDOW", c.value, 1);
    ASSERT_TRUE(fly.Init(nullptr));
    const LONG_PTR style = GetWindowLongA(fly.Window(), GWL_STYLE);
    // WS_CAPTION is made of more than one bit, and one of them can be set without a caption.
    // Comparing with the full mask avoids taking a plain border for a captioned window.
    EXPECT_EQ((style & (WS_CAPTION | WS_THICKFRAME)) == (WS_CAPTION | WS_THICKFRAME), c.captioned);
    EXPECT_EQ(graphics::Display().exclusive, c.exclusive);
    fly.Term();
}

// With the variable unset, the window has no caption and the display is exclusive. RESIZE in
// either letter case gives a captioned, sizable window, and another value such as 1 gives up
// exclusive access but adds no caption.
INSTANTIATE_TEST_SUITE_P(Table, FlyWindowSwitch,
                         testing::Values(WindowCase{nullptr, false, true}, WindowCase{"RESIZE", true, false},
                                         WindowCase{"resize", true, false}, WindowCase{"1", false, false}));

TEST_F(FlightTest, AskYesNoInGDIModeShowsABox) {
    // Init is not called here, so the question has to work before the fly window exists.
    platform::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(fly.AskYesNo("Eject?"), IDNO);
    ASSERT_FALSE(platform::MessageBoxes().empty());
    EXPECT_EQ(platform::MessageBoxes().back().text, "Eject?");
}

TEST_F(FlightTest, AskYesNoWithoutGDIWaitsForYOrN) {
    Buffer::noGDI = true;
    // Messages posted to a null window go to the thread's own queue. The x and the Q must be
    // passed over without ending the wait, and both characters and key presses count as replies.
    PostMessageA(nullptr, WM_CHAR, 'x', 0);
    PostMessageA(nullptr, WM_KEYDOWN, 'Q', 0);
    PostMessageA(nullptr, WM_CHAR, 'y', 0);
    EXPECT_EQ(fly.AskYesNo("Eject?"), IDYES);
    PostMessageA(nullptr, WM_KEYDOWN, 'N', 0);
    EXPECT_EQ(fly.AskYesNo("Eject?"), IDNO);
}

TEST_F(FlightTest, AskYesNoKeepsAQuitRequestForTheMainLoop) {
    Buffer::noGDI = true;
    // A quit request has to end the wait, or the program would hang in the question. It counts as
    // a no, and the message must be back in the queue with its exit code 5.
    PostQuitMessage(5);
    EXPECT_EQ(fly.AskYesNo("Eject?"), IDNO);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(FlightTest, AskYesNoWithoutGDIDrawsTheQuestion) {
    ASSERT_TRUE(fly.Init(nullptr));
    // The switch comes after Init, so the start-up still runs in GDI mode and only the question is
    // drawn into the buffer.
    Buffer::noGDI = true;
    PostMessageA(nullptr, WM_CHAR, 'n', 0);
    EXPECT_EQ(fly.AskYesNo("Eject?"), IDNO);
    const Frame& frame = PrimaryBuffer::LastFrame();
    int lit = 0;
    // Adds one for each pixel of palette index 255. More than 20 of them show that text was drawn,
    // without tying the test to the shape of a font.
    for (uint8_t pixel : frame.pixels) lit += pixel == 255;
    EXPECT_GT(lit, 20);
    fly.Term();
}

TEST_F(FlightTest, ProgressTextIsBoundedWhateverTheDataHolds) {
    fly.OpenProgressScreen();
    // The capture starts after the screen is opened, so that exactly two lines are expected.
    simtest::LogCapture log;
    // 400 letters are cut to 254. The value -1 adds no number to the line.
    fly.ShowProgressLine(0, std::string(400, 'a').c_str(), -1, true);
    // The text must be shown as it is and never be used as a format string, where %s and %n would
    // access memory through missing arguments. The value 7 is appended in brackets.
    fly.ShowProgressLine(1, "%s%n%s %d", 7, true);
    fly.CloseProgressScreen();
    ASSERT_EQ(log.lines().size(), 2u) << log.All();
    EXPECT_EQ(log.lines()[0], "Progress Message: " + std::string(254, 'a'));
    EXPECT_EQ(log.lines()[1], "Progress Message: %s%n%s %d (7)");
}

// The progress palette goes with the progress screen; the screen is left
// with the flight's colours, never with what went (the present after reads
// them: ASan would see the use after free).
TEST_F(FlightTest, TheScreenKeepsNoPaletteTheProgressScreenFreed) {
    // The art has to be loaded before Init, so that the progress screen has a palette of its own
    // to free.
    MiscellaneousResAddFlyArt(nullptr);  // the progress palette
    ASSERT_TRUE(fly.Init(nullptr));
    ASSERT_NE(fly.Primary(), nullptr);
    EXPECT_EQ(fly.Primary()->GetPalette(), g_FlightPalette);
    // Blitting reads the palette, so a pointer to the freed one would be touched here and not go
    // unnoticed.
    fly.Primary()->Blit();
    // The flight's end shows the progress screen again.
    fly.OpenProgressScreen();
    EXPECT_NE(fly.Primary()->GetPalette(), nullptr);
    fly.CloseProgressScreen();
    EXPECT_EQ(fly.Primary()->GetPalette(), g_FlightPalette);
    fly.Primary()->Blit();
    fly.Term();
    MiscellaneousResRemoveFlyArt();
}

// With a flight palette (the test's own while the theatre gives none) the
// flight shows it from its first picture, and its screenshots keep it.
TEST_F(FlightTest, TheFlightShowsItsPaletteAndItsScreenshotsKeepIt) {
    // Lends the flight a palette for the length of the test. The destructor takes it back even if
    // an ASSERT leaves the test early, and only if the global still points to this object.
    struct OwnPalette {
        Palette own;
        OwnPalette() {
            // Entry 0 is (0, 255, 40) and entry 255 is (255, 0, 167). The three channels run
            // differently, so swapped channels, a grey ramp or a black palette can be told apart
            // from it.
            for (int i = 0; i < Palette::kMaxEntries; ++i)
                own.SetEntry(i, {uint8_t(i), uint8_t(255 - i), uint8_t(40 + i / 2), 0});
            if (!g_FlightPalette) g_FlightPalette = &own;
        }
        ~OwnPalette() {
            if (g_FlightPalette == &own) g_FlightPalette = nullptr;
        }
    } palette;
    // The screenshot goes to the current folder.
    struct InFolder {
        // The destructor's body runs before this member is destroyed, so the process has left the
        // folder by the time the folder object goes.
        vextest::TempDir folder;
        char previous[4096] = "";
        InFolder() {
            // An empty previous marks a failure to enter the folder. The test asserts on it
            // afterwards, because a constructor cannot use ASSERT itself.
            if (!getcwd(previous, sizeof previous) || chdir(folder.path().c_str()) != 0) previous[0] = '\0';
        }
        ~InFolder() {
            if (previous[0] && chdir(previous) != 0) ADD_FAILURE() << "cannot go back to " << previous;
        }
    } in;
    ASSERT_NE(in.previous[0], '\0');
    ASSERT_TRUE(fly.Init(nullptr));
    Pump();
    ASSERT_TRUE(g_FlightStarted);
    const Palette* flight = g_FlightPalette;
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(fly.Primary()->GetPalette(), flight);
    // The request is carried out by the next frame, hence the clock step and the idle call before
    // the file is read.
    g_Simulator->RequestScreenshot();
    platform::AdvanceClock(33);
    fly.OnIdle(false);
    const std::string bmp = vextest::ReadFile(in.folder.file("vex00000.bmp"));
    // 54 bytes are the 14-byte file header and the 40-byte info header, and 1024 are 256 colours
    // of four bytes. The size has to be checked before the bytes at these offsets are read.
    ASSERT_GE(bmp.size(), 54u + 1024u);
    EXPECT_EQ(bmp[28], 8);  // bits per pixel
    bool grey = true, zero = true;
    for (int i = 0; i < Palette::kMaxEntries; ++i) {
        // A BMP colour is stored as blue, green, red and a reserved byte, so q[2] is compared with
        // the red channel.
        const auto* q = reinterpret_cast<const uint8_t*>(bmp.data()) + 54 + 4 * i;
        const PaletteEntry e = flight->GetEntry(i);
        EXPECT_EQ((PaletteEntry{q[2], q[1], q[0], 0}), (PaletteEntry{e.r, e.g, e.b, 0})) << i;
        EXPECT_EQ(PrimaryBuffer::LastFrame().palette[i], (PaletteEntry{e.r, e.g, e.b, 0})) << i;
        // The comparisons above would also pass if the flight's palette were itself a grey ramp or
        // all black. These two flags rule that out.
        grey = grey && q[0] == i && q[1] == i && q[2] == i;
        zero = zero && q[0] == 0 && q[1] == 0 && q[2] == 0;
    }
    EXPECT_FALSE(grey);
    EXPECT_FALSE(zero);
    fly.Term();
}

struct WrapCase {
    std::string question;
    std::vector<std::string> lines;
};

class QuestionWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(QuestionWrap, BreaksAtLineFeedsAndBlanksAndKeepsFiveLines) {
    EXPECT_EQ(WrapQuestion(GetParam().question.c_str()), GetParam().lines);
}

// Leading line feeds give no empty lines, yet an empty question still gives one. A blank after 64
// letters does not break the line, but one after 70 does, and the blank itself is dropped. Without
// a blank, 80 letters are cut into 75 and 5. A sixth line is lost.
INSTANTIATE_TEST_SUITE_P(
    Table, QuestionWrap,
    testing::Values(WrapCase{"Eject?", {"Eject?"}}, WrapCase{"a\nb", {"a", "b"}}, WrapCase{"\n\nx", {"x"}},
                    WrapCase{std::string(70, 'a') + " b c", {std::string(70, 'a'), "b c"}},
                    WrapCase{std::string(64, 'a') + " b", {std::string(64, 'a') + " b"}},
                    WrapCase{std::string(80, 'a'), {std::string(75, 'a'), std::string(5, 'a')}},
                    WrapCase{"1\n2\n3\n4\n5\n6", {"1", "2", "3", "4", "5"}}, WrapCase{"", {""}}));

// The music group of a song's end: by the player's category, then by its
// group's current waypoint type.
TEST(MusicGroup, FollowsThePlayersCategoryAndItsCurrentWaypoint) {
    // No player at all and a player that is a weapon share group 2, while an aircraft without a
    // group gets 1.
    EXPECT_EQ(FlyWindow::MusicGroup(nullptr), 2);
    worldtest::Thing weapon(WOFlags::kWeapon, WOPosition::Zero);
    EXPECT_EQ(FlyWindow::MusicGroup(&weapon), 2);
    worldtest::Thing alone(WOFlags::kAircraft, WOPosition::Zero);
    EXPECT_EQ(FlyWindow::MusicGroup(&alone), 1);  // no group, no waypoint
    // Each pair is a waypoint type and its music group: 0, 1 and 2 give group 0, types 3 and 10
    // give 2, and types 4, 8 and 13 give 1.
    const std::pair<int, int> types[] = {{0, 0}, {1, 0}, {2, 0}, {3, 2}, {10, 2}, {4, 1}, {8, 1}, {13, 1}};
    for (auto [type, group] : types) {
        // A fresh world for each type keeps the flight and route of the previous pass out of the
        // next.
        worldtest::World world;
        worldtest::TestFlight* flight = world.Flight({WOPosition::Zero}, 1);
        Waypoint a, b;
        // The type goes on the second waypoint, because that is the current one once the route has
        // started. The first keeps its default type and must not affect the result.
        b.type = static_cast<uint8_t>(type);
        flight->Route().Append(a);
        flight->Route().Append(b);
        flight->StartRoute();
        EXPECT_EQ(FlyWindow::MusicGroup(flight->FirstMember()), group) << type;
    }
}

}  // namespace
