// Where the player aircraft's sounds go: one-shots, and the loops its
// sound slots hold. The program's device answers nothing until the sound
// renderer's channel of the aircraft is reachable; tests install their own.
#pragma once

namespace playersound {

class Device {
public:
    virtual ~Device() = default;
    // A one-shot of the player's sound list; positioned ones follow the
    // aircraft in the outside views.
    virtual void Play(int key, bool positioned) { (void)key, (void)positioned; }
    // A loop that starts when a slot takes it and stops when the slot lets
    // go of it.
    virtual void Start(int key) { (void)key; }
    virtual void Stop(int key) { (void)key; }
    virtual void SetPitch(int key, int pitch) { (void)key, (void)pitch; }
};

// Never null.
Device& Current();
// Null goes back to the program's device.
void SetDevice(Device* device);

}  // namespace playersound
