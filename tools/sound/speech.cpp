/*
 * Runs a speech program once for each request and turns the WAV it prints into band-limited 16-bit
 * samples. SpeakAll shares the requests among threads; each calls SpeakOne, which starts the
 * child, feeds it the text, collects both output pipes and passes the bytes through ReadWav and
 * RadioFilter. A failure stays in its own Spoken, so the other requests go on. The threads write
 * only to an atomic counter and to separate elements of the results.
 */
#include "tools/sound/speech.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

extern char** environ;

namespace soundtools {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSilence = 0.02;   // of the loudest sample: below it is silence
constexpr double kMarginMs = 15.0;  // kept around the speech
constexpr double kFadeMs = 3.0;
constexpr double kLowHz = 300.0, kHighHz = 3000.0;
constexpr double kDrive = 1.5;  // the loudest third or so clips
constexpr double kPeak = 26000.0;

// Reads little-endian whatever the host's order: bytes 44 AC give 0xAC44, or 44100. The caller
// must have checked that all the bytes lie inside b.
uint32_t Le(std::string_view b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// A second-order filter (the audio-cookbook forms), run in place.
struct Biquad {
    double b0, b1, b2, a1, a2;
    static Biquad Make(bool highPass, double hz, double rate) {
        const double w = 2.0 * kPi * hz / rate, alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
        const double c = std::cos(w), a0 = 1.0 + alpha;
        const double k = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        const double b1 = highPass ? -(1.0 + c) : 1.0 - c;
        // All coefficients are divided by a0 here, so Run needs no division per sample.
        return {k / a0, b1 / a0, k / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }
    void Run(std::vector<double>& x) const {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The raw input is saved in x1 before v is overwritten, since the next two outputs
            // still need it. History starts at zero, as if silence came before.
            x2 = x1, x1 = v, y2 = y1, y1 = y;
            v = y;
        }
    }
};

// Runs the program with the text on its standard input; its standard output.
Spoken SpeakOne(const std::string& program, const SpeechRequest& request) {
    Spoken out;
    const SpeechVoice& voice = *request.voice;
    const std::string pitch = std::to_string(voice.pitch), speed = std::to_string(voice.speed);
    std::vector<std::string> args = {program, "-v", voice.name, "-p", pitch, "-s", speed, "-b", "1", "--stdout"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], outPipe[2], err[2];
    // Other threads may spawn at the same moment. Without close-on-exec their children would
    // inherit these write ends and hold the pipes open; the copies made on 0, 1 and 2 do survive
    // the exec.
    if (pipe2(in, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
        out.error = std::string("no pipe: ") + std::strerror(errno);
        return out;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. If it kept a write end, its own reads would never meet
    // end of file.
    close(in[0]);
    close(outPipe[1]);
    close(err[1]);
    // posix_spawnp returns its error code instead of setting errno, so the message comes from the
    // returned value.
    if (spawned != 0) {
        close(in[1]);
        close(outPipe[0]);
        close(err[0]);
        out.result = SpeechResult::kNoProgram;
        out.error = program + ": " + std::strerror(spawned);
        return out;
    }
    // A fragment's text is far below a pipe's buffer, so it goes in at once.
    const std::string text = request.text + "\n";
    const bool written = write(in[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closing the pipe gives the child the end of its input.
    close(in[1]);
    std::string wav, messages;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&wav, &messages};
    int open = 2;
    // Both pipes are drained together, because a child blocked on a full error pipe would never
    // finish its sound output.
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe stays in the array without
                // waking the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!messages.empty() && (messages.back() == '\n' || messages.back() == '\r')) messages.pop_back();
    uint32_t rate = 0;
    std::vector<int16_t> samples;
    // A short write or a bad exit outranks whatever sound arrived, and the child's own messages go
    // into the error.
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out.error = program + " failed" + (messages.empty() ? "" : ": " + messages);
    } else if (!ReadWav(wav, &samples, &rate)) {
        out.error = program + " gave no WAV file";
    } else {
        out.samples = RadioFilter(samples, rate, request.rate);
        if (out.samples.empty()) out.error = program + " spoke nothing";
        else out.result = SpeechResult::kSpoken;
    }
    return out;
}

}  // namespace

bool ReadWav(std::string_view b, std::vector<int16_t>* samples, uint32_t* rate) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return false;
    uint32_t channels = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        // The size is only a claim: the data branch cuts it to the bytes present, while other
        // chunks that overrun end the read with false.
        const size_t size = Le(b, at + 4, 4), body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) return false;
            const uint32_t format = Le(b, body, 2);
            channels = Le(b, body + 2, 2);
            *rate = Le(b, body + 4, 4);
            bits = Le(b, body + 14, 2);
            if (format != 1 || channels == 0 || channels > 8 || (bits != 8 && bits != 16) || *rate < 1000 ||
                *rate > 192000)
                return false;
        } else if (id == "data") {
            // Without an earlier fmt chunk the frame size is unknown, and the division below would
            // be by zero.
            if (!channels) return false;
            // An incomplete last frame is dropped: 10 bytes of 16-bit stereo give 2 frames of 4.
            const size_t frame = channels * bits / 8, frames = (std::min(size, b.size() - body)) / frame;
            samples->resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                // Reading at the frame's start picks the first channel. Eight-bit samples are
                // unsigned around 128, so 128 becomes 0 and 255 becomes 32512.
                const size_t s = body + i * frame;
                (*samples)[i] = bits == 16 ? static_cast<int16_t>(Le(b, s, 2))
                                           : static_cast<int16_t>((static_cast<int>(Le(b, s, 1)) - 128) * 256);
            }
            return true;
        }
        if (size > b.size() - body) return false;
        // Chunks start on even offsets, so one of 5 bytes is followed by a pad byte.
        at = body + size + (size & 1);
    }
    return false;
}

std::vector<int16_t> RadioFilter(const std::vector<int16_t>& samples, uint32_t from, uint32_t rate) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
    if (peak == 0 || from == 0 || rate == 0) return {};
    // The threshold follows the loudest sample: a peak of 20000 puts it at 400. The peak itself is
    // above it, so both searches below find something.
    const int floor = static_cast<int>(peak * kSilence);
    auto loud = [&](int16_t s) { return std::abs(int{s}) > floor; };
    const size_t margin = static_cast<size_t>(from * kMarginMs / 1000.0);
    const size_t first = static_cast<size_t>(std::find_if(samples.begin(), samples.end(), loud) - samples.begin());
    const size_t last = samples.size() - static_cast<size_t>(std::find_if(samples.rbegin(), samples.rend(), loud) -
                                                             samples.rbegin());
    // The margin is held inside the recording; at 22050 Hz it is 330 samples.
    const size_t begin = first > margin ? first - margin : 0, end = std::min(samples.size(), last + margin);
    std::vector<double> x(samples.begin() + static_cast<long>(begin), samples.begin() + static_cast<long>(end));
    // Two stages each side: a 24 dB/octave band.
    for (int stage = 0; stage < 2; ++stage) {
        Biquad::Make(true, kLowHz, from).Run(x);
        // The upper edge stays below half of both rates, so resampling downwards does not fold
        // high tones back. The cap takes over when the lower rate is under about 6667 Hz.
        Biquad::Make(false, std::min(kHighHz, 0.45 * std::min(from, rate)), from).Run(x);
    }
    // The peak is taken again because filtering has changed the levels.
    double top = 0.0;
    for (double v : x) top = std::max(top, std::abs(v));
    if (top <= 0.0) return {};
    const size_t count = static_cast<size_t>(double(x.size()) * rate / from);
    std::vector<int16_t> out(count);
    const double fade = rate * kFadeMs / 1000.0;
    for (size_t i = 0; i < count; ++i) {
        // Linear interpolation: from 16000 to 22050 Hz, output 10 falls at 7.256, between inputs 7
        // and 8.
        const double at = double(i) * from / rate;
        const size_t j = std::min(static_cast<size_t>(at), x.size() - 1), k = std::min(j + 1, x.size() - 1);
        const double v = x[j] + (x[k] - x[j]) * (at - double(j));
        // Samples above two thirds of the peak are flattened; half the peak becomes 0.75.
        const double clipped = std::clamp(kDrive * v / top, -1.0, 1.0);
        // The gain is 0 at the first and last samples and reaches 1 after about 66 samples at
        // 22050 Hz, so the sound starts and stops without a click.
        const double gain = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        out[i] = static_cast<int16_t>(std::lround(kPeak * clipped * gain));
    }
    return out;
}

std::vector<Spoken> SpeakAll(const std::string& program, const std::vector<SpeechRequest>& requests, int jobs) {
    std::vector<Spoken> results(requests.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands out each index once. The results already have their full
        // size, so no write moves another thread's element.
        for (size_t i = next++; i < requests.size(); i = next++) results[i] = SpeakOne(program, requests[i]);
    };
    std::vector<std::thread> threads;
    const int count = std::clamp(jobs, 1, 16);
    // Counting starts at 1 because the calling thread works too: 4 jobs start 3 threads. Zero or
    // negative jobs leave just the caller.
    for (int t = 1; t < count; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return results;
}

}  // namespace soundtools
