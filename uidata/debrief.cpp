// The debriefing data: the mission's results and the campaign's answer.
#include <new>

#include "outside/corekit/corekit.h"
#include "uidata/uidata.h"

namespace {

// The mask of one category with every subcategory and function bit.
WOFlags CategoryMask(int category) { return WOFlags::FromBytes(0, 0x70, static_cast<uint8_t>(category), 0xFF); }

}  // namespace

// The percentage also picks a result band of twenty points: 1 to 20 gives 0, 21 to 40 gives 1 and
// 81 to 100 gives 4. Zero percent shares band 0 with the lowest scores.
void UIDebriefingData::SetMissionEffectiveness(int percent) {
    effectiveness_ = percent;
    result_ = percent == 0 ? 0 : (percent - 1) / 20;
}

// Sides 1 and 2 oppose each other, 4 is its own enemy, and any other accepted side gets 7 as its
// enemy. The pair picks the loss tables behind the friendly and enemy sums, so set it before
// reading those. A side out of range leaves the previous pair in place.
void UIDebriefingData::SetPlayerSide(unsigned char side) {
    if (!UI_WITHIN(side, kUISides, "side")) return;  // so both sides index the tables
    playerSide_ = side;
    enemySide_ = side == 1 ? 2 : side == 2 ? 1 : side == 4 ? 4 : 7;
}

// A type outside the table reads as 0, which a caller can't tell from a type with no kills.
int UIDebriefingData::PlayerFlightKills(unsigned short type) const {
    return UI_WITHIN(type, kUIObjectTypes, "object type") ? kills_.Count(type) : 0;
}

void UIDebriefingData::RecordPlayerFlightKill(unsigned short type) {
    if (UI_WITHIN(type, kUIObjectTypes, "object type")) kills_.Increment(type);
}

int UIDebriefingData::PlayerFriendlyFire(unsigned short type) const {
    return UI_WITHIN(type, kUIObjectTypes, "object type") ? friendlyFire_.Count(type) : 0;
}

void UIDebriefingData::RecordPlayerFriendlyFire(unsigned short type) {
    if (UI_WITHIN(type, kUIObjectTypes, "object type")) friendlyFire_.Increment(type);
}

int UIDebriefingData::Losses(unsigned char side, unsigned short type) const {
    if (!UI_WITHIN(side, kUISides, "side") || !UI_WITHIN(type, kUIObjectTypes, "object type")) return 0;
    return losses_[side].Count(type);
}

// Adds up every type of the side's table that the mask selects, where the overload above reads a
// single counter.
int UIDebriefingData::Losses(unsigned char side, const WOFlags& mask) const {
    return UI_WITHIN(side, kUISides, "side") ? SumKills(losses_[side], mask) : 0;
}

void UIDebriefingData::RecordLosses(unsigned char side, unsigned short type) {
    if (UI_WITHIN(side, kUISides, "side") && UI_WITHIN(type, kUIObjectTypes, "object type"))
        losses_[side].Increment(type);
}

void UIDebriefingData::SetJointRivetThreat(int airToAir, int groundToAir, int electronicWarfare) {
    rivetAir_ = UIThreatLevel(airToAir);
    rivetGround_ = UIThreatLevel(groundToAir);
    rivetEW_ = UIThreatLevel(electronicWarfare);
}

// A null weapon name leaves the shot-down flag as it was, so a flag set by an earlier call stays
// set until ResetMission clears it.
void UIDebriefingData::RecordPlayerDeath(unsigned char casualtyType, unsigned char reason, const char* weaponName) {
    if (weaponName) shotDown_ = true;
    casualtyType_ = casualtyType;
    casualtyReason_ = reason;
    weapon_.Set(weaponName);
}

void UIDebriefingData::RecordTroopLanding(const char* areaName) {
    landing_ = true;
    landingArea_.Set(areaName);
}

// An index without an element gives kUINotAvailable instead of a dereferenced null pointer.
const char* UIDebriefingData::Location(const Locations& list, int index) {
    const UIText* text = UI_ELEMENT(list, index);
    return text ? text->Get() : kUINotAvailable;
}

// The list owns the text once Append succeeds; if Append fails, the text is still ours and is
// deleted here. The nothrow form makes a failed allocation return null, so the name is then
// dropped and the list stays unchanged.
void UIDebriefingData::Record(Locations& list, const char* name) {
    auto* text = new (std::nothrow) UIText;
    QX_MemAssert(text != nullptr, 0, text);
    if (!text) return;
    text->Set(name);
    if (!uidata::Append(list, text, "front-line locations")) delete text;
}

// Walks the whole table, testing the count first so that UIIs runs only for types that were hit.
// With counts of 3 and 2 for two matching types and 5 for one that doesn't match, the sum is 5.
int UIDebriefingData::SumKills(const UICountTable& table, const WOFlags& mask) {
    int sum = 0;
    for (int type = 0; type < kUIObjectTypes; ++type) {
        const int n = table.Count(type);
        if (n != 0 && UIIs(type, mask.Word())) sum += n;
    }
    return sum;
}

// Each sum keeps its mask from its first use.
#define UI_CATEGORY_SUM(getter, table, category)              \
    int UIDebriefingData::getter() const {                    \
        static const WOFlags mask = CategoryMask(category);   \
        return SumKills(table, mask);                          \
    }
// The table argument is expanded inside each getter, so losses_[enemySide_] follows the current
// side on every call; only the mask is kept. While both sides are equal, as after ResetMission,
// the enemy and friendly getters read the same table and return the same sums.
UI_CATEGORY_SUM(FlightEnemyDestroyedAircraft, kills_, WOFlags::kAircraft)
UI_CATEGORY_SUM(FlightEnemyDestroyedVehicles, kills_, WOFlags::kGroundForce)
UI_CATEGORY_SUM(FlightEnemyDestroyedStructures, kills_, WOFlags::kPassive)
UI_CATEGORY_SUM(FlightEnemyDestroyedNavalVessels, kills_, WOFlags::kNaval)
UI_CATEGORY_SUM(PlayerFriendlyDestroyedAircraft, friendlyFire_, WOFlags::kAircraft)
UI_CATEGORY_SUM(PlayerFriendlyDestroyedVehicles, friendlyFire_, WOFlags::kGroundForce)
UI_CATEGORY_SUM(PlayerFriendlyDestroyedStructures, friendlyFire_, WOFlags::kPassive)
UI_CATEGORY_SUM(PlayerFriendlyDestroyedNavalVessels, friendlyFire_, WOFlags::kNaval)
UI_CATEGORY_SUM(EnemyDestroyedAircraft, losses_[enemySide_], WOFlags::kAircraft)
UI_CATEGORY_SUM(EnemyDestroyedVehicles, losses_[enemySide_], WOFlags::kGroundForce)
UI_CATEGORY_SUM(EnemyDestroyedStructures, losses_[enemySide_], WOFlags::kPassive)
UI_CATEGORY_SUM(EnemyDestroyedNavalVessels, losses_[enemySide_], WOFlags::kNaval)
UI_CATEGORY_SUM(FriendlyDestroyedAircraft, losses_[playerSide_], WOFlags::kAircraft)
UI_CATEGORY_SUM(FriendlyDestroyedVehicles, losses_[playerSide_], WOFlags::kGroundForce)
UI_CATEGORY_SUM(FriendlyDestroyedStructures, losses_[playerSide_], WOFlags::kPassive)
UI_CATEGORY_SUM(FriendlyDestroyedNavalVessels, losses_[playerSide_], WOFlags::kNaval)
#undef UI_CATEGORY_SUM

void UIDebriefingData::ResetMission() {
    // Minus one means no result yet; 0 is already a real band in SetMissionEffectiveness.
    result_ = -1;
    bda_ = effectiveness_ = 0;
    actualTimeOnTarget_.Reset();
    landingTime_.Reset();
    flightTime_.Reset();
    assigned_ = 0;
    escorteeSurvival_ = targetDestroyed_ = flightLost_ = squadronLost_ = 0;
    // The same number SetPlayerSide uses as the enemy of a side it has no opponent for.
    playerSide_ = enemySide_ = 7;
    kills_.Clear();
    friendlyFire_.Clear();
    for (UICountTable& table : losses_) table.Clear();
    rivetAir_ = rivetGround_ = rivetEW_ = 0;
    shotDown_ = false;
    casualtyType_ = casualtyReason_ = 0;
    weapon_.Reset();
    landing_ = false;
    landingArea_.Reset();
    // The lists hold pointers to texts that Record allocated, so the elements must be deleted, not
    // just dropped from the list.
    uidata::DeleteAll(allied_);
    uidata::DeleteAll(enemy_);
    uidata::DeleteAll(stalemates_);
    endState_ = kCampaignGoesOn;
    winningSide_ = 0;
}

// Writes one status line, or nothing if any of the three data objects doesn't exist. Each loss
// figure adds the four category sums, so a lost type outside those categories isn't counted. A
// result of -1 in the line means that no effectiveness has been set since the last reset.
void UILogMissionData(const char* when) {
    const UICommonData* common = UICommonData::Instance();
    const UIBriefingData* briefing = UIBriefingData::Instance();
    const UIDebriefingData* d = UIDebriefingData::Instance();
    if (!common || !briefing || !d) return;
    debug("STATUS: UI data: %s: mission type %d, take-off %s, threats %d/%d/%d; flight kills %d aircraft, %d "
          "vehicles, %d structures, %d vessels; friendly losses %d, enemy losses %d; result %d",
          when, common->MissionType(), common->TakeOffTime(), briefing->AirToAirThreat(),
          briefing->GroundToAirThreat(), briefing->EWThreat(), d->FlightEnemyDestroyedAircraft(),
          d->FlightEnemyDestroyedVehicles(), d->FlightEnemyDestroyedStructures(),
          d->FlightEnemyDestroyedNavalVessels(),
          d->FriendlyDestroyedAircraft() + d->FriendlyDestroyedVehicles() + d->FriendlyDestroyedStructures() +
              d->FriendlyDestroyedNavalVessels(),
          d->EnemyDestroyedAircraft() + d->EnemyDestroyedVehicles() + d->EnemyDestroyedStructures() +
              d->EnemyDestroyedNavalVessels(),
          d->PlayerMissionResult());
}
