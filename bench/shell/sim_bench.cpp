// The simulation's cost of one frame: the shell's own frame with nothing to
// simulate (the baseline), and the frames of the default data set's mission
// as the program flies it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/battlemgr.h"
#include "net/netconn.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "shell/simulator.h"
#include "world/objman.h"
#include "world/wod.h"


namespace {

namespace fs = std::filesystem;

// What the program's frame statistics say about its flight.
struct Figures {
    unsigned frames = 0;
    double meanMs = 0.0;
    double maxMs = 0.0;
    bool found = false;
};

std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The program and vexdata are built beside this benchmark.
fs::path Programs() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A scratch folder for the run, removed at exit.
const fs::path& Scratch() {
    static const struct Folder {
        fs::path path;
        Folder() {
            char pattern[] = "/tmp/simbenchXXXXXX";
            if (const char* made = mkdtemp(pattern)) path = made;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) fs::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

// VEXDATA when set, else the default data set built once into the scratch
// folder (and VEXDATA set to it); empty when it cannot be built.
const fs::path& DataSet() {
    static const fs::path data = [] {
        if (const char* set = std::getenv("VEXDATA"); set && *set) return fs::path(set);
        if (Scratch().empty()) return fs::path();
        const fs::path built = Scratch() / "data";
        const std::string command = Quoted(Programs() / "vexdata") + " " +
                                    Quoted(fs::path(VEX_SOURCE_DIR) / "data") + " " + Quoted(built) + " > /dev/null";
        if (std::system(command.c_str()) != 0) return fs::path();
        setenv("VEXDATA", built.c_str(), 1);
        return built;
    }();
    return data;
}

// Ten simulated minutes of the mission, headless on the manual clock at 30
// frames a second with seed 1 and the catapult script, in a run folder of
// its own; the simulation's share of the frames from the program's own line.
Figures FlyMission(const fs::path& data) {
    const fs::path run = Scratch() / "run";
    fs::create_directories(run);
    fs::remove(run / "VexRuntime.ERR");
    const std::string command =
        "cd " + Quoted(run) + " && VEXHEADLESS=1 VEXUIMODULE=PHASEHUB.DLL VEXPANELHUB=1,0 VEXMANUALCLOCK=1 VEXCAMPAIGNSEED=1 VEXFPSLIMIT=30 "
        "VEXFLIGHTFRAMES=18000 VEXFRAMESTATS=1 VEXDATA=" + Quoted(data) +
        " VEXINPUT=" + Quoted(data / "input" / "catapult.txt") + " VEXSETTINGS=" + Quoted(run / "vexsettings.ini") +
        " VEXREGISTRY=" + Quoted(run / "registry.ini") + " VEXOBJECTS=simbench" + std::to_string(getpid()) + " " +
        Quoted(Programs() / "vexsim") + " > /dev/null 2>&1";
    Figures figures;
    if (std::system(command.c_str()) != 0) return figures;
    std::ifstream log(run / "VexRuntime.ERR");
    for (std::string line; std::getline(log, line);)
        if (std::sscanf(line.c_str(), "STATUS: Simulator: %u frames, simulation %lf ms a frame on average, %lf ms",
                        &figures.frames, &figures.meanMs, &figures.maxMs) == 3)
            figures.found = true;
    return figures;
}

}  // namespace

// The baseline: the frame with nothing to simulate.
static void EmptyFrame(benchmark::State& state) {
    if (DataSet().empty()) {
        state.SkipWithError("no data set");
        return;
    }
    GameClock::Init();
    ResInit(GameClock::RealTime, false, 0x4000, 200000);
    {
        // Gone before the resource system ends: the database holds its table.
        WOD database;
        ObjectManager objects;
        NetConnection connection(nullptr);
        g_WOD = &database;
        g_ObjectManager = &objects;
        g_NetConnection = &connection;
        BattleMgr::Create(1);
        BattleMgr::Create(2);
        Simulator simulator;
        for (auto _ : state) simulator.Frame();
        BattleMgr::Destroy(1);
        BattleMgr::Destroy(2);
        g_WOD = nullptr;
        g_ObjectManager = nullptr;
        g_NetConnection = nullptr;
    }
    ResTerm();
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);

// One iteration is one whole flight; its time is the mean simulation share
// of a frame, the longest frame a counter.
static void MissionFrame(benchmark::State& state) {
    for (auto _ : state) {
        const Figures figures = DataSet().empty() ? Figures{} : FlyMission(DataSet());
        if (!figures.found) {
            state.SkipWithError("the flight gave no frame statistics");
            break;
        }
        state.SetIterationTime(figures.meanMs / 1000.0);
        state.counters["frames"] = figures.frames;
        state.counters["max_ms"] = figures.maxMs;
    }
}
BENCHMARK(MissionFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
