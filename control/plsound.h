// Where the player aircraft's sounds go: one-shots, and the loops its
// sound slots hold. The program's device plays them on a channel of the
// render manager's sound renderer with the player's sound list; tests
// install their own.
#pragma once

class WorldObject;

namespace playersound {

// The player's sound list.
constexpr int kSoundList = 70005;

// What a sound tells its owner from the renderer: a one-shot that has
// played says so once; a running loop is asked at every frame whether it
// goes on (false ends it).
using Ended = void (*)(void* user);
using Status = bool (*)(int key, void* user);

class Device {
public:
    virtual ~Device() = default;
    // The aircraft's channel opens at its pre-start and closes with its
    // controller (only the channel of that aircraft); positioned sounds
    // follow the aircraft.
    virtual void Open(WorldObject* aircraft) { (void)aircraft; }
    virtual void Close(WorldObject* aircraft) { (void)aircraft; }
    // A one-shot of the player's sound list; positioned ones follow the
    // aircraft in the outside views.
    virtual void Play(int key, bool positioned) { (void)key, (void)positioned; }
    // The same, and ended (with user) once it has played; never after the
    // aircraft's channel has closed.
    virtual void PlayThen(int key, bool positioned, Ended ended, void* user) {
        (void)ended, (void)user;
        Play(key, positioned);
    }
    // A loop that starts when a slot takes it and stops when the slot lets
    // go of it.
    virtual void Start(int key) { (void)key; }
    // A loop that runs while status answers true (and Stop has not ended
    // it); asked from the next frame on, never after the channel has closed.
    virtual void StartWhile(int key, Status status, void* user) {
        (void)status, (void)user;
        Start(key);
    }
    virtual void Stop(int key) { (void)key; }
    // A started loop of the key still sounds (a sound that plays once has
    // not reached its end).
    virtual bool Playing(int key) { return (void)key, false; }
    virtual void SetPitch(int key, int pitch) { (void)key, (void)pitch; }
    // 0 silent, 1 full.
    virtual void SetVolume(int key, float volume) { (void)key, (void)volume; }
};

// Never null.
Device& Current();
// Null goes back to the program's device.
void SetDevice(Device* device);

}  // namespace playersound
