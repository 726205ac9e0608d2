/*
 * Mixes sounds in software into 16-bit stereo, for the audio device and for an optional WAV
 * recording. There is no mixing thread here: a call that needs the mixer opens a Session, which
 * takes the lock and first plays the time since the previous call, so a change takes effect from
 * now on and not backwards. Each Sound is a key to a Voice in the mixer's map, and duplicates
 * share one Buffer of samples. End callbacks run when the Session closes, after the lock is
 * released.
 */
#include "outside/sound/sound.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/sound/headless.h"
#include "platform/clock.h"
#include "platform/devices.h"

namespace {

constexpr double kSpeedOfSound = 343.0;      // metres per second
// Gives the fade 200 / (200 + distance): half volume at 200 metres, a quarter at 600.
constexpr double kHalfVolumeDistance = 200.0;  // metres
constexpr uint32_t kMaxRate = 192000;
constexpr uint32_t kMaxDataSize = 64u << 20;
// Bounds the stack arrays in MixChunk and WriteFrames, so neither may be asked for more frames.
// One chunk lasts about 46 ms.
constexpr int kChunkFrames = 1024;

// Atomic because buffers are created, and the count is read, without the mixer's lock.
std::atomic<int> liveBuffers{0};

// Samples as 16-bit values, shared by a sound and its duplicates.
struct Buffer {
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    bool looping = false;

    Buffer() { ++liveBuffers; }
    ~Buffer() { --liveBuffers; }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

bool HeaderValid(const Sound_Data& d) {
    // The depth is checked before this value is used, so it is then 1 or 2. The product is taken
    // in 64 bits, so a huge length cannot wrap round and match dataSize.
    const uint32_t bytes = d.bitsPerSample / 8u;
    return d.version == Sound_Data::kVersion && (d.bitsPerSample == 8 || d.bitsPerSample == 16) &&
           d.samplesPerSecond > 0 && d.samplesPerSecond <= kMaxRate && d.dataSize <= kMaxDataSize &&
           uint64_t{d.length} * bytes == d.dataSize;
}

// The state of one sound.
struct Voice {
    std::shared_ptr<const Buffer> buffer;
    Sound::Callback callback = nullptr;
    void* argument = nullptr;
    bool playing = false;
    bool loop = false;
    // The upper 32 bits are the sample index and the lower 32 the fraction: sample 1.5 is
    // 0x180000000.
    uint64_t position = 0;  // samples, 32.32 fixed point
    float volume = 1.0f;
    // In samples per second; 0 means the buffer's own rate.
    int pitch = 0;
    // Set by SetPhysics; what ApplyPhysics placed the sound at.
    int32_t nextPlace[3] = {};
    float nextVelocity[3] = {};
    int32_t place[3] = {};
    float velocity[3] = {};
    bool spatial = false;
    bool doppler = false;

    bool Loops() const { return loop || buffer->looping; }
};

// Sounds that reached their end during a mix.
using Ended = std::vector<const Sound*>;

// The lock guards every other member. It is not recursive, so no code may open a Session while
// another is alive on the same thread.
struct Mixer {
    std::mutex lock;
    bool created = false;
    HWND window = nullptr;
    bool exclusive = false;
    int totalVolume = 100;
    bool paused = false;
    std::map<const Sound*, Voice> sounds;
    sound::Ear ear{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.0f, 0, 1};
    // Mixed time: milliseconds since the first call, and the frames made.
    bool timed = false;
    DWORD last = 0;
    uint64_t ms = 0;
    uint64_t frames = 0;
    FILE* wav = nullptr;  // written under a temporary name, renamed when closed
    std::string wavPath;
    uint64_t wavFrames = 0;
    std::vector<sound::StartRecord> starts;
};

Mixer& M() {
    static Mixer* mixer = new Mixer;  // outlives the static destructors
    return *mixer;
}

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The left and right gains and the rate of a voice for the current ear.
struct Placement {
    double left = 0.0, right = 0.0, rate = 0.0;
};

Placement Place(const Mixer& m, const Voice& v) {
    Placement p;
    const double gain = v.volume * (m.totalVolume / 100.0);
    p.left = p.right = gain;
    p.rate = v.pitch > 0 ? v.pitch : v.buffer->rate;
    if (!v.spatial) return p;
    double toSource[3];
    // Positions are in 1/256 metre. Converting to double before subtracting avoids integer
    // overflow between far places.
    for (int i = 0; i < 3; ++i) toSource[i] = (double(v.place[i]) - m.ear.position[i]) / 256.0;
    const double distance = Length(toSource);
    const double fade = kHalfVolumeDistance / (kHalfVolumeDistance + distance);
    double pan = 0.0, earApproach = 0.0, sourceApproach = 0.0;
    // A source at the ear has no direction: the division is skipped, the pan stays central and
    // there is no Doppler shift.
    if (distance > 1e-3) {
        const float* lateral = m.ear.matrix[m.ear.lateralRow];
        const float* facing = m.ear.matrix[m.ear.directionRow];
        for (int i = 0; i < 3; ++i) {
            const double u = toSource[i] / distance;
            pan += u * lateral[i];
            earApproach += u * facing[i] * m.ear.speed;
            sourceApproach -= u * v.velocity[i];
        }
    }
    pan = std::clamp(pan, -1.0, 1.0);
    // A positive pan lies along the lateral axis and favours the left side: pan 0.5 leaves left at
    // full gain and halves right. The nearer side is never raised above the faded gain.
    p.left = gain * fade * std::min(1.0, 1.0 + pan);
    p.right = gain * fade * std::min(1.0, 1.0 - pan);
    if (v.doppler) {
        const double s = Sound::_dopplerScale;
        const double up = std::max(0.0, kSpeedOfSound + s * earApproach);
        // The floor keeps the divisor above zero when a source nears the speed of sound. At scale
        // 1, a source closing at 34.3 m/s on a still ear gives 343 / 308.7, about 1.11 times the
        // rate.
        const double down = std::max(0.1 * kSpeedOfSound, kSpeedOfSound - s * sourceApproach);
        p.rate *= up / down;
    }
    return p;
}

// How far a voice moves per output frame, in the fixed point of Voice::position: 11025 Hz gives
// half a sample, 0x80000000.
uint64_t Step(double rate) { return static_cast<uint64_t>(rate * 4294967296.0 / sound::kMixRate); }

// Moves a voice on by frames without mixing it.
void Skip(Voice& v, uint64_t frames, double rate, Ended& ended, const Sound* sound) {
    const unsigned __int128 length = static_cast<unsigned __int128>(v.buffer->samples.size()) << 32;
    // Worked out in 128 bits, since a long gap between calls can make frames times step exceed 64
    // bits.
    unsigned __int128 position = v.position + static_cast<unsigned __int128>(frames) * Step(rate);
    if (position >= length) {
        // An empty buffer ends even when looping, which also avoids a remainder by zero.
        if (v.Loops() && length > 0) {
            position %= length;
        } else {
            v.playing = false;
            position = 0;
            ended.push_back(sound);
        }
    }
    v.position = static_cast<uint64_t>(position);
}

void DropWav(Mixer& m);

// The frames end at endUs (microseconds of timeGetTime): the music joins
// them there, for the device and the recording alike.
void WriteFrames(Mixer& m, const int32_t* mix, int frames, int64_t endUs) {
    int16_t out[2 * kChunkFrames];
    // Voices are summed in 32 bits and limited only here, so loud passages clip instead of
    // wrapping round.
    for (int i = 0; i < 2 * frames; ++i) out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
    platform::devices::Output(out, static_cast<size_t>(frames), endUs);
    if (!m.wav) return;
    if (std::fwrite(out, 4, static_cast<size_t>(frames), m.wav) != static_cast<size_t>(frames)) {
        DropWav(m);
        return;
    }
    m.wavFrames += static_cast<uint64_t>(frames);
}

void MixChunk(Mixer& m, int frames, int64_t endUs, Ended& ended) {
    int32_t mix[2 * kChunkFrames] = {};
    // While paused the voices keep their positions but silence is still written, so the recording
    // keeps pace with the clock.
    if (!m.paused) {
        for (auto& [sound, v] : m.sounds) {
            if (!v.playing) continue;
            // Found once per chunk, so gains and rate stay constant within it.
            const Placement p = Place(m, v);
            const uint64_t step = Step(p.rate);
            const std::vector<int16_t>& samples = v.buffer->samples;
            const uint64_t length = uint64_t{samples.size()} << 32;
            for (int i = 0; i < frames; ++i) {
                // Tested before the sample is read, because a step or SetPlayPosition may have
                // left the position at or past the end. The remainder below keeps the overshoot,
                // so a loop does not drift.
                if (v.position >= length) {
                    if (!v.Loops() || length == 0) {
                        v.playing = false;
                        v.position = 0;
                        ended.push_back(sound);
                        break;
                    }
                    v.position %= length;
                }
                const int16_t s = samples[v.position >> 32];
                mix[2 * i] += static_cast<int32_t>(s * p.left);
                mix[2 * i + 1] += static_cast<int32_t>(s * p.right);
                v.position += step;
            }
        }
    }
    WriteFrames(m, mix, frames, endUs);
}

// Brings the mix up to now: the time since the last call is played.
void Advance(Mixer& m, Ended& ended) {
    const DWORD now = timeGetTime();
    // Unsigned subtraction survives the wrap of the 32-bit clock: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD delta = now - m.last;
    m.last = now;
    // The first call has no earlier time to measure from, so it only sets the starting point.
    if (!m.timed) {
        m.timed = true;
        return;
    }
    if (static_cast<int32_t>(delta) <= 0) return;  // the clock went back (a test reset it): go on from here
    m.ms += delta;
    // Taken from the total time, so that rounding does not add up: twenty steps of 1 ms make 441
    // frames, where 22 per step would make 440.
    const uint64_t target = m.ms * sound::kMixRate / 1000;
    uint64_t frames = target - m.frames;
    m.frames = target;
    if (m.wav || platform::devices::PlaysAudio()) {
        while (frames > 0) {
            const int n = static_cast<int>(std::min<uint64_t>(frames, kChunkFrames));
            frames -= static_cast<uint64_t>(n);
            // Frames still to come push a chunk's end back from now. For 2205 frames the first
            // chunk of 1024 leaves 1181, so it ends 53560 microseconds ago.
            const int64_t endUs = int64_t{now} * 1000 - static_cast<int64_t>(frames * 1000000 / sound::kMixRate);
            MixChunk(m, n, endUs, ended);
        }
        return;
    }
    // m.frames has already moved on, so paused time is dropped and not caught up later.
    if (m.paused) return;
    // With nobody listening, voices are moved on by arithmetic alone, so Status and the end
    // callbacks still follow the clock.
    for (auto& [sound, v] : m.sounds)
        if (v.playing) Skip(v, frames, Place(m, v).rate, ended, sound);
}

// One call into the library: the mix catches up first, and the end
// callbacks run once the lock is given back.
class Session {
public:
    Session() : m(M()), guard_(m.lock) { Advance(m, ended_); }
    ~Session() {
        // Callbacks may call the library again, which would deadlock with the lock held. They run
        // on the thread whose call noticed the end, before that call returns to its caller.
        guard_.unlock();
        for (const Sound* sound : ended_) {
            Sound::Callback callback = nullptr;
            void* argument = nullptr;
            {
                // The lock is taken again just to copy the callback and its argument, as an
                // earlier callback may have changed the map.
                std::lock_guard<std::mutex> again(m.lock);
                auto it = m.sounds.find(sound);
                if (it == m.sounds.end()) continue;  // destroyed by an earlier callback
                callback = it->second.callback;
                argument = it->second.argument;
            }
            if (callback) callback(const_cast<Sound*>(sound), argument);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Mixer& m;

    // The state of a sound of the library, or null (logged) for any other.
    Voice* Of(const Sound* sound) {
        auto it = m.sounds.find(sound);
        if (it != m.sounds.end()) return &it->second;
        debug("ERROR: sound: %p is not a sound", static_cast<const void*>(sound));
        return nullptr;
    }

private:
    std::unique_lock<std::mutex> guard_;
    Ended ended_;
};

std::string WavTemporary(const std::string& path) { return path + ".part"; }

bool WriteWavHeader(FILE* file, uint64_t frames) {
    // Capped so that adding 36 for the RIFF size cannot overflow. One second is 22050 frames,
    // giving 88200 data bytes and a RIFF size of 88236.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36));
    const uint32_t riff = data + 36, fmt = 16, rate = sound::kMixRate, byteRate = rate * 4;
    const uint16_t pcm = 1, channels = 2, align = 4, bits = 16;
    uint8_t header[44];
    uint8_t* at = header;
    // Copies the fields in the host's byte order, so the header relies on a little-endian host, as
    // the samples in WriteFrames do.
    const auto put = [&](const void* bytes, size_t n) {
        std::memcpy(at, bytes, n);
        at += n;
    };
    put("RIFF", 4);
    put(&riff, 4);
    put("WAVEfmt ", 8);
    put(&fmt, 4);
    put(&pcm, 2);
    put(&channels, 2);
    put(&rate, 4);
    put(&byteRate, 4);
    put(&align, 2);
    put(&bits, 2);
    put("data", 4);
    put(&data, 4);
    // Used twice: at opening with 0 frames, which reserves the 44 bytes before the samples, and at
    // closing with the true count.
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

// A recording that cannot be written whole (a full disk) is dropped with
// its temporary file: a cut WAV would read as silence.
void DropWav(Mixer& m) {
    // Logged first, because the calls below may change errno. Needs an open recording; clearing
    // m.wav afterwards stops further writes.
    debug("ERROR: sound: cannot write the recording %s (%s); it is not kept", m.wavPath.c_str(),
          std::strerror(errno));
    std::fclose(m.wav);
    std::remove(WavTemporary(m.wavPath).c_str());
    m.wav = nullptr;
}

// Does not look for a recording already open, so callers must rule that out: CreateSystem tests
// for one, RecordToFile closes it.
bool OpenWav(Mixer& m, const char* path) {
    m.wavPath = path;
    FILE* file = std::fopen(WavTemporary(path).c_str(), "wb");
    if (!file) {
        debug("ERROR: sound: cannot write %s", path);
        return false;
    }
    m.wav = file;
    m.wavFrames = 0;
    if (!WriteWavHeader(file, 0)) {
        DropWav(m);
        return false;
    }
    return true;
}

void CloseWav(Mixer& m) {
    if (!m.wav) return;
    if (!WriteWavHeader(m.wav, m.wavFrames) || std::fflush(m.wav) != 0) return DropWav(m);
    // fclose gives up the file even when it fails, so from here on DropWav, which would close it
    // again, must not be used.
    const bool closed = std::fclose(m.wav) == 0;
    m.wav = nullptr;
    const std::string temporary = WavTemporary(m.wavPath);
    if (!closed || std::rename(temporary.c_str(), m.wavPath.c_str()) != 0) {
        debug("ERROR: sound: cannot write the recording %s (%s); it is not kept", m.wavPath.c_str(),
              std::strerror(errno));
        std::remove(temporary.c_str());
    }
}

}  // namespace

float Sound::_dopplerScale = 1.0f;

bool SoundDataValid(const Sound_Data* data, size_t size) {
    // The size is tested before the header is read, and that also keeps the subtraction from
    // wrapping. CreateSound is given no size, so data of doubtful length has to be checked here
    // first.
    return data && size >= sizeof(Sound_Data) && HeaderValid(*data) && data->dataSize <= size - sizeof(Sound_Data);
}

bool Sound::CreateSystem() {
    Session s;
    s.m.created = true;
    const char* path = std::getenv("VEXSOUNDWAV");
    if (path && *path && !s.m.wav) OpenWav(s.m, path);
    return true;
}

void Sound::DestroySystem() {
    Session s;
    // Voices are stopped but stay in the map; their owners still have to call DestroySound.
    for (auto& [sound, v] : s.m.sounds) v.playing = false;
    CloseWav(s.m);
    s.m.created = false;
}

bool Sound::SystemCreated() {
    Session s;
    return s.m.created;
}

bool Sound::SetSystemAccess(HWND window, bool exclusive) {
    Session s;
    s.m.window = window;
    s.m.exclusive = exclusive;
    return s.m.created;
}

void Sound::SetTotalVolume(int volume) {
    Session s;
    s.m.totalVolume = std::clamp(volume, 0, 100);
}

int Sound::TotalVolume() {
    Session s;
    return s.m.totalVolume;
}

void Sound::PauseAll(bool paused) {
    Session s;
    s.m.paused = paused;
}

Sound* Sound::CreateSound(Sound_Data* data, Callback callback, void* argument, bool /*flag*/) {
    if (!data || !HeaderValid(*data)) {
        debug("ERROR: sound: malformed sound data");
        return nullptr;
    }
    // Built before the Session opens, so converting a long sound does not hold the lock.
    auto buffer = std::make_shared<Buffer>();
    buffer->rate = data->samplesPerSecond;
    buffer->looping = data->flags & Sound_Data::kLooping;
    buffer->samples.resize(data->length);
    const uint8_t* raw = data->Samples();
    for (uint32_t i = 0; i < data->length; ++i) {
        if (data->bitsPerSample == 8) {
            // Unsigned 8-bit samples have silence at 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            buffer->samples[i] = static_cast<int16_t>((raw[i] - 128) * 256);
        } else {
            int16_t sample;
            // Copied bytewise, since the raw data need not be aligned for 16-bit reads.
            std::memcpy(&sample, raw + 2 * i, 2);
            buffer->samples[i] = sample;
        }
    }
    Session s;
    Sound* sound = new Sound;
    Voice& v = s.m.sounds[sound];
    v.buffer = std::move(buffer);
    v.callback = callback;
    v.argument = argument;
    data->sound = sound;
    return sound;
}

Sound* Sound::CreateSound(Sound* shared, Callback callback, void* argument) {
    Session s;
    const Voice* original = s.Of(shared);
    if (!original) return nullptr;
    Sound* sound = new Sound;
    // Inserting into a std::map does not move its other elements, so original stays valid. Volume,
    // pitch and physics start at their defaults; only the buffer is shared.
    Voice& v = s.m.sounds[sound];
    v.buffer = original->buffer;
    v.callback = callback;
    v.argument = argument;
    return sound;
}

void Sound::DestroySound(Sound* sound) {
    if (!sound) return;
    Session s;
    // An unknown pointer is logged and not deleted, so destroying a sound twice does not free it
    // twice.
    if (!s.Of(sound)) return;
    // Releases this voice's share of the buffer; the samples go with the last sound that uses
    // them.
    s.m.sounds.erase(sound);
    delete sound;
}

void Sound::SetPhysicsEar(const int32_t position[3], const float matrix[3][3], float speed) {
    Session s;
    std::memcpy(s.m.ear.position, position, sizeof s.m.ear.position);
    std::memcpy(s.m.ear.matrix, matrix, sizeof s.m.ear.matrix);
    s.m.ear.speed = speed;
}

void Sound::SetEarDirUp(int directionRow, int lateralRow) {
    // The rows index the ear's 3 by 3 matrix, and one row cannot serve as both the facing and the
    // sideways axis.
    if (directionRow < 0 || directionRow > 2 || lateralRow < 0 || lateralRow > 2 || directionRow == lateralRow) {
        debug("WARNING: sound: SetEarDirUp(%d, %d) ignored", directionRow, lateralRow);
        return;
    }
    Session s;
    s.m.ear.directionRow = directionRow;
    s.m.ear.lateralRow = lateralRow;
}

bool Sound::Start(bool rewind, bool loop) {
    Session s;
    Voice* v = s.Of(this);
    if (!v) return false;
    // Without rewind a stopped sound resumes where it was; one that ran to its end begins again,
    // as its position was set to 0.
    if (rewind) v->position = 0;
    v->loop = loop;
    v->playing = true;
    s.m.starts.push_back({this, v->buffer.get(), s.m.last});
    return true;
}

void Sound::Stop() {
    Session s;
    if (Voice* v = s.Of(this)) v->playing = false;
}

void Sound::SetPlayPosition(uint32_t sample) {
    Session s;
    // A position past the end is held at the end: a single sound then finishes at the next mix,
    // and a looping one goes on from its start.
    if (Voice* v = s.Of(this)) v->position = std::min<uint64_t>(sample, v->buffer->samples.size()) << 32;
}

bool Sound::Status() {
    Session s;
    const Voice* v = s.Of(this);
    // The Session has already caught up, so a sound that has just run out reports false.
    return v && v->playing;
}

void Sound::SetVolume(float volume) {
    Session s;
    if (Voice* v = s.Of(this)) v->volume = std::clamp(volume, 0.0f, 1.0f);
}

void Sound::SetPitch(int frequency) {
    Session s;
    if (Voice* v = s.Of(this)) v->pitch = std::clamp(frequency, 0, static_cast<int>(kMaxRate));
}

void Sound::SetPhysics(const int32_t position[3], const float direction[3], float speed) {
    Session s;
    Voice* v = s.Of(this);
    if (!v) return;
    for (int i = 0; i < 3; ++i) {
        v->nextPlace[i] = position[i];
        // Only stored for now: place and velocity reach the mix together when ApplyPhysics is
        // called. The velocity is in metres per second.
        v->nextVelocity[i] = direction[i] * speed;
    }
}

void Sound::ApplyPhysics(int /*unused*/, bool doppler, bool spatial) {
    Session s;
    Voice* v = s.Of(this);
    if (!v) return;
    std::memcpy(v->place, v->nextPlace, sizeof v->place);
    std::memcpy(v->velocity, v->nextVelocity, sizeof v->velocity);
    v->doppler = doppler;
    // Without spatial, Place returns before panning, fading and Doppler, so doppler alone changes
    // nothing.
    v->spatial = spatial;
}

namespace sound {

std::vector<StartRecord> Starts() {
    Session s;
    return s.m.starts;
}

void ClearStarts() {
    Session s;
    s.m.starts.clear();
}

const void* BufferOf(const Sound* sound) {
    Session s;
    // Searches the map directly, because Session::Of would log an error for a sound that has been
    // destroyed.
    auto it = s.m.sounds.find(sound);
    return it == s.m.sounds.end() ? nullptr : it->second.buffer.get();
}

float VolumeOf(const Sound* sound) {
    Session s;
    auto it = s.m.sounds.find(sound);
    return it == s.m.sounds.end() ? 0.0f : it->second.volume;
}

int LiveSounds() {
    Session s;
    return static_cast<int>(s.m.sounds.size());
}

// Opens no Session, so asking does not move the mix on.
int LiveBuffers() { return liveBuffers; }

Ear CurrentEar() {
    Session s;
    return s.m.ear;
}

bool RecordToFile(const char* path) {
    Session s;
    // A recording in progress is completed under its own name first. If the new one cannot be
    // opened, none is running afterwards.
    CloseWav(s.m);
    return OpenWav(s.m, path);
}

void StopRecording() {
    Session s;
    CloseWav(s.m);
}

}  // namespace sound
