// The battle groups of the theatre the object manager builds the mission's
// groups from.
#pragma once

#include "shell/woid.h"

class TheatreMan;
class WOGroup;

namespace missionseam {

// ---- the theatre's battle groups and the groups made from them.
int BattleGroupCount(TheatreMan* theatre, int side);
WOGroup* MakeBattleGroup(TheatreMan* theatre, int side, int index);

}  // namespace missionseam
