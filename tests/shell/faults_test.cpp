// vexsim itself (the sanitizer build of the tests) under faults and bad
// input: fatal exits in a flight, quit signals, a full disk, a mission that
// cannot be read, a data set that is not there, key bindings that give the
// keyboard nothing. Each run gets its own run folder, objects namespace and
// run-time folder; what the program writes to stdout and stderr is kept.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/signals.h"
#include "shell/mainwnd.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    bool exited = false;
    int code = 0;  // exit code, or the signal that ended it
    std::string log;
    std::string err;  // stdout and stderr
};

class Faults : public testing::Test {
protected:
    Faults() { mkdir(runtime.c_str(), 0700); }

    // Starts vexsim headless on the data set's mission for 100 frames of the
    // manual clock; env adds or replaces switches ("" removes one).
    pid_t Start(const Env& env, const std::function<void()>& inChild = [] {}) {
        const std::string program = vextest::BuildDir() + "/bin/vexsim";
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        if (chdir(run.path().c_str()) != 0) _exit(90);
        for (const char* name : {"VEXPANELWND", "VEXFLYWINDOW", "VEXLOADDLLS", "VEXCHEATS", "VEXMSGBOX", "VEXINPUT",
                                 "VEXFRAMESTATS", "VEXSOUNDWAV", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(name);
        const Env common = {{"VEXHEADLESS", "1"},
                            {"VEXDATA", vextest::DataSet()},
                            {"VEXSETTINGS", run.file("vexsettings.ini")},
                            {"VEXREGISTRY", run.file("registry.ini")},
                            {"VEXOBJECTS", "vexfaults" + std::to_string(getpid())},
                            {"XDG_RUNTIME_DIR", runtime},
                            {"VEXPANELHUB", "1,0"},
                            {"VEXUIMODULE", "PHASEHUB.DLL"},
                            {"VEXMANUALCLOCK", "1"},
                            {"VEXFPSLIMIT", "30"},
                            {"VEXFLIGHTFRAMES", "100"}};
        for (const Env* list : {&common, &env})
            for (const auto& [name, value] : *list)
                value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        const std::string out = run.file("stderr.txt");
        if (!freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(91);
        inChild();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(92);
    }

    Outcome Wait(pid_t pid) {
        Outcome result;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return result;
        result.exited = WIFEXITED(status);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
        result.log = Log();
        result.err = vextest::ReadFile(run.file("stderr.txt"));
        return result;
    }

    Outcome Fly(const Env& env, const std::function<void()>& inChild = [] {}) { return Wait(Start(env, inChild)); }

    std::string Log() const { return vextest::ReadFile(run.file("VexRuntime.ERR")); }

    // A data folder that shows the data set without the named files; a
    // mission folder put in front of it.
    std::string DataWithout(const std::vector<std::string>& left) {
        const std::string folder = scratch.file("data");
        fs::create_directory(folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(vextest::DataSet())) {
            const std::string name = entry.path().filename().string();
            if (std::find(left.begin(), left.end(), name) == left.end())
                fs::create_symlink(entry.path(), folder + "/" + name);
        }
        return folder;
    }
    std::string WithMission(const std::string& text) {
        const std::string folder = scratch.file("mission");
        fs::create_directory(folder);
        vextest::WriteFile(folder + "/testmsn.txt", text);
        return folder + ":" + vextest::DataSet();
    }

    vextest::TempDir run, scratch;
    std::string runtime = scratch.file("runtime");
};

std::string LastLine(const std::string& text) {
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

bool NoSanitizerReport(const std::string& err) {
    return err.find("Sanitizer") == std::string::npos && err.find("runtime error") == std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct FatalCase {
    const char* name;
    const char* mission;  // null: the data set's
    const char* missing;  // a file left out of the data set, or null
    const char* text;     // the fatal line
};

class FatalExit : public Faults, public testing::WithParamInterface<FatalCase> {};

// A fatal exit while the world stands (traffic control and its air bases
// included) ends with status 3, the box and the last line, and nothing the
// sanitizers would report: no static destructor runs over freed world state.
TEST_P(FatalExit, EndsWithItsStatusAndTextAndNothingElse) {
    const FatalCase c = GetParam();
    Env env;
    if (c.mission) env.emplace_back("VEXDATA", WithMission(c.mission));
    if (c.missing) env = {{"VEXDATA", DataWithout({c.missing})}, {"VEXMSGBOX", "IDCANCEL"}};
    const Outcome result = Fly(env);
    EXPECT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.code, 3) << result.log << result.err;
    EXPECT_NE(result.log.find(std::string("MessageBoxA \"Debug fatal exit\": \"") + c.text), std::string::npos)
        << result.log;
    EXPECT_EQ(LastLine(result.log), "Th-th-that's all folks!");
    EXPECT_TRUE(NoSanitizerReport(result.err)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    InAFlight, FatalExit,
    testing::Values(FatalCase{"PlayerLegion",
                              "base 1 1 0 2000 2000 0 \"Field\"\nlegion 1 1 0 1000 1000 0 0 \"Mine\" types 60\n",
                              nullptr, "Player owned legion!!!"},
                    FatalCase{"PlayerBattleGroup",
                              "base 1 1 0 2000 2000 0 \"Field\"\n"
                              "battlegroup 1 1 0 30000 12000 0 0 4 2 \"Mine\"\nship 40\n",
                              nullptr, "Player owned BattleGroup!!!"},
                    FatalCase{"NoFlightArt", nullptr, "flyart.nob", "Could not find resource data file: flyart.nob"}),
    [](const testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

// SIGTERM in the middle of a flight: the flight ends as the pilot's Quit
// ends it, the normal shutdown runs, the recording is a whole WAV and no
// lock file of the named objects is left; the status tells of the signal.
TEST_F(Faults, ASignalQuitsAsQuitDoes) {
    const pid_t pid = Start({{"VEXFLIGHTFRAMES", ""}, {"VEXSOUNDWAV", "rec.wav"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (Log().find("Player: ground start") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGTERM);
    const Outcome result = Wait(pid);
    EXPECT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.code, 128 + SIGTERM) << result.log;
    EXPECT_NE(result.log.find("STATUS: Signal: SIGTERM, quitting as Quit does"), std::string::npos);
    EXPECT_NE(result.log.find("STATUS: Flight: end with code 0"), std::string::npos);
    EXPECT_EQ(LastLine(result.log), "STATUS: Shutdown: done");
    EXPECT_TRUE(NoSanitizerReport(result.err)) << result.err;
    const std::string wav = vextest::ReadFile(run.file("rec.wav"));
    ASSERT_GT(wav.size(), 44u);
    uint32_t riff = 0, data = 0;
    std::memcpy(&riff, wav.data() + 4, 4);
    std::memcpy(&data, wav.data() + 40, 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(riff + 8u, wav.size());
    EXPECT_EQ(data + 44u, wav.size());
    for (const fs::directory_entry& entry : fs::directory_iterator(runtime))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// A second signal does not wait for the shutdown the first one asked for.
TEST(QuitSignals, ASecondSignalEndsAtOnce) {
    const vextest::ChildResult result = vextest::RunInChild([] {
        platform::QuitOnSignals();
        raise(SIGTERM);
        if (platform::QuitSignal() != SIGTERM) _exit(70);
        raise(SIGTERM);
        _exit(71);
    });
    EXPECT_FALSE(result.exited) << result.code;
    EXPECT_EQ(result.code, SIGTERM);
}

// A file-size limit stands for a full disk (SIGXFSZ ignored, so that the
// write fails instead of ending the process).
void LimitFiles(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(93);
}

// The log cut by the disk: said once on stderr and in the exit status.
TEST_F(Faults, ALogThatCannotBeWrittenIsSaidOnceAndInTheStatus) {
    const Outcome result = Fly({}, [] { LimitFiles(8 * 1024); });
    if (result.exited && result.code == 93) GTEST_SKIP() << "no file-size limit can be set here";
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.code, 74) << result.err;  // EX_IOERR
    EXPECT_EQ(Count(result.err, "ERROR: cannot write the log VexRuntime.ERR"), 1) << result.err;
    EXPECT_LE(result.log.size(), 8u * 1024);
}

// A recording the disk cannot hold is an ERROR and leaves no cut WAV (nor
// its temporary file); an earlier recording of that name stays whole.
TEST_F(Faults, ARecordingThatCannotBeWrittenLeavesNoCutFile) {
    vextest::WriteFile(run.file("rec.wav"), "the last run's recording");
    const Outcome result = Fly({{"VEXSOUNDWAV", "rec.wav"}, {"VEXFLIGHTFRAMES", "900"}},
                           [] { LimitFiles(2 * 1024 * 1024); });
    if (result.exited && result.code == 93) GTEST_SKIP() << "no file-size limit can be set here";
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(Count(result.log, "ERROR: sound: cannot write the recording rec.wav"), 1) << result.log;
    EXPECT_EQ(vextest::ReadFile(run.file("rec.wav")), "the last run's recording");
    EXPECT_FALSE(fs::exists(run.file("rec.wav.part")));
    EXPECT_EQ(LastLine(result.log), "STATUS: Shutdown: done");
}

// A mission line that cannot be read stops the flight before it starts,
// with the file and the line, and the run ends with a code of its own.
TEST_F(Faults, AnUnreadableMissionDoesNotFly) {
    const Outcome result = Fly({{"VEXDATA", WithMission("base 1 1 0 2000 2000 0 \"Field\"\nbase one\n")}});
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.code, kExitMissionUnreadable) << result.log;
    EXPECT_NE(result.log.find("/testmsn.txt line 2: "), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("ERROR: Flight: The mission cannot be read: the flight does not start."),
              std::string::npos);
    EXPECT_EQ(result.log.find("Simulator::PreStartInitialise"), std::string::npos);
    EXPECT_EQ(LastLine(result.log), "STATUS: Shutdown: done");
}

// VEXDATA that names no folder is said before the first archive fails.
TEST_F(Faults, AVexDataThatNamesNoFolderSaysSo) {
    const Outcome result = Fly({{"VEXDATA", run.file("nowhere") + ":" + run.file("nor-here")}});
    EXPECT_EQ(result.code, 3);
    const size_t said = result.log.find("ERROR: VEXDATA (" + run.file("nowhere"));
    const size_t failed = result.log.find("Could not add resource data file");
    ASSERT_NE(said, std::string::npos) << result.log;
    EXPECT_LT(said, failed);
}

struct BindingCase {
    const char* name;
    const char* content;  // of the user's qxplayE.ini; null: a folder of that name
    const char* warning;
};

class BrokenBindings : public Faults, public testing::WithParamInterface<BindingCase> {};

// A user's binding file that gives the keyboard nothing: a WARNING naming it
// and what is wrong, and the data set's bindings fly the circuit's
// catapult launch.
TEST_P(BrokenBindings, WarnAndUseTheDefaults) {
    const BindingCase c = GetParam();
    const std::string file = run.file("qxplayE.ini");
    if (c.content)
        vextest::WriteFile(file, c.content);
    else
        fs::create_directory(file);
    const Outcome result =
        Fly({{"VEXINPUT", vextest::DataSet() + "/input/circuit.txt"}, {"VEXFLIGHTFRAMES", "400"}});
    EXPECT_EQ(result.code, 0) << result.log;
    EXPECT_NE(result.log.find("WARNING: key bindings " + file + " " + c.warning +
                              "; the data set's default bindings are used"),
              std::string::npos)
        << result.log;
    EXPECT_NE(result.log.find("Player: catapult shot at"), std::string::npos) << result.log;
}

INSTANTIATE_TEST_SUITE_P(
    UserFile, BrokenBindings,
    testing::Values(BindingCase{"Empty", "", "is empty"},
                    BindingCase{"NoKeyboard", "[Mouse]\nMouse_Button1Down=Gun\n", "has no [Keyboard] section"},
                    BindingCase{"Folder", nullptr, "cannot be read (it is a folder)"}),
    [](const testing::TestParamInfo<BindingCase>& info) { return std::string(info.param.name); });

// No binding file anywhere: said, and no key does anything.
TEST_F(Faults, MissingBindingsAreSaid) {
    const Outcome result = Fly({{"VEXDATA", DataWithout({"qxplayE.ini"})},
                            {"VEXINPUT", vextest::DataSet() + "/input/circuit.txt"},
                            {"VEXFLIGHTFRAMES", "400"}});
    EXPECT_EQ(result.code, 0) << result.log;
    EXPECT_NE(result.log.find("WARNING: key bindings qxplayE.ini is missing; no key is bound"), std::string::npos)
        << result.log;
    EXPECT_EQ(result.log.find("Player: catapult shot at"), std::string::npos);
}

}  // namespace
