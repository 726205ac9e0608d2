// The sound archives (soundcat.nob, uisound.nob, flysound.nob, voicecat.nob)
// from data/sound/sounds.txt, the radio voices spoken from the fragments'
// texts in the string table, and the songs (<name>.mds) from
// data/music/*.txt.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "tools/lib/vextools.h"
#include "tools/sound/soundtools.h"
#include "tools/sound/speech.h"

namespace {

// Works through the sound source line by line, where an "archive" line opens the archive that
// takes the records of the lines below it. Sound and voice lines add their records at once, while
// list lines only gather entries: EndList turns them into a record when another sound, voice, list
// or archive begins, or the text ends. Names of sounds and voices hold for the whole text, so a
// line can only refer to names made above it. Archives are written once the whole text has been
// parsed. Songs are a separate pass over their own folder.
constexpr const char* kSoundSource = "sound/sounds.txt";
constexpr const char* kMusicFolder = "music";
constexpr const char* kTexts = "strings/english.txt";
constexpr double kPi = 3.14159265358979323846;
// Half of the 16-bit range: a wave value of 1.0 becomes 16000, well inside the limit of 32767.
constexpr double kAmplitude = 16000.0;
// Length of the ramp at each end of a sound that does not loop, which keeps it from starting or
// stopping with a click.
constexpr double kFadeMs = 3.0;

struct SoundSpec {
    uint32_t rate = 22050;
    int bits = 16;
    uint32_t ms = 0;
    std::string shape;
    // Hertz at the first and the last sample; both are the same unless the line has a "to".
    double from = 0.0, to = 0.0;
    bool decay = false, loop = false;
};

// The sample count rounds down: 5 ms at 22050 Hz is 110.25, so 110 samples. The pitch moves in a
// straight line from the first sample to the last.
std::vector<int16_t> Synthesize(const SoundSpec& s) {
    const size_t count = static_cast<size_t>(uint64_t{s.rate} * s.ms / 1000);
    std::vector<int16_t> samples(count);
    // The fixed seed makes a noise sound come out the same in every build.
    uint32_t noise = 12345;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = count > 1 ? double(i) / double(count - 1) : 0.0;
        const double hz = s.from + (s.to - s.from) * t;
        // The phase is summed sample by sample, so a pitch that changes on the way gives no jumps
        // in the wave. Dropping the whole cycles keeps it from 0 up to 1, the range the shapes
        // below expect.
        phase += hz / s.rate;
        phase -= std::floor(phase);
        double v = 0.0;
        if (s.shape == "tone") {
            v = std::sin(2.0 * kPi * phase);
        } else if (s.shape == "square") {
            v = phase < 0.5 ? 1.0 : -1.0;
        } else if (s.shape == "saw") {
            v = 2.0 * phase - 1.0;
        } else {
            noise = noise * 1103515245u + 12345u;
            // Fifteen bits of the state, 0 to 32767, are mapped to -1 to 1: 32767 / 16383.5 is 2,
            // less 1 is 1.
            v = ((noise >> 16) & 0x7FFF) / 16383.5 - 1.0;
        }
        double gain = s.decay ? std::exp(-4.6 * t) : 1.0;  // to 1 percent at the end
        // A looping sound gets no ramps, since the dip would be heard at each repeat. Otherwise
        // the gain climbs from 0 to 1 in the first 3 ms and falls again in the last 3: a sample at
        // 1.5 ms has half its level. A sound shorter than 6 ms never reaches full level.
        if (!s.loop) {
            const double ms = 1000.0 * double(i) / s.rate, left = double(s.ms) - ms;
            gain *= std::min({1.0, ms / kFadeMs, left / kFadeMs});
        }
        samples[i] = static_cast<int16_t>(std::lround(kAmplitude * v * gain));
    }
    return samples;
}

// The "sound" line after its name; false on a malformed one.
bool ParseSound(std::istringstream& words, SoundSpec* s) {
    // These five are required in this order; "to <hz>", "decay" and "loop" may follow in any
    // order, as in "22050 16 200 tone 440 to 880 decay".
    if (!(words >> s->rate >> s->bits >> s->ms >> s->shape >> s->from)) return false;
    s->to = s->from;
    std::string word;
    while (words >> word) {
        if (word == "to") {
            if (!(words >> s->to)) return false;
        } else if (word == "decay") {
            s->decay = true;
        } else if (word == "loop") {
            s->loop = true;
        } else {
            return false;
        }
    }
    const bool shape = s->shape == "tone" || s->shape == "square" || s->shape == "saw" || s->shape == "noise";
    // With these limits a sound has between 4 samples (1 ms at 4000 Hz) and 480000 (10 s at 48000
    // Hz), so Synthesize never gets an empty or a huge one.
    return shape && (s->bits == 8 || s->bits == 16) && s->rate >= 4000 && s->rate <= 48000 && s->ms > 0 &&
           s->ms <= 10000 && s->from >= 0.0 && s->to >= 0.0;
}

// A sound data record into the archive; its id.
int32_t AddSound(nob::Archive& archive, uint32_t rate, int bits, const std::vector<int16_t>& samples,
                 uint32_t flags) {
    const std::vector<uint8_t> data = WriteSoundData(rate, bits, samples, flags);
    nob::Blob blob;
    blob.Append(data.data(), data.size());
    return archive.Add(ResTypeCode("SND "), blob);
}

// A radio voice: its speech of each fragment it speaks, by key; none when
// the radio is tones.
struct VoiceBuild {
    std::map<int32_t, int32_t> sounds;  // fragment -> sound id
};
using Voices = std::map<std::string, VoiceBuild>;

struct ArchiveBuild {
    std::string name;
    std::unique_ptr<nob::Archive> archive;
    int32_t listId = 0;  // the list being filled, 0 when none
    std::vector<soundtools::SoundListItem> items;
    std::vector<std::string> speakers;  // the list's voices, the first that speaks a key says it

    // Each entry whose key one of the speakers has spoken gets the id of that speech in place of
    // the sound named on its line; the others keep theirs. With no list open nothing is added. The
    // speakers must be known in voices, as at() throws otherwise; the "voice" words of a list are
    // checked for this when they are read.
    void EndList(const Voices& voices) {
        for (soundtools::SoundListItem& item : items) {
            for (const std::string& speaker : speakers) {
                const auto& sounds = voices.at(speaker).sounds;
                const auto spoken = sounds.find(item.key);
                if (spoken == sounds.end()) continue;
                item.soundId = spoken->second;
                break;
            }
        }
        if (listId) archive->Add(ResTypeCode("SLST"), soundtools::WriteSoundList(items));
        listId = 0;
        items.clear();
        speakers.clear();
    }
};

// The speech of the "voice" lines: off after the first time the program
// cannot be started (one WARNING), the voices then keep their lists' tones.
struct Speaker {
    bool warned = false;
    settings::StringMap texts;
    // Set by the first voice that needs the texts, so the string table is parsed once for all
    // voices.
    bool textsRead = false;

    int Jobs() const {
        const char* jobs = std::getenv("VEX_JOBS");
        const int n = jobs ? std::atoi(jobs) : static_cast<int>(std::thread::hardware_concurrency());
        // The lower limit also covers a thread count the system reports as 0 for unknown, and a
        // VEX_JOBS that is no number, which atoi turns into 0: both give one job.
        return std::clamp(n, 1, 8);
    }
};

// "voice <name> <rate> <bits> <espeak-ng voice> <pitch> <speed> <first>-<last> ...":
// each fragment of the ranges with a text is spoken into a sound of the
// archive. False with the reason on a malformed line or a failed speech.
bool BuildVoice(vextools::Context& context, const std::string& name, std::istringstream& words,
                nob::Archive& archive, Speaker& speaker, VoiceBuild* voice, std::string* why) {
    uint32_t rate = 0;
    int bits = 0;
    soundtools::SpeechVoice espeak;
    if (!(words >> rate >> bits >> espeak.name >> espeak.pitch >> espeak.speed) || (bits != 8 && bits != 16) ||
        rate < 4000 || rate > 48000 || espeak.pitch < 0 || espeak.pitch > 99 || espeak.speed < 80 ||
        espeak.speed > 450) {
        *why = "malformed voice";
        return false;
    }
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::string range;
    while (words >> range) {
        int32_t first = 0, last = 0;
        char dash = 0;
        std::istringstream r(range);
        // The word must be used up to its end: "100-120x" stops before the x, so eof is not
        // reached and the range is refused. A range can span at most 10001 keys.
        if (!(r >> first >> dash >> last) || dash != '-' || last < first || last - first > 10000 || !r.eof()) {
            *why = "a voice's fragments are <first>-<last> ranges";
            return false;
        }
        ranges.emplace_back(first, last);
    }
    if (ranges.empty()) {
        *why = "a voice needs its fragments";
        return false;
    }
    // The line has been checked in full by now, so a malformed one fails even where nothing is
    // spoken. Returning here leaves the voice empty, and EndList then changes none of its lists'
    // entries.
    if (context.speech.empty() || speaker.warned) return true;
    if (!speaker.textsRead) {
        std::string text;
        if (!vextools::ReadFile(context.SourcePath(kTexts), text)) {
            *why = "no fragment texts";
            return false;
        }
        vextools::ParseStrings(text, kTexts, speaker.texts);
        speaker.textsRead = true;
    }
    std::vector<soundtools::SpeechRequest> requests;
    std::vector<int32_t> keys;
    for (const auto& [first, last] : ranges) {
        for (int32_t key = first; key <= last; ++key) {
            const auto text = speaker.texts.find(static_cast<uint32_t>(key));
            // Ranges may have gaps and may overlap: a key without a text or with a blank one is
            // passed over, and 1-5 with 3-8 asks for 3, 4 and 5 once.
            if (text == speaker.texts.end() || voice->sounds.count(key) ||
                std::find(keys.begin(), keys.end(), key) != keys.end() ||
                text->second.find_first_not_of(" \t\n") == std::string::npos)
                continue;
            // The request points at the local espeak, which has to live until SpeakAll is done.
            // The two vectors grow together, so result i belongs to keys[i].
            requests.push_back({&espeak, text->second, rate});
            keys.push_back(key);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<soundtools::Spoken> spoken = soundtools::SpeakAll(context.speech, requests, speaker.Jobs());
    // All results are searched for a missing program before a sound is added, so in that case the
    // archive is left as it was and the build goes on.
    for (const soundtools::Spoken& one : spoken) {
        if (one.result == soundtools::SpeechResult::kNoProgram) {
            debug("WARNING: cannot speak the radio voices (%s): they stay tones", one.error.c_str());
            speaker.warned = true;
            return true;
        }
    }
    uint64_t samples = 0;
    // Adding the sounds here, in the order of the keys, makes their ids follow the ranges on the
    // line and not the order in which the jobs finish.
    for (size_t i = 0; i < spoken.size(); ++i) {
        if (spoken[i].result != soundtools::SpeechResult::kSpoken) {
            *why = "fragment " + std::to_string(keys[i]) + ": " + spoken[i].error;
            return false;
        }
        samples += spoken[i].samples.size();
        voice->sounds[keys[i]] = AddSound(archive, rate, bits, spoken[i].samples, 0);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    debug("sound: voice %s (%s) speaks %zu fragments, %.1f s (%lld ms to speak)", name.c_str(), espeak.name.c_str(),
          keys.size(), double(samples) / rate, static_cast<long long>(ms.count()));
    return true;
}

bool WriteArchive(vextools::Context& context, const ArchiveBuild& build) {
    std::string error;
    if (!build.archive->Write(context.output.Path(build.name + ".nob"), &error)) {
        debug("ERROR: cannot write %s.nob: %s", build.name.c_str(), error.c_str());
        context.output.Fail();
        return false;
    }
    return true;
}

bool BuildSoundArchives(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSoundSource), text)) return false;
    context.Claim(kSoundSource);
    std::vector<ArchiveBuild> archives;
    std::map<std::string, int32_t> soundIds;
    Voices voices;
    Speaker speaker;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Captures by reference, so it reports the line being read at the time of the call.
    auto fail = [&](const std::string& why) {
        debug("ERROR: %s line %d: %s: %s", kSoundSource, number, why.c_str(), line.c_str());
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string word, name;
        if (!(words >> word) || word[0] == '#') continue;
        if (word == "archive") {
            int32_t base = 0;
            if (!(words >> name >> base) || base < 2 || base % 2)
                return fail("an archive needs a name and an even id base");
            if (!archives.empty()) archives.back().EndList(voices);
            archives.push_back({name, std::make_unique<nob::Archive>(base), 0, {}, {}});
            continue;
        }
        if (archives.empty()) return fail("no archive yet");
        ArchiveBuild& a = archives.back();
        if (word == "sound") {
            SoundSpec spec;
            if (!(words >> name) || !ParseSound(words, &spec)) return fail("malformed sound");
            if (soundIds.count(name)) return fail("a second sound of that name");
            // The open list has to go into the archive first, or the new sound would take the id
            // that was checked for the list.
            a.EndList(voices);
            const uint32_t flags = spec.loop ? Sound_Data::kLooping : 0;
            soundIds[name] = AddSound(*a.archive, spec.rate, spec.bits, Synthesize(spec), flags);
        } else if (word == "voice") {
            if (!(words >> name)) return fail("a voice needs its name");
            if (voices.count(name)) return fail("a second voice of that name");
            a.EndList(voices);
            std::string why;
            // The entry in voices is made even if nothing gets spoken, so that lists can still
            // name the voice and keep their tones.
            if (!BuildVoice(context, name, words, *a.archive, speaker, &voices[name], &why)) return fail(why);
        } else if (word == "list") {
            int32_t id = 0;
            if (!(words >> id)) return fail("a list needs its id");
            // A list may run over several lines that repeat its id. Only a new id ends the open
            // list, and it must be the archive's next one because the record is added under
            // whatever id comes next.
            if (id != a.listId) {
                a.EndList(voices);
                if (id != a.archive->NextId()) return fail("the list id is not the archive's next id");
                a.listId = id;
            }
            if (!(words >> word)) continue;
            // Speakers count for the entries above this line as well as below it, since they are
            // looked up only when the list ends.
            if (word == "voice") {
                while (words >> name) {
                    if (!voices.count(name)) return fail("a list's voice needs its voice line before");
                    a.speakers.push_back(name);
                }
                continue;
            }
            // The first word was already read for the test above, so the loop reads the next one
            // at its end. For "12=beep" the key is 12 and the sound is the id stored for beep.
            do {
                const size_t equals = word.find('=');
                auto sound = equals == std::string::npos ? soundIds.end() : soundIds.find(word.substr(equals + 1));
                if (sound == soundIds.end()) return fail("an entry needs <key>=<sound made before>");
                a.items.push_back({std::stoi(word.substr(0, equals)), sound->second});
            } while (words >> word);
        } else {
            return fail("unknown line");
        }
    }
    bool ok = true;
    for (ArchiveBuild& a : archives) {
        a.EndList(voices);
        // The call stands before ok, so the remaining archives are still written after one has
        // failed.
        ok = WriteArchive(context, a) && ok;
    }
    return ok;
}

bool BuildSongs(vextools::Context& context) {
    std::error_code ec;
    std::vector<std::filesystem::path> sources;
    // With the error code given, a folder that cannot be opened yields an empty loop instead of an
    // exception, and so no songs.
    for (const auto& entry : std::filesystem::directory_iterator(context.SourcePath(kMusicFolder), ec))
        if (entry.path().extension() == ".txt") sources.push_back(entry.path());
    // The order of a directory listing is unspecified; sorting gives the same order of work and
    // messages on every machine.
    std::sort(sources.begin(), sources.end());
    bool ok = true;
    for (const std::filesystem::path& path : sources) {
        const std::string relative = std::string(kMusicFolder) + "/" + path.filename().string();
        context.Claim(relative);
        std::string text, error;
        soundtools::MidsSong song;
        if (!vextools::ReadFile(path.string(), text)) {
            ok = false;
        } else if (!soundtools::SongFromText(text, &song, &error)) {
            debug("ERROR: %s %s", relative.c_str(), error.c_str());
            ok = false;
        } else {
            ok = context.output.Write(path.stem().string() + ".mds", soundtools::WriteMids(song)) && ok;
        }
    }
    return ok;
}

bool BuildSound(vextools::Context& context) {
    const bool sounds = BuildSoundArchives(context);
    // BuildSongs comes first in the condition so that it runs even when the archives failed.
    return BuildSongs(context) && sounds;
}

vextools::StepRegistrar registrar("sound", 210, BuildSound);

}  // namespace
