// The player aircraft's sounds: one-shots, and the loops of its slots
// (engine, gun, gear, flaps, stall, threat and lock tones).
#include "control/plsound.h"

#include <algorithm>
#include <list>
#include <map>

#include "control/playerctl.h"
#include <cmath>

#include "cockpit/avionics.h"
#include "control/playerseam.h"
#include "outside/corekit/corekit.h"
#include "shell/weapprop.h"
#include "world/weapload.h"
#include "render/rendman.h"
#include "world/wobject.h"

namespace playersound {
namespace {

// The aircraft's channel on the render manager's sound renderer.
class RendererDevice final : public Device {
public:
    void Open(WorldObject* aircraft) override {
        // Gives back the channel of the previous aircraft first. If no new one can be had,
        // renderer_ stays null and later calls do nothing.
        Close(aircraft_);
        SoundRenderer* renderer = g_RenderManager ? g_RenderManager->Sound() : nullptr;
        if (!renderer) return;
        channel_ = renderer->OpenChannel();
        if (channel_ < 0) {
            debug("WARNING: no sound channel left for the player's aircraft");
            return;
        }
        renderer_ = renderer;
        aircraft_ = aircraft;
        renderer->LoadSoundList(channel_, kSoundList, true);
    }
    void Close(WorldObject* aircraft) override {
        // Only the aircraft that holds the channel can close it, so a late call for an earlier
        // aircraft does not silence the current one.
        if (aircraft != aircraft_) return;
        if (SoundRenderer* renderer = Renderer()) renderer->CloseChannel(channel_);
        renderer_ = nullptr;
        channel_ = -1;
        aircraft_ = nullptr;
        // Cleared after the channel is closed, because the renderer was handed pointers to these
        // entries as callback data.
        loops_.clear();
        played_.clear();
        pitches_.clear();
        volumes_.clear();
    }
    void Play(int key, bool positioned) override { PlayThen(key, positioned, nullptr, nullptr); }
    // An entry in played_ is made only when the caller wants to hear of the end. Finished entries
    // are dropped here, at the next one-shot, and not in HasPlayed.
    void PlayThen(int key, bool positioned, playersound::Ended ended, void* user) override {
        SoundRenderer* renderer = Renderer();
        if (!renderer) return;
        played_.remove_if([](const Played& p) { return p.done; });
        Played* told = nullptr;
        if (ended) told = &played_.emplace_back(Played{ended, user, false});
        // When the renderer refuses the sound, the entry just added is taken out again.
        if (!renderer->PlaySound(channel_, key, 0, positioned ? StartPositioned : StartInPlace, this,
                                 told ? HasPlayed : nullptr, told))
            if (told) played_.pop_back();
    }
    void Start(int key) override { StartWhile(key, nullptr, nullptr); }
    // The renderer gets the address of the new entry and passes it to Keep. Pitch and volume last
    // set for the key are copied in, and Keep applies them, so a value set before the start is not
    // lost.
    void StartWhile(int key, playersound::Status status, void* user) override {
        SoundRenderer* renderer = Renderer();
        if (!renderer) return;
        loops_.remove_if([](const Loop& loop) { return loop.ended; });
        Loop& loop = loops_.emplace_back();
        loop.key = key;
        loop.device = this;
        loop.status = status;
        loop.user = user;
        if (const auto pitch = pitches_.find(key); pitch != pitches_.end()) loop.pitch = pitch->second;
        if (const auto volume = volumes_.find(key); volume != volumes_.end()) loop.volume = volume->second;
        if (!renderer->StartSound(channel_, key, Keep, &loop, false)) loops_.pop_back();
    }
    // Only marks the first running loop of the key; the sound ends when Keep is next asked and
    // answers false. Starting the same key meanwhile makes a second entry and leaves this one to
    // finish.
    void Stop(int key) override {
        for (Loop& loop : loops_) {
            if (loop.key == key && loop.running) {
                loop.running = false;
                break;
            }
        }
    }
    // A loop counts as playing from its start until Keep reports otherwise, so a slot is not
    // emptied before the renderer has first asked about its sound.
    bool Playing(int key) override {
        for (const Loop& loop : loops_)
            if (loop.key == key && loop.running && loop.playing) return true;
        return false;
    }
    // Remembered for later starts of the key as well as passed to the running loops, whose sounds
    // take it up at the next Keep.
    void SetPitch(int key, int pitch) override {
        pitches_[key] = pitch;
        for (Loop& loop : loops_)
            if (loop.key == key && loop.running) loop.pitch = pitch;
    }
    void SetVolume(int key, float volume) override {
        volumes_[key] = volume;
        for (Loop& loop : loops_)
            if (loop.key == key && loop.running) loop.volume = volume;
    }

private:
    // A running loop; the renderer asks it every frame whether to go on.
    struct Loop {
        RendererDevice* device = nullptr;
        int key = 0;
        int pitch = 0;  // 0: the sound's own rate
        // The value last handed to the sound; Keep calls the sound only when the wanted value
        // differs.
        int applied = 0;
        float volume = -1.0f;  // below 0: the sound's own
        float appliedVolume = -1.0f;
        bool running = true;
        bool playing = true;  // as the sound said at the last frame
        // Set once Keep has answered false. Only then may StartWhile remove the entry, since until
        // then the renderer may still ask with its address.
        bool ended = false;
        playersound::Status status = nullptr;
        void* user = nullptr;
    };
    // A one-shot whose owner waits for its end.
    struct Played {
        playersound::Ended ended;
        void* user;
        bool done;
    };

    // The renderer while the channel on it is still open.
    SoundRenderer* Renderer() const {
        SoundRenderer* renderer = g_RenderManager ? g_RenderManager->Sound() : nullptr;
        // The render manager may have a different renderer by now, for which channel_ would mean
        // nothing, so both the pointer and the channel are checked at each use.
        return renderer && renderer == renderer_ && renderer->Sequencer(channel_) ? renderer : nullptr;
    }
    // In the outside views a sound comes from the aircraft.
    void Place(Sound* sound, bool doppler) const {
        // Without a render manager the view counts as the cockpit, and the sound is not placed.
        const int view = g_RenderManager ? g_RenderManager->ViewKind() : RenderManager::kCockpitView;
        if (!sound || !aircraft_ || view == RenderManager::kCockpitView || view == RenderManager::kVirtualCockpitView)
            return;
        const WOPosition& at = aircraft_->Position();
        const int32_t position[3] = {at.x.Raw(), at.y.Raw(), at.z.Raw()};
        Mat3x3 frame;
        if (const WOOrient* orient = aircraft_->Orient()) orient->GetMatrix(frame);
        sound->SetPhysics(position, frame.m[0], aircraft_->Speed());
        sound->ApplyPhysics(0, doppler, true);
    }
    // Gives a one-shot the pitch and volume remembered for its key as it starts, since no Keep
    // follows it from frame to frame.
    void Started(Sound* sound, int key, bool positioned) {
        if (!sound) return;
        if (const auto pitch = pitches_.find(key); pitch != pitches_.end()) sound->SetPitch(pitch->second);
        if (const auto volume = volumes_.find(key); volume != volumes_.end()) sound->SetVolume(volume->second);
        if (positioned) Place(sound, false);
    }
    static void StartPositioned(Sound* sound, int key, void* user) {
        static_cast<RendererDevice*>(user)->Started(sound, key, true);
    }
    static void StartInPlace(Sound* sound, int key, void* user) {
        static_cast<RendererDevice*>(user)->Started(sound, key, false);
    }
    static void HasPlayed(Sound*, int, void* user) {
        Played& played = *static_cast<Played*>(user);
        if (played.done) return;
        // Marked before the callback, which may play another one-shot: GunStartEnded does, and
        // PlayThen then removes this very entry. Nothing may touch played after the call.
        played.done = true;
        played.ended(played.user);
    }
    // The status is asked before pitch and volume are compared, so what LockToneStatus sets
    // reaches the sound in the same frame. A loop already stopped is not asked, and a status that
    // answers false is not asked again, so GunLoopStatus plays the gun's end once per loop.
    static bool Keep(Sound* sound, int key, void* user) {
        Loop& loop = *static_cast<Loop*>(user);
        if (loop.running && loop.status && !loop.status(key, loop.user)) loop.running = false;
        if (!loop.running) {
            loop.ended = true;
            return false;
        }
        loop.playing = sound && sound->Status();
        if (sound && loop.pitch != loop.applied) {
            sound->SetPitch(loop.pitch);
            loop.applied = loop.pitch;
        }
        if (sound && loop.volume >= 0.0f && loop.volume != loop.appliedVolume) {
            sound->SetVolume(loop.volume);
            loop.appliedVolume = loop.volume;
        }
        loop.device->Place(sound, true);
        return true;
    }

    SoundRenderer* renderer_ = nullptr;
    int channel_ = -1;
    WorldObject* aircraft_ = nullptr;
    // Lists, because the renderer holds the addresses of entries while others come and go; a
    // vector would move them.
    std::list<Loop> loops_;
    std::list<Played> played_;
    std::map<int, int> pitches_;     // the last pitch set for a key
    std::map<int, float> volumes_;  // and volume
};

RendererDevice g_ProgramDevice;
Device* g_Device = &g_ProgramDevice;

}  // namespace

Device& Current() { return *g_Device; }
// Null brings back the program's device. Loops already running stay with the device that started
// them.
void SetDevice(Device* device) { g_Device = device ? device : &g_ProgramDevice; }

}  // namespace playersound

namespace {

constexpr int kGunStart = 230, kGunLoop = 228, kGunEnd = 229;
constexpr int kEngineStart = 253, kEngineSpoolDown = 254, kEngineIdle = 231, kEngineRunning = 218;
constexpr int kOutsideEngineRunning = 215, kOutsideEngineOn = 213;
constexpr int kGearDown = 223, kGearUp = 224, kFlaps = 216, kAfterburner = 204, kPaddle = 245;
constexpr int kPaddlePage = 14;
constexpr float kDegreesPerRadian = 57.29577951f;
constexpr float kSpoolDownSeconds = 0.25f;

bool CockpitView() {
    const int view = playerseam::Player().ViewKind();
    return view == 2 || view == 3;
}

}  // namespace

int PlayerControl::StallPitch(int degrees) { return (std::min(degrees, 40) - 25) / 15 * 5000 + 22050; }

// Linear in rpm percent: 0 gives 12050, 50 gives 22050 and 100 gives 32050.
int PlayerControl::EnginePitch(float rpm) { return static_cast<int>(rpm / 100.0f * 20000.0f + 12050.0f); }

// Called at each update after the engine slot is set. While an engine is on or still turning, the
// pitch follows the rpm; after that the call drives the run-down, keeping its end time and
// starting pitch between updates. An empty slot returns at once, so the run-down does not repeat.
void PlayerControl::EngineSoundPitch(float rpm, bool switchOn) {
    playersound::Device& device = playersound::Current();
    const int key = soundSlots_[kEngineSlot];
    if (!key) return;
    if (switchOn || rpm >= 1.0f) {
        spoolDownEnd_ = 0.0f;
        if (key == kEngineRunning || key == kOutsideEngineRunning) device.SetPitch(key, EnginePitch(rpm));
        return;
    }
    // Both engines off and run down: the note falls away over a quarter of
    // a second, then the run-down plays once.
    const float t = static_cast<float>(Now()) / 1000.0f;
    // 0 means no run-down is under way. A set end time is at least 0.25, so the test against 0.1
    // tells the two apart.
    if (spoolDownEnd_ < 0.1f) {
        spoolDownEnd_ = t + kSpoolDownSeconds;
        spoolDownPitch_ = EnginePitch(rpm);
    }
    if (t > spoolDownEnd_) {
        spoolDownEnd_ = 0.0f;
        SetSlot(kEngineSlot, 0);
        device.Play(kEngineSpoolDown, true);
        return;
    }
    // From 12050 with half the time left this gives 6026. The added 1 keeps the pitch from
    // reaching 0, which a loop takes as the sound's own rate.
    device.SetPitch(key, static_cast<int>(1.0f + spoolDownPitch_ * (spoolDownEnd_ - t) / kSpoolDownSeconds));
}

// c is the cosine of the target's angle off the nose, s that of the seeker's half angle. The share
// runs from 0 at the cone's edge to 1 on the nose and is squared, so the pitch climbs fastest near
// the nose. With s 0.5 and c 0.75 the share is 0.5 and the pitch 18300; dead ahead it is 22050.
// Outside the cone the volume is 0.
void PlayerControl::LockTone(float c, float s, int& pitch, float& volume) {
    pitch = 17050;
    volume = 0.0f;
    // A seeker without width (s of 1) never sees the target off the nose.
    if (!(c > s) || !(1.0f - s > 0.0f)) return;
    const float share = 1.0f - (1.0f - c) / (1.0f - s);
    pitch = 17050 + static_cast<int>(5000.0f * share * share);
    volume = 1.0f;
}

// Asked by the device at every frame of the loop. It ends the loop only when the slot holds
// another key; without a target, a store or range the loop goes on at volume 0, ready to be heard
// again.
bool PlayerControl::LockToneStatus(int key, void* user) {
    auto* self = static_cast<PlayerControl*>(user);
    if (key != self->soundSlots_[kLockToneSlot]) return false;
    int pitch = 17050;
    float volume = 0.0f;
    const WorldObject* target = self->currentTarget_.Get();
    const WeaponLoad* load = self->owner_ ? self->owner_->GetWeaponLoad() : nullptr;
    const ObjectProperty* store = load ? load->StoreWeaponProperty(load->Selected()) : nullptr;
    if (target && store && g_Avionics) {
        const Vectort<float> to = target->Position().ToFloat() - self->owner_->Position().ToFloat();
        const float range = g_Avionics->LockRange();
        const float squared = to.Dot(to);
        // Compares squares to spare the root. The test above 0 also keeps the division below from
        // dividing by zero when both positions coincide.
        if (squared < range * range && squared > 0.0f) {
            Mat3x3 m;
            self->owner_->GetOrientation(m);
            const float c = m.Row(0).Normalized().Dot(to * (1.0f / std::sqrt(squared)));
            LockTone(c, std::cos(WeaponProperty(*store).SeekerHalfAngle()), pitch, volume);
        }
    }
    playersound::Device& device = playersound::Current();
    device.SetPitch(key, pitch);
    device.SetVolume(key, volume);
    return true;
}

// Setting the key a slot already holds does nothing, so callers can repeat their wish at each
// update without restarting the sound. An unknown slot is ignored.
void PlayerControl::SetSlot(int slot, int key) {
    if (slot < 0 || slot >= kSoundSlots || soundSlots_[slot] == key) return;
    const int old = soundSlots_[slot];
    // Stored before the device is called, because LockToneStatus compares its key with the slot
    // and would end the new loop if it found the old one.
    soundSlots_[slot] = key;
    // The gun's sounds follow its slot through their callbacks: the loop
    // waits for the start to end and asks the slot at every frame.
    if (slot == kGunSlot) return;
    playersound::Device& device = playersound::Current();
    if (old) device.Stop(old);
    // The lock tone follows the target at every frame.
    if (key && slot == kLockToneSlot) device.StartWhile(key, LockToneStatus, this);
    else if (key) device.Start(key);
}

void PlayerControl::GunStartEnded(void* user) {
    auto* self = static_cast<PlayerControl*>(user);
    playersound::Device& device = playersound::Current();
    // The trigger was released while the start still played, so the end follows directly and no
    // loop begins.
    if (self->soundSlots_[kGunSlot] != kGunLoop) {
        device.Play(kGunEnd, true);
        return;
    }
    // A trigger pulled again while the loop still runs keeps that loop.
    if (self->gunLoopRunning_) return;
    self->gunLoopRunning_ = true;
    device.StartWhile(kGunLoop, GunLoopStatus, self);
}

// The loop lives as long as the slot holds it. On release the flag is cleared before the end is
// played, so the next pull can start a new loop.
bool PlayerControl::GunLoopStatus(int key, void* user) {
    auto* self = static_cast<PlayerControl*>(user);
    if (key == kGunLoop && self->soundSlots_[kGunSlot] == kGunLoop) return true;
    self->gunLoopRunning_ = false;
    playersound::Current().Play(kGunEnd, true);
    return false;
}

void PlayerControl::PlayOneShot(int key) { playersound::Current().Play(key, false); }

// UpdateSounds empties the slot once the sound has played; a call before that changes nothing.
void PlayerControl::FlapSound() { SetSlot(kFlapsSlot, kFlaps); }

void PlayerControl::InitSounds() {
    // The channel must be open before a slot is filled, since Start does nothing without one.
    playersound::Current().Open(owner_);
    // Taken from the engines as they are, so an aircraft that begins with one running does not
    // play the engine start at the first update.
    engineOnSound_ = AnyEngineOn();
    if (engineOnSound_) SetSlot(kEngineSlot, kEngineRunning);
    previousGearState_ = model_ ? model_->GearState() : 0;
}

// Emptying the gun slot does not cut its loop here: GunLoopStatus sees the change when next asked
// and plays the end.
void PlayerControl::StopSounds() {
    for (int slot : {kGearSlot, kGunSlot, kEngineSlot, kSpareSlot1, kSpareSlot2, kAirSearchSlot, kGroundSearchSlot,
                     kAirLockSlot, kGroundLockSlot, kLockToneSlot, kSecondLockSlot})
        SetSlot(slot, 0);
}

// Brings the slots into line with the aircraft's state. The one-shot slots and the gun are handled
// in every view; the outside views then set only the engine and return, and the rest is for the
// cockpit.
void PlayerControl::UpdateSounds() {
    const int now = Now();
    playersound::Device& device = playersound::Current();
    // These slots hold a sound that plays once, until it has played.
    for (int slot : {kGearSlot, kOverspeedSlot, kFlapsSlot})
        if (soundSlots_[slot] && !device.Playing(soundSlots_[slot])) SetSlot(slot, 0);
    if (!gunTrigger_) {
        SetSlot(kGunSlot, 0);
    } else if (!soundSlots_[kGunSlot]) {
        device.PlayThen(kGunStart, true, GunStartEnded, this);
        // The slot names the loop while the start is still playing. That keeps the next update
        // from playing the start again and tells GunStartEnded that the trigger is still held.
        SetSlot(kGunSlot, kGunLoop);
    }

    float rpm = 0.0f;
    if (model_) {
        EngineState left, right;
        model_->GetEngineStats(left, right);
        // The faster engine counts, so one running engine is enough to keep the sound up.
        rpm = std::max(left.value[EngineState::N1], right.value[EngineState::N1]);
    }
    const bool switchOn = AnyEngineOn();
    if (!CockpitView()) {
        for (int slot : {kSpareSlot1, kSpareSlot2, kAirLaunchSlot, kAirLockSlot, kAirSearchSlot, kGroundLaunchSlot,
                         kGroundLockSlot, kGroundSearchSlot, kPaddleSlot, kLockToneSlot, kSecondLockSlot,
                         kAfterburnerSlot})
            SetSlot(slot, 0);
        SetSlot(kEngineSlot, switchOn && rpm >= 10.0f ? kOutsideEngineRunning : switchOn ? kOutsideEngineOn : 0);
        EngineSoundPitch(rpm, switchOn);
        // Kept up to date here too, so an engine switched on in an outside view does not play its
        // start when the view returns to the cockpit.
        engineOnSound_ = switchOn;
        return;
    }

    const int gear = model_ ? model_->GearState() : previousGearState_;
    // Sounds only on the step into state 3, from 0 or from 1. The state is stored afterwards, so
    // the next update finds 3 on both sides and stays quiet.
    if (gear == 3 && previousGearState_ == 0) SetSlot(kGearSlot, kGearDown);
    if (gear == 3 && previousGearState_ == 1) SetSlot(kGearSlot, kGearUp);
    previousGearState_ = gear;

    float alpha = 0.0f;
    // On the runway alpha stays 0 and no stall tone can sound.
    if (model_ && !model_->OnRunway()) alpha = std::min(model_->Alpha() * kDegreesPerRadian, 40.0f);
    const int degrees = static_cast<int>(alpha);
    if (degrees > 25 && now > stallToneTime_) {
        device.Play(kStallTone, false);
        device.SetPitch(kStallTone, StallPitch(degrees));
        // The tone repeats sooner as the angle grows: after 1933 ms at 26 degrees, after 1000 ms
        // at the cap of 40.
        stallToneTime_ = now + (55 - degrees) * 1000 / 15;
    }

    if (soundCut_) {
        for (int slot : {kAirLaunchSlot, kAirLockSlot, kAirSearchSlot, kGroundLaunchSlot, kGroundLockSlot,
                         kGroundSearchSlot, kSpareSlot2})
            SetSlot(slot, 0);
    } else {
        // Launch over lock over search, for the air and the ground threats.
        struct Tones {
            // times is the index of the first of three end times in threatToneTime_, in the order
            // search, lock, launch: 0 to 2 for air, 3 to 5 for ground.
            int searchSlot, lockSlot, launchSlot, search, lock, launch, times;
        };
        for (const Tones& t : {Tones{kAirSearchSlot, kAirLockSlot, kAirLaunchSlot, 201, 202, 200, 0},
                               Tones{kGroundSearchSlot, kGroundLockSlot, kGroundLaunchSlot, 226, 227, 225, 3}}) {
            // At most one of the three is true. When the launch time runs out while the lock time
            // still lies ahead, the lock tone comes back by itself.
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

    // With the engines off the slot is left as it is, because EngineSoundPitch needs its loop to
    // let the note fall before emptying it.
    if (switchOn) {
        if (!engineOnSound_) {
            // Emptied first so that a loop left from an unfinished run-down is stopped and idle
            // begins anew, even when it is the same key.
            SetSlot(kEngineSlot, 0);
            device.Play(kEngineStart, true);
            SetSlot(kEngineSlot, kEngineIdle);
        } else {
            SetSlot(kEngineSlot, rpm >= 10.0f ? kEngineRunning : kEngineIdle);
        }
    }
    EngineSoundPitch(rpm, switchOn);
    engineOnSound_ = switchOn;

    SetSlot(kAfterburnerSlot, input_.AfterburnerEngaged() ? kAfterburner : 0);

    // Lock tones: a target, an armed store with rounds left.
    const WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr;
    const int station = load ? load->Selected() : -1;
    const ObjectProperty* store = load ? load->StoreWeaponProperty(station) : nullptr;
    // The load is tested before its count is read. A filled lock tone slot is not yet audible:
    // LockToneStatus sets the volume from range and angle.
    const bool ready = armingState_ == 2 && currentTarget_.Get() && load && load->Count(station) > 0;
    SetSlot(kLockToneSlot, ready && store && WeaponProperty(*store).LockTone() ? kLockToneKey : 0);
    SetSlot(kSecondLockSlot, ready && g_Avionics && g_Avionics->LockFlag() ? kSecondLockKey : 0);
}
