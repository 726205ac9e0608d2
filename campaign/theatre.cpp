#include "campaign/theatre.h"

#include "outside/corekit/corekit.h"
#include "platform/arena.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"

CATC::~CATC() = default;

MissionTheatre::~MissionTheatre() {
    // The squadrons leave their flights before the registry deletes them;
    // the battle groups are the records', not the registry's.
    squadrons.clear();
    Clear();
    for (StdBattleGroup* record : battleRecords_) {
        record->Destroy();
        platform::LowFree(record);
    }
}

CATC* MissionTheatre::CATCAt(int index) const {
    return index >= 0 && index < CATCCount() ? airBases[size_t(index)].get() : nullptr;
}

void MissionTheatre::MakeCarrierBases(const TheatreMan* decks) {
    if (!decks || decks == this || decks->CarrierAirfieldCount() == 0 || AirBaseCount() > 0) return;
    for (const auto& station : airBases) {
        if (!station || station->basing != CATC::kCarrier) continue;
        // The mission names its carrier's deck and battle group.
        CarrierAirfield* deck = nullptr;
        for (int i = 0; !deck && i < decks->CarrierAirfieldCount(); ++i)
            if (CarrierAirfield* each = decks->CarrierAirfieldAt(i); each && station->name == each->Name()) deck = each;
        const StdBattleGroup* group = BattleGroupAt(station->side, station->shipGroup[1] / 2);
        if (!deck || !group) {
            debug("Traffic control: carrier %s has %s: its plain deck answers\n", station->name.c_str(),
                  deck ? "no battle group" : "no carrier airfield of its name");
            continue;
        }
        auto* base = new CarrierAirBase(deck, group->Id());
        base->SetBasing(AirBase::kCarrier);
        AddAirBase(base, true);
    }
    CreateCATCs();
}

StdBattleGroup* MissionTheatre::NewBattleGroup() {
    auto* record = static_cast<StdBattleGroup*>(platform::LowAllocZeroed(StdBattleGroup::kRecordSize));
    StdBattleGroup::Construct(record);
    battleRecords_.push_back(record);
    return record;
}

MissionExtra MissionTheatre::ExtraOf(WOID id) const {
    const auto it = extras_.find(id.Word());
    return it == extras_.end() ? MissionExtra() : it->second;
}
