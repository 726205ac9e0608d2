// A side's naval battle groups: which of its side table's groups join the
// theatre, and their part of the side's first record.
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/tessel/tessel.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"

namespace {

// Matches by address, so the group must be the side table's own object; an equal copy would not be
// found. The theatre's list is the record of which groups have been chosen.
bool BattleGroupInTheatre(const TheatreMan& theatre, int side, const StdBattleGroup* group) {
    for (int i = 0; i < theatre.BattleGroupCount(side); ++i)
        if (theatre.BattleGroupAt(side, i) == group) return true;
    return false;
}

}  // namespace

// Ids count up from kFirstSeaZone, and an id below it or past the last sea zone gives null, so
// callers may pass an unchecked id from a request or a stored record.
TactSeaZone* SideManager::RequestedSeaZone(int zoneId) const {
    const int index = zoneId - TheatreMan::kFirstSeaZone;
    return index >= 0 && index < theatre_.SeaZoneCount() ? theatre_.SeaZoneAt(index) : nullptr;
}

void SideManager::SelectBattleGroups(const GenerationRequest* request) {
    if (!request) return;
    if (request->GenerateBattleGroups()) {
        for (int i = 0; i < table_.NumBattleGroups(); ++i)
            if (StdBattleGroup* group = table_.BattleGroupAt(i); group && !BattleGroupInTheatre(theatre_, side_, group))
                theatre_.AddBattleGroup(group, true, side_);
    } else {
        debug(" - processing %d override requests\n", request->NumberZoneRequests());
        // Every check on a request comes before the first change, so a refused request leaves the
        // theatre, the zone and the group as they were.
        for (int r = 0; r < request->NumberZoneRequests(); ++r) {
            const ZoneRequest& zone = *request->ZoneRequestAt(r);
            if (!zone.Active() || zone.BattleGroupRequested() == ZoneRequest::NO_BATTLE_GROUP ||
                zone.BattleGroupSide() != side_)
                continue;
            TactSeaZone* sea = RequestedSeaZone(zone.ZoneId());
            if (!sea) {
                debug("ERROR: battle group %d requested for side %d in zone %d, which is no sea zone; ignored\n",
                      zone.BattleGroupRequested(), side_, zone.ZoneId());
                continue;
            }
            StdBattleGroup* group = table_.BattleGroupAt(zone.BattleGroupRequested());
            if (!group) {
                debug("ERROR: Trying to select invalid Battle Group %d\n", zone.BattleGroupRequested());
                continue;
            }
            // A group joins the theatre once and a sea zone takes one group, so of two requests
            // for the same zone the first in the list wins.
            if (BattleGroupInTheatre(theatre_, side_, group) || sea->BattleGroup()) {
                debug("ERROR: battle group %d or sea zone %d already taken for side %d; the request is ignored\n",
                      zone.BattleGroupRequested(), zone.ZoneId(), side_);
                continue;
            }
            theatre_.AddBattleGroup(group, true, side_);
            // The link is kept at both ends: the zone points to the group, and the group holds the
            // zone's id and geometry.
            sea->SetBattleGroup(group);
            group->SetSeaZone(sea->Id(), sea->Position(), sea->ZoneLevel(), sea->FunctionalRadius(),
                              sea->RadiusBuffer());
        }
    }
    // Runs after either way of choosing. Groups that already have members keep them.
    for (int i = 0; i < theatre_.BattleGroupCount(side_); ++i)
        if (StdBattleGroup* group = theatre_.BattleGroupAt(side_, i); group && group->NumMembers() == 0)
            group->CreateShips();
}

void SideManager::SaveBattleGroups(Fieldbook& file) const {
    file.OpenScope(Scope());
    // The groups of the table in the theatre: one not chosen stays out.
    for (int i = 0; i < table_.NumBattleGroups() && i < 256; ++i) {
        const StdBattleGroup* group = table_.BattleGroupAt(i);
        if (!group || !BattleGroupInTheatre(theatre_, side_, group)) continue;
        file.PutTag(20);
        // The table index is stored in one byte, which is why the loop stops at 256: index 256
        // would be written as 0.
        file.PutByte(static_cast<uint8_t>(i));
        group->Save(file);
    }
    file.CloseScope();
}

// The tag must already have been read, for this starts at the index byte that SaveBattleGroups
// writes after it.
void SideManager::LoadBattleGroup(Fieldbook& file) {
    const int index = file.GetByte();
    StdBattleGroup* group = table_.BattleGroupAt(index);
    if (!group) {
        debug("ERROR: %s: side %d: battle group %d: the side table has none of that number; it is skipped\n",
              file.FileName(), side_, index);
        return;
    }
    if (BattleGroupInTheatre(theatre_, side_, group)) {
        debug("ERROR: %s: side %d: battle group %d stored twice; the second is skipped\n", file.FileName(), side_,
              index);
        return;
    }
    group->Clear();
    // The group is loaded before the theatre is given it. If either step fails, the group is
    // cleared so that no half-read data stays in the side table.
    if (!group->Load(file) || !theatre_.AddBattleGroup(group, false, side_)) {
        debug("ERROR: %s: side %d: battle group %d does not load or its id is taken; it is skipped\n",
              file.FileName(), side_, index);
        group->Clear();
        return;
    }
    // A negative zone means none. An id that is no sea zone is passed over too, and the group
    // stays in the theatre.
    if (TactSeaZone* sea = group->seaZone >= 0 ? RequestedSeaZone(group->seaZone) : nullptr) sea->SetBattleGroup(group);
}
