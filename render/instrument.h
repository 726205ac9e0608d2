// The fixed registry of the cockpit instruments' factories by export name.
// Names whose instrument is not built yet have no factory, so a layout
// creates nothing for them; tests register doubles.
#pragma once

#include <cstdint>

#include "cockpit/instrument.h"

struct CockpitRect;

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
