#include "campaign/theatre.h"

#include "platform/arena.h"

namespace {

bool ValidSide(int side) { return side >= 0 && side < Theatre::kSides; }

}  // namespace

int Node::NumGroups(int side) const { return ValidSide(side) ? static_cast<int>(groups[side].size()) : 0; }

WOID Node::GroupId(int side, int index) const {
    if (index < 0 || index >= NumGroups(side)) return WOID::Null();
    return groups[side][index];
}

CATC::~CATC() = default;

TheatreMan::~TheatreMan() {
    // The squadrons leave their flights before the registry deletes them;
    // the battle groups are the records', not the registry's.
    squadrons.clear();
    Clear();
    for (StdBattleGroup* record : battleRecords_) {
        record->Destroy();
        platform::LowFree(record);
    }
}

Node* TheatreMan::NodeAt(int index) const {
    return index >= 0 && index < NodeCount() ? nodes[size_t(index)].get() : nullptr;
}

CATC* TheatreMan::CATCAt(int index) const {
    return index >= 0 && index < CATCCount() ? airBases[size_t(index)].get() : nullptr;
}

StdBattleGroup* TheatreMan::NewBattleGroup() {
    auto* record = static_cast<StdBattleGroup*>(platform::LowAllocZeroed(StdBattleGroup::kRecordSize));
    StdBattleGroup::Construct(record);
    battleRecords_.push_back(record);
    return record;
}

MissionExtra TheatreMan::ExtraOf(WOID id) const {
    const auto it = extras_.find(id.Word());
    return it == extras_.end() ? MissionExtra() : it->second;
}
