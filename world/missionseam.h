// The battle groups of the theatre the object manager builds the mission's
// groups from.
#pragma once

#include "shell/woid.h"

class MissionTheatre;
class WOGroup;

namespace missionseam {

// ---- the theatre's battle groups and the groups made from them.
int BattleGroupCount(MissionTheatre* theatre, int side);
WOGroup* MakeBattleGroup(MissionTheatre* theatre, int side, int index);

}  // namespace missionseam
