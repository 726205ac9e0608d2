// The front end's music: one prepared MIDI stream file played, looping, on
// the MIDI device, one buffer in flight at a time. One stream at a time:
// the device, the buffers and the stop handshake are process-wide.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

class MusicStream {
public:
    static constexpr int kBuffers = 64;
    static constexpr uint32_t kBufferBytes = 0xC000;  // 49152
    // How long Stop waits for the device to return its buffer.
    static constexpr int kStopWaitMs = 500;

    // Loads the file; the time division is the file's times the tempo scale.
    MusicStream(const char* path, bool loop, float tempoScale);
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    bool Play();
    void Stop();
    // Stops and frees the buffers; the stream is unloaded.
    void Release();
    void Pause(bool paused);
    // 0-100; applied while the device is open, and whenever it opens.
    void SetVolume(int volume);

    bool Loaded() const { return loaded_; }
    bool Playing() const { return playing_; }
    // The bytes of events in each buffer in use.
    static std::vector<uint32_t> BufferLengths();

private:
    bool loaded_ = false;
    bool playing_ = false;
};

// A whole music file (at most 16 MB) through the platform's files; false,
// logged, when it cannot be read.
bool ReadMusicFile(const char* path, std::vector<char>* bytes);
