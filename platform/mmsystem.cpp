/*
 * Plays queued MIDI buffers in time on one detached thread, and walks RIFF chunks in a caller's
 * memory block. midiStreamOpen makes a stream and starts the thread the first time; midiStreamOut
 * then queues prepared buffers and midiStreamRestart lets their time run. The thread plays what is
 * due on the running streams, moves used-up buffers to a done list and hands them to the stream's
 * callback with the lock released. The MIDI calls and the thread share one Device behind one
 * mutex. The mmio calls take no lock: their state is in the handle, from mmioOpenA through
 * mmioDescend, mmioRead and mmioAscend to mmioClose.
 */
#include "platform/mmsystem.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace {

constexpr DWORD kDefaultTempo = 500000;  // microseconds per quarter note
constexpr DWORD kDefaultTimeDiv = 96;
constexpr size_t kPlayedMax = 4096;
// An event starts with three 4-byte words; a long event has its parameter bytes after them.
constexpr size_t kEventBytes = 12;

// The state of one open stream, guarded by Device::lock. A buffer moves from queue to done and
// then to the callback; the stream holds only pointers, so the caller must keep each MIDIHDR and
// its data alive until it comes back.
struct Stream {
    MIDICALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    DWORD timeDiv = kDefaultTimeDiv;
    DWORD tempo = kDefaultTempo;
    DWORD volume = 0xFFFFFFFF;
    bool running = false;
    // In milliseconds of timeGetTime, unlike anchor; it has a meaning only while an anchored
    // stream is paused.
    DWORD pausedAt = 0;
    // The time of the last event played (microseconds of timeGetTime):
    // delta times count from it.
    int64_t anchor = 0;
    // False while no timeline runs. The next Anchor call that finds the stream running with a
    // buffer queued then sets anchor to the current time.
    bool anchored = false;
    std::deque<MIDIHDR*> queue;  // the head is playing
    std::deque<MIDIHDR*> done;   // finished, waiting for their callback

    // The tempo is microseconds per quarter note and timeDiv ticks per quarter note: 48 ticks at
    // 500000 and 96 give 250000 microseconds. The product is 64 bits wide because 10000 ticks at
    // that tempo already exceed 32. The divisor is kept at 1 or more, as masking off the high bit
    // can leave 0.
    int64_t TicksToMicroseconds(DWORD ticks) const {
        return int64_t{ticks} * tempo / std::max<DWORD>(timeDiv & 0x7FFF, 1);
    }
};

// What the device thread and the public calls share. lock guards all of it, and the sink too is
// called with the lock held.
struct Device {
    std::mutex lock;
    // Tells the device thread that there is something new to look at, such as a queued buffer or a
    // restart.
    std::condition_variable wake;
    std::condition_variable changed;  // a pass ended or a callback returned
    // The key is the address of the Stream it owns, handed out as the handle. Find compares a
    // handle with the keys before anything is read through it.
    std::map<HMIDISTRM, std::unique_ptr<Stream>> streams;
    bool threadStarted = false;
    std::thread::id threadId;
    // The stream whose callback runs now with the lock released; midiStreamClose waits on it
    // before it destroys the stream.
    Stream* inCallback = nullptr;
    // Counts the finished rounds of the device thread, so that MidiDeviceSync can tell when a
    // whole one has gone by.
    uint64_t passes = 0;
    std::deque<platform::MidiEvent> played;
    int opened = 0;
    bool stuck = false;
    platform::MidiSink* sink = nullptr;
};

// Lives to the end of the process with its detached thread, so nothing
// joins a thread at exit (or in a forked child, where it is gone).
Device& D() {
    static Device* device = new Device;
    return *device;
}

Stream* Find(Device& d, const void* handle) {
    auto it = d.streams.find(static_cast<HMIDISTRM>(const_cast<void*>(handle)));
    return it == d.streams.end() ? nullptr : it->second.get();
}

// Logs the message with the time it is really played, in milliseconds, while the sink gets the
// time it was due, in microseconds. At kPlayedMax entries the oldest makes room, so the log keeps
// the latest ones.
void Record(Device& d, DWORD message, int64_t due) {
    if (d.played.size() == kPlayedMax) d.played.pop_front();
    d.played.push_back({timeGetTime(), message});
    if (d.sink) d.sink->Message(due, message);
}

// Runs on the thread that stops, resets or closes the stream, not on the device thread, but under
// the same lock as Record, so the two never reach the sink at once.
void Silence(Device& d) {
    if (d.sink) d.sink->Silence(int64_t{timeGetTime()} * 1000);
}

// The timeline of a running stream with buffers starts when they are there.
void Anchor(Stream& s) {
    if (s.anchored || !s.running || s.queue.empty()) return;
    s.anchor = int64_t{timeGetTime()} * 1000;
    s.anchored = true;
}

// The flags change here, under the lock and before the callback, so a callback already sees its
// buffer as done and may queue it again: midiStreamOut refuses one still marked MHDR_INQUEUE.
void Finish(Stream& s, MIDIHDR* header) {
    header->dwFlags = (header->dwFlags & ~DWORD{MHDR_INQUEUE}) | MHDR_DONE;
    s.done.push_back(header);
}

// Plays what is due on one stream (now in microseconds); the time of its
// next event, or a negative value when it waits for nothing.
int64_t PlayDue(Device& d, Stream& s, int64_t now) {
    while (!s.queue.empty()) {
        MIDIHDR* h = s.queue.front();
        // The smaller of the two lengths bounds the reads below, should the caller change the
        // header after queueing it.
        const DWORD recorded = std::min(h->dwBytesRecorded, h->dwBufferLength);
        // A buffer ends when no whole event header is left. With 24 bytes recorded, events are
        // read at 0 and 12; at 24 the sum 36 exceeds 24 and the buffer is finished. A tail shorter
        // than 12 bytes is passed over, and an empty buffer finishes at once.
        if (h->dwOffset + kEventBytes > recorded) {
            s.queue.pop_front();
            Finish(s, h);
            continue;
        }
        DWORD words[3];
        std::memcpy(words, h->lpData + h->dwOffset, sizeof words);
        // The delta counts from the previous event and is worked out again on each pass, so a
        // tempo or time division set meanwhile also applies to the event being waited for.
        const int64_t due = s.anchor + s.TicksToMicroseconds(words[0]);
        if (due > now) return due;
        const DWORD event = words[2];
        DWORD length = kEventBytes;
        if (event & MEVT_F_LONG) {
            // Parameters are padded to whole words: 5 bytes take up 8, so the event is 20 bytes
            // long. They are stepped over, not played.
            const DWORD parameters = (MEVT_EVENTPARM(event) + 3) & ~DWORD{3};
            length += parameters;
            if (h->dwOffset + length > recorded) length = recorded - h->dwOffset;  // cut short: ends the buffer
        } else if ((MEVT_EVENTTYPE(event) & 0x3F) == MEVT_TEMPO) {
            if (MEVT_EVENTPARM(event) != 0) s.tempo = MEVT_EVENTPARM(event);
        } else if ((MEVT_EVENTTYPE(event) & 0x3F) == MEVT_SHORTMSG) {
            Record(d, MEVT_EVENTPARM(event), due);
        }
        // Counting on from the due time, not from now, keeps a late wake-up from adding up: an
        // event played 3 ms late does not delay those after it.
        s.anchor = due;
        h->dwOffset += length;
    }
    // Nothing queued: the next buffer starts its timeline when it comes.
    s.anchored = false;
    return -1;
}

// One round plays what is due, returns finished buffers, counts itself in passes and then sleeps.
// The lock is held except during callbacks and while waiting.
void DeviceThread() {
    Device& d = D();
    std::unique_lock<std::mutex> guard(d.lock);
    for (;;) {
        const int64_t now = int64_t{timeGetTime()} * 1000;
        int64_t next = -1;
        // A stuck device skips the playing, so queued buffers stay where they are; those already
        // in done are still returned below.
        if (!d.stuck) {
            for (auto& [handle, stream] : d.streams) {
                if (!stream->running) continue;
                const int64_t due = PlayDue(d, *stream, now);
                // Keeps the earliest due time of all running streams; a negative value means that
                // a stream waits for nothing.
                if (due >= 0 && (next < 0 || due < next)) next = due;
            }
        }
        // Return finished buffers, the lock released around each callback.
        for (bool more = true; more;) {
            more = false;
            for (auto& [handle, stream] : d.streams) {
                if (stream->done.empty()) continue;
                MIDIHDR* header = stream->done.front();
                stream->done.pop_front();
                // Without a callback, the flags set by Finish are the only sign that the buffer is
                // free.
                if (!stream->callback) continue;
                Stream* s = stream.get();
                HMIDIOUT device = reinterpret_cast<HMIDIOUT>(handle);
                d.inCallback = s;
                // The callback may call midiStreamOut, which takes this same lock; the mutex is
                // not recursive, so holding it here would deadlock.
                guard.unlock();
                s->callback(device, MOM_DONE, s->instance, reinterpret_cast<DWORD_PTR>(header), 0);
                guard.lock();
                d.inCallback = nullptr;
                d.changed.notify_all();
                more = true;
                break;  // the map may have changed meanwhile
            }
        }
        ++d.passes;
        d.changed.notify_all();
        // On the manual clock nobody says when time moves: look again soon.
        if (next < 0) {
            d.wake.wait(guard);
        } else {
            // Sleeps at least 1 ms and at most 100 ms: an event 40 microseconds away waits 1000,
            // one 3 seconds away is looked at again after 100000.
            const int64_t wait = platform::ClockIsManual() ? 1000 : std::clamp<int64_t>(next - now, 1000, 100000);
            d.wake.wait_for(guard, std::chrono::microseconds(wait));
        }
    }
}

Stream* StreamOf(Device& d, const void* handle, MMRESULT* error) {
    Stream* s = Find(d, handle);
    if (!s) *error = MMSYSERR_INVALHANDLE;
    return s;
}

// Runs fn on the stream of handle under the device lock; an unknown handle
// is MMSYSERR_INVALHANDLE.
template <class F>
MMRESULT OnStream(const void* handle, F&& fn) {
    // fn runs with the lock held, so it must not call another of the public MIDI functions, which
    // would lock again.
    Device& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    Stream* s = Find(d, handle);
    return s ? fn(d, s) : MMRESULT{MMSYSERR_INVALHANDLE};
}

// Marks every queued buffer done for the device thread to return.
void ReturnQueued(Device& d, Stream& s) {
    if (d.stuck) return;
    while (!s.queue.empty()) {
        Finish(s, s.queue.front());
        s.queue.pop_front();
    }
    s.anchored = false;
    Silence(d);
    d.wake.notify_all();
}

}  // namespace

// The stream starts paused, with the default tempo and time division. The handle is cleared before
// the other checks, so a caller that fails them finds null in it.
MMRESULT midiStreamOpen(LPHMIDISTRM stream, LPUINT deviceId, DWORD cMidi, DWORD_PTR callback, DWORD_PTR instance,
                        DWORD flags) {
    if (!stream || !deviceId) return MMSYSERR_INVALPARAM;
    *stream = nullptr;
    if (*deviceId != MIDI_MAPPER && *deviceId != 0) return MMSYSERR_BADDEVICEID;
    if (cMidi != 1) return MMSYSERR_INVALPARAM;
    // These bits of flags choose the kind of callback; only a function or none is accepted.
    const DWORD kind = flags & 0x00070000;
    if (kind != CALLBACK_FUNCTION && kind != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
    Device& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    auto s = std::make_unique<Stream>();
    if (kind == CALLBACK_FUNCTION) s->callback = reinterpret_cast<MIDICALLBACK>(callback);
    s->instance = instance;
    HMIDISTRM handle = reinterpret_cast<HMIDISTRM>(s.get());
    d.streams.emplace(handle, std::move(s));
    ++d.opened;
    if (!d.threadStarted) {
        // The lock is held here and is the first thing the new thread takes, so threadId and
        // threadStarted are set before it does its first round.
        std::thread thread(DeviceThread);
        d.threadId = thread.get_id();
        thread.detach();
        d.threadStarted = true;
    }
    *stream = handle;
    return MMSYSERR_NOERROR;
}

// Buffers still queued are marked done but get no callback, as their stream is gone once this
// returns.
MMRESULT midiStreamClose(HMIDISTRM stream) {
    Device& d = D();
    std::unique_lock<std::mutex> guard(d.lock);
    MMRESULT error = MMSYSERR_NOERROR;
    Stream* s = StreamOf(d, stream, &error);
    if (!s) return error;
    // A callback of this stream may be running: let it end first, unless
    // this is that callback.
    if (std::this_thread::get_id() != d.threadId) d.changed.wait(guard, [&] { return d.inCallback != s; });
    for (MIDIHDR* h : s->queue) h->dwFlags = (h->dwFlags & ~DWORD{MHDR_INQUEUE}) | MHDR_DONE;
    d.streams.erase(stream);
    Silence(d);
    return MMSYSERR_NOERROR;
}

// The property is two words, its size (8) and the value, copied with memcpy as a byte pointer need
// not be aligned. Exactly one of set and get must be asked for; if both property bits are set, the
// time division wins.
MMRESULT midiStreamProperty(HMIDISTRM stream, LPBYTE property, DWORD flags) {
    return OnStream(stream, [&](Device&, Stream* s) -> MMRESULT {
        if (!property) return MMSYSERR_INVALPARAM;
        const bool set = flags & MIDIPROP_SET, get = flags & MIDIPROP_GET;
        if (set == get) return MMSYSERR_INVALFLAG;
        DWORD words[2];
        std::memcpy(words, property, sizeof words);
        if (words[0] != 8) return MMSYSERR_INVALPARAM;
        DWORD* value = nullptr;
        if (flags & MIDIPROP_TIMEDIV) {
            value = &s->timeDiv;
        } else if (flags & MIDIPROP_TEMPO) {
            value = &s->tempo;
        } else {
            return MMSYSERR_INVALPARAM;
        }
        if (set) {
            // A zero would make every delta zero long as a tempo, and has no meaning as a divisor.
            if (words[1] == 0) return MMSYSERR_INVALPARAM;
            *value = words[1];
        } else {
            std::memcpy(property + 4, value, 4);
        }
        return MMSYSERR_NOERROR;
    });
}

// Takes a prepared buffer that is not queued already and adds it behind the others. MHDR_INQUEUE
// then keeps it from being queued twice or unprepared while it plays.
MMRESULT midiStreamOut(HMIDISTRM stream, LPMIDIHDR header, UINT size) {
    return OnStream(stream, [&](Device& d, Stream* s) -> MMRESULT {
        if (!header || size != sizeof(MIDIHDR) || header->dwBytesRecorded > header->dwBufferLength)
            return MMSYSERR_INVALPARAM;
        if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
        if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
        header->dwFlags = (header->dwFlags & ~DWORD{MHDR_DONE}) | MHDR_INQUEUE | MHDR_ISSTRM;
        // PlayDue moves dwOffset through the buffer, so a buffer used again must start from 0.
        header->dwOffset = 0;
        s->queue.push_back(header);
        // Starts the timeline if the stream runs and had nothing to play; a paused stream gets it
        // in midiStreamRestart.
        Anchor(*s);
        d.wake.notify_all();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT midiStreamRestart(HMIDISTRM stream) {
    return OnStream(stream, [&](Device& d, Stream* s) -> MMRESULT {
        // Paused at 1000 ms and restarted at 1500, the anchor moves on by 500000 microseconds, so
        // an event that was 200 ms away still is. The DWORD difference stays right when
        // timeGetTime wraps to 0 in between. A second restart changes nothing.
        if (!s->running) {
            // Paused time does not count towards the next event.
            if (s->anchored) s->anchor += int64_t{static_cast<DWORD>(timeGetTime() - s->pausedAt)} * 1000;
            s->running = true;
            Anchor(*s);
            d.wake.notify_all();
        }
        return MMSYSERR_NOERROR;
    });
}

MMRESULT midiStreamPause(HMIDISTRM stream) {
    return OnStream(stream, [&](Device&, Stream* s) -> MMRESULT {
        // A second pause must not move pausedAt, or the restart would leave out the time before
        // it.
        if (s->running) {
            s->running = false;
            s->pausedAt = timeGetTime();
        }
        return MMSYSERR_NOERROR;
    });
}

// The tempo and time division stay as they were for what is queued next.
MMRESULT midiStreamStop(HMIDISTRM stream) {
    return OnStream(stream, [&](Device& d, Stream* s) -> MMRESULT {
        s->running = false;
        ReturnQueued(d, *s);
        return MMSYSERR_NOERROR;
    });
}

// Sets only the flag that midiStreamOut asks for. The handle must be an open stream, but the
// header does not note which one.
MMRESULT midiOutPrepareHeader(HMIDIOUT device, LPMIDIHDR header, UINT size) {
    return OnStream(device, [&](Device&, Stream*) -> MMRESULT {
        if (!header || size != sizeof(MIDIHDR) || !header->lpData || header->dwBufferLength == 0)
            return MMSYSERR_INVALPARAM;
        header->dwFlags |= MHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT device, LPMIDIHDR header, UINT size) {
    return OnStream(device, [&](Device&, Stream*) -> MMRESULT {
        if (!header || size != sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
        if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
        header->dwFlags &= ~DWORD{MHDR_PREPARED};
        return MMSYSERR_NOERROR;
    });
}

// Unlike midiStreamStop this leaves running alone, so a running stream plays the next buffer as
// soon as it is queued.
MMRESULT midiOutReset(HMIDIOUT device) {
    return OnStream(device, [&](Device& d, Stream* s) -> MMRESULT {
        ReturnQueued(d, *s);
        return MMSYSERR_NOERROR;
    });
}

// The value is kept for each stream, while the sink hears the latest one set on any of them.
MMRESULT midiOutSetVolume(HMIDIOUT device, DWORD volume) {
    return OnStream(device, [&](Device& d, Stream* s) -> MMRESULT {
        s->volume = volume;
        if (d.sink) d.sink->Volume(volume);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT midiOutGetVolume(HMIDIOUT device, LPDWORD volume) {
    return OnStream(device, [&](Device&, Stream* s) -> MMRESULT {
        if (!volume) return MMSYSERR_INVALPARAM;
        *volume = s->volume;
        return MMSYSERR_NOERROR;
    });
}

// ---- memory files ------------------------------------------------------------------

struct HMMIO__ {
    const char* data;
    DWORD size;
    DWORD position;
};

namespace {

// Reads four bytes in the machine's byte order and moves on. The test subtracts instead of adding,
// so it cannot overflow; on failure the position stays.
bool ReadWord(HMMIO file, DWORD* word) {
    if (file->position > file->size || file->size - file->position < 4) return false;
    std::memcpy(word, file->data + file->position, 4);
    file->position += 4;
    return true;
}

}  // namespace

// The handle points into the caller's buffer without copying it, so the buffer must outlive the
// handle. A negative length is refused before it is turned into a DWORD.
HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags) {
    if (!info) return nullptr;
    info->wErrorRet = MMIOERR_CANNOTOPEN;
    if (fileName || info->fccIOProc != FOURCC_MEM || !info->pchBuffer || info->cchBuffer < 0 ||
        (flags & 0x3) != MMIO_READ)
        return nullptr;
    info->wErrorRet = 0;
    HMMIO file = new HMMIO__{info->pchBuffer, static_cast<DWORD>(info->cchBuffer), 0};
    info->hmmio = file;
    return file;
}

MMRESULT mmioClose(HMMIO file, UINT /*flags*/) {
    if (!file) return MMSYSERR_INVALHANDLE;
    delete file;
    return MMSYSERR_NOERROR;
}

// At the end of the data this gives 0, not an error; with 10 bytes left, a request for 16 gives
// 10.
LONG mmioRead(HMMIO file, HPSTR buffer, LONG count) {
    if (!file || !buffer || count < 0) return -1;
    const DWORD left = file->position < file->size ? file->size - file->position : 0;
    const DWORD n = std::min<DWORD>(left, static_cast<DWORD>(count));
    std::memcpy(buffer, file->data + file->position, n);
    file->position += n;
    return static_cast<LONG>(n);
}

// Steps from chunk header to chunk header, so the position must be at one when it is called.
// Nested chunks are not entered: to search inside a LIST, descend into it and pass it as the
// parent.
MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags) {
    if (!file || !chunk) return MMSYSERR_INVALPARAM;
    // With a parent whose data starts at 8 and is 36 bytes long, the search ends at 44, or at the
    // end of the file if that comes first.
    const DWORD end = parent ? std::min<DWORD>(file->size, parent->dwDataOffset + parent->cksize) : file->size;
    const FOURCC wanted = (flags & MMIO_FINDCHUNK) ? chunk->ckid : (flags & MMIO_FINDRIFF) ? FOURCC_RIFF
                                                              : (flags & MMIO_FINDLIST)   ? FOURCC_LIST
                                                                                          : 0;
    // Read before chunk is overwritten: it carries the wanted ids in and the chunk found out.
    const FOURCC wantedType = chunk->fccType;
    const DWORD start = file->position;
    while (file->position < end && end - file->position >= 8) {
        MMCKINFO found{};
        ReadWord(file, &found.ckid);
        ReadWord(file, &found.cksize);
        found.dwDataOffset = file->position;
        // Past such a chunk no further header can be located, so the search ends.
        if (found.cksize > end - found.dwDataOffset) break;  // runs past its parent
        const bool form = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
        if (form && found.cksize >= 4) {
            std::memcpy(&found.fccType, file->data + file->position, 4);
        }
        const bool match = wanted == 0 || (found.ckid == wanted &&
                                           (!(flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) || found.fccType == wantedType));
        if (match) {
            // Only the position skips the form type. dwDataOffset still points at it, as cksize
            // counts those 4 bytes and mmioAscend adds the two together.
            if (form && found.cksize >= 4) file->position += 4;
            *chunk = found;
            return MMSYSERR_NOERROR;
        }
        // Chunks start on even offsets: data at 20 with 5 bytes puts the next header at 26.
        const DWORD next = found.dwDataOffset + found.cksize + (found.cksize & 1);
        if (next > end) break;
        file->position = next;
    }
    // A failed search leaves the position as it was, so the caller can look for another chunk from
    // the same place.
    file->position = start;
    return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT /*flags*/) {
    if (!file || !chunk) return MMSYSERR_INVALPARAM;
    // Summed in 64 bits, so a huge cksize gives a target past the file instead of wrapping to a
    // small one. The position then stays unchanged.
    const uint64_t next = uint64_t{chunk->dwDataOffset} + chunk->cksize + (chunk->cksize & 1);
    if (next > file->size) return MMIOERR_CANNOTSEEK;
    file->position = static_cast<DWORD>(next);
    return MMSYSERR_NOERROR;
}

namespace platform {

std::vector<MidiEvent> MidiPlayedEvents() {
    Device& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    return {d.played.begin(), d.played.end()};
}

// The sink is called only under this lock, so once this returns the former sink gets no more
// calls.
void SetMidiSink(MidiSink* sink) {
    Device& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    d.sink = sink;
}

void ClearMidiPlayedEvents() {
    Device& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    d.played.clear();
}

int MidiStreamsOpened() {
    Device& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.opened;
}

void SetMidiDeviceStuck(bool stuck) {
    Device& d = D();
    std::lock_guard<std::mutex> guard(d.lock);
    d.stuck = stuck;
    d.wake.notify_all();
}

// On the device thread this returns at once, as it would wait for its own round to end.
void MidiDeviceSync() {
    Device& d = D();
    std::unique_lock<std::mutex> guard(d.lock);
    if (!d.threadStarted || std::this_thread::get_id() == d.threadId) return;
    // The pass running now may have begun before the call: wait for the next.
    const uint64_t target = d.passes + 2;
    d.wake.notify_all();
    while (d.passes < target) {
        // A notification sent while the thread is not waiting is lost, so it is repeated about
        // every millisecond.
        d.wake.notify_all();
        d.changed.wait_for(guard, std::chrono::milliseconds(1));
    }
}

}  // namespace platform
