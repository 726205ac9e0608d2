// The player aircraft's sounds: one-shots, and the loops of its slots
// (engine, gun, gear, flaps, stall, threat and lock tones).
#include "control/plsound.h"

#include <algorithm>

#include "control/playerctl.h"
#include "control/playerseam.h"

namespace playersound {
namespace {
Device g_ProgramDevice;
Device* g_Device = &g_ProgramDevice;
}  // namespace

Device& Current() { return *g_Device; }
void SetDevice(Device* device) { g_Device = device ? device : &g_ProgramDevice; }

}  // namespace playersound

namespace {

constexpr int kGunStart = 230, kGunLoop = 228, kGunEnd = 229;
constexpr int kEngineStart = 253, kEngineSpoolDown = 254, kEngineIdle = 231, kEngineRunning = 218;
constexpr int kOutsideEngineRunning = 215, kOutsideEngineOn = 213;
constexpr int kGearDown = 223, kGearUp = 224, kFlaps = 216, kAfterburner = 204, kPaddle = 245;
constexpr int kPaddlePage = 14;
constexpr float kDegreesPerRadian = 57.29577951f;

bool CockpitView() {
    const int view = playerseam::Player().ViewKind();
    return view == 2 || view == 3;
}

}  // namespace

int PlayerControl::StallPitch(int degrees) { return (std::min(degrees, 40) - 25) / 15 * 5000 + 22050; }

void PlayerControl::LockTone(float c, float s, int& pitch, float& volume) {
    pitch = 17050;
    volume = 0.0f;
    // A seeker without width (s of 1) never sees the target off the nose.
    if (!(c > s) || !(1.0f - s > 0.0f)) return;
    const float share = 1.0f - (1.0f - c) / (1.0f - s);
    pitch = 17050 + static_cast<int>(5000.0f * share * share);
    volume = 1.0f;
}

void PlayerControl::SetSlot(int slot, int key) {
    if (slot < 0 || slot >= kSoundSlots || soundSlots_[slot] == key) return;
    const int old = soundSlots_[slot];
    soundSlots_[slot] = key;
    playersound::Device& device = playersound::Current();
    if (old) {
        device.Stop(old);
        // The gun's loop ends with its run-out.
        if (slot == kGunSlot && old == kGunLoop) device.Play(kGunEnd, true);
    }
    if (key) device.Start(key);
}

void PlayerControl::PlayOneShot(int key) { playersound::Current().Play(key, false); }

void PlayerControl::FlapSound() { SetSlot(kFlapsSlot, kFlaps); }

void PlayerControl::InitSounds() {
    engineOnSound_ = AnyEngineOn();
    if (engineOnSound_) SetSlot(kEngineSlot, kEngineRunning);
    previousGearState_ = model_ ? model_->GearState() : 0;
}

void PlayerControl::StopSounds() {
    for (int slot : {kGearSlot, kGunSlot, kEngineSlot, kSpareSlot1, kSpareSlot2, kAirSearchSlot, kGroundSearchSlot,
                     kAirLockSlot, kGroundLockSlot, kLockToneSlot, kSecondLockSlot})
        SetSlot(slot, 0);
}

void PlayerControl::UpdateSounds() {
    const int now = Now();
    playersound::Device& device = playersound::Current();
    if (!gunTrigger_) {
        SetSlot(kGunSlot, 0);
    } else if (!soundSlots_[kGunSlot]) {
        device.Play(kGunStart, true);
        SetSlot(kGunSlot, kGunLoop);
    }

    float rpm = 0.0f;
    if (model_) {
        EngineState left, right;
        model_->GetEngineStats(left, right);
        rpm = std::max(left.value[EngineState::N1], right.value[EngineState::N1]);
    }
    const bool switchOn = AnyEngineOn();
    if (!CockpitView()) {
        for (int slot : {kSpareSlot1, kSpareSlot2, kAirLaunchSlot, kAirLockSlot, kAirSearchSlot, kGroundLaunchSlot,
                         kGroundLockSlot, kGroundSearchSlot, kPaddleSlot, kLockToneSlot, kSecondLockSlot,
                         kAfterburnerSlot})
            SetSlot(slot, 0);
        SetSlot(kEngineSlot, switchOn && rpm >= 10.0f ? kOutsideEngineRunning : switchOn ? kOutsideEngineOn : 0);
        engineOnSound_ = switchOn;
        return;
    }

    const int gear = model_ ? model_->GearState() : previousGearState_;
    if (gear == 3 && previousGearState_ == 0) SetSlot(kGearSlot, kGearDown);
    if (gear == 3 && previousGearState_ == 1) SetSlot(kGearSlot, kGearUp);
    previousGearState_ = gear;

    float alpha = 0.0f;
    if (model_ && !model_->OnRunway()) alpha = std::min(model_->Alpha() * kDegreesPerRadian, 40.0f);
    const int degrees = static_cast<int>(alpha);
    if (degrees > 25 && now > stallToneTime_) {
        device.Play(kStallTone, false);
        device.SetPitch(kStallTone, StallPitch(degrees));
        stallToneTime_ = now + (55 - degrees) * 1000 / 15;
    }

    if (soundCut_) {
        for (int slot : {kAirLaunchSlot, kAirLockSlot, kAirSearchSlot, kGroundLaunchSlot, kGroundLockSlot,
                         kGroundSearchSlot, kSpareSlot2})
            SetSlot(slot, 0);
    } else {
        // Launch over lock over search, for the air and the ground threats.
        struct Tones {
            int searchSlot, lockSlot, launchSlot, search, lock, launch, times;
        };
        for (const Tones& t : {Tones{kAirSearchSlot, kAirLockSlot, kAirLaunchSlot, 201, 202, 200, 0},
                               Tones{kGroundSearchSlot, kGroundLockSlot, kGroundLaunchSlot, 226, 227, 225, 3}}) {
            const bool launch = now < threatToneTime_[t.times + 2];
            const bool lock = !launch && now < threatToneTime_[t.times + 1];
            const bool search = !launch && !lock && now < threatToneTime_[t.times];
            SetSlot(t.launchSlot, launch ? t.launch : 0);
            SetSlot(t.lockSlot, lock ? t.lock : 0);
            SetSlot(t.searchSlot, search ? t.search : 0);
        }
        MissileWarning(now);
    }

    SetSlot(kPaddleSlot, std::count(std::begin(mfdPage_), std::end(mfdPage_), kPaddlePage) ? kPaddle : 0);

    if (switchOn) {
        if (!engineOnSound_) {
            SetSlot(kEngineSlot, 0);
            device.Play(kEngineStart, true);
            SetSlot(kEngineSlot, kEngineIdle);
        } else {
            SetSlot(kEngineSlot, rpm >= 10.0f ? kEngineRunning : kEngineIdle);
        }
    } else if (soundSlots_[kEngineSlot] && rpm < 1.0f) {
        // Both engines are off and have run down.
        SetSlot(kEngineSlot, 0);
        device.Play(kEngineSpoolDown, true);
    }
    engineOnSound_ = switchOn;

    SetSlot(kAfterburnerSlot, input_.AfterburnerEngaged() ? kAfterburner : 0);
}
