// The mix played through an SDL audio device (SDL's disk driver, which
// writes what it plays) equals the mix the headless recording keeps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "outside/sound/headless.h"
#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "platform/clock.h"
#include "platform/sdldev.h"
#include "tests/support/testsupport.h"

namespace {

// Drops the first skip bytes and copies the rest as 16-bit samples in host byte order. A file no
// longer than skip gives an empty vector, and an odd last byte is left out: 49 bytes with skip 44
// give 2 samples.
std::vector<int16_t> Samples(const std::string& bytes, size_t skip) {
    std::vector<int16_t> out(bytes.size() > skip ? (bytes.size() - skip) / 2 : 0);
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + skip, out.size() * 2);
    return out;
}

// The sound's samples without silence: the device plays silence wherever
// its queue runs dry (a loaded machine feeds it late), and that is not
// the mix's fault.
std::vector<int16_t> Sounding(const std::vector<int16_t>& s) {
    std::vector<int16_t> out;
    for (int16_t v : s)
        if (v != 0) out.push_back(v);
    return out;
}

TEST(SdlSound, TheDeviceGetsTheHeadlessMix) {
    vextest::TempDir dir;
    // These variables have to be in place before OpenAudio, since SDL reads them as it opens the
    // device.
    vextest::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    vextest::ScopedEnv file("SDL_DISKAUDIOFILE", dir.file("played.raw"));
    vextest::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    std::string why;
    auto speaker = platform::sdl::OpenAudio(why);
    if (!speaker) GTEST_SKIP() << "no SDL disk audio: " << why;
    platform::devices::Backends b;
    b.audio = std::move(speaker);
    b.name = "audio";
    platform::devices::Install(std::move(b));

    platform::UseManualClock(5000);
    std::vector<int16_t> wave(sound::kMixRate / 20);
    // Values run from -10000 to 9999 in steps of 997 that wrap, so a shifted or lost sample shows
    // up in the comparison: the first two are -10000 and -9003.
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>((i * 997) % 20000 - 10000);
    std::vector<uint8_t> data = WriteSoundData(sound::kMixRate, 16, wave, 0);
    Sound* s = Sound::CreateSound(reinterpret_cast<Sound_Data*>(data.data()), nullptr, nullptr, false);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(sound::RecordToFile(dir.file("mix.wav").c_str()));
    platform::AdvanceClock(20);
    s->Start(false, false);
    // The wave lasts a twentieth of a second, 50 ms, so 100 ms of clock covers it to its end.
    platform::AdvanceClock(100);
    sound::StopRecording();
    Sound::DestroySound(s);
    platform::UseRealClock();

    // 44 bytes is the plain WAV header; the device's raw file has none, hence skip 0 below.
    std::vector<int16_t> mix = Sounding(Samples(vextest::ReadFile(dir.file("mix.wav")), 44));
    ASSERT_GT(mix.size(), wave.size());
    std::vector<int16_t> played;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The device plays in real time on its own, so its file is read again until it holds as many
    // sounding samples as the mix, for 20 seconds at most.
    while (std::chrono::steady_clock::now() < end) {
        played = Sounding(Samples(vextest::ReadFile(dir.file("played.raw")), 0));
        if (played.size() >= mix.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    platform::devices::Stop();
    ASSERT_GE(played.size(), mix.size());
    // Only the stretch as long as the mix is compared; the size check above keeps resize from
    // padding with zeros.
    played.resize(mix.size());
    EXPECT_EQ(played, mix);
}

}  // namespace
