/*
 * Plays a MIDI stream file through the Windows multimedia stream calls. The constructor opens the
 * device, reads the file, joins its blocks into one run of events and cuts that into prepared
 * buffers. Play sends the first buffer, and from then on the callback, on the device's thread,
 * sends each following one. Both sides share one StreamDevice, whose atomic fields carry the stop
 * handshake between the threads. Stop closes the device but keeps the buffers, so Play can open it
 * again; Release also frees them.
 */
#include "shell/music.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "outside/corekit/corekit.h"
#include "platform/kernel.h"
#include "platform/mmsystem.h"

namespace {

constexpr size_t kMaxFileBytes = 16u << 20;
// Three 32-bit words, of which the second is the stream and the third the event code with its
// flags; a long event has its data after them.
constexpr size_t kEventBytes = 12;
constexpr size_t kHeaderBytes = 44;  // up to the block count (the eleventh word)

// Stop states.
constexpr int kRunning = 0;
// Set by Stop alone; the callback answers with kStopped, which it also sets when a stream that
// does not loop runs out.
constexpr int kStopAsked = 1;
constexpr int kStopped = 2;

struct StreamDevice {
    HMIDISTRM handle = nullptr;
    std::atomic<bool> open{false};
    bool paused = false;
    std::atomic<int> stopState{kRunning};
    MIDIHDR headers[MusicStream::kBuffers] = {};
    std::unique_ptr<uint8_t[]> buffers[MusicStream::kBuffers];
    // Above zero also means that a stream is loaded, which makes the constructor refuse a second
    // one.
    int used = 0;
    // The buffer now at the device, not the one to come: Play sends buffer 0 and sets this to 0.
    std::atomic<int> next{0};
    bool loop = false;
    DWORD timeDivision = 0;
    int volume = 100;

    HMIDIOUT Out() const { return reinterpret_cast<HMIDIOUT>(handle); }
};

StreamDevice& D() {
    static StreamDevice* device = new StreamDevice;  // the callback may outlive static destruction
    return *device;
}

// On the device thread: one buffer at a time, the next sent as the last
// comes back; a stop that was asked for is acknowledged.
void CALLBACK StreamCallback(HMIDIOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    StreamDevice& d = D();
    if (message != MOM_DONE || !d.open) return;
    int state = d.stopState;
    if (state == kStopped) return;
    // Returning without sending leaves nothing in flight, which is what Stop waits for.
    if (state == kStopAsked) {
        d.stopState = kStopped;
        return;
    }
    int next = d.next + 1;
    // With 3 buffers in use, the return of buffer 2 gives 3, which wraps to 0 when looping and
    // otherwise ends the stream.
    if (next >= d.used) {
        if (!d.loop) {
            d.stopState = kStopped;
            return;
        }
        next = 0;
    }
    // Stored before the send, so that the buffer's return finds the right index.
    d.next = next;
    midiStreamOut(d.handle, &d.headers[next], sizeof(MIDIHDR));
}

void ApplyVolume(StreamDevice& d) {
    // Scales 0-100 to 16 bits, so 50 gives 32767; the same value goes in the low word (left) and
    // the high word (right).
    const DWORD v = static_cast<DWORD>(d.volume) * 0xFFFF / 100;
    midiOutSetVolume(d.Out(), v | (v << 16));
}

bool OpenDevice(StreamDevice& d) {
    if (d.open) return true;
    UINT device = MIDI_MAPPER;
    if (midiStreamOpen(&d.handle, &device, 1, reinterpret_cast<DWORD_PTR>(&StreamCallback), 0, CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR) {
        debug("ERROR: MusicStream: the MIDI device cannot be opened");
        d.handle = nullptr;
        return false;
    }
    d.open = true;
    d.paused = false;
    ApplyVolume(d);
    return true;
}

void CloseDevice(StreamDevice& d) {
    if (!d.open) return;
    // Cleared before the close, so that a callback arriving meanwhile returns without sending to
    // the closing handle.
    d.open = false;
    midiStreamClose(d.handle);
    d.handle = nullptr;
}

void FreeBuffers(StreamDevice& d) {
    for (int i = 0; i < d.used; ++i) {
        // A header must be unprepared before its memory goes, and that takes an open device.
        if (d.open) midiOutUnprepareHeader(d.Out(), &d.headers[i], sizeof(MIDIHDR));
        d.buffers[i].reset();
        d.headers[i] = {};
    }
    d.used = 0;
}

// The events of every block, each block's size checked against the file.
bool GatherEvents(const std::vector<char>& file, DWORD* timeDivision, std::vector<uint8_t>* events) {
    if (file.size() < kHeaderBytes) return false;
    uint32_t words[kHeaderBytes / 4];
    std::memcpy(words, file.data(), sizeof words);
    *timeDivision = words[5];
    const uint32_t blocks = words[10];
    size_t at = kHeaderBytes;
    for (uint32_t b = 0; b < blocks; ++b) {
        uint32_t block[2];  // ignored, size
        // The offset never passes the file's size, so the subtraction cannot wrap. In a 60-byte
        // file the first block's data starts at 52, so a size of 8 passes and 9 fails.
        if (file.size() - at < sizeof block) return false;
        std::memcpy(block, file.data() + at, sizeof block);
        at += sizeof block;
        if (block[1] > file.size() - at) return false;
        events->insert(events->end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(at + block[1]));
        at += block[1];
    }
    return true;
}

// Cuts the events into pieces of at most one buffer (whole events only)
// and keeps those of stream 0 in each; what does not fit 64 buffers is left
// out.
void FillBuffers(StreamDevice& d, const std::vector<uint8_t>& events) {
    size_t at = 0;
    while (at + kEventBytes <= events.size() && d.used < MusicStream::kBuffers) {
        auto buffer = std::make_unique<uint8_t[]>(MusicStream::kBufferBytes);
        size_t piece = 0, copied = 0;
        while (at + kEventBytes <= events.size()) {
            uint32_t event[3];
            std::memcpy(event, events.data() + at, sizeof event);
            // Long data is padded to whole words: 5 bytes take 8, making the event 20 bytes long.
            size_t length = kEventBytes + ((event[2] & MEVT_F_LONG) ? (MEVT_EVENTPARM(event[2]) + 3) & ~size_t{3} : 0);
            if (length > events.size() - at) {
                at = events.size();  // a cut event ends the events
                break;
            }
            // The limit counts the events of every stream, though only those of stream 0 are
            // copied, so a buffer can be cut before it is full.
            if (piece + length > MusicStream::kBufferBytes) {
                if (piece > 0) break;
                at += length;  // larger than a buffer: left out
                continue;
            }
            if (event[1] == 0) {
                std::memcpy(buffer.get() + copied, events.data() + at, length);
                copied += length;
            }
            piece += length;
            at += length;
        }
        if (piece == 0) break;
        MIDIHDR& h = d.headers[d.used];
        h = {};
        h.lpData = reinterpret_cast<LPSTR>(buffer.get());
        h.dwBufferLength = MusicStream::kBufferBytes;
        h.dwBytesRecorded = static_cast<DWORD>(copied);
        // Moving the pointer leaves the memory where it is, so lpData stays valid.
        d.buffers[d.used++] = std::move(buffer);
    }
    if (at + kEventBytes <= events.size())
        debug("WARNING: MusicStream: the music is longer than %d buffers", MusicStream::kBuffers);
}

}  // namespace

bool ReadMusicFile(const char* path, std::vector<char>* bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    DWORD read = 0;
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxFileBytes;
    if (ok) {
        bytes->resize(size);
        // An empty file reads successfully here and is turned down later by GatherEvents; a short
        // read is a failure.
        ok = size == 0 || (ReadFile(file, bytes->data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

MusicStream::MusicStream(const char* path, bool loop, float tempoScale) {
    StreamDevice& d = D();
    if (d.used > 0) {
        debug("ERROR: MusicStream: another music stream is loaded");
        return;
    }
    if (!OpenDevice(d)) return;
    std::vector<char> file;
    std::vector<uint8_t> events;
    DWORD division = 0;
    if (!path || !ReadMusicFile(path, &file) || !GatherEvents(file, &division, &events)) {
        debug("ERROR: MusicStream: %s cannot be read or is malformed", path ? path : "(none)");
        return;
    }
    FillBuffers(d, events);
    bool ok = d.used > 0;
    // Stops at the first header that fails; that case and an empty buffer list share the cleanup
    // below.
    for (int i = 0; ok && i < d.used; ++i)
        ok = midiOutPrepareHeader(d.Out(), &d.headers[i], sizeof(MIDIHDR)) == MMSYSERR_NOERROR;
    if (!ok) {
        debug("ERROR: MusicStream: %s holds no playable events", path);
        FreeBuffers(d);
        CloseDevice(d);
        return;
    }
    // A larger division means more ticks to the quarter note, hence faster play: 96 at scale 1.25
    // becomes 120. The floor of 1 keeps a small product from becoming 0.
    d.timeDivision = std::max<DWORD>(1, static_cast<DWORD>(division * tempoScale));
    d.loop = loop;
    loaded_ = true;
}

// An object whose load was refused has loaded_ false, so its end leaves another stream's buffers
// alone.
MusicStream::~MusicStream() { Release(); }

bool MusicStream::Play() {
    StreamDevice& d = D();
    // Only Stop clears playing_, so a stream that ran out by itself needs a Stop before it can
    // play again.
    if (!loaded_ || playing_ || !OpenDevice(d)) return false;
    // The division can be set only while the stream is stopped, hence before the restart; a newly
    // opened stream starts out paused.
    MIDIPROPTIMEDIV division{sizeof division, d.timeDivision};
    if (midiStreamProperty(d.handle, reinterpret_cast<LPBYTE>(&division), MIDIPROP_SET | MIDIPROP_TIMEDIV) !=
        MMSYSERR_NOERROR) {
        Release();
        return false;
    }
    midiStreamRestart(d.handle);
    d.paused = false;
    // Both are set before the first send, because the callback reads them as soon as that buffer
    // returns.
    d.next = 0;
    d.stopState = kRunning;
    if (midiStreamOut(d.handle, &d.headers[0], sizeof(MIDIHDR)) != MMSYSERR_NOERROR) return false;
    playing_ = true;
    return true;
}

void MusicStream::Stop() {
    StreamDevice& d = D();
    if (!d.open || !loaded_ || !playing_) return;
    playing_ = false;
    // A stream that ran out by itself has nothing left to return.
    int expected = kRunning;
    // Swaps only if still running: overwriting kStopped would leave the loop below waiting for an
    // answer that never comes.
    d.stopState.compare_exchange_strong(expected, kStopAsked);
    // Makes the device hand back its buffer, and the callback then acknowledges the stop.
    midiStreamStop(d.handle);
    midiOutReset(d.Out());
    const auto start = std::chrono::steady_clock::now();
    while (d.stopState != kStopped) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kStopWaitMs)) {
            debug("WARNING: MusicStream: the MIDI device kept its buffer; closing it anyway");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CloseDevice(d);
}

void MusicStream::Release() {
    if (!loaded_) return;
    // Must come before loaded_ is cleared, since Stop does nothing for an unloaded stream.
    Stop();
    loaded_ = false;
    StreamDevice& d = D();
    // Stop has closed the device, and FreeBuffers needs it open to unprepare the headers.
    OpenDevice(d);
    FreeBuffers(d);
    CloseDevice(d);
}

void MusicStream::Pause(bool paused) {
    StreamDevice& d = D();
    if (!d.open || !playing_ || paused == d.paused) return;
    if (paused) {
        midiStreamPause(d.handle);
    } else {
        midiStreamRestart(d.handle);
    }
    d.paused = paused;
}

void MusicStream::SetVolume(int volume) {
    StreamDevice& d = D();
    d.volume = std::clamp(volume, 0, 100);
    if (d.open) ApplyVolume(d);
}

std::vector<uint32_t> MusicStream::BufferLengths() {
    StreamDevice& d = D();
    std::vector<uint32_t> lengths;
    for (int i = 0; i < d.used; ++i) lengths.push_back(d.headers[i].dwBytesRecorded);
    return lengths;
}
