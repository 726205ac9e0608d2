// The music player's songs sound through FluidSynth into the sound
// library's mix: what the WAV recording keeps is music, the same each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "outside/sound/headless.h"
#include "outside/sound/sound.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/mmsystem.h"
#include "platform/music.h"
#include "shell/midiplay.h"
#include "tests/support/testsupport.h"
#include "tools/sound/soundtools.h"

namespace {

using soundtools::MidsBlock;
using soundtools::MidsSong;

DWORD Short(int status, int one, int two = 0) {
    return static_cast<DWORD>(status) | static_cast<DWORD>(one << 8) | static_cast<DWORD>(two << 16);
}

// A trumpet and a piano, a chord and a run over a second and a half.
MidsSong Tune() {
    auto e = [](uint32_t delta, DWORD message) { return soundtools::MidsEvent{delta, message, {}}; };
    MidsSong song;
    MidsBlock first{0, {e(0, Short(0xC0, 56)), e(0, Short(0xC1, 0)), e(0, Short(0x90, 60, 100)),
                        e(0, Short(0x91, 64, 90)), e(48, Short(0x91, 67, 90)), e(48, Short(0x80, 60))}};
    MidsBlock second{96, {e(0, Short(0x90, 62, 110)), e(48, Short(0x81, 64)), e(0, Short(0x81, 67)),
                          e(48, Short(0x80, 62)), e(0, Short(0x90, 65, 100)), e(96, Short(0x80, 65))}};
    song.blocks = {first, second};
    return song;
}

std::vector<int16_t> Samples(const std::string& wav) {
    const std::string bytes = vextest::ReadFile(wav);
    std::vector<int16_t> out(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

class MusicMix : public testing::Test {
protected:
    void TearDown() override {
        MidiPlayer::Destroy();
        platform::devices::InstallMusic(nullptr);
        platform::UseRealClock();
    }

    // The song played from the start for two seconds, as the recording keeps it.
    std::vector<int16_t> Render(const std::string& name) {
        std::string why;
        auto music = platform::music::Open(why);
        if (!music) return {};
        platform::devices::InstallMusic(std::move(music));
        platform::UseManualClock(5000);
        const std::string song = dir_.file("tune.mds");
        vextest::WriteFile(song, soundtools::WriteMids(Tune()));
        EXPECT_TRUE(sound::RecordToFile(dir_.file(name).c_str()));
        MidiPlayer* player = MidiPlayer::Create();
        EXPECT_EQ(player->AddSong(song.c_str()), 0);
        EXPECT_TRUE(player->Play());
        for (int step = 0; step < 200; ++step) {
            platform::AdvanceClock(10);
            platform::MidiDeviceSync();
            Sound::SystemCreated();  // any call mixes up to now
        }
        MidiPlayer::Destroy();
        sound::StopRecording();
        platform::devices::InstallMusic(nullptr);
        return Samples(dir_.file(name));
    }

    vextest::TempDir dir_;
};

TEST_F(MusicMix, ASongSoundsAndSoundsTheSameEachTime) {
    if (platform::music::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
    const std::vector<int16_t> first = Render("first.wav");
    ASSERT_EQ(first.size(), 2u * sound::kMixRate * 2);
    int peak = 0;
    for (int16_t s : first) peak = std::max(peak, std::abs(int{s}));
    EXPECT_GT(peak, 1000);
    // The notes end: the last tenth of a second fades far below the peak.
    int tail = 0;
    for (size_t i = first.size() - sound::kMixRate / 5; i < first.size(); ++i) tail = std::max(tail, std::abs(int{first[i]}));
    EXPECT_LT(tail, peak / 4);
    EXPECT_EQ(Render("second.wav"), first);
}

TEST_F(MusicMix, NoSoundFontIsAReasonAndSilence) {
    const std::string missing = dir_.file("missing.sf2");
    vextest::ScopedEnv font("VEXSOUNDFONT", missing.c_str());
    vextest::LogCapture log;
    std::string why;
    EXPECT_EQ(platform::music::Open(why), nullptr);
    EXPECT_NE(why.find("missing.sf2"), std::string::npos) << why;
    // At start: one WARNING, and the music is silent.
    platform::devices::SetMusicOpener(platform::music::Open);
    platform::devices::Start(nullptr);
    platform::devices::SetMusicOpener(nullptr);
    EXPECT_FALSE(platform::devices::HasMusic());
    EXPECT_EQ(log.With("WARNING: Music:").size(), 1u) << log.All();
    EXPECT_TRUE(log.Has("cannot be read; the music is silent")) << log.All();
}

// Music with nothing else mixing (the menus): the pump feeds it alone to a
// real audio device, a little ahead; once the sound library mixes, only it.
class Counted final : public platform::devices::AudioBackend {
public:
    explicit Counted(size_t* frames) : frames_(frames) {}
    void Play(const int16_t*, size_t count) override { *frames_ += count; }

private:
    size_t* frames_;
};

class Tone final : public platform::devices::MusicBackend {
public:
    void Mix(int16_t* frames, size_t count, int64_t) override { std::fill(frames, frames + 2 * count, int16_t{1000}); }
};

TEST(MusicAlone, ThePumpFeedsItUntilTheSoundLibraryMixes) {
    platform::UseManualClock(10000);
    size_t played = 0;
    platform::devices::Backends b;
    b.audio = std::make_unique<Counted>(&played);
    b.name = "test devices";
    platform::devices::Install(std::move(b));
    platform::devices::InstallMusic(std::make_unique<Tone>());
    platform::devices::Pump();
    EXPECT_NEAR(static_cast<double>(played), sound::kMixRate * 0.05, 2);  // 50 ms ahead
    platform::AdvanceClock(100);
    platform::devices::Pump();
    platform::devices::Pump();
    EXPECT_NEAR(static_cast<double>(played), sound::kMixRate * 0.15, 2);
    // The sound library's mix carries the music from here.
    int16_t mix[2 * 100] = {};
    platform::devices::Output(mix, 100, int64_t{timeGetTime()} * 1000);
    EXPECT_EQ(mix[0], 1000);
    const size_t before = played;
    platform::AdvanceClock(100);
    platform::devices::Pump();
    EXPECT_EQ(played, before);
    platform::AdvanceClock(200);  // it stopped mixing
    platform::devices::Pump();
    EXPECT_GT(played, before);
    platform::devices::Stop();
    platform::devices::InstallMusic(nullptr);
    platform::UseRealClock();
}

}  // namespace
