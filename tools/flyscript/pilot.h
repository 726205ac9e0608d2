// The tool's pilot: each frame it reads the player's aircraft and the
// carrier it belongs to and moves the stick, the throttle and the switches
// through the scripted input devices, so that the aircraft launches, flies a
// left-hand circuit around the moving carrier and traps. Everything it does
// is kept as script lines with their times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace flyscript {

// Scan codes of the keys the pilot uses (the default bindings).
enum Scan : int {
    kKey1 = 2, kKey2 = 3, kW = 17, kCtrl = 29, kF = 33, kG = 34, kH = 35, kShift = 42, kC = 46,
    kB = 48,
};

// The joystick the script declares: stick x and y and a throttle slider.
inline constexpr const char* kJoystickLine = "joystick name=\"Vex Stick\" axes=x,y,slider1 buttons=4";

class Pilot {
public:
    // One look at the aircraft at clock time now (ms of timeGetTime).
    void Tick(uint32_t now);

    const std::vector<std::string>& Events() const { return events_; }
    // What happened, for the script's head.
    const std::vector<std::string>& Notes() const { return notes_; }
    bool Trapped() const { return phase_ == Phase::Trapped; }

private:
    enum class Phase { Waiting, Starting, Upwind, Crosswind, Downwind, Base, Final, Trapped, Lost };

    // A key tapped (with an optional modifier held around it).
    void Tap(uint32_t at, int scan, int modifier = 0);
    void Axis(uint32_t at, const char* name, int axis, double value);  // -1..1 (slider 0..1)
    void Note(uint32_t now, const std::string& text);
    void SetPhase(uint32_t now, Phase phase, const char* name);

    Phase phase_ = Phase::Waiting;
    uint32_t lastTick_ = 0;
    uint32_t seenAt_ = 0;
    uint32_t phaseAt_ = 0;
    uint32_t nextKeyAt_ = 0;
    bool gearUp_ = false, configured_ = false, ballCalled_ = false;
    int flapTaps_ = 0;
    int attempts_ = 0;  // approaches that ended without a trap

    // The last raw value written to each axis (x, y, slider1); -1 none.
    long raw_[3] = {-1, -1, -1};
    // Controller memory.
    double pitchTrim_ = 0.0, rollTrim_ = 0.0, throttleTrim_ = 0.8;
    double lastOffsetX_ = 0.0, lastOffsetY_ = 0.0;  // from the ship, world axes
    bool haveLast_ = false;
    uint32_t lastTrace_ = 0;

    std::vector<std::string> events_;
    std::vector<std::string> notes_;
};

}  // namespace flyscript
