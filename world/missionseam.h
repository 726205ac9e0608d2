// The calls the object manager makes into parts of the program that are
// still being built: the theatre's groups and the groups made from them,
// and the air traffic control's home test. Each answers as that part does
// when it has nothing to give; when a part arrives, its function here gives
// way to the real call named beside it.
#pragma once

#include "shell/woid.h"

class ATC;
class Flight;
class Theatre;
class WOGroup;

namespace missionseam {

// ---- the theatre's groups of a side and the groups made from them
//      (Theatre::BattleGroupAt and BattleGroup, the flight list and Flight,
//      Theatre::PlacedGroupAt and Legion, TheatreMan::StaticGroupAt and
//      Cluster). No mission has groups before the flights arrive.
inline int BattleGroupCount(Theatre* theatre, int side) { return (void)theatre, (void)side, 0; }
inline WOGroup* MakeBattleGroup(Theatre* theatre, int side, int index) {
    return (void)theatre, (void)side, (void)index, nullptr;
}
inline int FlightCount(Theatre* theatre, int side) { return (void)theatre, (void)side, 0; }
inline Flight* MakeFlight(Theatre* theatre, int side, int index) {
    return (void)theatre, (void)side, (void)index, nullptr;
}
inline int PlacedGroupCount(Theatre* theatre, int side) { return (void)theatre, (void)side, 0; }
inline WOGroup* MakeLegion(Theatre* theatre, int side, int index) {
    return (void)theatre, (void)side, (void)index, nullptr;
}
inline int StaticGroupCount(Theatre* theatre) { return (void)theatre, 0; }
inline WOGroup* MakeCluster(Theatre* theatre, int index) { return (void)theatre, (void)index, nullptr; }

// ---- air traffic control (the home test of ATC): no traffic control
//      exists yet, so none serves a flight.
inline bool Serves(const ATC* control, const Flight* flight) { return (void)control, (void)flight, false; }

}  // namespace missionseam
