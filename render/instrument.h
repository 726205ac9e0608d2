// The cockpit instruments as the cockpit renderer drives them, and the
// fixed registry of their factories by export name. First form: the base
// with neutral steps, and the fourteen names with no factory behind any of
// them yet, so a layout creates no instrument; tests register doubles.
#pragma once

#include <cstdint>

#include "platform/arena.h"

class PitRenderer;
struct CockpitRect;
struct InstrumentPlacement;

// Bound into the 32-bit words of the layouts' placements: low arena.
class Instrument : public platform::LowObject {
public:
    Instrument() = default;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    virtual ~Instrument() = default;

    virtual void Start() {}
    // Its panel became current, or left.
    virtual void Activate() {}
    virtual void Deactivate() {}
    // The frame's steps for one of its placements.
    virtual void Update(InstrumentPlacement& placement) { (void)placement; }
    virtual void Draw(InstrumentPlacement& placement) { (void)placement; }
    virtual void Blit(InstrumentPlacement& placement) { (void)placement; }
};

// A factory gets the renderer and the smallest and largest rectangles its
// id takes on the layout.
using InstrumentFactory = Instrument* (*)(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);

namespace instruments {

constexpr int kFactoryCount = 14;
// The export names of the factories, without the layout table's '_'.
inline constexpr const char* kFactoryNames[kFactoryCount] = {
    "CreateHUD",
    "CreateMFDBase",
    "CreateButtonInstrument",
    "CreateChatInstrument",
    "CreateCockpitFlightBallInstrument",
    "CreateCockpitRhawInstrument",
    "CreateCommInstrument",
    "CreateCompassInstrument",
    "CreateDialInstrument",
    "CreateEngineFuelInstrument",
    "CreateHUDCtrlInstrument",
    "CreateMouseCockpitInstrument",
    "CreateScoreInstrument",
    "CreateUpFrontCtrlInstrument",
};

// The factory of a name ("CreateHUD" or "CreateHUD_"); null for a name
// outside the fourteen or one with no factory yet.
InstrumentFactory Find(const char* name);
// Puts a factory under one of the fourteen names (null takes it away);
// false for any other name.
bool Register(const char* name, InstrumentFactory factory);

}  // namespace instruments
