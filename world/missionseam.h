// The calls the object manager makes into parts of the program that are
<<<<<<< HEAD
// still being built: the theatre's groups and the groups made from them,
// and the air traffic control's home test. Each answers as that part does
// when it has nothing to give; when a part arrives, its function here gives
// way to the real call named beside it.
=======
// still being built: the campaign's player target and the battle groups. Each
// answers as that part does when it has nothing to give; when a part
// arrives, its function here gives way to the real call named beside it.
>>>>>>> x16a
#pragma once

#include "shell/woid.h"

class Theatre;
class WOGroup;

namespace missionseam {

<<<<<<< HEAD
// ---- the theatre's groups of a side and the groups made from them
//      (Theatre::BattleGroupAt and BattleGroup, the flight list and Flight,
//      Theatre::PlacedGroupAt and Legion, TheatreMan::StaticGroupAt and
//      Cluster). No mission has groups before the flights arrive.
=======
// ---- the campaign (Campaign::PlayerTargetId)
inline WOID PlayerTargetId() { return WOID::Null(); }

// ---- the theatre's battle groups and the groups made from them
//      (Theatre::BattleGroupAt and BattleGroup): the battle groups come
//      with the ships.
>>>>>>> x16a
inline int BattleGroupCount(Theatre* theatre, int side) { return (void)theatre, (void)side, 0; }
inline WOGroup* MakeBattleGroup(Theatre* theatre, int side, int index) {
    return (void)theatre, (void)side, (void)index, nullptr;
}

}  // namespace missionseam
