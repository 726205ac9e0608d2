/*
 * Plays sounds on a clock that a test advances by hand, so lengths, pitch, pauses and mixed output
 * come out as exact numbers. A test builds a resource in memory, makes a sound from it through the
 * fixture, advances the clock and then reads the status, the start list, the live counts or a
 * recorded WAV file. Total volume, the pause state and the start list belong to the library rather
 * than to one sound, so the fixture resets them before a test and afterwards destroys the sounds
 * it still tracks.
 */
#include "outside/sound/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/sound/headless.h"
#include "outside/sound/writers.h"
#include "platform/clock.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kRate = sound::kMixRate;

// A loaded sound resource, as the resource system would hold it.
struct Data {
    std::vector<uint8_t> bytes;
    // All samples have the same value, so the level in a recording can be worked out by hand. The
    // count sets the length: kRate / 10 samples last 100 ms.
    explicit Data(int samples, int16_t value = 8000, int bits = 16, uint32_t flags = 0)
        : bytes(WriteSoundData(kRate, bits, std::vector<int16_t>(samples, value), flags)) {}
    // Points into the vector itself, so a test that edits a header field through it changes the
    // very bytes it loads next.
    Sound_Data* get() { return reinterpret_cast<Sound_Data*>(bytes.data()); }
};

class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        platform::UseManualClock(5000);
        Sound::SetTotalVolume(100);
        Sound::PauseAll(false);
        sound::ClearStarts();
    }
    void TearDown() override {
        // A test that destroys a tracked sound itself must call Forget, or the sound would be
        // destroyed a second time here.
        for (Sound* s : made_) Sound::DestroySound(s);
        EXPECT_EQ(sound::LiveSounds(), 0);
        platform::UseRealClock();
    }
    Sound* Make(Data& data, Sound::Callback callback = nullptr, void* argument = nullptr) {
        Sound* s = Sound::CreateSound(data.get(), callback, argument, false);
        if (s) made_.push_back(s);
        return s;
    }
    void Forget(Sound* s) { std::erase(made_, s); }

    std::vector<Sound*> made_;
};

TEST_F(SoundTest, DuplicatesShareTheSamplesUntilTheLastGoes) {
    Data data(100);
    // A baseline, so the checks below count only the buffer this test adds.
    const int buffers = sound::LiveBuffers();
    Sound* first = Make(data);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(data.get()->sound, first);
    Sound* copy = Sound::CreateSound(first, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sound::BufferOf(copy), sound::BufferOf(first));
    EXPECT_EQ(sound::LiveBuffers(), buffers + 1);
    // The copy must go on playing without the original, and the buffer goes only with the copy,
    // its last user. The copy is not tracked by the fixture, so the test destroys it itself.
    Sound::DestroySound(first);
    Forget(first);
    EXPECT_TRUE(copy->Start(true, false));
    EXPECT_TRUE(copy->Status());
    EXPECT_EQ(sound::LiveBuffers(), buffers + 1);
    Sound::DestroySound(copy);
    EXPECT_EQ(sound::LiveBuffers(), buffers);
}

void CountEnd(Sound*, void* argument) { ++*static_cast<int*>(argument); }

TEST_F(SoundTest, PlaysForItsLengthAtItsPitch) {
    Data data(kRate / 10);  // 100 ms
    int ends = 0;
    Sound* s = Make(data, CountEnd, &ends);
    s->Start(true, false);
    platform::AdvanceClock(99);
    EXPECT_TRUE(s->Status());
    platform::AdvanceClock(2);
    EXPECT_FALSE(s->Status());
    EXPECT_EQ(ends, 1);
    // Twice the rate halves the 100 ms to 50, so 51 ms are enough. The second start falls at 5000
    // + 99 + 2 = 5101 on the manual clock.
    s->SetPitch(2 * kRate);
    s->Start(true, false);
    platform::AdvanceClock(51);
    EXPECT_FALSE(s->Status());
    EXPECT_EQ(ends, 2);
    ASSERT_EQ(sound::Starts().size(), 2u);
    EXPECT_EQ(sound::Starts()[1].time, 5101u);
}

TEST_F(SoundTest, LoopsAndPausesHoldTheSound) {
    Data looping(kRate / 10, 8000, 8, Sound_Data::kLooping);
    Data plain(kRate / 10);
    Sound* a = Make(looping);
    Sound* b = Make(plain);
    a->Start(true, false);
    b->Start(true, false);
    Sound::PauseAll(true);
    // Ten times the length of b passes here, yet b still counts as playing: paused time uses up
    // none of it. The same second after resuming ends b but not the looping sound, which runs
    // until Stop.
    platform::AdvanceClock(1000);
    EXPECT_TRUE(b->Status());
    Sound::PauseAll(false);
    platform::AdvanceClock(1000);
    EXPECT_TRUE(a->Status());
    EXPECT_FALSE(b->Status());
    a->Stop();
    EXPECT_FALSE(a->Status());
}

TEST_F(SoundTest, RefusesMalformedData) {
    Data data(100);
    Sound_Data* d = data.get();
    EXPECT_TRUE(SoundDataValid(d, data.bytes.size()));
    EXPECT_FALSE(SoundDataValid(d, data.bytes.size() - 1));
    EXPECT_FALSE(SoundDataValid(d, 20));
    d->bitsPerSample = 12;
    EXPECT_FALSE(SoundDataValid(d, data.bytes.size()));
    EXPECT_EQ(Sound::CreateSound(d, nullptr, nullptr, false), nullptr);
    // Put back first, so that the length is the only thing wrong at the next refusal.
    d->bitsPerSample = 16;
    d->length = 99;  // does not match the data size
    EXPECT_EQ(Sound::CreateSound(d, nullptr, nullptr, false), nullptr);
}

TEST_F(SoundTest, AnApproachingSourceSoundsHigher) {
    Data data(kRate / 10);
    Sound* s = Make(data);
    const int32_t ear[3] = {0, 0, 0};
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Sound::SetPhysicsEar(ear, axes, 0.0f);
    Sound::_dopplerScale = 1.0f;
    const int32_t place[3] = {1000 * 256, 0, 0};
    const float towardsEar[3] = {-1, 0, 0};
    s->SetPhysics(place, towardsEar, 171.5f);  // half the speed of sound: twice the pitch
    // Applied before Start, since the checks leave little room: 10 ms at the plain pitch would
    // move the end from 50 ms to 55.
    s->ApplyPhysics(0, true, true);
    s->Start(true, false);
    platform::AdvanceClock(49);
    EXPECT_TRUE(s->Status());
    platform::AdvanceClock(2);
    EXPECT_FALSE(s->Status());
}

// The 16-bit stereo frames of a WAV file the library wrote.
std::vector<int16_t> WavSamples(const std::string& path) {
    const std::string bytes = vextest::ReadFile(path);
    EXPECT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    uint32_t dataSize = 0;
    // The data size is the last field of the 44-byte header, and it must cover exactly what
    // follows it.
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, bytes.size() - 44);
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST_F(SoundTest, RecordsTheMixWithPlacementAndVolume) {
    vextest::TempDir dir;
    Data data(kRate / 10, 10000);
    Sound* s = Make(data);
    const int32_t ear[3] = {0, 0, 0};
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Sound::SetPhysicsEar(ear, axes, 0.0f);
    // Recording begins 100 ms before the sound, so the file holds 100 ms of silence, 100 of sound
    // and 100 after it: 2 * 22050 * 300 / 1000 = 13230 samples.
    ASSERT_TRUE(sound::RecordToFile(dir.file("mix.wav").c_str()));
    platform::AdvanceClock(100);
    const int32_t left[3] = {0, 50 * 256, 0};  // on the lateral axis: the left ear
    const float still[3] = {1, 0, 0};
    s->SetPhysics(left, still, 0.0f);
    s->ApplyPhysics(0, false, true);
    Sound::SetTotalVolume(50);
    s->Start(true, false);
    platform::AdvanceClock(200);
    sound::StopRecording();

    const std::vector<int16_t> wav = WavSamples(dir.file("mix.wav"));
    ASSERT_EQ(wav.size(), 2u * kRate * 300 / 1000);
    const size_t start = 2 * kRate / 10;                     // frame 2205
    EXPECT_EQ(wav[start - 2], 0);                            // silence before the start
    // Half volume makes 5000 of the 10000, and the distance factor 200 / 250 = 0.8 brings that to
    // 4000.
    const int expected = static_cast<int>(10000 * 0.5 * 200.0 / 250.0);  // volume, 50 m fade
    EXPECT_NEAR(wav[start], expected, 1);                    // left
    EXPECT_EQ(wav[start + 1], 0);                            // right: the far side
    EXPECT_EQ(wav[start + 2 * (kRate / 10)], 0);             // ended after 100 ms
}

}  // namespace
