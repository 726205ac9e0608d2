/*
 * Plays small generated songs through MidiPlayer and MusicStream on a simulated MIDI device and
 * compares the messages the device played. Time is a manual clock: a test advances it, the device
 * catches up, and the played events are read back. The player notices the end of a song only when
 * Service is called, so tests that go from one song to the next call it after advancing. The
 * clock, the device and the player are shared by the whole process, which is why the fixture
 * resets them around each test.
 */
#include "shell/midiplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/music.h"
#include "tests/support/testsupport.h"
#include "tools/sound/soundtools.h"

namespace {

using soundtools::MidsBlock;
using soundtools::MidsEvent;
using soundtools::MidsSong;

// Packs a short MIDI message: status 0x90 (note on, channel 0) in the low byte, then the key, then
// velocity 100. Key 60 gives 0x643C90.
DWORD NoteOn(int key) { return 0x90 | (key << 8) | (100 << 16); }

// Two notes half a second apart (96 ticks a quarter at 500000 us), in two
// blocks.
MidsSong TwoNotes(int key, bool streamIds = true) {
    // The first note is due at tick 0. The second waits 96 ticks, one quarter or 500 ms, and its
    // block starts at tick 96 to match. Tests advance by 600 ms to get past both.
    MidsSong song;
    song.streamIds = streamIds;
    song.blocks.push_back({0, {{0, NoteOn(key), {}}}});
    song.blocks.push_back({96, {{96, NoteOn(key + 1), {}}}});
    return song;
}

class MidiTest : public testing::Test {
protected:
    void SetUp() override {
        platform::UseManualClock(1000);
        platform::ClearMidiPlayedEvents();
    }
    // The player goes first, while the manual clock it ran on is still in place. A device left
    // stuck would carry over into the next test.
    void TearDown() override {
        MidiPlayer::Destroy();
        platform::SetMidiDeviceStuck(false);
        platform::UseRealClock();
    }
    std::string Song(const std::string& name, const MidsSong& song) {
        const std::string path = dir_.file(name);
        vextest::WriteFile(path, soundtools::WriteMids(song));
        return path;
    }
    // Moving the clock alone is not enough: the sync lets the device catch up with the new time
    // before anything is checked.
    void Advance(DWORD ms) {
        platform::AdvanceClock(ms);
        platform::MidiDeviceSync();
    }
    std::vector<DWORD> Played() {
        platform::MidiDeviceSync();
        std::vector<DWORD> messages;
        for (const platform::MidiEvent& e : platform::MidiPlayedEvents()) messages.push_back(e.message);
        return messages;
    }
    bool Logged(const std::string& part) const { return log_.Has(part); }

    vextest::TempDir dir_;
    vextest::LogCapture log_;
};

// Global because the handler is a plain function; its address doubles as the user pointer, so the
// handler can check that it gets back what was registered. A test sets it to 0 before use.
int g_songEnds = 0;
void CountSongEnd(void* user) {
    ++g_songEnds;
    EXPECT_EQ(user, &g_songEnds);
}

TEST_F(MidiTest, RandomModeWithOneSongPlaysItAgainFromTheMainThread) {
    MidiPlayer* player = MidiPlayer::Create();
    ASSERT_EQ(player->AddSong(Song("only.mds", TwoNotes(60)).c_str()), 0);
    player->SetPlayMode(MidiPlayer::kRandom);
    g_songEnds = 0;
    player->SetSongEndHandler(CountSongEnd, &g_songEnds);
    // The count runs on across tests, so the checks below compare with this starting value.
    const int opened = platform::MidiStreamsOpened();
    ASSERT_TRUE(player->Play());
    EXPECT_EQ(player->State(), MidiPlayer::kPlaying);
    Advance(600);
    EXPECT_EQ(Played(), (std::vector<DWORD>{NoteOn(60), NoteOn(61)}));
    // Every block is back, but the song's end waits for the main thread.
    EXPECT_EQ(g_songEnds, 0);
    EXPECT_EQ(platform::MidiStreamsOpened(), opened + 1);
    // Service reports the end of the song and starts the next one, which opens a new stream. With
    // a single song in the list, random mode can only pick index 0 again.
    player->Service();
    EXPECT_EQ(g_songEnds, 1);
    EXPECT_EQ(player->CurrentSong(), 0);
    EXPECT_EQ(player->State(), MidiPlayer::kPlaying);
    EXPECT_EQ(platform::MidiStreamsOpened(), opened + 2);
    Advance(600);
    EXPECT_EQ(Played().size(), 4u);
    player->Service();
    EXPECT_EQ(g_songEnds, 2);
}

TEST_F(MidiTest, SequentialModeStopsAfterTheLastSongAndStartsAgainFromTheFirst) {
    MidiPlayer* player = MidiPlayer::Create();
    player->AddSong(Song("a.mds", TwoNotes(60)).c_str());
    player->AddSong(Song("b.mds", TwoNotes(70, false)).c_str());  // without stream ids
    ASSERT_TRUE(player->Play());
    Advance(600);
    player->Service();
    EXPECT_EQ(player->CurrentSong(), 1);
    Advance(600);
    player->Service();
    // After the last song the index goes back to 0 but nothing starts, so the next Play begins
    // with the first song.
    EXPECT_EQ(player->CurrentSong(), 0);
    EXPECT_EQ(player->State(), MidiPlayer::kStopped);
    EXPECT_EQ(Played(), (std::vector<DWORD>{NoteOn(60), NoteOn(61), NoteOn(70), NoteOn(71)}));
    ASSERT_TRUE(player->Play());
    Advance(10);
    EXPECT_EQ(Played().back(), NoteOn(60));
}

TEST_F(MidiTest, SetVolumeSendsBothChannels) {
    MidiPlayer* player = MidiPlayer::Create();
    player->AddSong(Song("a.mds", TwoNotes(60)).c_str());
    ASSERT_TRUE(player->Play());
    player->SetVolume(50);
    DWORD volume = 0;
    ASSERT_EQ(midiOutGetVolume(reinterpret_cast<HMIDIOUT>(player->Stream()), &volume), MMRESULT{MMSYSERR_NOERROR});
    // The low word is the left channel and the high word the right. 50 percent of 0xFFFF, rounded
    // down, is 0x7FFF in each.
    EXPECT_EQ(volume, 0x7FFF7FFFu);
}

TEST_F(MidiTest, PausingHoldsTheSong) {
    MidiPlayer* player = MidiPlayer::Create();
    player->AddSong(Song("a.mds", TwoNotes(60)).c_str());
    ASSERT_TRUE(player->Play());
    Advance(100);
    ASSERT_TRUE(player->Pause());
    EXPECT_EQ(player->State(), MidiPlayer::kPaused);
    Advance(2000);
    EXPECT_EQ(Played().size(), 1u);
    ASSERT_TRUE(player->Resume());
    // 100 ms were played before the pause, so 399 more reach 499 ms, just short of the second note
    // at 500. The 2000 ms spent paused must not count.
    Advance(399);
    EXPECT_EQ(Played().size(), 1u);
    Advance(1);
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(MidiTest, KeepsWholePathsAndItsLimits) {
    MidiPlayer* player = MidiPlayer::Create();
    const std::string path = Song("a-song-whose-name-is-much-longer-than-thirty-two.mds", TwoNotes(60));
    ASSERT_GT(path.size(), 40u);
    ASSERT_EQ(player->AddSong(path.c_str()), 0);
    EXPECT_EQ(player->SongPath(0), path);
    EXPECT_EQ(player->AddSong(""), -1);
    for (int i = 1; i < MidiPlayer::kMaxSongs; ++i) EXPECT_EQ(player->AddSong(path.c_str()), i);
    EXPECT_EQ(player->AddSong(path.c_str()), -1);
    // Mood 10 is out of range and -1 is no song index; both are refused without taking a place.
    EXPECT_EQ(player->AddSongToMood(10, 0), -1);
    EXPECT_EQ(player->AddSongToMood(0, -1), -1);
    // The same song may be put in a mood repeatedly; each call returns its place in the mood until
    // the mood is full.
    for (int i = 0; i < MidiPlayer::kMaxMoodSongs; ++i) EXPECT_EQ(player->AddSongToMood(2, 0), i);
    EXPECT_EQ(player->AddSongToMood(2, 0), -1);
    EXPECT_TRUE(player->SelectMood(2));
    EXPECT_FALSE(player->SelectMood(10));
    EXPECT_TRUE(player->Play());
    EXPECT_EQ(Played(), (std::vector<DWORD>{NoteOn(60)}));
}

TEST_F(MidiTest, RefusesMalformedSongs) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string good = soundtools::WriteMids(TwoNotes(60));
    std::string bigBlock = good;  // the first block claims more than the largest size
    const uint32_t huge = 0x100;
    // Offset 48 holds the byte count of the first block: 32 bytes of RIFF and format chunks, 8 of
    // data chunk header, the block count, then the block's start tick.
    std::memcpy(bigBlock.data() + 48, &huge, 4);
    std::string compact = soundtools::WriteMids(TwoNotes(60, false));
    std::string oddBlock = compact;
    // Events are made of 4-byte words, so a block of 6 bytes would end in the middle of one.
    const uint32_t odd = 6;
    std::memcpy(oddBlock.data() + 48, &odd, 4);
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 6)},
        {"no format", good.substr(0, 12)},
        {"block too big", bigBlock},
        {"block not in words", oddBlock},
        {"not a song", std::string(100, 'x')},
    };
    for (const Case& c : cases) {
        MidiPlayer* player = MidiPlayer::Create();
        const std::string path = dir_.file("bad.mds");
        vextest::WriteFile(path, c.bytes);
        player->AddSong(path.c_str());
        // A song must be refused before the device is touched, so this count may not change.
        const int opened = platform::MidiStreamsOpened();
        EXPECT_FALSE(player->Play()) << c.what;
        EXPECT_EQ(player->State(), MidiPlayer::kStopped) << c.what;
        EXPECT_EQ(player->Stream(), nullptr) << c.what;
        EXPECT_EQ(platform::MidiStreamsOpened(), opened) << c.what;
    }
    EXPECT_TRUE(Logged("ERROR: MidiPlayer:"));
}

// ---- the front end's music stream ----------------------------------------------

// count short events in blocks of 128.
MidsSong Notes(int count) {
    MidsSong song;
    for (int i = 0; i < count; ++i) {
        // A new block starts at every 128th event. Each event lasts one tick, so event i starts at
        // tick i, which is the block's start tick.
        if (i % 128 == 0) song.blocks.push_back({uint32_t(i), {}});
        song.blocks.back().events.push_back({1, NoteOn(i % 128), {}});
    }
    return song;
}

TEST_F(MidiTest, AStreamCutsItsEventsIntoBuffers) {
    MusicStream stream(Song("long.mds", Notes(8333)).c_str(), true, 1.0f);  // 99996 bytes of events
    ASSERT_TRUE(stream.Loaded());
    // An event takes 12 bytes (three words), so 8333 events make 99996. A full buffer of 49152
    // holds exactly 4096 events, two of them take 98304, and 1692 bytes or 141 events remain. No
    // event is split between buffers.
    EXPECT_EQ(MusicStream::BufferLengths(), (std::vector<uint32_t>{49152, 49152, 1692}));
}

TEST_F(MidiTest, AStreamLoopsOneBufferAtATime) {
    MusicStream stream(Song("short.mds", TwoNotes(60)).c_str(), true, 1.0f);
    ASSERT_TRUE(stream.Loaded());
    ASSERT_TRUE(stream.Play());
    Advance(600);
    Advance(600);
    const std::vector<DWORD> played = Played();
    ASSERT_GE(played.size(), 4u);
    // Two passes last 1000 ms of the 1200, so a third may have begun; only the first four messages
    // are compared.
    EXPECT_EQ(std::vector<DWORD>(played.begin(), played.begin() + 4),
              (std::vector<DWORD>{NoteOn(60), NoteOn(61), NoteOn(60), NoteOn(61)}));
    const auto start = std::chrono::steady_clock::now();
    stream.Stop();
    // Measured in real time, since the manual clock stands still here. Returning before the limit
    // means the device gave its buffer back and Stop did not run into its timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(MusicStream::kStopWaitMs));
    EXPECT_FALSE(stream.Playing());
    EXPECT_FALSE(Logged("WARNING: MusicStream"));
}

TEST_F(MidiTest, StopGivesUpOnADeviceThatKeepsItsBuffer) {
    MusicStream stream(Song("short.mds", TwoNotes(60)).c_str(), true, 1.0f);
    ASSERT_TRUE(stream.Play());
    // From here the device keeps its buffer, so Stop has to wait out its whole limit, log a
    // warning and return anyway. The 400 ms on top allow for scheduling delays.
    platform::SetMidiDeviceStuck(true);
    const auto start = std::chrono::steady_clock::now();
    stream.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(MusicStream::kStopWaitMs));
    EXPECT_LT(took, std::chrono::milliseconds(MusicStream::kStopWaitMs + 400));
    EXPECT_TRUE(Logged("WARNING: MusicStream: the MIDI device kept its buffer"));
    stream.Release();
    EXPECT_FALSE(stream.Loaded());
    EXPECT_TRUE(MusicStream::BufferLengths().empty());
}

TEST_F(MidiTest, AStreamChecksItsBlocksAgainstTheFile) {
    std::string bytes = soundtools::WriteMids(Notes(200));
    // 200 events make blocks of 128 and 72. Cutting 100 bytes shortens only the second, so a
    // loader that looked at the first block alone would miss it.
    bytes.resize(bytes.size() - 100);
    const std::string path = dir_.file("cut.mds");
    vextest::WriteFile(path, bytes);
    MusicStream stream(path.c_str(), true, 1.0f);
    EXPECT_FALSE(stream.Loaded());
    EXPECT_FALSE(stream.Play());
    EXPECT_TRUE(Logged("ERROR: MusicStream:"));
    MusicStream missing(dir_.file("none.mds").c_str(), true, 1.0f);
    EXPECT_FALSE(missing.Loaded());
}

}  // namespace
