// The shell's own cost of one simulation frame: the program's links to the
// first forms of the neighbours, which have nothing to do yet.
#include <benchmark/benchmark.h>

#include "control/battlemgr.h"
#include "net/netconn.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "shell/simulator.h"
#include "world/objman.h"
#include "world/wod.h"

static void EmptyFrame(benchmark::State& state) {
    GameClock::Init();
    ResInit(GameClock::RealTime, false, 0x4000, 200000);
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
    ResTerm();
}
BENCHMARK(EmptyFrame);

BENCHMARK_MAIN();
