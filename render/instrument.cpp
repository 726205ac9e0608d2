/*
 * Turns a factory's export name into a function pointer through a table that runs parallel to
 * kFactoryNames. Find and Register both go through IndexOf, so they accept the same spellings.
 * Register overwrites the table itself, and a later Find returns whatever was put there last.
 */
#include "render/instrument.h"

#include <cstring>

// These creators are defined outside this unit with C linkage, so the plain names must match
// exactly. The table takes their addresses, which means each one has to exist at link time.
extern "C" Instrument* CreateHUD(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateMFDBase(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateCockpitFlightBallInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                         const CockpitRect& largest);
extern "C" Instrument* CreateCockpitRhawInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                   const CockpitRect& largest);
extern "C" Instrument* CreateCompassInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                               const CockpitRect& largest);
extern "C" Instrument* CreateDialInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateHUDCtrlInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                               const CockpitRect& largest);
extern "C" Instrument* CreateButtonInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateChatInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateScoreInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateCommInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateEngineFuelInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                  const CockpitRect& largest);
extern "C" Instrument* CreateUpFrontCtrlInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                   const CockpitRect& largest);
extern "C" Instrument* CreateMouseCockpitInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                    const CockpitRect& largest);

namespace instruments {

namespace {

// In the order of kFactoryNames.
InstrumentFactory g_factories[kFactoryCount] = {
    CreateHUD,
    CreateMFDBase,
    CreateButtonInstrument,
    CreateChatInstrument,
    CreateCockpitFlightBallInstrument,
    CreateCockpitRhawInstrument,
    CreateCommInstrument,
    CreateCompassInstrument,
    CreateDialInstrument,
    CreateEngineFuelInstrument,
    CreateHUDCtrlInstrument,
    CreateMouseCockpitInstrument,
    CreateScoreInstrument,
    CreateUpFrontCtrlInstrument,
};

// The index of a name, with or without its one trailing '_'; -1 for none.
int IndexOf(const char* name) {
    if (!name) return -1;
    // One trailing underscore is cut: "CreateHUD_" shrinks from 10 characters to 9 and matches,
    // while "CreateHUD__" keeps 10 and finds nothing.
    size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == '_') --length;
    // The lengths must agree before the characters are compared. Otherwise "CreateHUD" would also
    // match the first 9 characters of "CreateHUDCtrlInstrument".
    for (int i = 0; i < kFactoryCount; ++i)
        if (std::strlen(kFactoryNames[i]) == length && std::strncmp(kFactoryNames[i], name, length) == 0) return i;
    return -1;
}

}  // namespace

InstrumentFactory Find(const char* name) {
    const int i = IndexOf(name);
    // Null has two meanings here, an unknown name or a known one whose slot was emptied;
    // Register's result tells them apart.
    return i < 0 ? nullptr : g_factories[i];
}

bool Register(const char* name, InstrumentFactory factory) {
    const int i = IndexOf(name);
    if (i < 0) return false;
    // The old factory is not kept, so a caller that wants it back must take it with Find first.
    g_factories[i] = factory;
    return true;
}

}  // namespace instruments
