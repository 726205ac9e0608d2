/*
 * Keeps the rounds left of each store an object carries, finds the hardpoint a round hangs on and
 * chooses the store for a target. A load is set up by storing the owner type and loadout first and
 * calling Fill last, because the number of counts and their starting values are read from that
 * loadout. Hardpoint questions go from round to slot (HardpointSlot), from slot to station record
 * (Station), and from there to the owner type's property record. The kinds of load differ in how a
 * store index maps to a loadout entry; the player's load also reorders slots as rounds are fired.
 */
#include "world/weapload.h"

#include <climits>
#include <cmath>

#include "campaign/campaign.h"
#include "outside/corekit/corekit.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/loadseam.h"

namespace {

// Category and subcategory tests of store choice: every bit within the mask.
constexpr int kWeaponCategory = 4;
constexpr int kPodCategory = 64;
constexpr int kPodSubcategory = 4;
constexpr int kGunSubcategory = 4;
constexpr int kMissileSubcategory = 2;
// The minimum range reported when no store was chosen; with a maximum of 0 no distance fits
// between the two.
constexpr float kNoMinimum = 65535.0f;
// The maximum range reported for a store chosen in minRangeMode, where only the minimum counts.
constexpr float kUnlimited = 2147483648.0f;

// Slot order of the standard stores' accessors behind built-in stores 0-5.
constexpr int kBuiltInAccessor[AircraftLoadouts::kStores] = {4, 6, 5, 2, 3, 1};

// Zero bits pass every mask, and one foreign bit fails: 6 against mask 4 leaves 2, so it is not
// within.
bool Within(int bits, int mask) { return (bits & ~mask) == 0; }

// Null without a property manager, so callers treat that like a type that has no record.
const ObjectProperty* Property(int type) {
    const PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

StandardLoadouts StandardLoadoutsOf(int type, int side) {
    const Campaign* campaign = Campaign::Instance();
    return campaign ? campaign->MissionLoadout(type, side) : StandardLoadouts{};
}

// Scores are whole units; far beyond any theatre they stop growing.
int Score(float value) { return value < 2147483520.0f ? static_cast<int>(value) : INT_MAX - 1; }

}  // namespace

// ---- WeaponLoad -----------------------------------------------------------

void WeaponLoad::SetGroundEntries(bool set) {
    // Entry 1 takes store 6 and entry 2 store 5. The entries are a snapshot: rounds fired later do
    // not change them until the next call.
    static constexpr int kSources[kGroundEntries] = {4, 6, 5};
    for (int i = 0; i < kGroundEntries; ++i) groundEntries_[i] = set ? static_cast<int16_t>(Count(kSources[i])) : 0;
}

// An index outside the counts reads as 0 rounds, so callers need no bounds check, and before Fill
// every store counts as empty.
int WeaponLoad::Count(int i) const { return i >= 0 && i < int(counts_.size()) ? counts_[size_t(i)] : 0; }

bool WeaponLoad::Remove(int i) {
    if (i < 0 || i >= int(counts_.size())) return false;
    int16_t& count = counts_[size_t(i)];
    if (count > 0) {
        // Rounds are numbered from 0, so the one leaving is count - 1: with 3 rounds left, round 2
        // is looked up. This has to happen before the decrement, or the lookup would be one round
        // too low.
        if (HardpointValid(i, count - 1) && loadedHardpoints_ > 0) --loadedHardpoints_;
        --count;
        return true;
    }
    count = 0;
    return false;
}

bool WeaponLoad::Add(int i) {
    if (i < 0 || i >= int(counts_.size())) return false;
    int16_t& count = counts_[size_t(i)];
    if (HardpointValid(i, count + 1) && loadedHardpoints_ < UINT8_MAX) ++loadedHardpoints_;
    // A full count stays at 32767 instead of wrapping to a negative number. The result is still
    // true, as it only says that the store exists.
    if (count < INT16_MAX) ++count;
    return true;
}

// Walks the counts that exist rather than StoreCount, so Fill must have sized them. Initial counts
// are clamped to 0-32767; 40000 becomes 32767.
void WeaponLoad::Rearm() {
    for (size_t i = 0; i < counts_.size(); ++i) {
        const int initial = InitialCount(int(i));
        counts_[i] = static_cast<int16_t>(initial < 0 ? 0 : initial > INT16_MAX ? INT16_MAX : initial);
    }
}

void WeaponLoad::Fill() {
    // Sizing comes first because Rearm fills only existing entries. Rearm is virtual, so for the
    // player's load this call also rebuilds the hardpoint order.
    counts_.assign(size_t(StoreCount()), 0);
    Rearm();
}

uint8_t WeaponLoad::LoadoutByte() const { return loadout_ ? loadout_->LoadoutByte() : 0; }

// Rounds use the slots in their own order here: round 2 hangs at slot 2, whichever store it is.
int WeaponLoad::HardpointSlot(int, int round) const { return round; }

bool WeaponLoad::Fire(int i, int) { return Remove(i); }

// With 3 rounds left this asks for round 2. An empty store asks for round 0, so it still names the
// station of its first slot if it has one.
int WeaponLoad::SelectedStation() const {
    const int count = Count(selected_);
    const StationRecord* station = ServingStation(selected_, count > 0 ? count - 1 : 0);
    return station ? station->hardpoint : -1;
}

int WeaponLoad::TotalStores() const { return StoreCount() + (loadout_ ? loadout_->NumRackEntries() : 0); }

// Indexes past the stores continue into the loadout's extra entries, which follow its weapon
// types. An aircraft with 6 built-in and 2 loadout stores maps index 9 to loadout entry 2 + (9 -
// 8) = 3. Extras have no entry in counts_, so their number comes from the loadout and does not
// fall as rounds are used.
int WeaponLoad::CountAt(int i) const {
    if (i < StoreCount()) return Count(i);
    return loadout_ ? loadout_->Count(loadout_->NumWeaponTypes() + (i - StoreCount())) : 0;
}

int WeaponLoad::StoreRounds(int i) const { return CountAt(i); }

int WeaponLoad::HardpointCount(int i) const { return loadout_ ? loadout_->NumHardpoints(i) : 0; }

int WeaponLoad::StoreIndexOf(uint16_t type) const {
    for (int i = 0; i < StoreCount(); ++i) {
        const uint16_t* t = StoreType(i);
        if (t && *t == type) return i;
    }
    return -1;
}

uint16_t WeaponLoad::StoreTypeAt(int i) const {
    const uint16_t* type = nullptr;
    if (i >= 0 && i < StoreCount())
        type = StoreType(i);
    else if (i >= StoreCount() && loadout_)
        type = loadout_->RackType(i - StoreCount());
    return type ? *type : 0;
}

const ObjectProperty* WeaponLoad::StoreWeaponProperty(int i) const {
    if (i < 0 || i >= TotalStores()) return nullptr;
    const ObjectProperty* record = Property(StoreTypeAt(i));
    return record && Within(record->category, kWeaponCategory) ? record : nullptr;
}

void WeaponLoad::HardpointPosition(Vectort<Fint>& out, int i, int round) const {
    // Reset before the lookups, so that an early return does not leave the caller's earlier
    // position in place.
    out = Vectort<Fint>();
    const ObjectProperty* owner = Property(ownerType_);
    const StationRecord* station = ServingStation(i, round);
    if (!owner || !station) return;
    if (const PropertyHardpoint* hardpoint = owner->FindHardpoint(station->hardpoint, station->position))
        out = Vectort<float>(hardpoint->position[0], hardpoint->position[1], hardpoint->position[2]).ToFint();
}

// Whether a hardpoint is loaded is read from the owner type's record, not from the rounds left, so
// an emptied store can still give true. HardpointValidBelowCount adds the test against the count.
bool WeaponLoad::HardpointValid(int i, int round) const {
    const ObjectProperty* owner = Property(ownerType_);
    const StationRecord* station = ServingStation(i, round);
    if (!owner || !station) return false;
    const PropertyHardpoint* hardpoint = owner->FindHardpoint(station->hardpoint, station->position);
    if (!hardpoint) {
        debug("ERROR: Object %s thinks it wants hardpoint %d/%d, which doesn't exist!\n", owner->displayName,
              station->hardpoint, station->position);
        return false;
    }
    return hardpoint->loaded != 0;
}

// The count is tested first so that a round the store no longer has does not reach the lookup,
// which logs missing hardpoints.
bool WeaponLoad::HardpointValidBelowCount(int i, int round) const { return round < Count(i) && HardpointValid(i, round); }

bool WeaponLoad::RoundAvailable(int i, int round) const { return i < TotalStores() && round < Count(i); }

WeaponLoad::Pass WeaponLoad::ChoosePass(const WOFlags& target, int pass, float fraction, float distance,
                                        bool anyWeapon, bool minRangeMode) const {
    Pass best;
    // Score stops at INT_MAX - 1, so the first store able to engage always beats this start value
    // and found implies a valid index.
    int bestScore = INT_MAX;
    // Starts on the less wanted side for the mode, so any store on the preferred side replaces it.
    best.inRange = minRangeMode;
    for (int i = 0; i < StoreCount(); ++i) {
        if (Count(i) < 1) continue;
        const ObjectProperty* store = Property(StoreTypeAt(i));
        if (!store) continue;
        const ObjectProperty* weapon = nullptr;
        if (Within(store->category, kPodCategory) && Within(store->subcategory, kPodSubcategory))
            weapon = Property(WeaponProperty(*store).PodContent());  // a pod stands for what it holds
        else if (!Within(store->category, kPodCategory))
            weapon = StoreWeaponProperty(i);
        if (!weapon) continue;
        const bool gun = Within(weapon->subcategory, kGunSubcategory);
        const bool missile = Within(weapon->subcategory, kMissileSubcategory);
        // In minRangeMode guns are passed over and anyWeapon has no effect. Otherwise only
        // missiles are considered, unless anyWeapon admits the rest.
        if (minRangeMode ? gun : !anyWeapon && !missile) continue;
        const WeaponProperty fields(*weapon);
        if (!fields.CanEngage(target, pass)) continue;
        // Set before any range test: found means that some store can engage the target, even if
        // none is in range.
        best.found = true;

        const float min = fields.MinimumRange(), max = fields.MaximumRange();
        float effectiveMax;
        int score;
        bool inRange;
        if (minRangeMode) {
            effectiveMax = kUnlimited;
            score = Score(std::fabs(distance - min));
            inRange = distance <= min;
        } else {
            // The fraction shortens only the part beyond the minimum: with a minimum of 1000, a
            // maximum of 9000 and a fraction of 0.5 the envelope ends at 5000. At distance 6000
            // the store is out of range with score 1000; at 500 its score is also 500.
            effectiveMax = (max - min) * fraction + min;
            if (distance < min) {
                score = Score(min - distance);
                inRange = false;
            } else if (distance > effectiveMax) {
                score = Score(distance - effectiveMax);
                inRange = false;
            } else {
                // In range, the lower score goes to the store whose envelope is centred nearest
                // the target. For an envelope of 1000 to 5000 the middle is 3000, so distance 3500
                // scores 500.
                score = Score(std::fabs(distance - (min + (effectiveMax - min) / 2)));
                inRange = true;
            }
        }
        // In minRangeMode "in range" means inside the minimum range, so stores
        // the target lies beyond the minimum of are preferred.
        const bool replace = (minRangeMode && best.inRange && !inRange) || (!minRangeMode && !best.inRange && inRange) ||
                             (inRange == best.inRange && score < bestScore);
        // The preferred side outranks any score: a store in range but 4000 from its middle still
        // beats one that is 10 out of range. Scores decide only between stores on the same side,
        // and a tie keeps the lower index.
        if (replace) {
            best.index = i;
            best.minRange = min;
            best.maxRange = effectiveMax;
            best.inRange = inRange;
            bestScore = score;
        }
    }
    return best;
}

bool WeaponLoad::ChooseWeapon(const WOFlags& target, float fraction, float distance, int& index, float& minRange,
                              float& maxRange, bool& capable, bool anyWeapon, bool minRangeMode) const {
    Pass pass = ChoosePass(target, 0, fraction, distance, anyWeapon, minRangeMode);
    // The second pass runs only if no store could engage in the first. A store that can engage but
    // is out of range ends the search too, so capable can be true while the result is false.
    if (!pass.found) pass = ChoosePass(target, 1, fraction, distance, anyWeapon, minRangeMode);
    capable = pass.found;
    index = pass.index;
    if (pass.index < 0) {
        minRange = kNoMinimum;
        maxRange = 0.0f;
        return false;
    }
    minRange = pass.minRange;
    maxRange = pass.maxRange;
    return pass.inRange;
}

// ---- ground forces and ships ----------------------------------------------

void GroundWeaponLoad::LoadFor(int type, int side) {
    ownerType_ = static_cast<uint16_t>(type);
    // A ground unit's or ship's own composition (an aircraft record's first).
    loadout_ = StandardLoadoutsOf(type, side).Composition(0);
    if (!loadout_)
        debug("WARNING: no loadout composition for object type %d of side %d; it carries no loadout stores\n", type,
              side);
    // Must follow the assignment of loadout_, which StoreCount and InitialCount read. Without a
    // composition the counts become empty and each store reads as 0.
    Fill();
}

const uint16_t* GroundWeaponLoad::StoreType(int i) const {
    return loadout_ && i >= 0 && i < StoreCount() ? loadout_->WeaponType(i) : nullptr;
}

int GroundWeaponLoad::StoreCount() const { return loadout_ ? loadout_->NumWeaponTypes() : 0; }

int GroundWeaponLoad::InitialCount(int i) const {
    return loadout_ && i >= 0 && i < StoreCount() ? loadout_->Count(i) : 0;
}

const StationRecord* GroundWeaponLoad::Station(int i, int slot) const {
    return loadout_ && i >= 0 && i < StoreCount() ? loadout_->Hardpoint(i, slot) : nullptr;
}

// The inherited StoreType, InitialCount and Station check their index against this virtual count,
// so widening it here opens the extra entries to them. Fill then gives the extras counts of their
// own, which go down as rounds are used.
int ShipWeaponLoad::StoreCount() const { return loadout_ ? loadout_->NumEntries() : 0; }

// ---- aircraft ---------------------------------------------------------------

const LoadoutEntry* AircraftWeaponLoad::BuiltIn(int i) const {
    // Index 0 reads the standard stores' Store(4) and index 5 reads Store(1).
    return standardStores_ && i >= 0 && i < kBuiltIn ? standardStores_->Store(kBuiltInAccessor[i]) : nullptr;
}

const uint16_t* AircraftWeaponLoad::StoreType(int i) const {
    if (i < 0 || i >= StoreCount()) return nullptr;
    if (i < kBuiltIn) {
        const LoadoutEntry* store = BuiltIn(i);
        return store ? store->WeaponType() : nullptr;
    }
    // Needs no null test: StoreCount exceeds 6 only when loadout_ is set, so the bounds check
    // above covers it. Store 7 is loadout entry 1. The other lookups by store index rely on the
    // same rule.
    return loadout_->WeaponType(i - kBuiltIn);
}

// The six built-in places count even where a standard store is absent, which keeps the loadout's
// stores starting at index 6. Such a place has a null type and no rounds.
int AircraftWeaponLoad::StoreCount() const {
    if (!standardStores_) return 0;
    return kBuiltIn + (loadout_ ? loadout_->NumWeaponTypes() : 0);
}

int AircraftWeaponLoad::SelectedStation() const {
    // Without loadout stores the answer is -1, even if the selected built-in store has a station.
    return StoreCount() <= kBuiltIn ? -1 : WeaponLoad::SelectedStation();
}

int AircraftWeaponLoad::InitialCount(int i) const {
    if (i < 0 || i >= StoreCount()) return 0;
    if (i < kBuiltIn) {
        const LoadoutEntry* store = BuiltIn(i);
        return store ? store->Count() : 0;
    }
    return loadout_->Count(i - kBuiltIn);
}

const StationRecord* AircraftWeaponLoad::Station(int i, int slot) const {
    if (i < 0 || i >= StoreCount()) return nullptr;
    if (i < kBuiltIn) {
        const LoadoutEntry* store = BuiltIn(i);
        return store ? store->Hardpoint(slot) : nullptr;
    }
    return loadout_->Hardpoint(i - kBuiltIn, slot);
}

// The base version passes the index straight to the loadout, whose numbering does not include the
// six built-in stores.
int AircraftWeaponLoad::HardpointCount(int i) const {
    if (i < 0 || i >= StoreCount()) return 0;
    if (i < kBuiltIn) {
        const LoadoutEntry* store = BuiltIn(i);
        return store ? store->NumHardpoints() : 0;
    }
    return loadout_->NumHardpoints(i - kBuiltIn);
}

void AircraftWeaponLoad::SetLoadout(int type, int side, const Loadout* loadout) {
    ownerType_ = static_cast<uint16_t>(type);
    standardStores_ = StandardLoadoutsOf(type, side).aircraft;
    // The loadout is dropped together with the standard stores, so loadout_ is not set while
    // StoreCount is 0.
    loadout_ = standardStores_ ? loadout : nullptr;
    if (!standardStores_)
        debug("WARNING: no loadout composition for object type %d of side %d; it carries no stores\n", type, side);
    Free();
    Fill();
    // The starting number comes from the owner type's own hardpoints, not from the rounds just
    // filled in. It is capped at 255 to fit its byte; Remove and Add then adjust it.
    int loaded = 0;
    if (const ObjectProperty* owner = Property(type))
        for (int h = 0; h < owner->HardpointCount(); ++h) loaded += owner->Hardpoints()[h].loaded != 0;
    loadedHardpoints_ = static_cast<uint8_t>(loaded > UINT8_MAX ? UINT8_MAX : loaded);
}

void AircraftWeaponLoad::SetLoadoutFromGroup(int type, int loadoutNumber, int side) {
    const AircraftLoadouts* loadouts = StandardLoadoutsOf(type, side).aircraft;
    const Loadout* loadout = loadouts ? loadouts->Composition(loadoutNumber) : nullptr;
    // A type without standard stores is not reported here, since SetLoadout logs that case itself.
    if (loadouts && !loadout)
        debug("WARNING: object type %d has no loadout %d; it carries no loadout stores\n", type, loadoutNumber);
    SetLoadout(type, side, loadout);
}

void AircraftWeaponLoad::ChangeLoadout(int type, int loadoutNumber, int side) {
    if (CustomLoadoutsAllowed()) {
        debug("Can't change custom loadout in flight!\n");
        return;
    }
    Free();
    // This ends in SetLoadout, so the new stores start at their initial counts whatever had been
    // fired before.
    SetLoadoutFromGroup(type, loadoutNumber, side);
}

// ---- the player's aircraft ----------------------------------------------------

void PlayerWeaponLoad::Rearm() {
    AircraftWeaponLoad::Rearm();
    const int stores = StoreCount();
    // Running totals of hardpoints: stores with 2, 0 and 3 of them give 0, 2, 2, 5. Store i owns
    // the part of slotOrder_ from firstSlot_[i] up to firstSlot_[i + 1].
    firstSlot_.assign(size_t(stores) + 1, 0);
    slotOrder_.clear();
    for (int i = 0; i < stores; ++i) {
        const int n = HardpointCount(i);
        firstSlot_[size_t(i) + 1] = firstSlot_[size_t(i)] + n;
        // Each store starts again in slot order 0, 1, 2 and so on, so rearming forgets earlier
        // rotations.
        for (int h = 0; h < n; ++h) slotOrder_.push_back(h);
    }
}

int PlayerWeaponLoad::HardpointSlot(int i, int round) const {
    // Stores that Rearm has not laid out fall back to the plain order, in which the slot equals
    // the round.
    if (i < 0 || size_t(i) + 1 >= firstSlot_.size()) return round;
    const int first = firstSlot_[size_t(i)];
    const int n = firstSlot_[size_t(i) + 1] - first;
    // Rounds beyond the hardpoints wrap around: with 3 hardpoints round 4 takes place 1. Adding n
    // before the second remainder keeps a negative round in range, so -1 takes place 2.
    const int at = n > 0 ? first + ((round % n) + n) % n : first;
    return at < int(slotOrder_.size()) ? slotOrder_[size_t(at)] : 0;
}

bool PlayerWeaponLoad::Fire(int i, int round) {
    if (i >= 0 && size_t(i) + 1 < firstSlot_.size() && round >= 0 && round < Count(i)) {
        const int first = firstSlot_[size_t(i)];
        const int n = firstSlot_[size_t(i) + 1] - first;
        if (n > 0) {
            // The used hardpoint goes to the end of the store's order.
            const int at = first + round % n;
            const int used = slotOrder_[size_t(at)];
            // Closes the gap within this store's own part: firing round 1 of the order 0 1 2 moves
            // 2 forward and gives 0 2 1.
            for (int k = at; k < first + n - 1; ++k) slotOrder_[size_t(k)] = slotOrder_[size_t(k) + 1];
            slotOrder_[size_t(first + n - 1)] = used;
        }
    }
    // The rotation has to come first. With 3 rounds on 3 hardpoints, firing round 0 turns 0 1 2
    // into 1 2 0; Remove then checks round 2, which is the hardpoint just used, and rounds 0 and 1
    // stay on the other two. A round outside the count skips the rotation, but Remove still runs
    // and gives the result.
    return Remove(i);
}

bool PlayerWeaponLoad::FindStation(int station, int& store, int& round) const {
    // Only rounds still loaded are searched, in the current firing order, and the lowest store and
    // then the lowest round wins. On false, store and round keep the caller's values.
    for (int i = 0; i < StoreCount(); ++i)
        for (int r = 0; r < Count(i); ++r) {
            const StationRecord* record = ServingStation(i, r);
            if (record && record->hardpoint == station) {
                store = i;
                round = r;
                return true;
            }
        }
    return false;
}

// ---- the battle group's stock -----------------------------------------------

void WeaponStock::Set(const uint16_t* types, const int32_t* counts, int n) {
    if (n > kTypes) {
        debug("WARNING: a battle group's stock holds %d store types; the %d beyond %d are left out", n, n - kTypes,
              kTypes);
        n = kTypes;
    }
    // A negative n or a missing array empties the stock. Old entries beyond count_ stay in the
    // arrays, but Type and Rounds do not return them.
    count_ = n < 0 || !types || !counts ? 0 : n;
    for (int i = 0; i < count_; ++i) {
        types_[i] = types[i];
        counts_[i] = counts[i];
    }
}
