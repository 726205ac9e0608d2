// The record the theatre fuzz target reads: each tag holds one record of
// the theatre's families, by class type where the family has one.
#pragma once

#include "outside/fieldbook/fieldbook.h"

namespace theatrefuzz {

enum HolderTag : int {
    kGroup = 8,        // CampaignGroup by type (flights, placed, static groups)
    kTarget = 9,       // MissionTarget by type
    kObject = 10,      // PersistentCampaignObject by type
    kSquadron = 11,    // "A Squadron of Aircraft"
    kBattleGroup = 12, // "Standard Battle Group"
    kPassive = 13,     // a passive-object record
    kCluster = 14,     // a cluster record
    kState = 15,       // a static group's state record, read into the last static group
};

inline TagScope& Holder() {
    static TagScope scope("Theatre Fuzz", nullptr, 1);
    return scope;
}

}  // namespace theatrefuzz
