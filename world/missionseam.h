// The calls the object manager makes into parts of the program that are
// still being built: the battle groups. Each answers as that part does when
// it has nothing to give; when a part arrives, its function here gives way
// to the real call named beside it.
#pragma once

#include "shell/woid.h"

class Theatre;
class WOGroup;

namespace missionseam {

// ---- the theatre's battle groups and the groups made from them
//      (Theatre::BattleGroupAt and BattleGroup): the battle groups come
//      with the ships.
inline int BattleGroupCount(Theatre* theatre, int side) { return (void)theatre, (void)side, 0; }
inline WOGroup* MakeBattleGroup(Theatre* theatre, int side, int index) {
    return (void)theatre, (void)side, (void)index, nullptr;
}

}  // namespace missionseam
