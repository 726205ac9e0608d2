// The loadout tables of camptabl.nob (the step "shell" writes the archive):
// resources 60001-60005 stay empty until the planner's tables come, 60007
// is the hardpoint slot table and 60021 the front end's weapon list, both
// from data/campaign/loadout.txt.
#pragma once

#include "tools/lib/vextools.h"
#include "tools/nob/nobwriter.h"

// Adds the entries up to 60021 to the empty campaign-table archive; false,
// logged, when the source cannot be read.
bool AddLoadoutTables(vextools::Context& context, nob::Archive& campaignTables);
