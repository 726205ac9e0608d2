// The battle groups of the theatre the object manager builds the mission's
// groups from.
#pragma once

#include "shell/woid.h"

class Theatre;
class WOGroup;

namespace missionseam {

// ---- the theatre's battle groups and the groups made from them.
int BattleGroupCount(Theatre* theatre, int side);
WOGroup* MakeBattleGroup(Theatre* theatre, int side, int index);

}  // namespace missionseam
