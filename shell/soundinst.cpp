/*
 * Hands out sounds over one Sound_Data and counts its users, so each successful SoundCreate is
 * paired with one SoundDestroy given the same data.
 */
#include "shell/soundinst.h"

#include "outside/corekit/corekit.h"

bool SoundCreate(Sound_Data* data, Sound** out) {
    *out = nullptr;
    if (!data) return false;
    Sound* sound = data->sound ? Sound::CreateSound(data->sound, nullptr, nullptr)
                               : Sound::CreateSound(data, nullptr, nullptr, false);
    if (!sound) return false;
    ++data->users;
    *out = sound;
    return true;
}

void SoundDestroy(Sound_Data* data, Sound* sound) {
    if (!data || !sound) return;
    if (sound != data->sound) Sound::DestroySound(sound);
    if (data->users > 0) --data->users;
    // Duplicates go one by one above; the shared sound waits until no user is left.
    if (data->users == 0) {
        Sound::DestroySound(data->sound);
        data->sound = nullptr;
    } else if (sound == data->sound) {
        // Others still copy it; the user giving it back expects silence.
        sound->Stop();
    }
}
