// Fuzzes the readers of the theatre's records: groups by type (flights with
// lineouts, waypoints and targets; placed and static groups), mission
// targets, persistent objects, squadrons, battle groups and the theatre
// file's object records. Loaded groups go into a registry by their stored
// numbers, squadrons find their flights there, and everything loaded is
// saved again. An input is tried as a whole file, then as the body of a
// file with a header made to fit it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/theatre/holder.h"
#include "fuzz/support/tagfile.h"
#include "outside/corekit/corekit.h"
#include "platform/arena.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/oolall.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatre.h"

namespace {

// Holds what one pass over an input loads, and the file it is saved to. LoadAll opens the output,
// then has ReadTag called with this state for the tags of each record. ReadTag loads an object,
// saves it, and either hands it to the theatre, keeps it in a list here, or deletes it. The
// destructor frees the listed objects and clears the theatre.
struct Loaded {
    Theatre theatre;
    std::vector<Squadron*> squadrons;
    std::vector<StdBattleGroup*> battle;
    StaticGroup* lastStatic = nullptr;
    Fieldbook out;

    // Squadrons go first, while the flights they may have found still exist. The theatre is
    // cleared before the battle groups it was given are freed. Those were built in arena blocks,
    // so they need Destroy and LowFree instead of delete.
    ~Loaded() {
        for (Squadron* s : squadrons) delete s;
        theatre.Clear();
        for (StdBattleGroup* b : battle) {
            b->Destroy();
            platform::LowFree(b);
        }
    }
};

void ReadTag(void* state, Fieldbook& file, Tag& tag) {
    Loaded& l = *static_cast<Loaded*>(state);
    switch (tag.Number()) {
        case theatrefuzz::kGroup: {
            CampaignGroup* group = CampaignGroup::LoadByType(file);
            if (!group) break;
            group->SaveByType(l.out);
            // Stays false for a group that matches none of the casts below, so that group is
            // deleted too.
            bool kept = false;
            const int side = group->Id().Side();
            if (auto* flight = dynamic_cast<AirTaskingOrderElement*>(group)) {
                kept = l.theatre.AddFlight(flight, false, side, side == 4);
            } else if (auto* placed = dynamic_cast<PlacedGroup*>(group)) {
                kept = l.theatre.AddPlacedGroup(placed, false, side);
                (void)placed->MemberPositions();
            } else if (auto* stat = dynamic_cast<StaticGroup*>(group)) {
                kept = l.theatre.AddStaticGroup(stat, false);
                // Set only for a group the theatre accepted, so a later kState tag does not reach
                // one deleted below.
                if (kept) l.lastStatic = stat;
            }
            // An accepted group is left to the theatre; a refused one still belongs to this
            // function.
            if (!kept) delete group;
            break;
        }
        case theatrefuzz::kTarget:
            if (MissionTarget* target = MissionTarget::LoadByType(file)) {
                target->SaveByType(l.out);
                (void)target->Name();
                (void)target->TargetId();
                delete target;
            }
            break;
        case theatrefuzz::kObject:
            if (PersistentCampaignObject* object = PersistentCampaignObject::LoadByType(file)) {
                object->SaveByType(l.out);
                object->SaveState(l.out);
                delete object;
            }
            break;
        case theatrefuzz::kSquadron: {
            auto* squadron = new Squadron;
            Squadron::BeginLoad(&l.theatre, 1);
            // The result is not checked: even a squadron that failed to load is saved and listed,
            // so the destructor frees it.
            squadron->LoadWithinScope(file);
            Squadron::EndLoad();
            squadron->SaveWithinScope(l.out);
            l.squadrons.push_back(squadron);
            break;
        }
        case theatrefuzz::kBattleGroup: {
            // The record is constructed in place in a zeroed arena block, which is why it is not
            // made with new.
            auto* group = static_cast<StdBattleGroup*>(platform::LowAllocZeroed(StdBattleGroup::kRecordSize));
            StdBattleGroup::Construct(group);
            group->Load(file);
            group->Save(l.out);
            // Listed before the theatre is asked, so a refused group is freed as well.
            l.battle.push_back(group);
            // The mask keeps the side passed on within 0 to 7: a stored 9 becomes 1.
            if (!l.theatre.AddBattleGroup(group, false, group->Id().Side() & 7)) break;
            break;
        }
        case theatrefuzz::kPassive:
            if (SingleStaticGroup* group = LoadPassiveObject(file)) {
                group->SaveByType(l.out);
                if (!l.theatre.AddStaticGroup(group, true)) delete group;
            }
            break;
        case theatrefuzz::kCluster:
            if (StaticGroup* group = LoadCluster(file)) {
                group->SaveByType(l.out);
                if (!l.theatre.AddStaticGroup(group, true)) delete group;
            }
            break;
        case theatrefuzz::kState:
            // State has no object of its own here; it is loaded over the last static group kept
            // from a kGroup tag. Without one, the tag is passed over.
            if (l.lastStatic) {
                l.lastStatic->LoadWithinScope(file);
                l.lastStatic->SaveState(l.out);
            }
            break;
        default: file.UnhandledTag(tag, "Fuzz doesn't understand");
    }
}

void LoadAll(Fieldbook& file) {
    Loaded l;
    // The output must be open before the first record is read, because ReadTag saves each object
    // as soon as it is loaded.
    l.out.OpenForWrite();
    l.out.OpenScope(theatrefuzz::Holder());
    l.out.PutTag(8);
    // Both load brackets span the whole loop, so flights and targets from all records fall within
    // the same one.
    AirTaskingOrderElement::BeginLoad(&l.theatre);
    MissionTarget::BeginLoad(&l.theatre, 1);
    // A record that fails to load ends the loop, since the file might otherwise stay at it
    // forever.
    while (file.AtRecord())
        if (!file.LoadWithinScope(theatrefuzz::Holder(), &l, ReadTag)) break;
    MissionTarget::EndLoad();
    AirTaskingOrderElement::EndLoad();
    // Runs after all loading, so it acts on everything the theatre accepted.
    l.theatre.ChangeOwner(1, 2);
    l.theatre.ClearTurnGroups();
    l.out.CloseScope();
    (void)l.out.Bytes();
    // TryTagFile opens the same Fieldbook again for the sealed attempt, so it has to be closed
    // here.
    file.Close();
}

}  // namespace

// LoadAll runs once for each form of the input that opens, with a fresh Loaded each time, so no
// groups carry over between them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexfuzz::TryTagFile(data, size, LoadAll);
    return 0;
}
