// The radio voices: spoken by espeak-ng through the real builder, read back
// as the program reads them; the tones when the program is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "platform/clock.h"
#include "shell/resource.h"
#include "shell/soundrend.h"
#include "tests/support/testsupport.h"
#include "tools/sound/speech.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kTheWarning = "WARNING: cannot speak the radio voices";

// Runs the real builder with its options; exit code, and stderr in *errors.
int Build(const vextest::TempDir& dir, const std::string& options, const std::string& source,
          const std::string& out, std::string* errors) {
    // Named after the output, so that two builds in one directory keep their messages apart.
    const std::string err = dir.file("stderr-" + fs::path(out).filename().string());
    // The source and output paths are put in single quotes here, but the options go in as they
    // are: a caller whose option holds a path must quote it.
    const std::string command = vextest::BuildDir() + "/bin/vexdata " + options + " '" + source + "' '" + out +
                                "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    *errors = vextest::ReadFile(err);
    // system() returns a wait status, not the exit code. A builder ended by a signal gives -1,
    // which no expected exit code matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A sound as the program reads it.
struct Heard {
    // A rate of 0 marks a sound that could not be read, and Ms() then gives 0 instead of dividing
    // by it.
    uint32_t rate = 0;
    int bits = 0;
    std::vector<double> samples;  // -1..1
    double Ms() const { return rate ? 1000.0 * double(samples.size()) / rate : 0.0; }
};

// The mounted archives' lists, key -> sound id, and the sounds.
class Mounted {
public:
    // The resource manager is global, so one Mounted may exist at a time. The manual clock is set
    // before ResInit and the real one comes back after ResTerm. Once a step has failed, no further
    // archive is added and ok() stays false.
    Mounted(const std::string& folder) {
        platform::UseManualClock(1000);
        ok_ = ResInit(timeGetTime, false, 0x4000, 200000);
        for (const char* archive : {"soundcat.nob", "voicecat.nob"})
            ok_ = ok_ && ResAdd((folder + "/" + archive).c_str(), 1) == RES_OK;
    }
    ~Mounted() {
        // Archives are added by path but removed by their bare file names.
        for (const char* archive : {"soundcat.nob", "voicecat.nob"}) ResRemove(archive);
        ResTerm();
        platform::UseRealClock();
    }
    bool ok() const { return ok_; }
    // A list that cannot be loaded gives an empty map. The number of entries follows from the
    // resource's size, and a key that occurs twice keeps its last sound.
    std::map<int32_t, int32_t> List(int id) const {
        std::map<int32_t, int32_t> keys;
        const auto* entries = static_cast<const SoundListEntry*>(ResLoad(id));
        if (!entries) return keys;
        for (int i = 0; i < ResSize(id) / static_cast<int>(sizeof(SoundListEntry)); ++i)
            keys[entries[i].key] = entries[i].soundId;
        ResFree(const_cast<SoundListEntry*>(entries));
        return keys;
    }
    Heard Sound(int id) const {
        Heard heard;
        auto* data = static_cast<Sound_Data*>(ResLoad(id));
        // The header is checked against the resource's real size before any sample is read; a
        // sound that fails keeps its rate of 0 and has no samples.
        if (data && SoundDataValid(data, static_cast<size_t>(ResSize(id)))) {
            heard.rate = data->samplesPerSecond;
            heard.bits = data->bitsPerSample;
            // The samples follow directly after the header.
            const auto* bytes = reinterpret_cast<const uint8_t*>(data + 1);
            for (uint32_t i = 0; i < data->length; ++i) {
                // length counts samples, not bytes. 8-bit samples are unsigned around 128, so 128
                // becomes 0 and 0 becomes -1. 16-bit ones are signed with the low byte first, so
                // the bytes 00 80 give -32768, which is also -1.
                heard.samples.push_back(heard.bits == 8
                                            ? (bytes[i] - 128) / 128.0
                                            : int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32768.0);
            }
        }
        ResFree(data);
        return heard;
    }

private:
    bool ok_ = false;
};

// The spectrum of 32 ms frames, 100-5000 Hz in 100 Hz bins: the share of
// the energy between 300 and 3000 Hz, and how far the frames' centroids
// spread (a tone or a steady buzz keeps one centroid; speech moves it).
struct Spectrum {
    double bandShare = 0.0;
    double centroidSpread = 0.0;  // Hz, standard deviation over the loud frames
};

Spectrum Measure(const Heard& h) {
    // At 11025 Hz a frame is 352 samples, and a shorter rest at the end is left out. The sound
    // needs a rate above zero, because the loop moves on by this length.
    const size_t frame = h.rate * 32 / 1000;
    double inBand = 0.0, all = 0.0;
    std::vector<double> centroids;
    for (size_t at = 0; at + frame <= h.samples.size(); at += frame) {
        double energy = 0.0, weighted = 0.0;
        // The bins stop below half the rate, above which a frequency cannot be told apart from a
        // lower one. At 11025 Hz that is 5512, so all fifty bins count.
        for (int hz = 100; hz <= 5000 && hz < int(h.rate / 2); hz += 100) {
            double re = 0.0, im = 0.0;
            for (size_t i = 0; i < frame; ++i) {
                // A Hann window: it fades the frame to 0 at its edges, so that the cut does not
                // smear energy into other bins.
                const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(frame));
                re += w * h.samples[at + i] * std::cos(2.0 * kPi * hz * double(i) / h.rate);
                im += w * h.samples[at + i] * std::sin(2.0 * kPi * hz * double(i) / h.rate);
            }
            const double e = re * re + im * im;
            energy += e;
            weighted += e * hz;
            if (hz >= 300 && hz <= 3000) inBand += e;
        }
        all += energy;
        // Near-silent frames are left out, since their centroid would be that of noise. The limit
        // grows with the frame's length.
        if (energy > 1e-3 * double(frame)) centroids.push_back(weighted / energy);
    }
    Spectrum s;
    s.bandShare = all > 0 ? inBand / all : 0.0;
    // With fewer than two loud frames there is nothing to compare, and the spread stays 0.
    if (centroids.size() > 1) {
        double mean = 0.0, var = 0.0;
        for (double c : centroids) mean += c;
        mean /= double(centroids.size());
        for (double c : centroids) var += (c - mean) * (c - mean);
        s.centroidSpread = std::sqrt(var / double(centroids.size()));
    }
    return s;
}

// The repository's sources with one sound source of our own.
std::string SourcesWith(const vextest::TempDir& dir, const std::string& sounds) {
    // Works on a copy, so the repository's own data stays as it is. The copy does not overwrite
    // existing files, so call this once for each directory.
    const std::string source = dir.file("source");
    fs::copy(vextest::SourceDir() + "/data", source, fs::copy_options::recursive);
    vextest::WriteFile(source + "/sound/sounds.txt", sounds);
    return source;
}

// Of the three keys in the second list line, 19133 and 19232 fall inside the voice's ranges and
// become speech. 19000 falls outside them and keeps the tone, which is the first sound after the
// archive's base of 72000.
constexpr const char* kTwoFragments =
    "archive soundcat 72000\n"
    "sound word 22050 8 160 saw 150 decay\n"
    "voice pilot 11025 8 en-us+m3 45 185 19100-19140 19230-19235\n"
    "archive voicecat 30000\n"
    "list 30001 voice pilot\n"
    "list 30001 19000=word 19133=word 19232=word\n";

TEST(SpeechTest, TwoFragmentsAreSpokenAsTheirTextsSay) {
    vextest::TempDir dir;
    const std::string out = dir.file("data");
    std::string errors;
    ASSERT_EQ(Build(dir, "", SourcesWith(dir, kTwoFragments), out, &errors), 0) << errors;
    // The builder succeeds without espeak-ng too, but then warns. This check is what proves that
    // the program was found and used.
    EXPECT_EQ(Count(errors, "WARNING"), 0) << errors;
    Mounted archives(out);
    ASSERT_TRUE(archives.ok());
    const std::map<int32_t, int32_t> list = archives.List(30001);
    ASSERT_EQ(list.size(), 3u);
    // 19000 ("Break.") is not the voice's: it keeps the tone, the first sound.
    EXPECT_EQ(list.at(19000), 72001);
    const Heard sentence = archives.Sound(list.at(19133));  // "Cleared to land, check your gear and hook."
    const Heard digit = archives.Sound(list.at(19232));     // "four"
    for (const Heard* h : {&sentence, &digit}) {
        EXPECT_EQ(h->rate, 11025u);
        EXPECT_EQ(h->bits, 8);
    }
    // The limits are wide, since the exact lengths are up to the speech program. Eight words
    // against one must still differ threefold, which would fail if the two keys were mixed up.
    EXPECT_GT(sentence.Ms(), 1500.0);
    EXPECT_LT(digit.Ms(), 600.0);
    EXPECT_GT(digit.Ms(), 150.0);
    EXPECT_GT(sentence.Ms(), 3.0 * digit.Ms());
    // Trimmed: espeak-ng leaves over a quarter second of silence at the end.
    for (const Heard* h : {&sentence, &digit}) {
        double peak = 0.0;
        size_t first = h->samples.size(), last = 0;
        for (double v : h->samples) peak = std::max(peak, std::abs(v));
        for (size_t i = 0; i < h->samples.size(); ++i) {
            // Sound begins and ends where the samples reach a tenth of the peak. At 11025 Hz the
            // limits below allow about 1100 samples before it and 660 after.
            if (std::abs(h->samples[i]) < 0.1 * peak) continue;
            first = std::min(first, i);
            last = i;
        }
        EXPECT_LT(first * 1000.0 / h->rate, 100.0);
        EXPECT_LT((h->samples.size() - last) * 1000.0 / h->rate, 60.0);
    }
    const Spectrum s = Measure(sentence);
    EXPECT_GT(s.bandShare, 0.9);
    EXPECT_GT(s.centroidSpread, 100.0);
    const Spectrum tone = Measure(archives.Sound(72001));
    // The tone is the yardstick: it decays but keeps its pitch, so its centroid moves far less
    // than that of speech.
    EXPECT_LT(tone.centroidSpread, s.centroidSpread / 2);
}

TEST(SpeechTest, AChangedTextIsSpokenAnew) {
    vextest::TempDir dir;
    const std::string source = SourcesWith(dir, kTwoFragments);
    const std::string texts = source + "/strings/english.txt";
    std::string english = vextest::ReadFile(texts);
    // The search takes in the tab and the line's end, so it cannot stop at a longer text beginning
    // with "four". The match is 11 characters long: 5 for the key, the tab, 4 for the word and the
    // newline.
    const size_t at = english.find("19232\tfour\n");
    ASSERT_NE(at, std::string::npos);
    english.replace(at, 11, "19232\tfour thousand four hundred\n");
    vextest::WriteFile(texts, english);
    std::string errors;
    ASSERT_EQ(Build(dir, "", source, dir.file("data"), &errors), 0) << errors;
    Mounted archives(dir.file("data"));
    ASSERT_TRUE(archives.ok());
    // The single word stays below 600 ms in the test above, so more than a second shows that the
    // new text was spoken.
    EXPECT_GT(archives.Sound(archives.List(30001).at(19232)).Ms(), 1000.0);
}

TEST(SpeechTest, WithoutTheProgramTheVoicesAreTheTonesWithOneWarning) {
    vextest::TempDir dir;
    const std::string source = vextest::SourceDir() + "/data";
    std::string missing, tones;
    // The path does not exist, so the program cannot be started. The build must succeed all the
    // same.
    ASSERT_EQ(Build(dir, "--speech='" + dir.file("no-espeak-ng") + "'", source, dir.file("missing"), &missing), 0)
        << missing;
    // One warning for the whole build and not one for each voice, and the second count shows that
    // it is the expected one.
    EXPECT_EQ(Count(missing, "WARNING"), 1) << missing;
    EXPECT_EQ(Count(missing, kTheWarning), 1) << missing;
    ASSERT_EQ(Build(dir, "--tones", source, dir.file("tones"), &tones), 0) << tones;
    EXPECT_EQ(Count(tones, "WARNING"), 0) << tones;
    // Falling back must give the same archives, byte for byte, as asking for tones outright.
    for (const char* archive : {"soundcat.nob", "voicecat.nob"}) {
        EXPECT_EQ(vextest::ReadFile(dir.file("missing/") + archive), vextest::ReadFile(dir.file("tones/") + archive))
            << archive;
    }
    // Each voice is its two tones: a word and the digits'.
    Mounted archives(dir.file("missing"));
    ASSERT_TRUE(archives.ok());
    // Ten lists, at the odd ids from 30001 to 30019.
    for (int id = 30001; id <= 30019; id += 2) {
        const std::map<int32_t, int32_t> list = archives.List(id);
        EXPECT_EQ(list.size(), 244u) << id;
        std::set<int32_t> sounds;
        for (const auto& [key, sound] : list) sounds.insert(sound);
        EXPECT_EQ(sounds.size(), 2u) << id;
        // Key 19000 has the word's tone of 160 ms and 19232 the digits' of 90 ms.
        EXPECT_NEAR(archives.Sound(list.at(19000)).Ms(), 160.0, 1.0) << id;
        EXPECT_NEAR(archives.Sound(list.at(19232)).Ms(), 90.0, 1.0) << id;
    }
}

TEST(SpeechTest, AVoiceLineOrAListOfVoicesThatIsWrongFailsTheBuild) {
    struct Case {
        const char* line;
    } cases[] = {
        {"voice v 11025 8 en-us 45 185\n"},              // no fragments
        {"voice v 11025 12 en-us 45 185 19000-19001\n"},  // bits
        {"voice v 11025 8 en-us 45 185 19001-19000\n"},  // a range backwards
        {"voice v 11025 8 en-us 45 185 19000+19001\n"},  // not a range
        {"voice v 11025 8 en-us 145 185 19000-19001\n"},  // pitch
        {"voice v 11025 8 en-us 45 185 19000-19001\nvoice v 11025 8 en-us 45 185 19000-19001\n"},
        {"voice v 11025 8 en-us 45 185 19000-19001\nlist 72003 voice w\n"},  // a voice not made
    };
    for (const Case& c : cases) {
        vextest::TempDir dir;
        std::string errors;
        // The two lines in front are in order, so the failure must come from the line added after
        // them.
        const std::string sounds = std::string("archive soundcat 72000\nsound word 22050 8 160 saw 150\n") + c.line;
        // With --tones no speech program is needed, and the lines must be refused even so.
        EXPECT_EQ(Build(dir, "--tones", SourcesWith(dir, sounds), dir.file("out"), &errors), 1) << c.line;
        EXPECT_NE(errors.find("ERROR: sound/sounds.txt line"), std::string::npos) << c.line << errors;
    }
}

// A WAV file's bytes: 16-bit mono, the data chunk claiming `claimed` bytes.
std::string Wav(const std::vector<int16_t>& samples, uint32_t rate, uint32_t claimed) {
    // The size after RIFF is left as filler, so the cases that succeed also show that the reader
    // does not depend on it.
    std::string b = "RIFF____WAVEfmt ";
    auto put = [&b](uint32_t v, int bytes) {
        // Numbers in a WAV file are stored with the lowest byte first.
        for (int i = 0; i < bytes; ++i) b += char(v >> (8 * i) & 0xFF);
    };
    // The format chunk: 16 bytes long, format 1 for integer samples, one channel, the rate, bytes
    // per second, 2 bytes per sample frame and 16 bits per sample.
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    b += "data";
    put(claimed, 4);
    // The cast keeps a negative sample's bit pattern: -1000 is 0xFC18 and goes out as 18 FC.
    for (int16_t s : samples) put(uint16_t(s), 2);
    return b;
}

TEST(SpeechTest, AWavFileIsReadAsFarAsItHoldsSamples) {
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    // The reader takes the smaller of what the header claims and what the file holds: 10 bytes are
    // five samples, 4 bytes are two, and a huge claim still gives five. The damaged cases change
    // fixed offsets: the WAVE mark is at 8 and the format number at 20. That replacement passes
    // its length, because its second byte is zero and would end the string.
    struct Case {
        std::string bytes;
        bool ok;
        size_t count;
    } cases[] = {
        {Wav(samples, 22050, 10), true, 5},
        {Wav(samples, 22050, 0x7FFFF000), true, 5},  // a stream's header
        {Wav(samples, 22050, 4), true, 2},
        {Wav(samples, 22050, 10).substr(0, 30), false, 0},  // cut in its format
        {Wav(samples, 22050, 10).replace(8, 4, "WAVX"), false, 0},
        {Wav(samples, 0, 10), false, 0},
        {Wav(samples, 22050, 10).replace(20, 2, "\x03\x00", 2), false, 0},  // not integer samples
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> read;
        uint32_t rate = 0;
        EXPECT_EQ(soundtools::ReadWav(c.bytes, &read, &rate), c.ok) << c.bytes.size();
        if (!c.ok) continue;
        EXPECT_EQ(rate, 22050u);
        ASSERT_EQ(read.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(read[i], samples[i]);
    }
}

TEST(SpeechTest, TheRadioKeepsItsBandAndDropsTheSilence) {
    // Two tones together between a quarter second of silence either side.
    auto burst = [](double hz) {
        // One second at 22050 Hz, loud from sample 5512 up to 16538, which is half a second.
        std::vector<int16_t> s(22050, 0);
        for (size_t i = 5512; i < 16538; ++i)
            s[i] = int16_t(std::lround(8000.0 * (std::sin(2.0 * kPi * 1000.0 * i / 22050) +
                                                 std::sin(2.0 * kPi * hz * i / 22050))));
        return s;
    };
    // The amplitude at hz over the middle of the samples.
    auto amplitude = [](const std::vector<int16_t>& s, double hz, double rate) {
        double re = 0.0, im = 0.0;
        // Only the middle half is measured, away from the margins and the filter's settling at
        // either end.
        const size_t from = s.size() / 4, to = 3 * s.size() / 4;
        for (size_t i = from; i < to; ++i) {
            re += s[i] * std::cos(2.0 * kPi * hz * i / rate);
            im += s[i] * std::sin(2.0 * kPi * hz * i / rate);
        }
        // Summing a sine of amplitude A against its own frequency gives A / 2 for each sample,
        // hence the factor 2.
        return 2.0 * std::hypot(re, im) / double(to - from);
    };
    const std::vector<int16_t> low = soundtools::RadioFilter(burst(60.0), 22050, 11025);
    // Half a second of sound at the new rate, and a margin of 15 ms a side.
    EXPECT_NEAR(double(low.size()), 11025 * 0.53, 11025 * 0.01);
    // Each tone went in at 8000, so more than 10000 shows that the filter also raises the level.
    EXPECT_GT(amplitude(low, 1000.0, 11025), 10000.0);
    EXPECT_LT(amplitude(low, 60.0, 11025), 0.02 * amplitude(low, 1000.0, 11025));
    // The rate stays at 22050 here: at 11025 a tone of 6000 Hz would lie above half the rate and
    // could not be measured.
    const std::vector<int16_t> high = soundtools::RadioFilter(burst(6000.0), 22050, 22050);
    EXPECT_GT(amplitude(high, 1000.0, 22050), 10000.0);
    EXPECT_LT(amplitude(high, 6000.0, 22050), 0.1 * amplitude(high, 1000.0, 22050));
    // Clipped a little: the loudest samples stand at the peak.
    int atPeak = 0;
    // Counts the samples at the ceiling in either direction. Some must reach it, but fewer than
    // half, or the sound would be mostly clipped.
    for (int16_t v : high) atPeak += std::abs(v) >= 25990;
    EXPECT_GT(atPeak, 20);
    EXPECT_LT(atPeak, int(high.size() / 2));
    // Silence alone has nothing to trim to, so the result is empty.
    EXPECT_TRUE(soundtools::RadioFilter(std::vector<int16_t>(1000, 0), 22050, 11025).empty());
}

}  // namespace
