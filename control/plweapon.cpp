// The player's weapons and stores, and the damage the aircraft's systems
// take.
#include <algorithm>
#include <cmath>

#include "control/playerctl.h"
#include "control/playerseam.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/flight.h"
#include "world/woseam.h"
#include "world/aircraft.h"
#include "world/weapload.h"
#include "world/wobject.h"
#include "world/waypoint.h"
#include "outside/corekit/corekit.h"

namespace {

constexpr int kGunStation = 5;
// Loops over hanging stores start here, so stations numbered below it are never counted into the
// model or as external stores.
constexpr int kFirstHardpointStore = AircraftWeaponLoad::kBuiltIn;
constexpr int kMissileHeavy = 251, kMissileLight = 252, kHitSound = 233;
constexpr int kExternalFuel = 14400;  // what the internal tanks hold
constexpr int kExternalStoresItem = 0;
constexpr int kTextRearmed = 24642;
constexpr uint8_t kTankSubcategory = 0x20;
constexpr uint8_t kDesignatorSubcategory = 0x80;
// A store of this guidance goes without a target unless a designator is
// carried.
constexpr uint8_t kDesignatedGuidance = 1;
constexpr float kKilogramsToPounds = 2.205f;
constexpr float kReferenceLength = 40.354332f;  // 12.3 m in feet

// Keeping the low 16 bits makes the result 0 to 65535, so the remainders taken of it are never
// negative.
int Roll16() { return platform::Random() & 0xFFFF; }

// Without mission settings the stores are limited, and only a setting of exactly 1 lifts the
// limit.
bool Unlimited() {
    const MissionSettings* mission = PlayerMissionSettings();
    return mission && mission->UnlimitedAmmunition() == 1;
}

constexpr int kChaffStation = 3;
constexpr int kFlareStation = 4;
constexpr int kChaffSound = 210;
constexpr int kFlareSound = 217;

// A null property counts as kOtherStore. That matters in CanLaunch: bombs and missiles are judged
// by g there, other stores by the damage to their station.
PlayerControl::StoreKind KindOf(const ObjectProperty* p) {
    if (!p) return PlayerControl::kOtherStore;
    const WOFlags flags = p->Flags();
    if (!flags.Within(4, 0xFF)) return PlayerControl::kOtherStore;
    if (flags.Within(4, 1)) return PlayerControl::kBomb;
    if (flags.Within(4, 2)) return PlayerControl::kMissile;
    return PlayerControl::kOtherStore;
}

// True when the value has no bit outside the mask. With mask 0x20 a value of 0x20 passes and 0xA0
// fails, since 0x80 lies outside. A value of 0 passes with every mask.
bool Within(uint8_t value, uint8_t mask) { return (value & ~mask) == 0; }

// Loadout stores with rounds left: what hangs on the hardpoints.
bool HasExternalStores(const WeaponLoad& load) {
    for (int i = kFirstHardpointStore; i < load.StoreCount(); ++i)
        if (load.Count(i) > 0) return true;
    return false;
}

// False for null, so a caller may dereference the property once this has returned true.
bool IsTank(const ObjectProperty* p) { return p && Within(p->subcategory, kTankSubcategory); }

// The first loadout store's round on the hardpoint; false when none is.
bool RoundOn(const WeaponLoad& load, int hardpoint, int& store, int& round) {
    // The outputs are written only on a match. The search starts from the beginning each time,
    // which lets a caller remove the round found and ask again.
    for (int i = kFirstHardpointStore; i < load.StoreCount(); ++i)
        for (int r = 0; r < load.Count(i); ++r) {
            const StationRecord* at = load.Station(i, load.HardpointSlot(i, r));
            if (at && at->hardpoint == hardpoint) {
                store = i;
                round = r;
                return true;
            }
        }
    return false;
}

// The capacity of every tank on hardpoints 1-11.
int TankCapacity(const WeaponLoad& load) {
    int capacity = 0;
    for (int i = kFirstHardpointStore; i < load.StoreCount(); ++i) {
        const ObjectProperty* p = load.StoreWeaponProperty(i);
        if (!IsTank(p)) continue;
        // The sum goes by round, not by store: one store with two rounds of 2000 on hardpoints 3
        // and 9 adds 4000. Tanks already dropped no longer count, so the result falls during a
        // jettison.
        for (int r = 0; r < load.Count(i); ++r) {
            const StationRecord* at = load.Station(i, load.HardpointSlot(i, r));
            if (at && at->hardpoint >= 1 && at->hardpoint <= 11) capacity += WeaponProperty(*p).FuelCapacity();
        }
    }
    return capacity;
}

}  // namespace

// A store that has run out is passed over even though its station is still listed. Without an
// owner or a load the answer is false.
bool PlayerControl::HasStoreKind(int subcategoryMask) const {
    const WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return false;
    for (int i = kFirstHardpointStore; i < load->StoreCount(); ++i) {
        const ObjectProperty* p = load->StoreWeaponProperty(i);
        if (p && load->Count(i) > 0 && Within(p->subcategory, static_cast<uint8_t>(subcategoryMask))) return true;
    }
    return false;
}

// Describes one round as a change to the flight model: a sign of 1 adds it, -1 takes the same
// amounts out again. Property and position are read from the load, so the round must still be
// there when this is called. Without a load the changes are zero.
WEAPON PlayerControl::StoresRecord(int store, int round, float sign) const {
    WEAPON record{0.0f, 0.0f, kReferenceLength, 0.0f, 0.0f};
    const WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return record;
    if (const ObjectProperty* p = load->StoreWeaponProperty(store)) {
        const WeaponProperty fields(*p);
        // The property holds drag in ten-thousandths, so 250 becomes 0.025. A weight of 500
        // becomes 1102.5 pounds.
        record.dragChange = sign * fields.Drag() / 10000.0f;
        record.weightChange = sign * fields.Weight() * kKilogramsToPounds;
    }
    Vectort<Fint> at;
    load->HardpointPosition(at, store, round);
    // The raw position is scaled to feet first, then cut to a whole number and divided by 256, so
    // stationX moves in steps of 1/256 foot. A scaled value of 3359.6 becomes 3359 and then about
    // 13.12.
    const float feet = static_cast<float>(at.x.Raw()) * KvFlightModel::FeetPerMeter;
    record.stationX = static_cast<float>(static_cast<int32_t>(feet)) / 256.0f;
    return record;
}

// Puts every round on the hardpoints into the model or takes it out, by the sign. Callers that
// change the load call it with -1 before the change and with 1 after, because it can only describe
// the load as it is now. Swapping that order would leave the old stores' drag and weight in the
// total.
void PlayerControl::StoresToModel(float sign, bool warn) {
    const WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!model_ || !load) return;
    for (int i = kFirstHardpointStore; i < load->StoreCount(); ++i)
        for (int round = 0; round < load->Count(i); ++round) {
            const WEAPON record = StoresRecord(i, round, sign);
            if (warn && record.dragChange == 0.0f) debug("WARNING: Weapon %d has 0 drag!\n", load->StoreTypeAt(i));
            if (warn && record.weightChange == 0.0f) debug("WARNING: Weapon %d has 0 weight!\n", load->StoreTypeAt(i));
            model_->StoresUpdate(record);
        }
}

// Meant for a model that has no stores counted yet. A second call without taking them out in
// between would count each round twice.
void PlayerControl::SetUpStores() { StoresToModel(1.0f, true); }

void PlayerControl::DropPodPages() {
    // While a pod store is still carried the displays keep their pages. After the last one is
    // gone, those showing page 2 are moved to page 10 and other pages stay.
    if (CarriesPodStore()) return;
    for (int display = 0; display < kMFDs; ++display)
        if (mfdPage_[display] == 2) mfdPage_[display] = 10;
    storesPageShown_ = false;
}

// The aircraft's own loadout goes first, then the standard one for the group's mission, with
// mission 0 when there is no group. If neither exists, or the owner is no AirObject, the fuel is
// 0.
int PlayerControl::LoadoutFuel() const {
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    const AircraftWeaponLoad* load = air ? air->Stores() : nullptr;
    if (!load) return 0;
    const Loadout* loadout = load->GetLoadout();
    // Without a loadout of its own the aircraft flies its mission's
    // standard composition.
    const WOGroup* group = air->Group();
    if (!loadout && load->StandardStores()) loadout = load->StandardStores()->Composition(group ? group->Mission() : 0);
    return loadout ? loadout->Fuel() : 0;
}

void PlayerControl::AfterLoadChange() {
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return;
    // A load of fewer than seven stores selects the gun, so a count of 6 gives station 5. From
    // seven on, the first hardpoint store is selected.
    load->SetSelected(load->StoreCount() < 7 ? kGunStation : kFirstHardpointStore);
    Flight* flight = PlayerFlight();
    // The item is added only when the flight has none, so rearming repeatedly does not pile up
    // copies. FireWeapons and JettisonStation take it off when the last external round goes.
    if (flight && HasExternalStores(*load) && flight->ConfigItemCount(kExternalStoresItem) == 0)
        woseam::AddConfigItem(flight, kExternalStoresItem, true);
}

int PlayerControl::ReplenishPlayerWeapons(int) {
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return 0;
    // The model keeps a running total: what is carried now leaves it, the
    // full load comes in.
    StoresToModel(-1.0f, false);
    // A group is rearmed as a whole. The owner is rearmed alone only when it has no group.
    if (WOGroup* group = OwnerGroup()) group->ReplenishWeapons();
    else owner_->RearmStores();
    StoresToModel(1.0f, false);
    // The fuel count and the model are set from the same loadout figure, so that they agree after
    // the rearm.
    fuel_ = LoadoutFuel();
    if (model_) model_->ResetFuel(static_cast<float>(fuel_));
    AfterLoadChange();
    // These two counts mirror the chaff and flare stations of the load. DispenseDecoy lowers both
    // together, so they have to be read again after each rearm.
    chaffCount_ = load->Count(3);
    flareCount_ = load->Count(4);
    playerseam::Player().ChatText("", kTextRearmed, -1);
    return 0;
}

// Changes the loadout of every group member that has stores, not just the player's. The model
// follows only the owner's load, which is taken out before the change and put back in after it.
int PlayerControl::SetPlayerLoadout(int loadout) {
    WOGroup* group = OwnerGroup();
    if (!owner_ || !owner_->GetWeaponLoad()) return 0;
    StoresToModel(-1.0f, false);
    auto change = [&](WorldObject* member) {
        auto* air = dynamic_cast<AirObject*>(member);
        AircraftWeaponLoad* load = air ? air->Stores() : nullptr;
        if (!load) return;
        // The owner's side is passed for each member, while the type is the member's own.
        load->ChangeLoadout(member->Type(), loadout, owner_->Side());
        load->Rearm();
    };
    if (group) {
        for (int i = 0; i < group->Count(); ++i) change(group->Member(i));
    } else {
        change(owner_);
    }
    StoresToModel(1.0f, false);
    AfterLoadChange();
    return 0;
}

void PlayerControl::UseFlightModel(std::unique_ptr<KvFlightModel> model) {
    // The model is owned here and the global is only a borrowed pointer to it. Moving in the new
    // model destroys the old one, so the global must be set again at once. A null model clears
    // both.
    model_ = std::move(model);
    g_PlayerFlightModel = model_.get();
}

float PlayerControl::JettisonShare(int fuel, int tankCapacity) {
    // Without external tanks nothing of the fuel leaves with the stores.
    if (tankCapacity <= 0) return 0.0f;
    // The fuel above what the internal tanks hold, as a part of the external capacity: 16400 with
    // tanks of 4000 gives 2000 / 4000 = 0.5. At or below 14400 the result is zero or negative, and
    // JettisonStation then takes off no fuel.
    return static_cast<float>(fuel - kExternalFuel) / static_cast<float>(tankCapacity);
}

// The bounds are inclusive. At 6 g a missile may go but a bomb may not, and at -0.2 g neither may.
// Station damage decides only for the other kinds.
bool PlayerControl::LoadFactorAllows(StoreKind kind, float g, bool stationDamaged) {
    switch (kind) {
        case kBomb:
            return g >= 0.5f && g <= 5.0f;
        case kMissile:
            return g >= 0.0f && g <= 8.0f;
        default:
            return !stationDamaged;
    }
}

int PlayerControl::GunBurst(int& rounds, bool unlimited, const std::function<void()>& fire) {
    int n = Roll16() % 4 + 1;
    int fired = 0;
    // The length is drawn anew after each shot and compared with the shots already fired. At least
    // one round goes if there are any, and never more than four, since the draw is 1 to 4. With
    // even draws one shot comes up in 1/4 of the bursts, two in 3/8, three in 9/32 and four in
    // 3/32.
    while (rounds > 0) {
        fire();
        // With unlimited ammunition the count stays as it was, and only the drawn length ends the
        // loop.
        if (!unlimited) --rounds;
        ++fired;
        n = Roll16() % 4 + 1;
        if (fired >= n) break;
    }
    return fired;
}

// The checks run from reload time through being airborne to the limits of the store. The last
// round of the station is examined, the same one FireWeapons takes out of the model.
bool PlayerControl::CanLaunch(int station) {
    if (Now() < reloadTime_) return false;
    if (!model_ || !model_->Airborne()) return false;
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return false;
    const int round = load->Count(station) - 1;
    const StationRecord* record = round >= 0 ? load->Station(station, load->HardpointSlot(station, round)) : nullptr;
    const int h = record ? record->hardpoint : 0;
    // Without a record on hardpoints 1 to 11 there is no load factor or station damage to test, so
    // the launch is allowed.
    if (h < 1 || h > 11) return true;
    // The hardpoints' damage entries follow kRadio in order, hardpoint 1 being the next one. Any
    // damage above 0 percent counts.
    const bool damaged = damage_.SystemPercent(PlayerDamage::kRadio + h) > 0;
    return LoadFactorAllows(KindOf(load->StoreWeaponProperty(station)), model_->GForce(), damaged);
}

// Carries out what WeaponFire has only requested. A store that is due goes first, and the gun gets
// its turn only in a call where no store is due. Without a combat object or a load both requests
// are dropped.
void PlayerControl::FireWeapons(int now) {
    auto* combat = dynamic_cast<CombatObject*>(owner_);
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!combat || !load) {
        fireRequest_ = gunTrigger_ = false;
        return;
    }
    const bool unlimited = Unlimited();
    // Until arming is finished and the hold time has passed, the request stays pending and the gun
    // can still fire.
    if (fireRequest_ && armingState_ == 2 && launchHoldTime_ < static_cast<float>(now)) {
        const int station = load->Selected();
        if (CanLaunch(station)) {
            // Noted before the launch, so that the config item is removed only by the launch that
            // empties the hardpoints.
            const bool external = HasExternalStores(*load);
            const ObjectProperty* p = load->StoreWeaponProperty(station);
            // KindOf returns kMissile only for a property that is not null, which makes the
            // dereference below valid.
            if (KindOf(p) == kMissile && playerseam::CockpitView())
                playerseam::Player().PlaySound(WeaponProperty(*p).Weight() < 100.0f ? kMissileLight : kMissileHeavy);
            WorldObject* target = currentTarget_.Get();
            if (p && WeaponProperty(*p).SeekerKind() == kDesignatedGuidance && !HasStoreKind(kDesignatorSubcategory))
                target = nullptr;
            lastWeapon_.Set(combat->LaunchWeapon(station, target, WOID(), 1, -1));
            // CanLaunch refuses until this time: a launch at 10000 with an interval of 500 allows
            // the next at 10500.
            reloadTime_ = now + (p ? WeaponProperty(*p).RefireInterval() : 0);
            if (!unlimited) {
                // Only the hardpoints' stores were counted into the model.
                if (model_ && station >= kFirstHardpointStore && load->Count(station) > 0)
                    model_->StoresUpdate(StoresRecord(station, load->Count(station) - 1, -1.0f));
                // This has to follow the model update, because StoresRecord looks up the round in
                // the load. Removing it first would describe a different round or none.
                load->Remove(station);
                if (targetCapacity_ > 0) --targetCapacity_;
            }
            if (external && !HasExternalStores(*load)) woseam::RemoveConfigItem(OwnerGroup(), kExternalStoresItem, true);
        }
        // Cleared even when CanLaunch refused, so a press at the wrong moment is not carried out
        // later.
        fireRequest_ = false;
    } else if (gunTrigger_) {
        // GunBurst counts down this local copy while the callback removes rounds from the load.
        // Both do so under the same condition, which keeps them in step.
        int rounds = load->Count(kGunStation);
        GunBurst(rounds, unlimited, [&] {
            combat->LaunchWeapon(kGunStation, currentTarget_.Get(), WOID(), 1, -1);
            if (!unlimited) load->Remove(kGunStation);
        });
        gunTrigger_ = false;
    }
}

// Sets flags only; the launch itself happens in FireWeapons. A value of 1 asks for the selected
// store, but with the gun selected, or with any other value, the gun is meant.
int PlayerControl::WeaponFire(int which) {
    if (armingState_ != 2) return 0;
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return 0;
    const int station = load->Selected();
    if (which == 1 && station != kGunStation) {
        if (load->Count(station) > 0) fireRequest_ = true;
    } else if (load->Count(kGunStation) > 0 && damage_.SystemPercent(PlayerDamage::kGun) <= 99 && model_ &&
               model_->Airborne()) {
        gunTrigger_ = true;
    }
    return 0;
}

int PlayerControl::SetMasterArm(int) {
    masterArm_ = !masterArm_;
    // Switching off while a store is still arming disarms too: the next
    // think would finish arming it.
    if ((masterArm_ && armingState_ == 0) || (!masterArm_ && armingState_ != 0)) ArmWeapon(0);
    return 0;
}

// State 0 is unarmed, 1 is arming and 2 is armed. From 0 a call starts the arming. From the others
// it disarms, but only if the master arm is already off, which is why SetMasterArm flips the
// switch before calling.
int PlayerControl::ArmWeapon(int) {
    if (armingState_ != 0) {
        if (!masterArm_) armingState_ = 0;
        return 0;
    }
    armingState_ = 1;
    armingStart_ = armingReady_ = Now();
    return 0;
}

void PlayerControl::JettisonStation(int hardpoint) {
    auto* combat = dynamic_cast<CombatObject*>(owner_);
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!combat || !load) return;
    // The share of the tanks' capacity still filled.
    const float k = JettisonShare(fuel_, TankCapacity(*load));
    const bool unlimited = Unlimited();
    const bool external = HasExternalStores(*load);
    int dropped = 0;
    int store = 0, round = 0;
    // Each pass searches again because Fire has just taken a round out, which can shift the
    // numbers of the rest.
    while (RoundOn(*load, hardpoint, store, round)) {
        combat->LaunchWeapon(store, nullptr, WOID(), 0, round);
        if (model_) model_->StoresUpdate(StoresRecord(store, round, -1.0f));
        // With unlimited stores the first goes and the load keeps it.
        if (unlimited) break;
        const ObjectProperty* p = load->StoreWeaponProperty(store);
        if (IsTank(p)) dropped += WeaponProperty(*p).FuelCapacity();
        load->Fire(store, round);
    }
    if (k > 0.0f && dropped > 0) {
        // The dropped tanks take their share along. With 16400 fuel, two tanks of 2000 and a share
        // of 0.5, dropping one removes 1000 and leaves 15400. The share for the second is then
        // 1000 / 2000, again 0.5, and dropping it leaves 14400.
        fuel_ -= static_cast<int>(k * static_cast<float>(dropped));
        if (model_) model_->ResetFuel(static_cast<float>(fuel_));
    }
    if (external && !HasExternalStores(*load)) woseam::RemoveConfigItem(OwnerGroup(), kExternalStoresItem, true);
    DropPodPages();
}

int PlayerControl::JettExternStores(int) {
    // Hardpoints 1 and 11 keep what they carry. The fuel share is computed afresh for each
    // hardpoint, so the order of dropping does not upset the fuel.
    for (int hardpoint = 2; hardpoint <= 10; ++hardpoint) JettisonStation(hardpoint);
    DropPodPages();
    return 0;
}

int PlayerControl::EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) {
    (void)striker, (void)percent, (void)state;
    const MissionSettings* mission = PlayerMissionSettings();
    // Returns before the sound and the damage, so an invulnerable player neither hears nor suffers
    // the hit.
    if (mission && mission->Invulnerable()) return 0;
    if (playerseam::CockpitView()) PlayOneShot(kHitSound);
    // The damage is applied first, so that the fire rolls and the values handed to the controls
    // already include this hit.
    const int result = damage_.Apply(points, hitPoints);
    RollEngineFires();
    input_.SetDamageFuelCells(static_cast<uint32_t>(damage_.SystemPercent(PlayerDamage::kFuelCells)));
    input_.SetDamageAirframe(static_cast<uint32_t>(damage_.SystemPercent(PlayerDamage::kAirframe)));
    input_.SetDamageRightEngine(static_cast<uint32_t>(damage_.SystemPercent(PlayerDamage::kRightEngine)));
    input_.SetDamageLeftEngine(static_cast<uint32_t>(damage_.SystemPercent(PlayerDamage::kLeftEngine)));
    for (int surface = 0; surface < ControlInput::SurfaceCount; ++surface) {
        int value = damage_.SystemPercent(PlayerDamage::kFirstSurface + surface);
        // A badly hit surface is stuck (-1) or gone (-2).
        if (value > 50) value = (Roll16() & 1) ? -2 : -1;
        input_.SetSurfaceDamage(surface, value);
    }
    return result;
}

void PlayerControl::RollEngineFires() {
    // The chance is about the damage percentage in 500: one in five at 100 percent, one in ten at
    // 50 and none at 0. The switches are only ever set here, so a fire that has started is not put
    // out by a lucky roll.
    if (Roll16() % 500 < damage_.SystemPercent(PlayerDamage::kLeftEngine)) switches_[kLeftEngineFire] = true;
    if (Roll16() % 500 < damage_.SystemPercent(PlayerDamage::kRightEngine)) switches_[kRightEngineFire] = true;
    // Burning fuel cells have no switch of their own and set one of the two engines alight at
    // random.
    if (Roll16() % 500 < damage_.SystemPercent(PlayerDamage::kFuelCells))
        switches_[(Roll16() & 1) ? kRightEngineFire : kLeftEngineFire] = true;
}

void PlayerControl::RunAutoDispense(int now) {
    if (!dispenser_ || OnGround()) return;
    // Without a close threat the dispenser starts its sequence over and the jammer goes off, so
    // the next threat meets it from the beginning.
    if (!dispenser_->ThreatClose()) {
        dispenser_->Restart();
        switches_[kJammer] = false;
        return;
    }
    switches_[kJammer] = true;
    int kind = ChaffFlareDispenser::kNothing, count = 0;
    dispenser_->NextAction(now, &kind, &count);
    const bool chaff = kind == ChaffFlareDispenser::kReleaseChaff;
    if (!chaff && kind != ChaffFlareDispenser::kReleaseFlare) return;
    WeaponLoad* load = owner_->GetWeaponLoad();
    if (!load) return;
    // The programme may ask for more than is left, so the count is cut to the station's rounds:
    // asked for 4 with 3 left, it releases 3.
    if (!Unlimited()) count = std::min(count, load->Count(chaff ? kChaffStation : kFlareStation));
    const int view = playerseam::Player().ViewKind();
    for (int i = 0; i < count; ++i) DispenseDecoy(chaff, view == 2 || view == 3);
}

void PlayerControl::DispenseDecoy(bool chaff, bool sound) {
    auto* combat = dynamic_cast<CombatObject*>(owner_);
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!combat || !load) return;
    const int station = chaff ? kChaffStation : kFlareStation;
    combat->ReleaseDecoy(station, WOID());
    if (sound) playerseam::Player().PlaySound(chaff ? kChaffSound : kFlareSound);
    // The release and its sound come first. With unlimited stores neither the load nor the
    // displayed count goes down.
    if (Unlimited()) return;
    load->Remove(station);
    int& left = chaff ? chaffCount_ : flareCount_;
    if (left > 0) --left;
}

// ---- choosing the store

namespace {

// A probe target of a weapon mode: category, on the ground or airborne,
// subcategory and function bits.
WOFlags Probe(int category, bool onGround, int subcategory, int function) {
    // The function takes bits 4 to 6 of the second byte: 7 becomes 0x70, and higher bits of the
    // argument are cut off.
    return WOFlags::FromBytes(onGround ? WOFlags::kOnGround : 0, uint8_t((function & 7) << 4), uint8_t(category),
                              uint8_t(subcategory));
}

}  // namespace

bool PlayerControl::StoreEngages(const ObjectProperty& store, const WOFlags& target, int pass) {
    const WeaponProperty weapon(store);
    EngageMask masks[WeaponProperty::kMasks];
    // A store with an empty second mask list is judged by its first list instead, so it is not
    // ruled out for lacking one.
    if (pass == 1 && weapon.Masks(1, masks) == 0) pass = 0;
    return weapon.CanEngage(target, pass);
}

bool PlayerControl::StoreFitsMode(const ObjectProperty& store, bool forward) const {
    // Stepping forward asks the second mask list of plain probes, back the
    // first of probes with every bit.
    const int pass = forward ? 1 : 0;
    auto probe = [&](int category, bool onGround) {
        // Stepping back ignores onGround and always probes as if on the ground, with all
        // subcategory and function bits set. A store can therefore fit in one direction and not in
        // the other.
        return forward ? Probe(category, onGround, 0, 0) : Probe(category, true, 0xFF, 7);
    };
    if (weaponMode_ == 0) return StoreEngages(store, probe(WOFlags::kAircraft, false), pass);
    // Outside mode 0 it is enough to engage one of the three surface categories.
    for (int category : {int(WOFlags::kPassive), int(WOFlags::kGroundForce), int(WOFlags::kNaval)})
        if (StoreEngages(store, probe(category, true), pass)) return true;
    return false;
}

int PlayerControl::HUDModeForStore(const ObjectProperty* store, int mode) {
    if (!store) return mode;
    // The first mask that fits decides, so a subcategory of 0, which fits them all, gives 1. A
    // null store, or one that fits nothing, keeps the mode passed in.
    if (Within(store->subcategory, 4) || Within(store->subcategory, 2)) return 1;
    if (Within(store->subcategory, 1)) return 2;
    if (Within(store->category, 0x40)) return 1;
    return mode;
}

void PlayerControl::ReleaseTarget() {
    targetList_.clear();
    targetsKept_ = 0;
    currentTarget_.Clear();
    targetIndex_ = -1;
    targetPosition_ = 0;
    // The flight keeps a target id of its own, which has to be emptied along with the list and
    // index here or it would still name the old target.
    if (Flight* flight = PlayerFlight()) flight->SetTargetId(WOID());
}

void PlayerControl::StationChosen(int station) {
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return;
    load->SetSelected(station);
    if (masterArm_) {
        // The gun is ready at once, while any other store goes through arming again from now. With
        // the master arm off the arming state is left alone.
        if (station == kGunStation) {
            armingState_ = 2;
        } else {
            armingState_ = 1;
            armingStart_ = armingReady_ = Now();
        }
    }
    const ObjectProperty* store = load->StoreWeaponProperty(station);
    if (WorldObject* target = currentTarget_.Get()) {
        if (!store || !StoreEngages(*store, target->Flags(), 0)) ReleaseTarget();
    }
    // The target is read again because it may just have been released. Without one the mode is 0,
    // whatever the store.
    hudMode_ = currentTarget_.Get() ? HUDModeForStore(store, hudMode_) : 0;
}

int PlayerControl::WeaponNext(int) {
    // FireWeapons launches whatever station is selected at that moment, so a pending request has
    // to go before the selection changes.
    fireRequest_ = false;
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return 0;
    int chosen = kGunStation;
    // The search goes upward only and falls back to the gun. With eight stores and station 7
    // selected no station is left, so the gun is chosen, and the next step starts at the first
    // hardpoint store.
    for (int station = std::max(load->Selected() + 1, kFirstHardpointStore); station < load->StoreCount(); ++station) {
        const ObjectProperty* store = load->StoreWeaponProperty(station);
        if (!store) {
            const PropertyManager* properties = PropertyManager::Instance();
            const ObjectProperty* any = properties ? properties->Get(load->StoreTypeAt(station)) : nullptr;
            const Flight* flight = PlayerFlight();
            debug("ERROR: Player loadout for mission %s has non weapon (%s) listed as weapon!\n",
                  MissionTypeName(flight ? flight->Mission() : 0), any ? any->displayName : "none");
            continue;
        }
        if (StoreFitsMode(*store, true)) {
            chosen = station;
            break;
        }
    }
    StationChosen(chosen);
    return 0;
}

int PlayerControl::WeaponPrev(int) {
    fireRequest_ = false;
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return 0;
    const int last = load->StoreCount() - 1;
    int chosen = kGunStation;
    // Down from the station before the current one; below the gun the
    // steps wrap round to the last station, and each station is tried once.
    int station = load->Selected() <= kGunStation ? last : load->Selected() - 1;
    // With nine stores and the gun selected the search tries 8, 7 and 6, then ends on the gun.
    // From station 7 it begins at 6. Stations without a weapon property are passed over.
    for (int tries = 0; tries <= last - kGunStation && station > kGunStation; ++tries) {
        const ObjectProperty* store = load->StoreWeaponProperty(station);
        if (store && StoreFitsMode(*store, false)) {
            chosen = station;
            break;
        }
        --station;
    }
    StationChosen(chosen);
    return 0;
}

int PlayerControl::WeaponModeToggle(int) {
    weaponMode_ = 1 - weaponMode_;
    if (WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr) {
        // Each mode remembers its own station: the current one is put away and the other mode's is
        // brought back. Toggling twice restores the first selection unless it was changed in
        // between.
        const int current = load->Selected();
        load->SetSelected(otherModeStation_);
        otherModeStation_ = current;
    }
    ReleaseTarget();
    hudMode_ = 0;
    return 0;
}

int PlayerControl::IFFCheckTarget(int) {
    const WorldObject* target = currentTarget_.Get();
    // The tone sounds only for a target of the owner's side with category bits from 16 to 47, both
    // included. Silence therefore covers other sides, other categories and having no target.
    if (target && owner_ && target->Flags().CategoryBits() >= 16 && target->Flags().CategoryBits() <= 47 &&
        target->Side() == owner_->Side())
        PlayOneShot(kFriendlyTone);
    return 0;
}
