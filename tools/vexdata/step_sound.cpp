// The sound archives (soundcat.nob, uisound.nob, flysound.nob) from
// data/sound/sounds.txt, and the songs (<name>.mds) from data/music/*.txt.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "tools/lib/vextools.h"
#include "tools/sound/soundtools.h"

namespace {

constexpr const char* kSoundSource = "sound/sounds.txt";
constexpr const char* kMusicFolder = "music";
constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 16000.0;
constexpr double kFadeMs = 3.0;

struct SoundSpec {
    uint32_t rate = 22050;
    int bits = 16;
    uint32_t ms = 0;
    std::string shape;
    double from = 0.0, to = 0.0;
    bool decay = false, loop = false;
};

std::vector<int16_t> Synthesize(const SoundSpec& s) {
    const size_t count = static_cast<size_t>(uint64_t{s.rate} * s.ms / 1000);
    std::vector<int16_t> samples(count);
    uint32_t noise = 12345;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = count > 1 ? double(i) / double(count - 1) : 0.0;
        const double hz = s.from + (s.to - s.from) * t;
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
            v = ((noise >> 16) & 0x7FFF) / 16383.5 - 1.0;
        }
        double gain = s.decay ? std::exp(-4.6 * t) : 1.0;  // to 1 percent at the end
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
    return shape && (s->bits == 8 || s->bits == 16) && s->rate >= 4000 && s->rate <= 48000 && s->ms > 0 &&
           s->ms <= 10000 && s->from >= 0.0 && s->to >= 0.0;
}

struct ArchiveBuild {
    std::string name;
    std::unique_ptr<nob::Archive> archive;
    int32_t listId = 0;  // the list being filled, 0 when none
    std::vector<soundtools::SoundListItem> items;

    void EndList() {
        if (listId) archive->Add(ResTypeCode("SLST"), soundtools::WriteSoundList(items));
        listId = 0;
        items.clear();
    }
};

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
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const char* why) {
        debug("ERROR: %s line %d: %s: %s", kSoundSource, number, why, line.c_str());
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
            if (!archives.empty()) archives.back().EndList();
            archives.push_back({name, std::make_unique<nob::Archive>(base), 0, {}});
            continue;
        }
        if (archives.empty()) return fail("no archive yet");
        ArchiveBuild& a = archives.back();
        if (word == "sound") {
            SoundSpec spec;
            if (!(words >> name) || !ParseSound(words, &spec)) return fail("malformed sound");
            if (soundIds.count(name)) return fail("a second sound of that name");
            a.EndList();
            const uint32_t flags = spec.loop ? Sound_Data::kLooping : 0;
            const std::vector<uint8_t> data = WriteSoundData(spec.rate, spec.bits, Synthesize(spec), flags);
            nob::Blob blob;
            blob.Append(data.data(), data.size());
            soundIds[name] = a.archive->Add(ResTypeCode("SND "), blob);
        } else if (word == "list") {
            int32_t id = 0;
            if (!(words >> id)) return fail("a list needs its id");
            if (id != a.listId) {
                a.EndList();
                if (id != a.archive->NextId()) return fail("the list id is not the archive's next id");
                a.listId = id;
            }
            while (words >> word) {
                const size_t equals = word.find('=');
                auto sound = equals == std::string::npos ? soundIds.end() : soundIds.find(word.substr(equals + 1));
                if (sound == soundIds.end()) return fail("an entry needs <key>=<sound made before>");
                a.items.push_back({std::stoi(word.substr(0, equals)), sound->second});
            }
        } else {
            return fail("unknown line");
        }
    }
    bool ok = true;
    for (ArchiveBuild& a : archives) {
        a.EndList();
        ok = WriteArchive(context, a) && ok;
    }
    return ok;
}

bool BuildSongs(vextools::Context& context) {
    std::error_code ec;
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(context.SourcePath(kMusicFolder), ec))
        if (entry.path().extension() == ".txt") sources.push_back(entry.path());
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
    return BuildSongs(context) && sounds;
}

vextools::StepRegistrar registrar("sound", 210, BuildSound);

}  // namespace
