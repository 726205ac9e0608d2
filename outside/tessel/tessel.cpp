/*
 * Keeps the state behind a generation request: regeneration delays, player sides, start locations,
 * squadron entries, zone forces and the stock of each object type. Indexes are checked before an
 * array is touched; a bad one changes nothing, and a getter answers it with a neutral value. A
 * side owns its squadron entries on the heap and lists them by pointer, so copying a side has to
 * rebuild that list.
 */
#include "outside/tessel/tessel.h"

namespace {
bool IsMission(int mission) { return mission >= 0 && mission < GenerationRequest::kMissionTypes; }
}  // namespace

GenerationRequest::GenerationRequest() { ClearRegeneration(); }

// Both -1 (not regenerating) and a delay of 0 come back as 0; MissionIsRegeneratable tells them
// apart.
int GenerationRequest::RegenerationDelay(int mission) const {
    return IsMission(mission) && delays_[mission] > 0 ? delays_[mission] : 0;
}

void GenerationRequest::SetRegeneration(int mission, int delayMs) {
    if (IsMission(mission)) delays_[mission] = delayMs < 0 ? 0 : delayMs;
}

void GenerationRequest::ClearMission(int mission) {
    if (IsMission(mission)) delays_[mission] = -1;
}

void GenerationRequest::ClearRegeneration() {
    for (int32_t& delay : delays_) delay = -1;
}

SideRequest& SideRequest::operator=(const SideRequest& other) {
    if (this == &other) return *this;
    // Copies every entry the other side made; the list points at the copies.
    std::vector<std::unique_ptr<ObjectAvailability>> owned;
    BlockList<ObjectAvailability*, 10> squadrons;
    for (const auto& entry : other.owned_) owned.push_back(std::make_unique<ObjectAvailability>(*entry));
    // Copies sit at the same index as their originals, so a listed pointer is translated through
    // its index. An entry taken off the list is copied but stays unlisted.
    for (const ObjectAvailability* listed : other.squadrons_)
        for (size_t i = 0; i < other.owned_.size(); ++i)
            if (other.owned_[i].get() == listed) squadrons.Append(owned[i].get());
    // Moving the vector leaves the entries where they are, so the pointers just collected stay
    // valid.
    owned_ = std::move(owned);
    squadrons_ = std::move(squadrons);
    targetMode_ = other.targetMode_;
    atoMode_ = other.atoMode_;
    defaultMission_ = other.defaultMission_;
    missions_ = other.missions_;
    minRange_ = other.minRange_, maxRange_ = other.maxRange_;
    defaultTargets_ = other.defaultTargets_;
    targets_ = other.targets_;
    return *this;
}

ObjectAvailability* SideRequest::AddSquadron(uint16_t type, uint16_t aircraft) {
    auto entry = std::make_unique<ObjectAvailability>();
    entry->type = type;
    entry->total = aircraft;
    squadrons_.Append(entry.get());
    owned_.push_back(std::move(entry));
    return owned_.back().get();
}

int ZoneRequest::NumStandardForcesRequested(int side) const {
    return side >= 0 && side < kSides ? static_cast<int>(forces_[side].size()) : 0;
}

uint32_t ZoneRequest::StandardForce(int side, int index) const {
    // The count is 0 for a bad side, so this also guards forces_[side].
    if (index < 0 || index >= NumStandardForcesRequested(side)) return 0;
    return forces_[side][static_cast<size_t>(index)];
}

void ZoneRequest::CancelStandardForce(int side, int index) {
    if (index < 0 || index >= NumStandardForcesRequested(side)) return;
    forces_[side].erase(forces_[side].begin() + index);
}

void ZoneRequest::RequestStandardForce(int side, uint32_t force) {
    if (side >= 0 && side < kSides) forces_[side].push_back(force);
}

int GenerationRequest::SideForPlayer(int player) const {
    const int side = player >= 0 && player < kPlayers ? playerSides_[player] : 0;
    return side == 1 ? 1 : 2;
}

void GenerationRequest::SetSideForPlayer(int player, int side) {
    if (player >= 0 && player < kPlayers && (side == 1 || side == 2)) playerSides_[player] = static_cast<uint8_t>(side);
}

bool GenerationRequest::SetPlayerStartLocation(int location) {
    if (location < 1 || location > 3) return false;
    startLocation_ = location;
    return true;
}

bool GenerationRequest::SetNonPlayerStartLocation(int location) {
    if (location < 1 || location > 3) return false;
    nonPlayerStart_ = location;
    return true;
}

void ObjectAvailability::Recover(int n) {
    if (n <= 0) return;
    // Compared before subtracting, so the unsigned count cannot wrap: 5 recovered from 3 used
    // gives 0.
    used = static_cast<uint16_t>(n >= used ? 0 : used - n);
}

int ObjectAvailability::Replenish(int turn) {
    if (replenishPeriod == 0 || replacements == 0 || turn <= 0 || turn % replenishPeriod != 0) return 0;
    // The total stops at 65535: at 65530, 10 replacements add only 5.
    const int room = 0xFFFF - total;
    const int added = replacements < room ? replacements : room;
    total = static_cast<uint16_t>(total + added);
    return added;
}

int ObjectAvailability::TurnsToNextReplenish(int turn) const {
    if (replenishPeriod == 0 || replacements == 0) return kNever;
    // With period 3, turn 4 gives 2, and turn 3 itself gives 3, the wait until turn 6.
    const int into = turn > 0 ? turn % replenishPeriod : 0;
    return replenishPeriod - into;
}
