// Weapon loads: the stores inventory of a fighting object (which store
// types it carries, the rounds left of each, the stations and hardpoints
// they hang on, and which store suits a target at a range). Ground forces,
// ships and aircraft each hold one; the player's load also keeps the order
// in which each store's hardpoints are used.
#pragma once

#include <cstdint>
#include <vector>

#include "campaign/loadout.h"
#include "shell/vectort.h"
#include "shell/woflags.h"

struct ObjectProperty;

// A station record: station number, hardpoint within it.
using StationRecord = LoadoutPair;

class WeaponLoad {
public:
    virtual ~WeaponLoad() = default;

    // The type of store i; null for a store the load does not have.
    virtual const uint16_t* StoreType(int i) const = 0;
    virtual int StoreCount() const = 0;
    virtual int Count(int i) const;
    // Takes one round of store i; false (and its count 0) when it had none.
    virtual bool Remove(int i);
    virtual bool Add(int i);
    // Every store back to its initial count.
    virtual void Rearm();
    virtual uint8_t LoadoutByte() const;
    // The hardpoint slot of store i that serves round.
    virtual int HardpointSlot(int i, int round) const;
    virtual bool Fire(int i, int round);
    // The station of the selected store's last loaded round; -1 without one.
    virtual int SelectedStation() const;
    virtual int TotalStores() const;
    virtual int CountAt(int i) const;
    virtual int StoreRounds(int i) const;
    virtual int InitialCount(int i) const = 0;
    // Null when the store has no such station.
    virtual const StationRecord* Station(int i, int slot) const = 0;

    // The first store of that type; -1 when none.
    int StoreIndexOf(uint16_t type) const;
    // StoreType within the stores, else the loadout's extra store type; 0
    // for an index beyond both.
    uint16_t StoreTypeAt(int i) const;
    // The property record of store i's type when it is a weapon, else null.
    const ObjectProperty* StoreWeaponProperty(int i) const;
    // Where on the owner the hardpoint serving round hangs (fixed point);
    // zero when the type has no such hardpoint.
    void HardpointPosition(Vectort<Fint>& out, int i, int round) const;
    // The hardpoint serving round exists and is loaded. A hardpoint the
    // owner type lacks is logged and counts as not loaded.
    bool HardpointValid(int i, int round) const;
    bool HardpointValidBelowCount(int i, int round) const;
    bool RoundAvailable(int i, int round) const;

    // The store that best suits a target with these flags at distance
    // (whole units), with the envelope fraction of the maximum range. True
    // when the chosen store is in range (inside its minimum range in
    // minRangeMode). Without a store: index -1, ranges 65535 and 0.
    bool ChooseWeapon(const WOFlags& target, float fraction, float distance, int& index, float& minRange,
                      float& maxRange, bool& capable, bool anyWeapon, bool minRangeMode) const;

    // The three entries an AI pilot sets while on the ground, from the
    // rounds of stores 4, 6 and 5, and clears in the air.
    void SetGroundEntries(bool set);
    int GroundEntry(int i) const { return i >= 0 && i < kGroundEntries ? groundEntries_[i] : 0; }

    int Selected() const { return selected_; }
    void SetSelected(int store) { selected_ = static_cast<uint8_t>(store); }
    int LoadedHardpoints() const { return loadedHardpoints_; }
    const Loadout* GetLoadout() const { return loadout_; }
    uint16_t OwnerType() const { return ownerType_; }

protected:
    // The number of hardpoints store i hangs on.
    virtual int HardpointCount(int i) const;
    const StationRecord* ServingStation(int i, int round) const { return Station(i, HardpointSlot(i, round)); }
    // Counts for StoreCount stores, each at its initial count.
    void Fill();
    void Free() { counts_.clear(); }

    static constexpr int kGroundEntries = 3;
    std::vector<int16_t> counts_;
    int16_t groundEntries_[kGroundEntries] = {};
    const Loadout* loadout_ = nullptr;  // not owned
    uint8_t selected_ = 0;
    uint8_t loadedHardpoints_ = 0;
    uint16_t ownerType_ = 0;

private:
    struct Pass {
        int index = -1;
        float minRange = 65535.0f;
        float maxRange = 0.0f;
        bool inRange = false;
        bool found = false;
    };
    Pass ChoosePass(const WOFlags& target, int pass, float fraction, float distance, bool anyWeapon,
                    bool minRangeMode) const;
};

// A ground force's load: the loadout's stores, indexed directly.
class GroundWeaponLoad : public WeaponLoad {
public:
    // The composition for the type and side; without one the load has no
    // stores (logged).
    void LoadFor(int type, int side);

    const uint16_t* StoreType(int i) const override;
    int StoreCount() const override;
    int InitialCount(int i) const override;
    const StationRecord* Station(int i, int slot) const override;
};

// A ship's load: the loadout's weapon stores, then its extra stores.
class ShipWeaponLoad : public GroundWeaponLoad {
public:
    int StoreCount() const override;
    int TotalStores() const override { return StoreCount(); }
    int CountAt(int i) const override { return Count(i); }
};

// An aircraft's load: six built-in stores from the type's standard stores,
// then the loadout's stores.
class AircraftWeaponLoad : public WeaponLoad {
public:
    static constexpr int kBuiltIn = AircraftLoadouts::kStores;

    const uint16_t* StoreType(int i) const override;
    int StoreCount() const override;
    int SelectedStation() const override;
    int StoreRounds(int i) const override { return InitialCount(i); }
    int InitialCount(int i) const override;
    const StationRecord* Station(int i, int slot) const override;

    // The type's standard stores and the given loadout (null: none). A type
    // without standard stores gets no stores at all (logged).
    virtual void SetLoadout(int type, int side, const Loadout* loadout);
    // A non-player aircraft without a custom loadout: the standard stores'
    // loadout for loadoutNumber (the group's mission type).
    void SetLoadoutFromGroup(int type, int loadoutNumber, int side);
    // The player's loadout key; refused while custom loadouts are allowed.
    void ChangeLoadout(int type, int loadoutNumber, int side);

    const AircraftLoadouts* StandardStores() const { return standardStores_; }

protected:
    int HardpointCount(int i) const override;
    // The built-in store behind index i (0-5).
    const LoadoutEntry* BuiltIn(int i) const;

    const AircraftLoadouts* standardStores_ = nullptr;
};

// The player's load: each store's hardpoints are used in an order that moves
// a fired hardpoint to the end, so the next rounds come from the others.
class PlayerWeaponLoad : public AircraftWeaponLoad {
public:
    void Rearm() override;
    int HardpointSlot(int i, int round) const override;
    bool Fire(int i, int round) override;
    // The store and round whose serving station has this number; false when
    // none.
    bool FindStation(int station, int& store, int& round) const;

private:
    std::vector<int> firstSlot_;  // per store, then the total
    std::vector<int> slotOrder_;
};

// A battle group's pooled stock: at most 20 store types.
class WeaponStock {
public:
    static constexpr int kTypes = 20;

    // Types beyond the first 20 are left out, with a WARNING.
    void Set(const uint16_t* types, const int32_t* counts, int n);
    int Count() const { return count_; }
    uint16_t Type(int i) const { return Holds(i) ? types_[i] : 0; }
    int32_t Rounds(int i) const { return Holds(i) ? counts_[i] : 0; }

private:
    bool Holds(int i) const { return i >= 0 && i < count_ && i < kTypes; }

    uint16_t types_[kTypes] = {};
    int32_t counts_[kTypes] = {};
    int count_ = 0;
};
