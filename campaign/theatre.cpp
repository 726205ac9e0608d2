#include "campaign/theatre.h"

namespace {

template <class T>
T* At(const std::vector<std::unique_ptr<T>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index].get() : nullptr;
}

bool ValidSide(int side) { return side >= 0 && side < Theatre::kSides; }

}  // namespace

bool AirTaskingOrderElement::ContainsPlayer() const {
    if ((flags & kHoldsPlayer) == 0) return false;
    for (const AircraftLineout* lineout : lineouts)
        if (lineout && lineout->owner == AircraftLineout::kLocalPlayer) return true;
    return false;
}

int Node::NumGroups(int side) const { return ValidSide(side) ? static_cast<int>(groups[side].size()) : 0; }

WOID Node::GroupId(int side, int index) const {
    if (index < 0 || index >= NumGroups(side)) return WOID::Null();
    return groups[side][index];
}

CATC::~CATC() = default;

Theatre::~Theatre() = default;

AirTaskingOrderElement* Theatre::FlightAt(int side, int index) const {
    return ValidSide(side) ? At(flights[side], index) : nullptr;
}

PlacedGroup* Theatre::PlacedGroupAt(int side, int index) const {
    return ValidSide(side) ? At(placedGroups[side], index) : nullptr;
}

StdBattleGroup* Theatre::BattleGroupAt(int side, int index) const {
    return ValidSide(side) ? At(battleGroups[side], index) : nullptr;
}

StaticGroup* Theatre::StaticGroupAt(int index) const { return At(staticGroups, index); }
Node* Theatre::NodeAt(int index) const { return At(nodes, index); }
CATC* Theatre::CATCAt(int index) const { return At(airBases, index); }

int Theatre::FlightCount(int side) const { return ValidSide(side) ? static_cast<int>(flights[side].size()) : 0; }
int Theatre::PlacedGroupCount(int side) const {
    return ValidSide(side) ? static_cast<int>(placedGroups[side].size()) : 0;
}
int Theatre::BattleGroupCount(int side) const {
    return ValidSide(side) ? static_cast<int>(battleGroups[side].size()) : 0;
}
