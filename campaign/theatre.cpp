#include "campaign/theatre.h"

#include "platform/arena.h"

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
