// What tests and headless runs look at in the sound library: the sounds
// started, the buffers they share, the listener, and the mix written to a
// WAV file.
#pragma once

#include <vector>

#include "outside/sound/sound.h"

namespace sound {

// The mix: 22050 samples per second, 16-bit stereo.
constexpr int kMixRate = 22050;

struct StartRecord {
    const Sound* sound;
    const void* buffer;  // the shared sample buffer
    DWORD time;          // timeGetTime at the start
};
// Every Start since the last clear, oldest first.
std::vector<StartRecord> Starts();
void ClearStarts();

// The sample buffer a sound plays; duplicates of one sound share it.
const void* BufferOf(const Sound* sound);
float VolumeOf(const Sound* sound);
int LiveSounds();
int LiveBuffers();

struct Ear {
    int32_t position[3];
    float matrix[3][3];
    float speed;
    int directionRow;
    int lateralRow;
};
Ear CurrentEar();

// From now on the mix also goes into a WAV file (the environment variable
// VEXSOUNDWAV names one for a whole run, opened by CreateSystem); false,
// logged, when it cannot be written.
bool RecordToFile(const char* path);
// Mixes up to now and completes the file.
void StopRecording();

}  // namespace sound
