/*
 * Scans for groups on a timer and answers the nearest one in range with missiles or with gun
 * bursts placed ahead of an aircraft. Think runs Detect first and then Launch or Aim by mode_, so
 * both work from the group, distance and times the latest scan left behind. SelectStore turns that
 * distance into a store and a firing band for either of them. A missile site waits for ready_
 * between launches, while a gun site alternates between choosing a burst point and firing at it.
 */
#include "control/aigair.h"

#include <algorithm>

#include "control/aiseam.h"
#include "shell/gameclock.h"
#include "shell/matrix.h"
#include "shell/propmgr.h"
#include "shell/randtab.h"
#include "shell/weapprop.h"
#include "world/factory.h"
#include "world/weapload.h"
#include "world/wobject.h"
#include "world/wogroup.h"
#include "world/woinit.h"

namespace {

float Now() { return GameClock::GameSeconds(); }

// Caps accuracy at 5 * 0.2 = 1. A higher value would cut the reload below 15 seconds and widen the
// firing band past the weapon's own range.
constexpr int kMaxSkill = 5;
constexpr int kSensorRequest = Sensor::kUseSideMarks | Sensor::kVisual | Sensor::kRadar | Sensor::kInfrared |
                               Sensor::kCloseIn;
// A gun store: a weapon whose subcategory lies within guns (16) and bullets
// (4), the subcategory bullets carry everywhere else.
constexpr int kGunSubcategories = 16 | 4;
constexpr float kBurstLead = 600.0f;         // units ahead of the aircraft
constexpr float kBurstAboveSite = 300.0f;    // units

float Fraction10000() { return static_cast<float>((platform::Random() & 0xFFFF) % 10000) / 10000.0f; }

}  // namespace

AIGroundToAir::AIGroundToAir(WorldObject* owner, WOInit* init) : AIGroundForce(owner, init) {
    sensor_.Configure(owner, kSensorRequest, 1, false, false, false);
    const int skill = init ? std::min<int>(init->skill, kMaxSkill) : 0;
    accuracy_ = static_cast<float>(skill) * 0.2f;
    // Skill 5 reloads in 15 seconds; skill 1, with accuracy 0.2, takes 15 + 30 * 0.8 = 39.
    reload_ = 15.0f + 30.0f * (1.0f - accuracy_);
    mode_ = kMissile;
    if (const WeaponLoad* load = owner ? owner->GetWeaponLoad() : nullptr) {
        for (int i = 0; i < load->StoreCount(); ++i) {
            const ObjectProperty* weapon = load->StoreWeaponProperty(i);
            if (!weapon) continue;
            // Only stores with rounds extend the detection range. With none loaded it stays 0, and
            // Detect passes over every group farther away than that.
            if (load->Count(i) > 0) detectionRange_ = std::max(detectionRange_, WeaponProperty(*weapon).MaximumRange());
            // One gun store makes the whole site a gun site, even if that store is empty or
            // missiles are carried beside it.
            if (weapon->Flags().Within(WOFlags::kWeapon, kGunSubcategories)) mode_ = kGunAiming;
        }
    }
}

AIGroundToAir::~AIGroundToAir() { target_.Clear(); }

void AIGroundToAir::ActivityChanged() {
    const float now = Now();
    lastThink_ = now;
    nextDetection_ = now + static_cast<float>(R(30));
    nextFire_ = nextDetection_ + 1.0f;
}

void AIGroundToAir::PreStartInitialize() {
    const float now = Now();
    lastThink_ = now;
    nextDetection_ = nextFire_ = now + static_cast<float>(R(30));
}

// Launch clears ready_; a lock or a lost lock sets it again, so one launch must be answered before
// the next.
void AIGroundToAir::WeaponLockedOn(WorldObject* weapon, WorldObject* target) {
    (void)weapon, (void)target;
    ready_ = 1;
}

void AIGroundToAir::WeaponLockLost(WorldObject* weapon, WorldObject* target) {
    (void)weapon, (void)target;
    ready_ = 1;
}

void AIGroundToAir::Detach() { target_.Clear(); }

void AIGroundToAir::Think() {
    if (accuracy_ == 0.0f || !owner_) return;
    const float now = Now();
    lastThink_ = now;
    Detect(now);
    if (mode_ == kMissile) Launch(now);
    else Aim(now);
}

void AIGroundToAir::Detect(float now) {
    if (!(now > nextDetection_)) return;
    // Dropped first so that a scan finding nothing leaves no group. target_ keeps its old value
    // then, but Engageable stops Launch before it is used.
    group_ = nullptr;
    nextDetection_ = now + reload_;
    // Firing opens between 5 and 10 seconds after the scan, ahead of the next one.
    nextFire_ = std::min(now + 5.0f + 5.0f * Fraction10000(), nextDetection_ - 2.0f);
    sensor_.BeginScan(Sensor::kOwnRange);
    int level = 0;
    while (WOGroup* group = sensor_.NextGroup(level)) {
        // A group whose last member died since it was listed has nothing
        // to aim at.
        if (group->Count() == 0) continue;
        const float distance = WOPositionDistance(owner_->Position(), group->Position());
        // distance_ belongs to group_ and is compared only once a group is held. On equal
        // distances the group listed first stays.
        if (distance > detectionRange_ || (group_ && !(distance < distance_))) continue;
        group_ = group;
        distance_ = distance;
    }
    if (group_) {
        WorldObject* target = group_->Member(R(group_->Count()));
        target_.Set(target);
        group_->RelayRadarSignal(owner_->Group(), target);
    }
    sensor_.EndScan();
}

bool AIGroundToAir::Engageable() {
    if (!group_) return false;
    if (group_->Count() == 0) {
        group_ = nullptr;
        return false;
    }
    if (group_->HumanHeld()) return true;
    const WOGroup* own = owner_->Group();
    return own && own->ActivityLevel() == WOGroup::kActivityHigh;
}

bool AIGroundToAir::SelectStore() {
    const WeaponLoad* load = owner_->GetWeaponLoad();
    if (!load) return false;
    for (int i = 0; i < load->StoreCount(); ++i) {
        const ObjectProperty* weapon = load->StoreWeaponProperty(i);
        if (!weapon || load->Count(i) <= 0) continue;
        const WeaponProperty ranges(*weapon);
        const float minimum = ranges.MinimumRange(), maximum = ranges.MaximumRange();
        if (distance_ < minimum || distance_ > maximum) continue;
        store_ = i;
        // The band is centred on the middle of the weapon's range and shrinks with accuracy: for
        // 1000 to 9000 and accuracy 0.4, h is 4000, m is 5000 and the band is 3400 to 6600.
        // Accuracy 1 gives the full range.
        const float h = (maximum - minimum) / 2.0f;
        const float m = minimum + h;
        lower_ = m - h * accuracy_;
        upper_ = m + h * accuracy_;
        return true;
    }
    return false;
}

void AIGroundToAir::Launch(float now) {
    if (!ready_ || !Engageable()) return;
    WorldObject* target = target_.Get();
    if (!target || !target->IsAlive()) {
        target_.Clear();
        return;
    }
    // SelectStore must run before the band tests because it writes lower_ and upper_. distance_ is
    // still the value measured at the scan.
    if (now < nextFire_ || !SelectStore() || distance_ < lower_ || distance_ > upper_) return;
    ready_ = 0;
    // Lies beyond the next scan, which sets a new time, so one scan yields one launch at most.
    nextFire_ = nextDetection_ + 1.0f;
    // A missile made takes its round out of the launcher's load.
    if (!aiseam::LaunchWeapon(owner_, store_, target, WOID::Null(), 1, -1)) return;
    if (WeaponLoad* load = owner_->GetWeaponLoad()) load->Fire(store_, load->Count(store_) - 1);
}

void AIGroundToAir::Aim(float now) {
    if (mode_ == kGunReady) {
        if (now < nextFire_) return;
        const WeaponLoad* load = owner_->GetWeaponLoad();
        const uint16_t type = load ? load->StoreTypeAt(store_) : aiseam::kDefaultExplosion;
        // burst_ and store_ were filled by the aiming pass that set kGunReady. R(3) gives 0, 1 or
        // 2 explosions, so a salvo can be empty.
        for (int n = R(3); n > 0; --n) aiseam::CreateExplosion(burst_, type, true);
        mode_ = kGunAiming;
        return;
    }
    if (!Engageable() || !SelectStore()) return;
    // SelectStore has just succeeded, so the load and this store's property are not null.
    const WeaponProperty ranges(*owner_->GetWeaponLoad()->StoreWeaponProperty(store_));
    const float maximum = ranges.MaximumRange();
    // Replaces the band narrowed by accuracy: a gun uses its weapon's whole range.
    upper_ = maximum;
    lower_ = ranges.MinimumRange();
    // The delay grows from 0 at two thirds of the range to 10 seconds at its end. With a maximum
    // of 9000, f is 6000 and a distance of 8000 gives 6.7 seconds; results up to 3 become a random
    // delay below 3.
    const float f = maximum * 2.0f / 3.0f;
    // A gun without reach fires at once.
    float d = 0.0f;
    if (maximum > 0.0f) {
        d = (distance_ - f) * 10.0f / (maximum - f);
        if (d <= 3.0f) d = 3.0f * Fraction10000();
    }
    nextFire_ = now + d;
    WorldObject* aim = group_->Member(R(group_->Count()));
    Mat3x3 frame;
    const Vectort<float> forward = aim->GetOrientation(frame).Row(0);
    // Puts the burst where the aircraft will be after the delay if it holds its course, plus the
    // fixed lead: speed 200 and 5 seconds give 1600 units.
    const float lead = aim->Speed() * d + kBurstLead;
    const Vectort<float> scatter = RandomDirection(false);
    const float spread = static_cast<float>(20 + R(80));
    Vectort<float> point = aim->Position().ToFloat();
    point.x += forward.x * lead + scatter.x * spread;
    point.y += forward.y * lead + scatter.y * spread;
    point.z += forward.z * lead + scatter.z * spread + static_cast<float>(R(400) - 200);
    const float floor = owner_->Position().z.Float() + kBurstAboveSite;
    point.z = std::max(point.z, floor);
    // The ceiling applies only when it lies above the floor; otherwise it would pull the burst
    // back down below the minimum height over the site.
    if (upper_ > floor) point.z = std::min(point.z, upper_);
    burst_ = WOPosition::FromRaw(static_cast<int32_t>(point.x * Fint::kOne), static_cast<int32_t>(point.y * Fint::kOne),
                                 static_cast<int32_t>(point.z * Fint::kOne));
    const float reach = WOPositionDistance(owner_->Position(), burst_);
    // A point out of reach leaves the mode at kGunAiming, so the next Think draws another.
    if (reach >= lower_ && reach <= upper_) mode_ = kGunReady;
}

extern "C" ControlObject* Create_AIGroundToAir(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                               WOInit* init) {
    (void)type;
    return controldetail::Make<AIGroundToAir>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_AIGroundToAir);
