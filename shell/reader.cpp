/*
 * Runs the background reads: each reader is a record with a thread of its own that works through a
 * list of slots, one chunk per pass. The public operations find the record by id in the pool, take
 * its lock and edit the slots or the state; Run calls Pass, which takes the same lock, picks the
 * first unfinished slot and reads from it. Changes reach a sleeping thread through the wake event.
 * AsyncReaderInit must set the capacity before a reader can be created, and finished slots stay
 * listed until they are removed or flushed.
 */
#include "shell/reader.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/kernel.h"
#include "shell/resentry.h"

namespace {

constexpr int kMaxReaders = 2;

struct ReadSlot {
    int file = -1;
    const void* key = nullptr;
    char* destination = nullptr;
    int32_t length = 0;
    int64_t offset = 0;
    int32_t done = 0;
    bool failed = false;  // the file ended or the read failed

    // A failed slot counts as finished, so the thread moves on to the next one; so does a request
    // of length 0, which needs no read.
    bool finished() const { return done == length || failed; }
};

struct AsyncReader {
    CRITICAL_SECTION lock;  // guards the whole record
    HANDLE wake = nullptr;  // set when there may be new work or a new state
    std::array<ReadSlot, kAsyncReaderSlots> slots;
    int count = 0;
    int current = 0;
    int state = kReaderIdle;
    int pauses = 0;
    int resumeState = kReaderIdle;  // the state a pause interrupted
    int32_t chunkSize = 0;
    int32_t interval = 0;  // chunk size x 1000 / rate ms; reads are not paced to it
    uint32_t passes = 0;
    int64_t bytesRead = 0;
    HANDLE thread = nullptr;

    AsyncReader() { InitializeCriticalSection(&lock); }
    ~AsyncReader() {
        if (wake) CloseHandle(wake);
        DeleteCriticalSection(&lock);
    }
};

// Holds a reader's lock for a scope.
class Hold {
public:
    explicit Hold(AsyncReader& r) : r_(r) { EnterCriticalSection(&r_.lock); }
    ~Hold() { LeaveCriticalSection(&r_.lock); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    AsyncReader& r_;
};

struct Pool {
    int capacity = 0;
    std::array<std::unique_ptr<AsyncReader>, kMaxReaders> readers;
};
Pool pool;

AsyncReader* Reader(int id) {
    if (id < 1 || id > pool.capacity) return nullptr;
    return pool.readers[id - 1].get();
}

// The slot the thread works on moved or went: it looks again.
void Rescan(AsyncReader& r) {
    // A paused reader must stay paused, so only the state it will resume to is changed.
    if (r.state == kReaderReading) r.state = kReaderIdle;
    else if (r.state == kReaderPaused) r.resumeState = kReaderIdle;
}

void ReadChunk(AsyncReader& r) {
    ReadSlot& s = r.slots[r.current];
    // The last chunk is cut to what is left: with 100 bytes wanted, 64 done and chunks of 64, n is
    // 36.
    int32_t n = std::min(r.chunkSize, s.length - s.done);
    int64_t got = ResReadAt(s.file, s.destination + s.done, n, s.offset + s.done);
    if (got > 0) {
        s.done += int32_t(got);
        r.bytesRead += got;
    }
    // ResReadAt comes back short only at the end of the file or on an error, so a short count ends
    // the slot. The bytes that did arrive stay counted in done.
    if (got < n) s.failed = true;
    if (s.finished()) r.state = kReaderIdle;
}

// One pass: find work or read one chunk. False when told to stop; *idle
// when there is nothing to do until woken.
bool Pass(AsyncReader& r, bool* idle) {
    Hold hold(r);
    ++r.passes;
    *idle = false;
    if (r.state == kReaderStop) return false;
    if (r.state == kReaderIdle) {
        int found = -1;
        // The search starts at slot 0 each time, so a request inserted at the front goes before
        // those already waiting.
        for (int i = 0; i < r.count && found < 0; ++i) {
            if (!r.slots[i].finished()) found = i;
        }
        if (found < 0) {
            *idle = true;
            return true;
        }
        r.current = found;
        r.state = kReaderReading;
    }
    if (r.state == kReaderPaused) {
        *idle = true;
        return true;
    }
    ReadChunk(r);
    return true;
}

DWORD Run(LPVOID parameter) {
    AsyncReader& r = *static_cast<AsyncReader*>(parameter);
    bool idle = false;
    // Between chunks the disk is left to others for a moment.
    while (Pass(r, &idle)) WaitForSingleObject(r.wake, idle ? INFINITE : 1);
    return 0;
}

int Place(AsyncReader& r, int position, int file, const void* key, void* destination, int32_t length,
          int64_t offset) {
    if (r.count == kAsyncReaderSlots || position < 0 || position > r.count || length < 0) return -1;
    for (int i = r.count; i > position; --i) r.slots[i] = r.slots[i - 1];
    r.slots[position] = ReadSlot{file, key, static_cast<char*>(destination), length, offset, 0, false};
    ++r.count;
    // An insert at or before the current slot moves the request being read, and current would then
    // name another one. A later position leaves it right.
    if (position <= r.current) Rescan(r);
    SetEvent(r.wake);
    return position;
}

}  // namespace

bool AsyncReaderInit(int count) {
    AsyncReaderTerm();
    pool.capacity = std::clamp(count, 0, kMaxReaders);
    return true;
}

void AsyncReaderTerm() {
    for (int id = 1; id <= kMaxReaders; ++id) {
        if (pool.readers[id - 1]) AsyncReaderDestroy(id);
    }
    // Cleared last, because AsyncReaderDestroy finds no record above the capacity.
    pool.capacity = 0;
}

int AsyncReaderCreate(int chunkSize, int rate) {
    for (int i = 0; i < pool.capacity; ++i) {
        if (pool.readers[i]) continue;
        auto r = std::make_unique<AsyncReader>();
        r->chunkSize = std::max(chunkSize, 1);
        r->interval = rate > 0 ? int32_t(float(r->chunkSize) * 1000.0f / float(rate)) : 0;
        // The event stays set until a wait takes it, so work added between an idle pass and the
        // wait that follows is not missed.
        r->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!r->wake) return -1;
        // The thread gets the record's plain address, which stays the same when ownership moves
        // into the pool below.
        r->thread = CreateThread(nullptr, 0, Run, r.get(), 0, nullptr);
        if (!r->thread) return -1;
        // A time-critical creator gets a time-critical reader.
        if (GetThreadPriority(GetCurrentThread()) > 14) SetThreadPriority(r->thread, THREAD_PRIORITY_TIME_CRITICAL);
        pool.readers[i] = std::move(r);
        return i + 1;
    }
    return -1;
}

void AsyncReaderDestroy(int id) {
    AsyncReader* r = Reader(id);
    if (!r) return;
    {
        // The lock is held for this scope only: the thread needs it to see the stop state, so
        // waiting for the thread while holding it would never end.
        Hold hold(*r);
        r->state = kReaderStop;
        SetEvent(r->wake);
    }
    WaitForSingleObject(r->thread, INFINITE);
    CloseHandle(r->thread);
    pool.readers[id - 1].reset();
}

int AsyncReaderAppend(int id, int file, const void* key, void* destination, int32_t length, int64_t offset) {
    AsyncReader* r = Reader(id);
    if (!r) return -1;
    Hold hold(*r);
    return Place(*r, r->count, file, key, destination, length, offset);
}

int AsyncReaderInsert(int id, int position, int file, const void* key, void* destination, int32_t length,
                      int64_t offset) {
    AsyncReader* r = Reader(id);
    if (!r) return -1;
    Hold hold(*r);
    return Place(*r, position, file, key, destination, length, offset);
}

int AsyncReaderFind(int id, int file, const void* key, int64_t offset, void** destination) {
    AsyncReader* r = Reader(id);
    if (!r) return -1;
    Hold hold(*r);
    for (int i = 0; i < r->count; ++i) {
        const ReadSlot& s = r->slots[i];
        // The data and the relocation table of one entry are read with the same file and key; the
        // offset tells them apart.
        if (s.file == file && s.key == key && s.offset == offset) {
            if (destination) *destination = s.destination;
            return i;
        }
    }
    return -1;
}

bool AsyncReaderStatus(int id, int slot, int64_t* position, bool* failed) {
    AsyncReader* r = Reader(id);
    if (failed) *failed = false;
    if (!r) {
        if (position) *position = -1;
        return false;
    }
    Hold hold(*r);
    if (slot < 0 || slot >= r->count) {
        if (position) *position = -1;
        return false;
    }
    const ReadSlot& s = r->slots[slot];
    if (position) *position = s.offset + s.done;
    if (failed) *failed = s.failed;
    return s.finished();
}

void AsyncReaderRemove(int id, int slot) {
    AsyncReader* r = Reader(id);
    if (!r) return;
    Hold hold(*r);
    if (slot < 0 || slot >= r->count) return;
    for (int i = slot; i + 1 < r->count; ++i) r->slots[i] = r->slots[i + 1];
    --r->count;
    // Removing slot 1 while slot 3 is current leaves the same request at 2, and its read goes on.
    if (slot < r->current) --r->current;
    else if (slot == r->current) Rescan(*r);
}

int AsyncReaderFlush(int id) {
    AsyncReader* r = Reader(id);
    if (!r) return 0;
    Hold hold(*r);
    int dropped = r->count;
    r->count = 0;
    r->current = 0;
    Rescan(*r);
    return dropped;
}

void AsyncReaderPause(int id) {
    AsyncReader* r = Reader(id);
    if (!r) return;
    Hold hold(*r);
    if (r->state == kReaderStop) return;
    // Only the first pause saves the state; a nested one would save kReaderPaused, and the last
    // resume would then leave the reader paused.
    if (r->pauses++ == 0) {
        r->resumeState = r->state;
        r->state = kReaderPaused;
    }
}

void AsyncReaderResume(int id) {
    AsyncReader* r = Reader(id);
    if (!r) return;
    Hold hold(*r);
    if (r->pauses == 0 || --r->pauses > 0 || r->state != kReaderPaused) return;
    r->state = r->resumeState;
    SetEvent(r->wake);
}

void AsyncReaderPauseAll(bool pause) {
    for (int id = 1; id <= pool.capacity; ++id) {
        if (!Reader(id)) continue;
        if (pause) AsyncReaderPause(id);
        else AsyncReaderResume(id);
    }
}

int AsyncReaderState(int id) {
    AsyncReader* r = Reader(id);
    if (!r) return -1;
    Hold hold(*r);
    return r->state;
}

int AsyncReaderCount(int id) {
    AsyncReader* r = Reader(id);
    if (!r) return 0;
    Hold hold(*r);
    return r->count;
}

uint32_t AsyncReaderPasses(int id) {
    AsyncReader* r = Reader(id);
    if (!r) return 0;
    Hold hold(*r);
    return r->passes;
}
