// WinMain and the main window in child processes: each run gets its own run
// folder, registry, settings store, object namespace and scripted message
// boxes, on a data set built by the project's own builder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/panelhub/panelhub.h"
#include "outside/settings/settings.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "shell/flywnd.h"
#include "shell/mainwnd.h"
#include "shell/resource.h"
#include "shell/switches.h"
#include "shell/winmain.h"
#include "tests/shell/simtest.h"
#include "tests/support/testsupport.h"
#include "tools/nob/nobwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "net/netconn.h"
#include "world/objman.h"
#include "world/wod.h"

// One allocation of a chosen size (or of any size) fails once armed (in the
// child that tests it): the allocation that follows a chosen log line.
namespace {
constexpr size_t kAnySize = SIZE_MAX;
size_t g_failSize = 0;
const char* g_armAfter = nullptr;
bool g_armed = false;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_armed && (size == g_failSize || g_failSize == kAnySize)) {
        g_armed = false;
        g_failSize = 0;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// The first list of the data set's flysound.nob, to see the flight's mounts.
constexpr int kFlySoundList = 70001;

using simtest::DataSet;

using vextest::Lines;

class ProcessTest : public testing::Test {
protected:
public:
    // Environment of a run: everything the process keeps goes to the run
    // folder.
    void PrepareRun() const { Prepare(); }

protected:
    void Prepare() const {
        if (chdir(run.path().c_str()) != 0) _exit(90);
        setenv("VEXDATA", DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", objects.c_str(), 1);
        setenv("VEXPANELHUB", script.c_str(), 1);
        // The test host of the phase script in place of the real front end,
        // in this process and in a vexsim started from here.
        MainWindow::s_uiModule = "PHASEHUB.DLL";
        setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);
        for (const char* name : {"VEXPANELWND", "VEXFLYWINDOW", "VEXLOADDLLS", "VEXCHEATS", "VEXMSGBOX",
                                 "VEXMANUALCLOCK", "VEXCAMPAIGNSEED", "VEXINPUT", "VEXFPSLIMIT", "VEXFRAMESTATS",
                                 "VEXSHOTFRAMES", "VEXTESTMISSION"})
            unsetenv(name);
        setenv("VEXFLIGHTFRAMES", "100", 1);  // nobody ends a headless flight
        platform::ResetDisplay();
    }

    // Runs WinMain in a child after prepare; the child's exit code is
    // WinMain's result (or a refusal's).
    vextest::ChildResult RunWinMain(const std::function<void()>& prepare = [] {}) const {
        return vextest::RunInChild([&] {
            Prepare();
            prepare();
            std::exit(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL));
        });
    }

    // vexsim itself flies the data set's circuit headless on the manual
    // clock for that many frames, with screenshots at the listed ones.
    vextest::ChildResult FlyCircuit(const char* frames, const char* shots = nullptr) const {
        const std::string program = vextest::BuildDir() + "/bin/vexsim";
        return vextest::RunInChild([&] {
            Prepare();
            setenv("VEXHEADLESS", "1", 1);
            setenv("VEXTESTMISSION", "1", 1);
            setenv("VEXMANUALCLOCK", "1", 1);
            setenv("VEXCAMPAIGNSEED", "1", 1);
            setenv("VEXFPSLIMIT", "30", 1);
            setenv("VEXFLIGHTFRAMES", frames, 1);
            if (shots) setenv("VEXSHOTFRAMES", shots, 1);
            setenv("VEXINPUT", (DataSet() + "/input/circuit.txt").c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(91);
        });
    }

    std::string Log() const { return vextest::ReadFile(run.file("VexRuntime.ERR")); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // The lines that contain each text, in this order.
    void ExpectInOrder(const std::vector<std::string>& texts) const {
        const std::vector<std::string> lines = Lines(Log());
        size_t at = 0;
        for (const std::string& text : texts) {
            while (at < lines.size() && lines[at].find(text) == std::string::npos) ++at;
            ASSERT_LT(at, lines.size()) << "missing in order: " << text << "\n" << Log();
            ++at;
        }
    }

    vextest::TempDir run;
    std::string objects = "vexshelltest" + std::to_string(getpid()) + "_" +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string script = "1,0";
};

void SetDirectXVersion(const char* version) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\DirectX", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (version)
        RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>(std::strlen(version) + 1));
    else
        RegDeleteValueA(key, "Version");
    RegCloseKey(key);
}

bool NumLockOn() {
    BYTE keys[256];
    GetKeyboardState(keys);
    return keys[VK_NUMLOCK] & 1;
}

void SetNumLock(bool on) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_NUMLOCK] = static_cast<BYTE>(on ? keys[VK_NUMLOCK] | 1 : keys[VK_NUMLOCK] & ~1);
    SetKeyboardState(keys);
}

// While the front end runs: NumLock must be on; the user turns it off.
bool g_numLockSeenOn = false;
void TouchNumLockInFrontEnd(const char* line, void*) {
    if (std::strstr(line, "Front end: start") && !g_numLockSeenOn) {
        g_numLockSeenOn = NumLockOn();
        SetNumLock(false);
    }
}

TEST_F(ProcessTest, ScriptedRunGoesThroughThePhasesInOrder) {
    const vextest::ChildResult result = RunWinMain([] {
        SetNumLock(false);
        debug_set_sink(TouchNumLockInFrontEnd, nullptr);
        std::atexit([] {
            // NumLock was on while the program ran and is off again now.
            if (!g_numLockSeenOn || NumLockOn()) _exit(77);
        });
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    ExpectInOrder({"Start-up: heap", "Start-up: movie system", "Start-up: hostlink", "Start-up: settings",
                   "Start-up: lobbykit", "Start-up: panelwnd", "Start-up: panelgfx", "Start-up: panelsvc",
                   "Start-up: panelhub", "Start-up: single instance", "Start-up: DirectX version",
                   "Main tag file ready (code 2).", "Display mode is 1024x768 (16 bit)", "Start-up: display",
                   "Start-up: game clock", "Start-up: NumLock on", "Start-up: shared memory",
                   "Start-up: main window",
                   // The main window's Init.
                   "MainWindow: window created", "MainWindow: resource system", "MainWindow: flight resolution",
                   "MainWindow: primitive manager", "MainWindow: world-object database", "MainWindow: simulator",
                   "MainWindow: battle managers", "MainWindow: mouse manager", "MainWindow: object manager",
                   "MainWindow: network manager", "MainWindow: network connection", "MainWindow: archives",
                   "MainWindow: formation types", "MainWindow: terrain page manager", "MainWindow: campaign",
                   "MainWindow: campaign seed", "Main loop: start",
                   // front end -> flight -> front end -> quit
                   "Front end: start at screen 0 (1)", "ends with code 1", "Front end: end with code 1",
                   "Flight: start", "----- Simulator::PreStartInitialise", "Flight: end with code 1",
                   "UI data: after the flight: mission type 0, take-off NOT AVAILABLE, threats 0/0/0; flight "
                   "kills 0 aircraft",
                   "Flight: next front end at screen 0 (1)", "Front end: start at screen 0 (1)",
                   "ends with code 0", "Front end: end with code 0", "Main loop: end with code 0",
                   // The main window's Term.
                   "MainWindow: campaign destroyed", "MainWindow: network connection deleted",
                   "MainWindow: network manager deleted", "MainWindow: simulator deleted",
                   "MainWindow: mouse manager deleted", "MainWindow: primitive manager destroyed",
                   "MainWindow: object manager deleted", "MainWindow: battle managers destroyed",
                   "MainWindow: world-object database deleted", "MainWindow: formation types released",
                   "MainWindow: terrain page manager deleted", "MainWindow: resource system ended",
                   "MainWindow: window destroyed",
                   // Shutdown.
                   "Shutdown: NumLock restored", "Shutdown: shared memory", "Shutdown: panelhub",
                   "Shutdown: panelsvc", "Shutdown: panelgfx", "Shutdown: panelwnd", "Shutdown: lobbykit",
                   "Shutdown: settings", "Shutdown: hostlink", "Shutdown: movie system", "Shutdown: game clock",
                   "Shutdown: done"});
    EXPECT_FALSE(Logged("ERROR")) << Log();
}

// The battle as its kills show it: every kill of an aircraft, ship or
// ground unit names its weapon or what else ended it, no instant takes more
// than a handful of lives unless bombs' blasts explain them, and each kind
// of weapon scores.
void ExpectABattleAPlayerWouldBelieve(const std::vector<std::string>& lines) {
    const std::regex kill("^STATUS: Kill at ([0-9.]+) s: (player )?(aircraft|ship|ground unit) .*");
    const std::regex named(", with |, a crash$|, a collision$|, to air defences|, a scripted strike$");
    std::map<std::string, int> unexplained;  // kills per instant not by bombs
    int missiles = 0, surfaceToAir = 0, bombs = 0, guns = 0, flownBombs = 0;
    std::string kills;  // for the messages of the counts
    for (const std::string& line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, kill)) continue;
        kills += line + "\n";
        EXPECT_TRUE(std::regex_search(line, named)) << line;
        const bool bomb = line.find(", with bomb ") != std::string::npos;
        if (!bomb) ++unexplained[m[1]];
        bombs += bomb;
        // A strike the player could watch: its pilots flew the run and
        // released their bombs, not the sum of a fight far away.
        flownBombs += bomb && line.find("(low fidelity)") == std::string::npos;
        guns += line.find(", with gun round ") != std::string::npos;
        if (line.find(", with missile ") != std::string::npos)
            (std::regex_search(line, std::regex(", by (ship|ground unit) ")) ? surfaceToAir : missiles) += 1;
    }
    for (const auto& [at, count] : unexplained) EXPECT_LE(count, 8) << "kills at " << at << " s";
    EXPECT_GE(missiles, 1) << kills;
    EXPECT_GE(surfaceToAir, 1) << kills;
    EXPECT_GE(bombs, 1) << kills;
    EXPECT_GE(flownBombs, 1) << "no bomb released by a pilot flying the run killed anything\n" << kills;
    EXPECT_GE(guns, 1) << kills;
}

// The whole mission headless: ten simulated minutes (18182 frames of 33 ms)
// on the manual clock with a fixed seed and the data set's circuit script,
// flown twice. No ERROR line, no world object left after the mission, the
// events of the flight logged, and the same log line for line.
TEST_F(ProcessTest, TenMinutesOfTheMissionRunCleanAndRepeatExactly) {
    const auto repeatableRun = [] {
        setenv("VEXTESTMISSION", "1", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXCAMPAIGNSEED", "4242", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXFLIGHTFRAMES", "18182", 1);
        setenv("VEXINPUT", (DataSet() + "/input/circuit.txt").c_str(), 1);
    };
    std::string logs[2];
    for (std::string& log : logs) {
        const vextest::ChildResult result = RunWinMain(repeatableRun);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0) << Log();
        log = Log();
        std::filesystem::remove(run.file("VexRuntime.ERR"));
    }
    const auto has = [&](const std::string& text) { return logs[0].find(text) != std::string::npos; };
    EXPECT_TRUE(has("Start-up: manual clock, random seed 4242")) << logs[0];
    EXPECT_TRUE(has("campaign seed 4242")) << logs[0];
    EXPECT_TRUE(has("Player: catapult shot at")) << logs[0];
    EXPECT_TRUE(has("the headless flight ends after 18182 frames")) << logs[0];
    EXPECT_TRUE(has("STATUS: World objects left after the mission: 0")) << logs[0];
    // The player's radar sees the battle.
    EXPECT_TRUE(std::regex_search(logs[0], std::regex("STATUS: Radar: [1-9][0-9]* contacts, [0-9]+ in the air")))
        << logs[0];
    EXPECT_FALSE(has("ERROR")) << logs[0];
    // The mission's land bases fly from the campaign theatre's air bases.
    EXPECT_TRUE(has("Theatre: 7 airfields, 2 carrier airfields, 7 air bases")) << logs[0];
    EXPECT_TRUE(has("Traffic control: base 1 Kestrel Field flies from the campaign's air base 0")) << logs[0];
    // The player's launch (whether the circuit ends in a trap is the circuit
    // test's), the AI flights' take-offs, fights, kills and landings.
    for (const char* event : {"STATUS: Catapult launch at [0-9.]+ s: player aircraft ",
                              "STATUS: Take-off at [0-9.]+ s: player aircraft ",
                              "STATUS: Take-off at [0-9.]+ s: aircraft ", "STATUS: Engagement at [0-9.]+ s: flight ",
                              "STATUS: Weapon launch at [0-9.]+ s: missile ", "STATUS: Kill at [0-9.]+ s: aircraft ",
                              "STATUS: Landing at [0-9.]+ s: "})
        EXPECT_TRUE(std::regex_search(logs[0], std::regex(event))) << event << "\n" << logs[0];
    const std::vector<std::string> first = Lines(logs[0]), second = Lines(logs[1]);
    ExpectABattleAPlayerWouldBelieve(first);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "line " << i + 1;
}

// An hour of the mission: the fights die down as the weapons run out, no
// pair of flights goes on engaging again and again, and flights still come
// home after the battle.
TEST_F(ProcessTest, AnHourOfTheMissionNeitherStallsNorRepeatsItsFights) {
    const vextest::ChildResult result = RunWinMain([&] {
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXCAMPAIGNSEED", "4242", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXFLIGHTFRAMES", "108000", 1);
        setenv("VEXINPUT", (DataSet() + "/input/circuit.txt").c_str(), 1);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("the headless flight ends after 108000 frames"), std::string::npos);
    EXPECT_EQ(log.find("ERROR"), std::string::npos);
    const std::regex engagement("^STATUS: Engagement at [0-9.]+ s: (.*)$");
    const std::regex landing("^STATUS: (Landing|Trap) at ([0-9.]+) s: ");
    std::map<std::string, int> pairs;
    double lastLanding = 0.0;
    for (const std::string& line : Lines(log)) {
        std::smatch m;
        if (std::regex_match(line, m, engagement)) ++pairs[m[1]];
        if (std::regex_search(line, m, landing)) lastLanding = std::stod(m[2]);
    }
    for (const auto& [pair, count] : pairs) EXPECT_LE(count, 4) << pair;
    EXPECT_GT(lastLanding, 1200.0) << "flights still land after the first twenty minutes";
    ExpectABattleAPlayerWouldBelieve(Lines(log));
}

// The data set's circuit script replayed by vexsim itself, as the repeatable
// headless run flies it: the catapult, the circuit, the officer talking the
// player down after the ball call, and a trap that holds for the rest of the
// ten minutes. When this fails after a change of the mission or of the
// flight, write the script again (data/input/README.md).
TEST_F(ProcessTest, TheDataSetCircuitEndsInATrap) {
    const vextest::ChildResult result = FlyCircuit("18000");
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    ExpectInOrder({"Player: ground start", "Player: catapult shot at", "STATUS: Catapult launch at",
                   "Player: airborne at",
                   // The ball called, the officer answers and talks.
                   "Radio -5.0: - to -: 24798", "Radio -5.0: - to -: 247", "Radio -5.0: - to -: 247",
                   "Player: trapped on wire ", "Player: landed at", "STATUS: Trap at",
                   "the headless flight ends after 18000 frames", "the flight ends in state 2: trapped on wire "});
    const std::string log = Log();
    const size_t trap = log.find("Player: trapped on wire ");
    ASSERT_NE(trap, std::string::npos);
    int wire = 0, grade = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + trap, "Player: trapped on wire %d, grade %d", &wire, &grade), 2);
    EXPECT_TRUE(wire >= 1 && wire <= 4) << wire;
    EXPECT_TRUE(grade >= 1 && grade <= 5) << grade;
    // Launched once, and held on the deck after the trap.
    EXPECT_EQ(log.find("Player: catapult shot at"), log.rfind("Player: catapult shot at"));
    EXPECT_EQ(log.find("Player: airborne at", trap), std::string::npos) << log.substr(trap);
    EXPECT_EQ(log.find("Player: crashed"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// vexsim itself, headless on the manual clock, with the switches set and
// the arguments given; its standard output and error go to files of the
// run folder.
vextest::ChildResult RunProgram(const ProcessTest& test, const std::vector<std::string>& args,
                                const std::function<void()>& prepare) {
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    return vextest::RunInChild([&] {
        test.PrepareRun();
        setenv("VEXHEADLESS", "1", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        prepare();
        if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr)) _exit(92);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(91);
    });
}

// The usage comes before WinMain: no log, no start-up, and every switch of
// the one table, which every switch the program reads must be in.
TEST_F(ProcessTest, HelpPrintsTheUsageAndEverySwitchBeforeWinMain) {
    for (const char* option : {"--help", "-h"}) {
        const vextest::ChildResult result = RunProgram(*this, {"ignored", option}, [] {});
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0);
        const std::string out = vextest::ReadFile(run.file("stdout.txt"));
        EXPECT_NE(out.find("Usage: vexsim"), std::string::npos) << out;
        EXPECT_NE(out.find("does not read"), std::string::npos) << out;
        for (const switches::Switch& s : switches::All())
            EXPECT_NE(out.find(std::string("  ") + s.name + " "), std::string::npos) << s.name << "\n" << out;
        EXPECT_FALSE(std::filesystem::exists(run.file("VexRuntime.ERR"))) << option;
    }
}

// Any other argument is WinMain's, which does not read it: the run goes on.
TEST_F(ProcessTest, OtherArgumentsGoOnToWinMainUnread) {
    const vextest::ChildResult result = RunProgram(*this, {"--fly", "x"}, [] {});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    EXPECT_TRUE(Logged("Shutdown: done")) << Log();
}

// A scripted run whose script is missing, or a folder, ends at once and
// says which file, in the log and on the terminal.
TEST_F(ProcessTest, AnInputScriptThatCannotBeReadEndsTheRun) {
    for (const std::string& script : {run.file("no-such-script.txt"), run.path()}) {
        std::filesystem::remove(run.file("VexRuntime.ERR"));
        const vextest::ChildResult result =
            RunProgram(*this, {}, [&] { setenv("VEXINPUT", script.c_str(), 1); });
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, kExitInputScript) << Log();
        EXPECT_TRUE(Logged("ERROR: input script " + script + " cannot be read")) << Log();
        EXPECT_NE(vextest::ReadFile(run.file("stderr.txt")).find(script), std::string::npos);
        EXPECT_FALSE(Logged("Front end: start")) << Log();
    }
    EXPECT_TRUE(Logged("is a folder")) << Log();
}

// A number switch that is not a whole number, or out of range, is a
// WARNING naming it and the value used, and the run goes on with that value.
struct BadNumber {
    const char* name;
    const char* value;
    const char* warning;
    const char* effect;  // a line the value used shows in
};

class BadNumberSwitch : public ProcessTest, public testing::WithParamInterface<BadNumber> {};

TEST_P(BadNumberSwitch, IsAWarningWithTheValueUsed) {
    const BadNumber& bad = GetParam();
    // The flight ends after 90 frames or by Esc at 3 s, whichever comes
    // first: a frame limit refused is no limit.
    const std::string script = run.file("script.txt");
    vextest::WriteFile(script, "3000 key 1 down\n3040 key 1 up\n");
    const vextest::ChildResult result = RunProgram(*this, {}, [&] {
        setenv("VEXFLIGHTFRAMES", "90", 1);
        setenv("VEXINPUT", script.c_str(), 1);
        setenv(bad.name, bad.value, 1);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    EXPECT_TRUE(Logged(bad.warning)) << Log();
    EXPECT_TRUE(Logged(bad.effect)) << Log();
    // Once, though the switch is read every frame.
    const std::string log = Log();
    EXPECT_EQ(log.find(bad.warning), log.rfind(bad.warning));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, BadNumberSwitch,
    testing::Values(
        BadNumber{"VEXFLIGHTFRAMES", "abc", "WARNING: Switches: VEXFLIGHTFRAMES=\"abc\" is not a whole number; using 0",
                  "ended by Esc"},
        BadNumber{"VEXFLIGHTFRAMES", "-5", "WARNING: Switches: VEXFLIGHTFRAMES=-5 is out of range (0 to ",
                  "ended by Esc"},
        BadNumber{"VEXFLIGHTFRAMES", "90 ", "WARNING: Switches: VEXFLIGHTFRAMES=\"90 \" is not a whole number; using 0",
                  "ended by Esc"},
        BadNumber{"VEXFPSLIMIT", "5000", "WARNING: Switches: VEXFPSLIMIT=5000 is out of range (1 to 1000); using 1000",
                  "the headless flight ends after 90 frames"},
        BadNumber{"VEXFPSLIMIT", "0", "WARNING: Switches: VEXFPSLIMIT=0 is out of range (1 to 1000); using 1",
                  "ended by Esc"},
        BadNumber{"VEXCAMPAIGNSEED", "12x", "WARNING: Switches: VEXCAMPAIGNSEED=\"12x\" is not a whole number; using 1",
                  "Start-up: manual clock, random seed 1"},
        BadNumber{"VEXCAMPAIGNSEED", "70000",
                  "WARNING: Switches: VEXCAMPAIGNSEED=70000 is out of range (0 to 65535); using 65535",
                  "campaign seed 65535"}));

// How the flight ended, in words: the pilot's own keys, and the ejection
// with the seat's progress as it happens.
struct FlightEnd {
    const char* name;
    const char* script;  // "" for the data set's eject.txt
    std::vector<const char*> lines;
};

class FlightEndInWords : public ProcessTest, public testing::WithParamInterface<FlightEnd> {};

TEST_P(FlightEndInWords, IsLogged) {
    const FlightEnd& end = GetParam();
    std::string script = DataSet() + "/input/eject.txt";
    if (*end.script) {
        script = run.file("script.txt");
        vextest::WriteFile(script, end.script);
    }
    const vextest::ChildResult result = RunProgram(*this, {}, [&] {
        setenv("VEXFLIGHTFRAMES", "9000", 1);
        setenv("VEXINPUT", script.c_str(), 1);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    std::vector<std::string> lines(end.lines.begin(), end.lines.end());
    ExpectInOrder(lines);
    EXPECT_FALSE(Logged("the headless flight ends after")) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Run, FlightEndInWords,
    testing::Values(
        FlightEnd{"Esc", "3000 key 1 down\n3040 key 1 up\n", {"the flight ends in state 2: ended by Esc"}},
        FlightEnd{"Quit", "3000 key 29 down\n3020 key 16 down\n3060 key 16 up\n3080 key 29 up\n",
                  {"the flight ends in state 1: quit"}},
        // The clock stands while paused: the pause and its end come at once.
        FlightEnd{"Pause",
                  "3000 key 25 down\n3000 key 25 up\n3000 key 25 down\n3000 key 25 up\n"
                  "4000 key 1 down\n4040 key 1 up\n",
                  {"STATUS: Flight: paused at ", "STATUS: Flight: resumed at ", "ended by Esc"}},
        FlightEnd{"Eject", "",
                  {"STATUS: Ejection at ", "STATUS: Seat fired at ", "STATUS: Parachute open at ",
                   "of side 1, under its parachute", "the flight ends in state 8: ejected"}}),
    [](const testing::TestParamInfo<FlightEnd>& info) { return info.param.name; });

// The distinct colours of a BMP file of 8, 16 or 32 bits (rows padded to 4
// bytes); empty when it is not one.
std::set<uint32_t> BmpColours(const std::string& bytes) {
    std::set<uint32_t> colours;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return colours;
    const uint32_t offset = u32(10), width = u32(18), height = u32(22) & 0x7FFFFFFF;
    const int bits = uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8;
    if (bits != 8 && bits != 16 && bits != 32) return colours;
    const size_t pitch = (size_t(width) * size_t(bits) / 8 + 3) / 4 * 4;
    if (size_t(offset) + pitch * height > bytes.size()) return colours;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = offset + y * pitch + size_t(x) * size_t(bits) / 8;
            if (bits == 8)
                colours.insert(u32(54 + 4 * size_t(uint8_t(bytes[at]))) & 0xFFFFFF);
            else if (bits == 16)
                colours.insert(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
            else
                colours.insert(u32(at) & 0xFFFFFF);
        }
    return colours;
}

TEST_F(ProcessTest, TheListedFramesOfTheFlightShowTheWorld) {
    const vextest::ChildResult result = FlyCircuit("400", "30,350");
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(run.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vex", 0) == 0 && entry.path().extension() == ".bmp") shots.push_back(entry.path().string());
    }
    ASSERT_EQ(shots.size(), 2u) << Log();
    for (const std::string& shot : shots) {
        const std::set<uint32_t> colours = BmpColours(vextest::ReadFile(shot));
        // Sky, horizon and the terrain's checkerboards: far more than one.
        EXPECT_GT(colours.size(), 4u) << shot;
    }
    EXPECT_TRUE(Logged("STATUS: WorldRenderer: the 3-D world at")) << Log();
    // The heights the world asks come from the data set's theatre terrain.
    EXPECT_TRUE(Logged("TerrainPageManager: the theatre terrain theatre.nob: 16 x 16 pages of 10240 units, with its "
                       "page table"))
        << Log();
    // The pages around the player are resident from the flight's start.
    EXPECT_TRUE(Logged("TerrainPageManager: the window of 10 x 10 pages around page")) << Log();
    // The world is built from the campaign's group registry the test mission filled.
    EXPECT_TRUE(Logged("Theatre: side 1: 20 flights (37 aircraft, 5 squadrons, 0 targets), 20 placed groups, 50 "
                       "static groups, 1 battle groups"))
        << Log();
    EXPECT_TRUE(Logged("Theatre: side 2: 20 flights")) << Log();
    // The campaign's theatre the flight's start-up generated from the data set.
    EXPECT_TRUE(Logged("Theatre: 20 nodes, 18 active, 4 contested, 5 sea zones")) << Log();
    EXPECT_TRUE(Logged("Theatre: the forward edge: 1 line(s)")) << Log();
    EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
}

// A 16-bit flight (resolution 3 on a 3-D device) shows the world too: its
// shots are 16-bit frames of sky, sea and deck.
TEST_F(ProcessTest, AFlightOnA16BitScreenShowsTheWorld) {
    vextest::WriteFile(run.file("vexsettings.ini"), "[System]\nFlightScreenResolution=3\nDirect3DDevice=Hardware\n");
    const vextest::ChildResult result = FlyCircuit("400", "30,350");
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    int shots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(run.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vex", 0) != 0 || entry.path().extension() != ".bmp") continue;
        ++shots;
        const std::string bytes = vextest::ReadFile(entry.path().string());
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(uint8_t(bytes[28]), 16) << name;
        EXPECT_GT(BmpColours(bytes).size(), 4u) << name;
    }
    EXPECT_EQ(shots, 2) << Log();
    EXPECT_TRUE(Logged("STATUS: WorldRenderer: the 3-D world at 640 x 480")) << Log();
    EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
}

TEST_F(ProcessTest, RestartCodeStartsTheFrontEndAtScreenOne) {
    script = "2,0";
    const vextest::ChildResult result = RunWinMain();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    ExpectInOrder({"Front end: start at screen 0 (1)", "Front end: end with code 2",
                   "Front end: start at screen 1 (0)", "Front end: end with code 0"});
    EXPECT_FALSE(Logged("Flight: start"));
}

TEST_F(ProcessTest, AnyOtherCodeFromTheFrontEndQuits) {
    script = "7";
    const vextest::ChildResult result = RunWinMain();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    ExpectInOrder({"Front end: end with code 7", "Main loop: end with code 0", "Shutdown: done"});
    EXPECT_FALSE(Logged("Flight: start"));
}

// The first process runs on while a second one is refused.
TEST_F(ProcessTest, ASecondInstanceIsRefusedWhileTheFirstRuns) {
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    vextest::TempDir firstRun;
    const pid_t first = fork();
    if (first == 0) {
        if (chdir(firstRun.path().c_str()) != 0) _exit(90);
        Prepare();
        if (chdir(firstRun.path().c_str()) != 0) _exit(90);
        static int readyFd = ready[1], goFd = go[0];
        // Hold the first process inside its main loop until told to go on.
        debug_set_sink(
            [](const char* line, void*) {
                if (std::strstr(line, "Main loop: start")) {
                    char c = 'r';
                    if (write(readyFd, &c, 1) != 1 || read(goFd, &c, 1) != 1) _exit(91);
                }
            },
            nullptr);
        std::exit(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL));
    }
    // Only the child writes: a child that dies early ends the read at once.
    close(ready[1]);
    close(go[0]);
    char c = 0;
    if (read(ready[0], &c, 1) != 1) {
        waitpid(first, nullptr, 0);
        FAIL() << "the first process ended before its main loop:\n"
               << vextest::ReadFile(firstRun.file("VexRuntime.ERR"));
    }

    const vextest::ChildResult second = RunWinMain();
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(Logged("vexsim is already running.")) << Log();
    EXPECT_TRUE(Logged("STATUS: Start-up refused: vexsim is already running.")) << Log();
    EXPECT_FALSE(Logged("Start-up: DirectX version"));

    c = 'g';
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(vextest::ReadFile(firstRun.file("VexRuntime.ERR")).find("Shutdown: done"), std::string::npos);
}

struct DirectXCase {
    const char* version;  // null: no value
    int answer;           // to the box, when there is one
    const char* boxText;  // null: no box
    bool goesOn;
};

class DirectXCheck : public ProcessTest, public testing::WithParamInterface<DirectXCase> {};

TEST_P(DirectXCheck, OldOrMissingVersionsAskTheUser) {
    const DirectXCase c = GetParam();
    const vextest::ChildResult result = RunWinMain([&] {
        SetDirectXVersion(c.version);
        platform::PushMessageBoxAnswer(c.answer);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    if (c.boxText) EXPECT_TRUE(Logged(c.boxText)) << Log();
    else EXPECT_FALSE(Logged("MessageBoxA")) << Log();
    EXPECT_EQ(Logged("Start-up: main window"), c.goesOn) << Log();
    EXPECT_EQ(Logged("Shutdown: done"), c.goesOn);
}

constexpr const char* kOld = "The installed DirectX is too old for vexsim. Go on anyway?";
constexpr const char* kMissing = "DirectX is not installed, or its version cannot be read. Go on anyway?";

INSTANTIATE_TEST_SUITE_P(Registry, DirectXCheck,
                         testing::Values(DirectXCase{"4.05.00.0265", IDNO, nullptr, true},
                                         DirectXCase{"4.04.00", IDNO, kOld, false},
                                         DirectXCase{"4", IDNO, kOld, false},
                                         DirectXCase{"4.ab.00", IDYES, kOld, true},
                                         DirectXCase{nullptr, IDNO, kMissing, false},
                                         DirectXCase{nullptr, IDYES, kMissing, true}),
                         [](const testing::TestParamInfo<DirectXCase>& info) {
                             std::string name = info.param.version ? "Version" : "Missing";
                             for (const char* p = info.param.version; p && *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name + (info.param.answer == IDYES ? "Yes" : "No");
                         });

TEST_F(ProcessTest, EmptyPanelWindowSwitchStillChecksTheDesktopDepth) {
    const vextest::ChildResult result = RunWinMain([] {
        setenv("VEXPANELWND", "", 1);
        platform::SetDesktopMode({1024, 768, 32});
        platform::PushMessageBoxAnswer(IDCANCEL);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(Logged("Invalid display mode with VEXPANELWND set!")) << Log();
    EXPECT_FALSE(Logged("Start-up: main window"));
}

TEST_F(ProcessTest, EmptyFlyWindowSwitchStillChecksTheDesktopDepth) {
    const vextest::ChildResult result = RunWinMain([] {
        setenv("VEXFLYWINDOW", "", 1);
        platform::PushMessageBoxAnswer(IDCANCEL);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(Logged("Invalid display mode with VEXFLYWINDOW set!")) << Log();
    EXPECT_FALSE(Logged("Start-up: main window"));
}

TEST_F(ProcessTest, WithThePanelWindowSwitchTheMainWindowIsHidden) {
    const vextest::ChildResult result = RunWinMain([] {
        setenv("VEXPANELWND", "1", 1);  // the desktop is 16 bits: no box
        debug_set_sink(
            [](const char* line, void*) {
                if (std::strstr(line, "MainWindow: window created") && g_MainWindow &&
                    IsWindowVisible(g_MainWindow->Window()))
                    _exit(78);
            },
            nullptr);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    EXPECT_TRUE(Logged("MainWindow: window created hidden"));
    EXPECT_FALSE(Logged("Invalid display mode"));
}

// A refusal for want of the display mode is a failure, not a success.
TEST_F(ProcessTest, ADisplayWithout1024x768At16BitsIsRefusedWithAnError) {
    const vextest::ChildResult result = RunWinMain([] {
        platform::SetDisplayModes({{640, 480, 16}, {800, 600, 16}, {1024, 768, 8}});
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, kExitDisplayRefused);
    EXPECT_TRUE(Logged("vexsim needs a display that can show 1024 x 768 pixels at 16 bits per pixel.")) << Log();
    EXPECT_FALSE(Logged("Start-up: main window"));
}

TEST_F(ProcessTest, PreloadingSkipsMissingModulesSilently) {
    const vextest::ChildResult result = RunWinMain([] { setenv("VEXLOADDLLS", "", 1); });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    ExpectInOrder({"Start-up: modules preloaded", "Front end: start", "Shutdown: modules released",
                   "Shutdown: done"});
    EXPECT_FALSE(Logged("PAGE")) << Log();
    // The flight itself warns (no theatre, no player); a module never does.
    EXPECT_FALSE(Logged("WARNING: LoadLibrary")) << Log();
}

TEST_F(ProcessTest, TheFlightResolutionIsClampedAndSaved) {
    const vextest::ChildResult result = RunWinMain([] {
        // Software renderer (8 bits) with 640 x 480 at most.
        platform::SetDisplayModes({{640, 480, 8}, {1024, 768, 16}});
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    EXPECT_TRUE(Logged("flight screen resolution 2 is not offered; using 0")) << Log();
    EXPECT_NE(vextest::ReadFile(run.file("vexsettings.ini")).find("FlightScreenResolution=0"), std::string::npos);
}

// The main window alone, driven message by message.
class MainWindowRun : public ProcessTest {
protected:
    // Starts the libraries and the main window, then pumps messages; edit
    // may change a message before it is dispatched. Returns false when the
    // main window did not start.
    static bool Pump(const std::function<void(MSG&)>& edit, const std::function<void()>& before = [] {}) {
        debug_open("VexRuntime.ERR", false, 1);
        SettingsInit();
        LobbykitInit();
        PanelwndInit();
        PanelgfxInit();
        PanelsvcInit();
        PanelhubInit();
        before();
        g_MainWindow = new MainWindow;
        if (!g_MainWindow->Init(nullptr)) return false;
        // The main loop's own rhythm: messages first, then the idle call of
        // the last message's window (which runs a flight's frames).
        MSG msg;
        HWND last = nullptr;
        while (true) {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (WinApp* app = WinAppOf(last)) app->OnIdle(false);
                continue;
            }
            if (msg.message == WM_QUIT) break;
            last = msg.hwnd;
            edit(msg);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return true;
    }
};

// The flight that ends with code 0 quits: no screen choice, no air-wing
// file list, and the flight's archives are unmounted all the same.
TEST_F(MainWindowRun, EndingAFlightWithCodeZeroStillUnmountsTheFlightArchives) {
    const vextest::ChildResult result = vextest::RunInChild([&] {
        Prepare();
        bool mounted = false;
        const bool started = Pump([&](MSG& msg) {
            if (msg.message == kMsgEndPhase && g_FlyWindow) {
                mounted = ResSize(kFlySoundList) > 0;
                msg.lParam = kPhaseQuit;
            }
        });
        if (!started) _exit(80);
        if (!mounted) _exit(81);
        if (ResSize(kFlySoundList) > 0) _exit(82);
        g_MainWindow->Term();
        _exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    ExpectInOrder({"Flight: start", "Flight: end with code 0"});
    EXPECT_FALSE(Logged("Flight: next front end")) << Log();
    EXPECT_FALSE(Logged("air-wing file list")) << Log();
}

struct BrokenDataCase {
    const char* file;  // removed from the data set
    bool emptyForms;   // forms.nob without the table instead
    const char* text;
};

class BrokenDataSet : public MainWindowRun, public testing::WithParamInterface<BrokenDataCase> {};

TEST_P(BrokenDataSet, IsAFatalExitWithTheReason) {
    const BrokenDataCase c = GetParam();
    vextest::TempDir data;
    for (const auto& entry : std::filesystem::directory_iterator(DataSet()))
        if (entry.path().filename() != c.file)
            std::filesystem::copy(entry.path(), data.path() + "/" + entry.path().filename().string(),
                                  std::filesystem::copy_options::recursive);
    if (c.emptyForms) {
        std::string error;
        ASSERT_TRUE(nob::Archive(6000).Write(data.file("forms.nob"), &error)) << error;
    }
    const vextest::ChildResult result = vextest::RunInChild([&] {
        Prepare();
        setenv("VEXDATA", data.path().c_str(), 1);
        Pump([](MSG&) {});
        _exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 3) << Log();  // corekit's fatal exit
    EXPECT_TRUE(Logged(c.text)) << Log();
    EXPECT_FALSE(Logged("MainWindow: formation types")) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Archives, BrokenDataSet,
    testing::Values(BrokenDataCase{"forms.nob", false, "Could not add resource data file: forms.nob"},
                    BrokenDataCase{"camptabl.nob", false, "Could not add resource data file: camptabl.nob"},
                    BrokenDataCase{"forms.nob", true, "Could not load the formation types (resource 6001)"}),
    [](const testing::TestParamInfo<BrokenDataCase>& info) {
        return std::string(info.param.emptyForms ? "NoFormationTable" : info.param.file[0] == 'f' ? "NoForms" : "NoCampTabl");
    });

struct AllocationCase {
    const char* name;
    size_t size;
    const char* after;  // the log line just before the allocation
    const char* made;   // the line that follows a successful one
};

class FailedAllocation : public ProcessTest, public testing::WithParamInterface<AllocationCase> {};

// A singleton the program cannot make ends it like every other failed
// allocation, instead of leaving a null that is used later.
TEST_P(FailedAllocation, IsTheMemoryAssertion) {
    const AllocationCase c = GetParam();
    const vextest::ChildResult result = RunWinMain([&] {
        g_failSize = c.size;
        g_armAfter = c.after;
        debug_set_sink(
            [](const char* line, void*) {
                if (g_armAfter && std::strstr(line, g_armAfter)) g_armed = true;
            },
            nullptr);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 4) << Log();  // corekit's memory assertion
    EXPECT_TRUE(Logged(c.after));
    EXPECT_FALSE(Logged(c.made)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Singletons, FailedAllocation,
                         testing::Values(AllocationCase{"WOD", sizeof(WOD), "MainWindow: primitive manager",
                                                        "MainWindow: world-object database"},
                                         AllocationCase{"ObjectManager", sizeof(ObjectManager),
                                                        "MainWindow: mouse manager", "MainWindow: object manager"},
                                         AllocationCase{"NetConnection", sizeof(NetConnection),
                                                        "MainWindow: network manager",
                                                        "MainWindow: network connection"},
                                         // A world object while the mission's traffic control stands:
                                         // the exit runs no destructor over it.
                                         AllocationCase{"InFlight", kAnySize, "Traffic control: carrier",
                                                        "Player: ground start"}),
                         [](const testing::TestParamInfo<AllocationCase>& info) {
                             return std::string(info.param.name);
                         });

struct MissingModuleCase {
    const char* module;
    const char* what;
};

class MissingUIModule : public ProcessTest, public testing::WithParamInterface<MissingModuleCase> {};

// Without its user-interface module the front end cannot start: an error,
// a box, and the program quits (with an error code) instead of showing a
// blank window nobody can leave.
TEST_P(MissingUIModule, QuitsWithAnErrorAndABox) {
    const MissingModuleCase c = GetParam();
    const vextest::ChildResult result = RunWinMain([&] {
        unsetenv("VEXUIMODULE");
        MainWindow::s_uiModule = c.module;
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, kExitFrontEndMissing) << Log();
    EXPECT_TRUE(Logged(std::string("ERROR: Could not start the front end: ") + c.what + " is missing")) << Log();
    EXPECT_TRUE(Logged("MessageBoxA")) << Log();
    ExpectInOrder({"Front end: end with code 0", "Main loop: end with code 2", "Shutdown: done"});
    EXPECT_FALSE(Logged("Flight: start"));
}

INSTANTIATE_TEST_SUITE_P(Modules, MissingUIModule,
                         testing::Values(MissingModuleCase{"NOSUCHHUB.DLL", "module NOSUCHHUB.DLL"},
                                         MissingModuleCase{"PANELWND.DLL", "entry Panelhub_ of PANELWND.DLL"}),
                         [](const testing::TestParamInfo<MissingModuleCase>& info) {
                             return std::string(info.index == 0 ? "NoModule" : "NoEntry");
                         });

}  // namespace
