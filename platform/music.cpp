/*
 * Plays timed MIDI messages through a FluidSynth synthesizer and adds the sound to whatever 16-bit
 * stereo frames it is given. Open finds a font, builds the synthesizer and hands it to a Synth,
 * which registers itself as the MIDI sink. From then on messages and silence requests join one
 * queue with their due times in microseconds, and Mix takes out those that have come due and
 * renders the stretches between them. The queue, the volume and the synthesizer share one mutex,
 * because FluidSynth's own locking is switched off.
 */
#include "platform/music.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/mmsystem.h"

namespace platform::music {
namespace {

constexpr int kRate = 22050;  // the sound library's mix
// Played messages kept for the mix; past that (nothing mixes, as in the
// menus of a headless run) the oldest act on the synth unheard, so its
// notes and controllers stay where the song has them.
constexpr size_t kMaxPending = 4096;
// This marker travels in the same queue as the messages, so a silence keeps its place among the
// notes. Its low byte, 0xFF, is not a channel status, so no note or controller message can equal
// it.
constexpr DWORD kSilence = 0xFFFFFFFF;

const char* const kFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/default.sf2",
};

void Logged(int, const char* message, void*) { debug("WARNING: Music: FluidSynth: %s\n", message); }

// FluidSynth's own lines go to our log: its warnings and errors only.
void RouteLog() {
    fluid_set_log_function(FLUID_PANIC, Logged, nullptr);
    fluid_set_log_function(FLUID_ERR, Logged, nullptr);
    fluid_set_log_function(FLUID_WARN, Logged, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

class Synth final : public devices::MusicBackend, public MidiSink {
public:
    // Takes ownership of both pointers. Messages may arrive as soon as the sink is set, so the
    // synthesizer must already have its font loaded.
    Synth(fluid_settings_t* settings, fluid_synth_t* synth) : settings_(settings), synth_(synth) {
        SetMidiSink(this);
    }
    ~Synth() override {
        // The sink is withdrawn first, so that new messages are no longer directed to a
        // synthesizer about to go. The synthesizer is deleted before the settings it was made
        // from.
        SetMidiSink(nullptr);
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    void Message(int64_t due, DWORD message) override { Queue(due, message); }
    void Silence(int64_t at) override { Queue(at, kSilence); }
    void Volume(DWORD volume) override {
        std::lock_guard<std::mutex> guard(lock_);
        // The low word is left and the high word right: 0x80004000 gives about 0.25 left and 0.5
        // right. The change applies from the next rendered stretch and does not wait for queued
        // messages.
        left_ = static_cast<float>(volume & 0xFFFF) / 65535.0f;
        right_ = static_cast<float>(volume >> 16) / 65535.0f;
    }

    // Renders up to each message due in these frames, then plays it, so a
    // note starts on its own frame whatever the blocks are.
    void Mix(int16_t* frames, size_t count, int64_t endUs) override {
        std::lock_guard<std::mutex> guard(lock_);
        const int64_t startUs = endUs - static_cast<int64_t>(count) * 1000000 / kRate;
        size_t done = 0;
        // Messages are played in the order they arrived: the loop stops at the first one not yet
        // due, even if a later entry has an earlier time.
        while (!pending_.empty() && pending_.front().due <= endUs) {
            // For example, 2205 frames last 100000 microseconds, and a message due 50000 after
            // startUs falls on frame 50000 * 22050 / 1000000 = 1102. A late message gives a
            // negative frame, which the clamp raises to done; that bound also keeps frame - done
            // from wrapping below zero.
            const int64_t at = (pending_.front().due - startUs) * kRate / 1000000;
            const size_t frame = static_cast<size_t>(std::clamp<int64_t>(at, static_cast<int64_t>(done),
                                                                         static_cast<int64_t>(count)));
            Render(frames + 2 * done, frame - done);
            done = frame;
            Apply(pending_.front().message);
            pending_.pop_front();
        }
        Render(frames + 2 * done, count - done);
    }

private:
    struct Pending {
        int64_t due;
        DWORD message;
    };

    void Queue(int64_t due, DWORD message) {
        std::lock_guard<std::mutex> guard(lock_);
        if (pending_.size() == kMaxPending) {
            Apply(pending_.front().message);
            pending_.pop_front();
        }
        pending_.push_back({due, message});
    }

    // The caller holds lock_. The marker must be tested before the word is split into a status
    // byte and two 7-bit data bytes, or it would be dropped as a system message.
    void Apply(DWORD message) {
        if (message == kSilence) {
            fluid_synth_all_notes_off(synth_, -1);
            return;
        }
        const int status = static_cast<int>(message & 0xFF);
        const int channel = status & 0x0F;
        const int one = static_cast<int>((message >> 8) & 0x7F);
        const int two = static_cast<int>((message >> 16) & 0x7F);
        switch (status & 0xF0) {
            case 0x80: fluid_synth_noteoff(synth_, channel, one); break;
            // In MIDI a note-on with velocity 0 means note-off.
            case 0x90: two ? fluid_synth_noteon(synth_, channel, one, two) : fluid_synth_noteoff(synth_, channel, one); break;
            case 0xA0: fluid_synth_key_pressure(synth_, channel, one, two); break;
            case 0xB0: fluid_synth_cc(synth_, channel, one, two); break;
            case 0xC0: fluid_synth_program_change(synth_, channel, one); break;
            case 0xD0: fluid_synth_channel_pressure(synth_, channel, one); break;
            // The bend is 14 bits, low seven first: data bytes 0x00 and 0x40 give 8192, the centre
            // position.
            case 0xE0: fluid_synth_pitch_bend(synth_, channel, one | (two << 7)); break;
            default: break;  // system messages: nothing to sound
        }
    }

    // Adds n frames of the synth to out. Float output, converted here:
    // FluidSynth's own 16-bit output dithers.
    void Render(int16_t* out, size_t n) {
        // Two messages that fall on the same frame leave nothing to render between them.
        if (n == 0) return;
        left_buffer_.resize(n);
        right_buffer_.resize(n);
        fluid_synth_write_float(synth_, static_cast<int>(n), left_buffer_.data(), 0, 1, right_buffer_.data(), 0, 1);
        for (size_t i = 0; i < n; ++i) {
            // The sum is made in a long, so it can pass the 16-bit range before the clamp: 30000 +
            // 5000 is stored as 32767 instead of wrapping to a negative sample.
            const long l = std::lround(left_buffer_[i] * left_ * 32767.0f) + out[2 * i];
            const long r = std::lround(right_buffer_[i] * right_ * 32767.0f) + out[2 * i + 1];
            out[2 * i] = static_cast<int16_t>(std::clamp(l, -32768L, 32767L));
            out[2 * i + 1] = static_cast<int16_t>(std::clamp(r, -32768L, 32767L));
        }
    }

    std::mutex lock_;
    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
    std::deque<Pending> pending_;
    std::vector<float> left_buffer_, right_buffer_;
    float left_ = 1.0f, right_ = 1.0f;
};

}  // namespace

std::string FindSoundFont() {
    // A named font is returned unchecked; Open tests it, so a mistyped name is reported instead of
    // being replaced by an installed font.
    if (const char* named = std::getenv("VEXSOUNDFONT"); named && *named) return named;
    for (const char* path : kFonts)
        if (access(path, R_OK) == 0) return path;
    return {};
}

std::unique_ptr<devices::MusicBackend> Open(std::string& why) {
    const std::string font = FindSoundFont();
    if (font.empty()) {
        why = "no sound font (install timgm6mb-soundfont or name one in VEXSOUNDFONT)";
        return nullptr;
    }
    if (access(font.c_str(), R_OK) != 0) {
        why = "the sound font " + font + " cannot be read";
        return nullptr;
    }
    RouteLog();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        why = "FluidSynth did not start";
        return nullptr;
    }
    // The settings must be in place before new_fluid_synth, which reads them as it builds the
    // synthesizer.
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);  // one lock of our own
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        why = "FluidSynth did not start";
        return nullptr;
    }
    // No Synth owns the two objects yet, so a failure here has to delete both itself.
    if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        why = "the sound font " + font + " does not load";
        return nullptr;
    }
    debug("STATUS: Music: FluidSynth with %s\n", font.c_str());
    return std::make_unique<Synth>(settings, synth);
}

}  // namespace platform::music
