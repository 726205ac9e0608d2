// The player's weapons and stores, and the damage the aircraft's systems
// take.
#include <algorithm>
#include <cmath>

#include "control/playerctl.h"
#include "control/playerseam.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "shell/propmgr.h"
#include "world/aircraft.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace {

constexpr int kGunStation = 5;
constexpr int kMissileHeavy = 251, kHitSound = 233;
constexpr int kExternalFuel = 14400;  // what the internal tanks hold

int Roll16() { return platform::Random() & 0xFFFF; }

bool Unlimited() {
    const MissionSettings* mission = PlayerMissionSettings();
    return mission && mission->UnlimitedAmmunition() == 1;
}

bool CockpitView() {
    const int view = playerseam::Player().ViewKind();
    return view == 2 || view == 3;
}

PlayerControl::StoreKind KindOf(const ObjectProperty* p) {
    if (!p) return PlayerControl::kOtherStore;
    const WOFlags flags = p->Flags();
    if (!flags.Within(4, 0xFF)) return PlayerControl::kOtherStore;
    if (flags.Within(4, 1)) return PlayerControl::kBomb;
    if (flags.Within(4, 2)) return PlayerControl::kMissile;
    return PlayerControl::kOtherStore;
}

}  // namespace

void PlayerControl::UseFlightModel(std::unique_ptr<KvFlightModel> model) {
    model_ = std::move(model);
    g_PlayerFlightModel = model_.get();
}

float PlayerControl::JettisonShare(int fuel, int tankCapacity) {
    // Without external tanks nothing of the fuel leaves with the stores.
    if (tankCapacity <= 0) return 0.0f;
    return static_cast<float>(fuel - kExternalFuel) / static_cast<float>(tankCapacity);
}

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
    while (rounds > 0) {
        fire();
        if (!unlimited) --rounds;
        ++fired;
        n = Roll16() % 4 + 1;
        if (fired >= n) break;
    }
    return fired;
}

bool PlayerControl::CanLaunch(int station) {
    if (Now() < reloadTime_) return false;
    if (!model_ || !model_->Airborne()) return false;
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!load) return false;
    const int round = load->Count(station) - 1;
    const StationRecord* record = round >= 0 ? load->Station(station, load->HardpointSlot(station, round)) : nullptr;
    const int h = record ? record->hardpoint : 0;
    if (h < 1 || h > 11) return true;
    const bool damaged = damage_.SystemPercent(PlayerDamage::kRadio + h) > 0;
    return LoadFactorAllows(KindOf(load->StoreWeaponProperty(station)), model_->GForce(), damaged);
}

void PlayerControl::FireWeapons(int now) {
    auto* combat = dynamic_cast<CombatObject*>(owner_);
    WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    if (!combat || !load) {
        fireRequest_ = gunTrigger_ = false;
        return;
    }
    const bool unlimited = Unlimited();
    if (fireRequest_ && armingState_ == 2 && launchHoldTime_ < static_cast<float>(now)) {
        const int station = load->Selected();
        if (CanLaunch(station)) {
            const ObjectProperty* p = load->StoreWeaponProperty(station);
            // The light missile's sound waits for the stores' weights.
            if (KindOf(p) == kMissile && CockpitView()) playerseam::Player().PlaySound(kMissileHeavy);
            lastWeapon_.Set(combat->LaunchWeapon(station, currentTarget_.Get(), WOID(), 1, -1));
            // The refire interval comes with the stores' properties.
            reloadTime_ = now;
            if (!unlimited) {
                load->Remove(station);
                if (targetCapacity_ > 0) --targetCapacity_;
            }
        }
        fireRequest_ = false;
    } else if (gunTrigger_) {
        int rounds = load->Count(kGunStation);
        GunBurst(rounds, unlimited, [&] {
            combat->LaunchWeapon(kGunStation, currentTarget_.Get(), WOID(), 1, -1);
            if (!unlimited) load->Remove(kGunStation);
        });
        gunTrigger_ = false;
    }
}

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
    (void)hardpoint;
    // The stores on a hardpoint and their tanks' capacities come with the
    // store properties; until then nothing leaves and the fuel stays.
    DropPodPages();
}

int PlayerControl::JettExternStores(int) {
    for (int hardpoint = 2; hardpoint <= 10; ++hardpoint) JettisonStation(hardpoint);
    DropPodPages();
    return 0;
}

int PlayerControl::EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) {
    (void)striker, (void)percent, (void)state;
    const MissionSettings* mission = PlayerMissionSettings();
    if (mission && mission->Invulnerable()) return 0;
    if (CockpitView()) PlayOneShot(kHitSound);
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
    if (Roll16() % 500 < damage_.SystemPercent(PlayerDamage::kLeftEngine)) switches_[kLeftEngineFire] = true;
    if (Roll16() % 500 < damage_.SystemPercent(PlayerDamage::kRightEngine)) switches_[kRightEngineFire] = true;
    if (Roll16() % 500 < damage_.SystemPercent(PlayerDamage::kFuelCells))
        switches_[(Roll16() & 1) ? kRightEngineFire : kLeftEngineFire] = true;
}
