// The in-flight music: a song list of prepared MIDI stream files (RIFF
// "MIDS") with ten moods, played in order, in a loop or at random, the next
// song starting when one ends. Main thread only: the device's callback just
// notes that a song ended, and Service, on the main thread's idle pass, runs
// the end-of-song handler and moves on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mmsystem.h"

class MidiPlayer {
public:
    static constexpr int kMaxSongs = 20;
    static constexpr int kMoods = 10;
    static constexpr int kMaxMoodSongs = 20;

    // States.
    static constexpr int kPlaying = 0;
    static constexpr int kStopped = 1;
    static constexpr int kPaused = 2;
    // Play modes; any other value keeps the current song.
    static constexpr int kSequential = 0;
    static constexpr int kLoop = 2;
    static constexpr int kRandom = 3;

    using SongEndHandler = void (*)(void* user);

    // The one player of a flight: Create replaces any existing one.
    static MidiPlayer* Create();
    static void Destroy();
    static MidiPlayer* Instance() { return s_instance; }

    MidiPlayer();
    ~MidiPlayer();
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // The song number, or -1 for an empty path or a full list.
    int AddSong(const char* path);
    // The position in the mood's list, or -1 (bad mood, full list, negative song).
    int AddSongToMood(int mood, int song);
    // -1 plays from the whole song list; clears the current song.
    bool SelectMood(int mood);
    void SetPlayMode(int mode) { playMode_ = mode; }
    void SetSongEndHandler(SongEndHandler handler, void* user) {
        songEndHandler_ = handler;
        songEndUser_ = user;
    }

    bool Play();
    bool Stop();
    bool Pause();
    bool Resume();
    void NextSong();
    void PreviousSong();
    // 0-100; applied at once while the stream is open.
    void SetVolume(int volume);

    // Call on the main thread's idle pass: when the device has returned
    // every block of the playing song, runs the end-of-song handler and
    // NextSong.
    void Service();

    int State() const { return state_; }
    int PlayMode() const { return playMode_; }
    int CurrentSong() const { return current_; }
    int CurrentMood() const { return mood_; }
    int SongCount() const { return static_cast<int>(songs_.size()); }
    const std::string& SongPath(int song) const { return songs_[song]; }
    int Volume() const { return volume_; }
    // The open stream, null while stopped.
    HMIDISTRM Stream() const { return stream_; }

private:
    static void CALLBACK DeviceCallback(HMIDIOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                        DWORD_PTR param2);
    int ListLength() const;
    bool LoadSong(const std::string& path);
    bool OpenStream();
    // Closes the stream when open and frees the blocks, whatever the state.
    void Close();
    void ApplyVolume();
    void Step(int direction);

    static MidiPlayer* s_instance;

    std::atomic<int> state_{kStopped};
    int playMode_ = kSequential;
    HMIDISTRM stream_ = nullptr;
    UINT device_ = MIDI_MAPPER;
    // The format chunk: time division, largest block size, flags.
    uint32_t timeFormat_ = 0;
    uint32_t maxBlock_ = 0;
    uint32_t formatFlags_ = 0;
    // Per block a MIDI header followed by a buffer of the largest block size.
    int blockCount_ = 0;
    std::vector<uint8_t> blocks_;
    std::atomic<int> returned_{0};
    std::atomic<bool> songEnded_{false};
    int volume_ = 100;
    std::vector<std::string> songs_;
    int current_ = -1;
    SongEndHandler songEndHandler_ = nullptr;
    void* songEndUser_ = nullptr;
    int mood_ = -1;
    std::vector<int> moods_[kMoods];
};
