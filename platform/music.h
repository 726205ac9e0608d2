// The virtual MIDI device's voice: FluidSynth playing what the device plays
// with a General MIDI sound font, mixed into the sound library's output (the
// audio device and the WAV recording alike).
#pragma once

#include <memory>
#include <string>

#include "platform/devices.h"

namespace platform::music {

// The sound font: VEXSOUNDFONT when set, else the first General MIDI font
// installed by a Debian package; empty when there is none.
std::string FindSoundFont();

// The opener for devices::SetMusicOpener: FluidSynth with the sound font at
// the mix's rate, listening to the virtual MIDI device; null with the
// reason when there is no sound font or it does not load.
std::unique_ptr<devices::MusicBackend> Open(std::string& why);

}  // namespace platform::music
