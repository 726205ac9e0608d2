// Sounds made from sound data. The first user gets the data's own sound;
// later users get duplicates sharing its samples; the data counts its
// users, and the last one to give its sound back takes the data's sound
// with it.
#pragma once

#include "outside/sound/sound.h"

// False (and no user counted) when no sound could be made.
bool SoundCreate(Sound_Data* data, Sound** out);
// Gives a sound made by SoundCreate back. The data's own sound stays while
// other users remain (their duplicates copy it), but falls silent.
void SoundDestroy(Sound_Data* data, Sound* sound);

// The names the object renderers and the cockpit use for the same pair.
inline bool CreateSoundFromData(Sound_Data* data, Sound** out) { return SoundCreate(data, out); }
inline void DestroySoundFromData(Sound_Data* data, Sound* sound) { SoundDestroy(data, sound); }
