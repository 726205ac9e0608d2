// Doubles for the fighting objects' tests: the services of the parts still
// being built, recording what they are asked, and a store load of given
// types and counts on one station per store.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/combatseam.h"
#include "world/weapload.h"
#include "world/wod.h"
#include "world/woinit.h"

namespace combattest {

// Registers itself as the combat services for its whole lifetime. The destructor sets the
// registration to null and does not restore an earlier one, so two of these must not overlap.
// Tests set the answers through the public fields and read the requests back from the vectors,
// whose object pointers are not owned.
class Services : public CombatServices {
public:
    Services() { SetCombatServices(this); }
    ~Services() override { SetCombatServices(nullptr); }

    struct Launch {
        uint16_t type;
        WOPosition position;
        Mat3x3 orientation;
        WorldObject* target;
        Vectort<Fint> aim;
        uint8_t armed;
    };

    // Made in the database (no controller, no renderer) when one is given.
    WorldObject* CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation,
                              WorldObject* launcher, WorldObject* target, const Vectort<Fint>& aim, const WOID& id,
                              uint8_t armed) override {
        // Recorded before the database is checked, so a test without one still sees the request
        // although the caller gets null.
        launches.push_back({type, position, orientation, target, aim, armed});
        if (!database) return nullptr;
        WeaponInit init;
        init.SetType(type);
        init.id = id;
        init.controllerIndex = -1;
        init.position = position;
        init.orientation = orientation;
        init.launcher = launcher;
        init.target = target;
        WorldObject* weapon = database->Create(init.type, -1, 0, &init);
        if (weapon) made.push_back(weapon);
        return weapon;
    }
    // Everything made here and by the test leaves the database.
    void DeleteMade() {
        // Without a database this returns early and leaves the list as it is. Otherwise each
        // pointer in the list is read, so this must run before anything else frees those objects.
        // Objects already taken out of the database are not queued again.
        if (!database) return;
        for (WorldObject* object : made)
            if (object->InDatabase()) database->QueueDelete(object);
        database->DeleteQueued();
        made.clear();
    }
    // The value is written even when hasModel is false, so the return value alone tells whether
    // there is a model.
    bool PlayerAngleOfAttack(float& value) override {
        value = alpha;
        return hasModel;
    }
    // One chosen type is delayed: with delayedType 40, type 40 waits half a second and type 41
    // fires at once.
    float IgnitionDelay(uint16_t type) override { return type == delayedType ? 0.5f : 0.0f; }
    float BulletSpeed(uint16_t) override { return bulletSpeed; }
    void OfferDecoy(WorldObject* weapon, WorldObject* decoy, int effectiveness) override {
        offers.push_back({weapon, decoy, effectiveness});
    }
    void SendWeaponLaunch(int storeIndex, const WOID&, const WOID&, const WOID&, uint8_t) override {
        sent.push_back(storeIndex);
    }
    void CountLaunch(const WorldObject&, int subcategory) override { counted.push_back(subcategory); }
    bool ParkingPlace(ParkID park, int side, WOPosition& position, Vectort<float>& direction) override {
        // A refusal leaves the outputs and the recorded question untouched, so askedSide stays -1
        // until a request is granted.
        if (!hasPlace) return false;
        askedPark = park;
        askedSide = side;
        position = place;
        direction = placeDirection;
        return true;
    }
    void SetManeuverState(WorldObject* aircraft, int state) override { maneuvers.push_back({aircraft, state}); }
    void SuppressController(WorldObject* object) override { suppressed.push_back(object); }
    void CountCompletion(WOGroup* flight) override { completions.push_back(flight); }

    // Not owned; while it is null, CreateWeapon only records.
    WOD* database = nullptr;
    float alpha = 0.0f;
    bool hasModel = false;
    uint16_t delayedType = 0;
    float bulletSpeed = 0.0f;
    bool hasPlace = false;
    WOPosition place;
    Vectort<float> placeDirection{1.0f, 0.0f, 0.0f};
    ParkID askedPark;
    int askedSide = -1;

    struct Offer {
        WorldObject* weapon;
        WorldObject* decoy;
        int effectiveness;
    };
    std::vector<WorldObject*> made;
    std::vector<Launch> launches;
    std::vector<Offer> offers;
    std::vector<int> sent;
    std::vector<int> counted;
    std::vector<std::pair<WorldObject*, int>> maneuvers;
    std::vector<WorldObject*> suppressed;
    std::vector<WOGroup*> completions;
};

// Store i holds counts[i] rounds of types[i] on station i, round r on its
// hardpoint r.
class StoreLoad : public WeaponLoad {
public:
    // Both lists need the same length: InitialCount checks its index against the number of types,
    // not of counts.
    StoreLoad(uint16_t owner, std::vector<uint16_t> types, std::vector<int> counts)
        : types_(std::move(types)), initial_(std::move(counts)) {
        ownerType_ = owner;
        // Eight entries per store in one flat row, so store 2, round 3 is entry 2 * 8 + 3 = 19.
        for (int i = 0; i < int(types_.size()); ++i)
            for (int r = 0; r < 8; ++r) stations_.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(r)});
        // Comes last because the overrides answer from the vectors filled above. A call from the
        // base constructor could not reach these overrides.
        Fill();
    }
    const uint16_t* StoreType(int i) const override { return i >= 0 && i < StoreCount() ? &types_[i] : nullptr; }
    int StoreCount() const override { return int(types_.size()); }
    int InitialCount(int i) const override { return i >= 0 && i < StoreCount() ? initial_[i] : 0; }
    // A slot from 8 on gives null, so a ninth round of a store has no station.
    const StationRecord* Station(int i, int slot) const override {
        return i >= 0 && i < StoreCount() && slot >= 0 && slot < 8 ? &stations_[i * 8 + slot] : nullptr;
    }

private:
    std::vector<uint16_t> types_;
    std::vector<int> initial_;
    std::vector<StationRecord> stations_;
};

inline WOPosition At(float x, float y, float z) { return WOPosition(Vectort<float>{x, y, z}.ToFint()); }

}  // namespace combattest
