// The loadout tables of camptabl.nob (the step "shell" writes the archive):
// resource 60001 holds the standard loadouts (the rest of the campaign
// tables comes with the planner; layout in tools/loadout/loadoutwriter.h),
// 60003-60005 stay empty, 60007 is the hardpoint slot table and 60021 the
// front end's weapon list, all from data/campaign/loadout.txt.
#pragma once

#include "tools/lib/vextools.h"
#include "tools/nob/nobwriter.h"

// Adds the entries up to 60021 to the empty campaign-table archive; false,
// logged, when the source cannot be read.
bool AddLoadoutTables(vextools::Context& context, nob::Archive& campaignTables);
