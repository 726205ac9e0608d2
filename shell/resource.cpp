// Mounting, lookup, reading and release of .nob archive entries.
#include "shell/resource.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "platform/arena.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "shell/reader.h"
#include "shell/resentry.h"
#include "shell/resqueue.h"

namespace {

// The one shared record behind all the operations. The order of mounts decides which archive
// answers for an id, and nextSerial gives each archive that gets as far as its directory check a
// number for its block headers.
struct ResSystem {
    bool initialised = false;
    ResTimeSource time = timeGetTime;
    std::vector<std::unique_ptr<ResArchive>> mounts;  // newest first
    uint32_t nextSerial = 1;
    std::array<const void*, 2048> tracked{};
};

ResSystem& Sys() {
    static ResSystem system;
    return system;
}

// Entry ids are odd and data addresses are even, so the low bit tells one from the other where a
// value may be either.
bool IsOddOrNull(const void* value) { return (reinterpret_cast<uintptr_t>(value) & 1) || !value; }

ResArchive* ArchiveBySerial(uint32_t serial) {
    for (auto& a : Sys().mounts) {
        if (a->serial == serial) return a.get();
    }
    return nullptr;
}

std::string WithDefaultExtension(const char* path) {
    std::string full = path;
    PathDefaultExtension(full, ".nob");
    return full;
}

// ---- mounting -------------------------------------------------------------

bool ValidMagic(const char (&magic)[8]) {
    // The length must be exactly 5, so a zero has to follow the letters inside the 8 bytes; upper
    // and lower case are both accepted.
    return strnlen(magic, sizeof magic) == 5 && strncasecmp(magic, "QXFAT", 5) == 0;
}

// Reads and checks the header and the directory against the file.
int ReadDirectory(ResArchive& a, int64_t fileSize) {
    const char* name = a.name.c_str();
    NobHeader h;
    if (ResReadAt(a.fd, &h, sizeof h, 0) != int64_t(sizeof h)) {
        debug("ERROR: Resource archive %s is shorter than its header", name);
        return RES_SHORT_READ;
    }
    if (!ValidMagic(h.magic)) {
        debug("ERROR: %s is not a resource archive", name);
        return RES_BAD_FORMAT;
    }
    if (h.version != kNobVersion) {
        debug("ERROR: Resource archive %s has version %d, not %d", name, h.version, kNobVersion);
        return RES_BAD_FORMAT;
    }
    // An even base makes each id odd: base 2 with 3 entries gives the ids 3, 5 and 7. The sum is
    // taken in 64 bits, and its limit keeps the int arithmetic on ids further down from
    // overflowing.
    if (h.count < 0 || h.idBase < 2 || (h.idBase & 1) || int64_t(h.idBase) + 2 * int64_t(h.count) + 1 > INT32_MAX) {
        debug("ERROR: Resource archive %s has a bad id base %d or entry count %d", name, h.idBase, h.count);
        return RES_BAD_FORMAT;
    }
    int64_t directoryBytes = int64_t(h.count) * int64_t(sizeof(NobEntry));
    // Checked before the resize, so a wrong count cannot ask for more memory than the file has
    // bytes to fill.
    if (int64_t(sizeof h) + directoryBytes > fileSize) {
        debug("ERROR: The directory of resource archive %s (%d entries) runs past the end of the file", name,
              h.count);
        return RES_SHORT_READ;
    }
    a.directory.resize(size_t(h.count));
    if (ResReadAt(a.fd, a.directory.data(), directoryBytes, sizeof h) != directoryBytes) {
        debug("ERROR: The directory of resource archive %s is cut short", name);
        return RES_SHORT_READ;
    }
    for (int i = 0; i < h.count; ++i) {
        NobEntry& e = a.directory[size_t(i)];
        uint32_t id = uint32_t(h.idBase + 2 * i + 1);
        // The ids must run without gaps, because ResFind computes the index from the id instead of
        // searching. An entry with relocations needs at least 4 bytes, or the size - 4 in
        // ApplyRelocations would wrap round.
        if (e.id != id || e.offset < 0 || e.size < 0 || e.relocationCount < 0 ||
            (e.relocationCount > 0 && e.size < 4)) {
            debug("ERROR: Resource archive %s: entry %d (id %u) is malformed", name, i, e.id);
            return RES_BAD_FORMAT;
        }
        // The relocation table lies straight after the data, 4 bytes for each offset: data at 1000
        // with size 200 and 3 relocations ends at 1212.
        if (int64_t(e.offset) + e.size + 4 * int64_t(e.relocationCount) > fileSize) {
            debug("ERROR: Resource archive %s: entry %u runs past the end of the file", name, e.id);
            return RES_SHORT_READ;
        }
        std::memset(e.reserved, 0, sizeof e.reserved);
    }
    a.idBase = h.idBase;
    a.count = h.count;
    a.states.resize(size_t(h.count));
    return RES_OK;
}

void UnloadAll(ResArchive& a, bool callHandlers) {
    for (int i = 0; i < a.count; ++i) {
        ResEntry e{&a, i};
        if (!e.state().data) continue;
        // The handler runs while the data is still in place, and reference counts are not looked
        // at. ResUnload does nothing if the handler has already unloaded the entry.
        if (callHandlers) ResCallUnloadHandler(e, 1);
        ResUnload(e);
    }
}

// Reads the entries flagged load-at-mount, then queues those flagged
// queue-at-mount, so that a failure leaves nothing queued.
int Preload(ResArchive& a) {
    for (int i = 0; i < a.count; ++i) {
        ResEntry e{&a, i};
        if (!(e.dir().flags & kNobLoadAtMount)) continue;
        int code = ResReadEntry(e, 0, nullptr, 0);
        if (code < 0) {
            // The archive is not mounted yet and its destructor frees no blocks, so those read so
            // far have to be released here.
            UnloadAll(a, false);
            return code;
        }
    }
    for (int i = 0; i < a.count; ++i) {
        if (a.directory[size_t(i)].flags & kNobQueueAtMount) ResRequest(int(a.directory[size_t(i)].id), nullptr, nullptr);
    }
    return RES_OK;
}

// ---- reading ----------------------------------------------------------------

bool EnsureBlock(ResEntry e) {
    ResState& s = e.state();
    if (s.data) return true;
    // The block comes from low memory because relocation works with 32-bit addresses. An entry of
    // 100 bytes takes 108, and its data starts 8 bytes in, behind the header that ResFindData
    // reads back.
    void* block = platform::LowAlloc(size_t(e.dir().size) + sizeof(ResBlockHeader));
    QX_MemAssert(block != nullptr, 0, block);
    if (!block) return false;
    auto* header = static_cast<ResBlockHeader*>(block);
    *header = {e.archive->serial, e.index};
    s.data = static_cast<char*>(block) + sizeof(ResBlockHeader);
    s.callerOwned = false;
    s.loaded = 0;
    return true;
}

// One pass over the table: each offset checked, then its word fixed up. A
// bad offset takes back the words fixed before it, so a bad table changes
// nothing.
int ApplyRelocations(ResEntry e, const uint32_t* table) {
    const NobEntry& d = e.dir();
    const int count = d.relocationCount;
    // The last offset at which a whole 4-byte word still fits: 96 for an entry of 100 bytes.
    // ReadDirectory has made sure that the size is at least 4 here.
    const uint32_t last = uint32_t(d.size) - 4;
    char* data = e.state().data;
    const uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(data));
    // The word goes through memcpy because an offset need not be a multiple of 4. A stored 0x10
    // with the data at 0x20000000 becomes 0x20000010.
    auto add = [data](uint32_t offset, uint32_t amount) {
        uint32_t word;
        std::memcpy(&word, data + offset, sizeof word);
        word += amount;
        std::memcpy(data + offset, &word, sizeof word);
    };
    for (int i = 0; i < count; ++i) {
        uint32_t offset = table[i];
        if (offset > last) {
            // Adding 0 - base wraps modulo 2^32 and so subtracts the base. An offset listed twice
            // was raised twice and is lowered twice, so the undo is exact.
            for (int k = 0; k < i; ++k) add(table[k], 0u - base);
            debug("ERROR: Resource %u of %s: relocation %d at offset %u lies outside its %d bytes", d.id,
                  e.archive->name.c_str(), i, offset, d.size);
            return RES_BAD_FORMAT;
        }
        add(offset, base);
    }
    return RES_OK;
}

// Unloads the entry and passes the code on, so a caller can return the result directly. Only a
// short read is logged here; ApplyRelocations has already logged a bad offset.
int Fail(ResEntry e, int code, const char* what) {
    if (code == RES_SHORT_READ) {
        debug("ERROR: Resource %u of %s: %s cut short", e.dir().id, e.archive->name.c_str(), what);
    }
    ResUnload(e);
    return code;
}

int64_t RelocationOffset(const NobEntry& d) { return int64_t(d.offset) + d.size; }

// Removes reader r's slots for the entry; the data bytes in place.
int32_t TakeOverFromReader(ResEntry e) {
    ResState& s = e.state();
    const NobEntry& d = e.dir();
    int reader = -s.loaded;
    // If the slot is gone, only the bytes in place before the reader started can be counted on.
    int32_t have = s.readFrom;
    int fd = e.archive->fd;
    int slot = AsyncReaderFind(reader, fd, s.data, d.offset + int64_t(s.readFrom), nullptr);
    if (slot >= 0) {
        int64_t position = 0;
        AsyncReaderStatus(reader, slot, &position, nullptr);
        // With the entry at 1000, a read from byte 200 on and 300 bytes done, the position is 1500
        // and 500 bytes are in place.
        have = int32_t(position - d.offset);
        AsyncReaderRemove(reader, slot);
    }
    // Phase 2 begins only after all the data has arrived, so the whole size is in place. The slot
    // has to go before the table is freed below, since the reader writes into it.
    if (s.readPhase == 2) {
        slot = AsyncReaderFind(reader, fd, s.data, RelocationOffset(d), nullptr);
        if (slot >= 0) AsyncReaderRemove(reader, slot);
        have = d.size;
    }
    s.relocations.reset();
    s.readPhase = 0;
    s.loaded = have;
    return have;
}

int ReadSynchronously(ResEntry e, int64_t byteBudget, int64_t* progress) {
    ResState& s = e.state();
    const NobEntry& d = e.dir();
    int32_t have = s.loaded < 0 ? TakeOverFromReader(e) : s.loaded;
    int64_t n = d.size - have;
    // A budget of 0 or less means the whole rest. With 1000 bytes, 400 in place and a budget of
    // 256, this call stops at 656 and the next goes on from there.
    if (byteBudget > 0) n = std::min(n, byteBudget);
    // The read that completes the entry also takes the relocation table,
    // which follows the data in the file: one call for both.
    std::unique_ptr<uint32_t[]> table;
    int64_t tableBytes = 0;
    if (have + n == d.size && d.relocationCount > 0) {
        tableBytes = 4 * int64_t(d.relocationCount);
        table.reset(new (std::nothrow) uint32_t[size_t(d.relocationCount)]);
        QX_MemAssert(table != nullptr, 0, table.get());
        if (!table) return Fail(e, RES_NO_MEMORY, "relocations");
    }
    // n can be 0 with a table still to read, for example after taking over a reader's read in
    // phase 2; then only the table is fetched.
    if (n > 0 || table) {
        int64_t got = ResReadTwoAt(e.archive->fd, s.data + have, n, table.get(), tableBytes, d.offset + int64_t(have));
        if (progress) *progress += std::max<int64_t>(got, 0);
        // The data is checked before the table, so the log names the part that was cut short.
        if (got < n) return Fail(e, RES_SHORT_READ, "data");
        have += int32_t(n);
        if (got != n + tableBytes) return Fail(e, RES_SHORT_READ, "relocation table");
    }
    if (have < d.size) {
        s.loaded = have;
        return RES_OK;
    }
    if (table) {
        int code = ApplyRelocations(e, table.get());
        if (code < 0) return Fail(e, code, "relocations");
    }
    s.loaded = d.size;
    return RES_OK;
}

// Moves a reader's read on: a finished data read becomes a complete entry
// or the relocation table's read, a finished table read is applied. Only at
// the front of the queue (finish) are failures reported and the table
// applied.
int AdvanceReaderRead(ResEntry e, bool finish) {
    ResState& s = e.state();
    const NobEntry& d = e.dir();
    int reader = -s.loaded;
    int fd = e.archive->fd;
    if (s.readPhase == 1) {
        int slot = AsyncReaderFind(reader, fd, s.data, d.offset + int64_t(s.readFrom), nullptr);
        if (slot < 0) {
            // The reader dropped it (its queue was cleared): hand it over again.
            s.loaded = s.readFrom;
            s.readPhase = 0;
            return RES_OK;
        }
        bool failed = false;
        if (!AsyncReaderStatus(reader, slot, nullptr, &failed)) return RES_OK;
        // Before the front of the queue the failed slot is left alone, so that the later call with
        // finish set finds it again and reports it.
        if (failed) return finish ? Fail(e, RES_SHORT_READ, "data") : RES_OK;
        AsyncReaderRemove(reader, slot);
        if (d.relocationCount == 0) {
            s.readPhase = 0;
            s.loaded = d.size;
            return RES_OK;
        }
        s.relocations.reset(new (std::nothrow) uint32_t[size_t(d.relocationCount)]);
        QX_MemAssert(s.relocations != nullptr, 0, s.relocations.get());
        if (!s.relocations) return Fail(e, RES_NO_MEMORY, "relocations");
        // Control runs on into the next step, so the table's read is queued in the same call that
        // collected the data.
        s.readPhase = 2;
    }
    if (s.readPhase == 2) {
        int slot = AsyncReaderFind(reader, fd, s.data, RelocationOffset(d), nullptr);
        if (slot < 0) {
            // A full reader is no error: the phase stays 2, no slot is found on the next call, and
            // the append is tried again. A table read lost to a flush is queued again the same
            // way.
            AsyncReaderAppend(reader, fd, s.data, s.relocations.get(), 4 * d.relocationCount, RelocationOffset(d));
            return RES_OK;
        }
        bool failed = false;
        if (!finish || !AsyncReaderStatus(reader, slot, nullptr, &failed)) return RES_OK;
        // The slot is given up before the table is applied or freed, so no request is left
        // pointing at that memory.
        AsyncReaderRemove(reader, slot);
        if (failed) return Fail(e, RES_SHORT_READ, "relocation table");
        int code = ApplyRelocations(e, s.relocations.get());
        if (code < 0) return Fail(e, code, "relocations");
        s.relocations.reset();
        s.readPhase = 0;
        s.loaded = d.size;
    }
    return RES_OK;
}

}  // namespace

ResArchive::~ResArchive() {
    if (fd >= 0) close(fd);
}

DWORD ResNow() { return Sys().time(); }

// One pread may return less than asked, so the loop goes on until all bytes are in, the file ends
// or an error comes; an interrupted call is repeated. Callers detect failure by comparing the
// count with what they wanted. The file position is not used, so a reader thread and the main
// thread can share the descriptor.
int64_t ResReadAt(int fd, void* destination, int64_t bytes, int64_t offset) {
    int64_t total = 0;
    while (total < bytes) {
        ssize_t got = pread(fd, static_cast<char*>(destination) + total, size_t(bytes - total), off_t(offset + total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += got;
    }
    return total;
}

// The parts are worked out afresh from total before each call, so a short read resumes in the
// right block. With 100 and 40 bytes wanted and 110 read, the first block is skipped and the
// second goes on at byte 10 with 30 left.
int64_t ResReadTwoAt(int fd, void* first, int64_t firstBytes, void* second, int64_t secondBytes, int64_t offset) {
    int64_t total = 0, bytes = firstBytes + secondBytes;
    while (total < bytes) {
        iovec parts[2];
        int count = 0;
        if (total < firstBytes)
            parts[count++] = {static_cast<char*>(first) + total, size_t(firstBytes - total)};
        int64_t intoSecond = std::max<int64_t>(total - firstBytes, 0);
        if (secondBytes > intoSecond) parts[count++] = {static_cast<char*>(second) + intoSecond, size_t(secondBytes - intoSecond)};
        ssize_t got = preadv(fd, parts, count, off_t(offset + total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += got;
    }
    return total;
}

ResEntry ResFind(int id) {
    if (!(id & 1) || id <= kResMarker) return {};
    for (auto& a : Sys().mounts) {
        // An archive being removed is passed over, so the id can fall through to an older archive
        // that covers it.
        if (a->removing || id <= a->idBase) continue;
        // With base 100, id 105 gives 5 >> 1 = 2, and entry 2 was checked at mounting to have the
        // id 100 + 4 + 1.
        int64_t index = (int64_t(id) - a->idBase) >> 1;
        if (index < a->count) return {a.get(), int(index)};
    }
    return {};
}

// The 8 bytes in front of data are read before anything can be checked, so they must be readable.
// The header alone is not enough: the entry it names must have exactly this address as its data,
// which rules out a copy of a block.
ResEntry ResFindData(const void* data) {
    ResBlockHeader header;
    std::memcpy(&header, static_cast<const char*>(data) - sizeof header, sizeof header);
    ResArchive* a = ArchiveBySerial(header.archiveSerial);
    if (a && header.index >= 0 && header.index < a->count && a->states[size_t(header.index)].data == data) {
        return {a, header.index};
    }
    debug("ERROR: %p is not the data of a loaded resource", data);
    return {};
}

int ResReadEntry(ResEntry e, int64_t byteBudget, int64_t* progress, int reader) {
    if (!EnsureBlock(e)) return RES_NO_MEMORY;
    if (e.complete()) return RES_OK;
    if (reader > 0) {
        if (e.state().loaded >= 0) {
            // The result is not needed: with the slots full, loaded stays as it was and the next
            // call tries again. RES_OK here does not mean that the data is ready.
            ResStartReaderRead(e, reader, true);
            return RES_OK;
        }
        return AdvanceReaderRead(e, true);
    }
    // The readers start nothing while the main thread reads.
    AsyncReaderPauseAll(true);
    int code = ReadSynchronously(e, byteBudget, progress);
    AsyncReaderPauseAll(false);
    return code;
}

bool ResStartReaderRead(ResEntry e, int reader, bool atFront) {
    // False is kept for full slots, so a failed allocation also gives true and leaves the entry
    // without data.
    if (!EnsureBlock(e)) return true;
    ResState& s = e.state();
    if (e.complete() || s.loaded < 0) return true;
    const NobEntry& d = e.dir();
    int32_t from = s.loaded;
    char* destination = s.data + from;
    int64_t offset = d.offset + int64_t(from);
    int fd = e.archive->fd;
    int slot = atFront ? AsyncReaderInsert(reader, 0, fd, s.data, destination, d.size - from, offset)
                       : AsyncReaderAppend(reader, fd, s.data, destination, d.size - from, offset);
    if (slot < 0) return false;
    // The entry changes only once a slot is taken, so a refusal leaves it as it was. Reader ids
    // start at 1, so the negative loaded cannot be mistaken for 0 bytes in place.
    s.readFrom = from;
    s.readPhase = 1;
    s.loaded = -reader;
    return true;
}

void ResPollReaderRead(ResEntry e) {
    if (e.state().data && e.state().loaded < 0) AdvanceReaderRead(e, false);
}

void ResUnload(ResEntry e) {
    ResState& s = e.state();
    if (!s.data) return;
    // The reader's slots must go first, or its thread could write into the block after it is
    // freed.
    if (s.loaded < 0) TakeOverFromReader(e);
    char* block = s.data - sizeof(ResBlockHeader);
    if (!s.callerOwned) platform::LowFree(block);
    s.data = nullptr;
    s.loaded = 0;
    s.callerOwned = false;
}

// The block must hold the header and the data, 108 bytes for an entry of 100, and the entry must
// not have a block already, as this one would replace it. A refused block is not written to.
bool ResAdoptBlock(ResEntry e, void* block) {
    int64_t bytes = int64_t(e.dir().size) + int64_t(sizeof(ResBlockHeader));
    if ((reinterpret_cast<uintptr_t>(block) & 1) || !platform::IsLowAddress(block, size_t(bytes))) {
        debug("ERROR: Resource %u cannot be read into the block at %p (not an even address below 4 GB)", e.dir().id,
              block);
        return false;
    }
    ResState& s = e.state();
    *static_cast<ResBlockHeader*>(block) = {e.archive->serial, e.index};
    s.data = static_cast<char*>(block) + sizeof(ResBlockHeader);
    s.callerOwned = true;
    s.loaded = 0;
    return true;
}

void ResLockEntry(ResEntry e) {
    ResState& s = e.state();
    // Stopping at the limit keeps the 16-bit count from wrapping to a negative number, which would
    // break the tests against 0 in ResFree and ResUnlock.
    if (s.refCount == INT16_MAX) {
        debug("WARNING: Resource %u has %d references, no more are counted", e.dir().id, int(INT16_MAX));
        return;
    }
    ++s.refCount;
}

// ---- the operations -----------------------------------------------------------

bool ResInit(ResTimeSource time, bool reader, int chunkSize, int rate) {
    ResSystem& sys = Sys();
    // A second start first tears down the earlier one, with its mounts and queues. A default queue
    // that cannot be made is only logged, and the system still counts as started.
    if (sys.initialised) ResTerm();
    if (!AsyncReaderInit(2)) return false;
    sys.time = time ? time : timeGetTime;
    sys.initialised = true;
    if (!ResCreateDefaultQueue(reader, chunkSize, rate)) debug("ERROR: The default resource queue could not be made");
    return true;
}

void ResTerm() {
    ResSystem& sys = Sys();
    ResShutDownQueues();
    // The reader threads have to end before the relocation tables are freed and the archives close
    // their files, since a running read uses both.
    AsyncReaderTerm();
    for (auto& a : sys.mounts) {
        for (ResState& s : a->states) s.relocations.reset();
    }
    sys.mounts.clear();
    ResClearTypeHandlers();
    sys.initialised = false;
}

int ResAdd(const char* path, int preload) {
    if (!path) return RES_CANNOT_OPEN;
    ResSystem& sys = Sys();
    std::string full = WithDefaultExtension(path);
    int fd = open(platform::MapPath(full).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return RES_CANNOT_OPEN;
    auto a = std::make_unique<ResArchive>();
    // From here on the record owns the descriptor, so the early returns below close the file.
    a->fd = fd;
    a->name = PathFileName(full);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return RES_CANNOT_OPEN;
    a->device = st.st_dev;
    a->inode = st.st_ino;
    for (auto& m : sys.mounts) {
        // The same file under another path has the same device and inode. It counts as mounted
        // already, and preload is not acted on again.
        if (m->device == a->device && m->inode == a->inode && !m->removing) return RES_OK;
    }
    // The serial is set before preloading, because each block's header takes a copy of it.
    a->serial = sys.nextSerial++;
    int code = ReadDirectory(*a, st.st_size);
    if (code == RES_OK && preload == 1) code = Preload(*a);
    if (code != RES_OK) return code;
    // Put at the front, so its entries hide those with the same ids in archives mounted earlier.
    sys.mounts.insert(sys.mounts.begin(), std::move(a));
    return RES_OK;
}

int ResRemove(const char* path) {
    if (!path) return RES_CANNOT_OPEN;
    ResSystem& sys = Sys();
    std::string name = PathFileName(WithDefaultExtension(path));
    auto found = std::find_if(sys.mounts.begin(), sys.mounts.end(), [&](const auto& a) {
        return !a->removing && platform::SameNameIgnoringCase(a->name, name);
    });
    if (found == sys.mounts.end()) return RES_CANNOT_OPEN;
    ResArchive* a = found->get();
    // This has to come before removing is set, because ResFind passes over an archive being
    // removed and would match none of its requests.
    ResDropRequests([a](int id) { return ResFind(id).archive == a; });
    a->removing = true;
    UnloadAll(*a, true);
    // The handlers may have mounted or removed others: look it up again.
    auto at = std::find_if(sys.mounts.begin(), sys.mounts.end(), [a](const auto& m) { return m.get() == a; });
    sys.mounts.erase(at);
    return RES_OK;
}

void* ResLoad(int id) {
    ResEntry e = ResFind(id);
    if (!e || ResReadEntry(e, 0, nullptr, 0) < 0) return nullptr;
    // The reference is counted only after the read succeeded, so a null result needs no ResFree.
    // An entry that is already complete is not read again.
    ResLockEntry(e);
    return e.state().data;
}

void* ResLoadInto(int id, void* block) {
    ResEntry e = ResFind(id);
    // An entry that already has data, even partly read, is refused. If the read fails later, the
    // entry lets go of the block without freeing it and it stays with the caller.
    if (!e || !block || e.state().data || !ResAdoptBlock(e, block)) return nullptr;
    if (ResReadEntry(e, 0, nullptr, 0) < 0) return nullptr;
    ResLockEntry(e);
    return e.state().data;
}

// True means that the last reference is gone and the block is the caller's own to release. False
// covers the rest: a block freed here, references left, a resident entry, or a pointer that is not
// resource data.
bool ResFree(void* data) {
    if (IsOddOrNull(data)) return false;
    ResEntry e = ResFindData(data);
    if (!e) return false;
    ResState& s = e.state();
    if (s.refCount == 0) {
        debug("WARNING: ResFree of resource %u, which holds no reference", e.dir().id);
        return false;
    }
    if (--s.refCount > 0 || (e.dir().flags & kNobResident)) return false;
    ResCallUnloadHandler(e, 0);
    // Remembered first, because ResUnload clears the flag.
    bool callerOwned = s.callerOwned;
    ResUnload(e);
    return callerOwned;
}

// Gives back a reference but never unloads: at 0 the data stays in place, unlike with ResFree.
void ResUnlock(void* data) {
    if (IsOddOrNull(data)) return;
    ResEntry e = ResFindData(data);
    if (e && e.state().refCount > 0) --e.state().refCount;
}

// Counts a reference without loading anything. The pointer leads into the archive's directory, so
// it is good only while the archive is mounted.
const NobEntry* ResLock(int id) {
    ResEntry e = ResFind(id);
    if (!e) return nullptr;
    ResLockEntry(e);
    return &e.dir();
}

void ResLockData(void* data) {
    if (IsOddOrNull(data)) return;
    if (ResEntry e = ResFindData(data)) ResLockEntry(e);
}

int32_t ResSize(int id) {
    ResEntry e = ResFind(id);
    return e ? e.dir().size : 0;
}

uint32_t ResType(int id) {
    ResEntry e = ResFind(id);
    return e ? e.dir().type : 0;
}

int ResRefCount(int id) {
    ResEntry e = ResFind(id);
    return e ? e.state().refCount : 0;
}

int32_t ResBlockSize(int id) {
    ResEntry e = ResFind(id);
    return e ? e.dir().size + int32_t(sizeof(ResBlockHeader)) : 0;
}

void* ResGetBlock(int id) {
    ResEntry e = ResFind(id);
    return e && e.complete() ? e.state().data - sizeof(ResBlockHeader) : nullptr;
}

// The size is the one ResLoadInto needs, header included. Nothing is noted in the entry, so the
// block belongs to the caller.
void* ResAllocBlock(int id) {
    ResEntry e = ResFind(id);
    if (!e) return nullptr;
    void* block = platform::LowAlloc(size_t(e.dir().size) + sizeof(ResBlockHeader));
    QX_MemAssert(block != nullptr, 0, block);
    return block;
}

uint32_t ResIdOf(uint32_t value) {
    // An odd value is already an id and 0 stands for nothing, so both come back unchanged; an even
    // value is taken as a data address.
    if (value == 0 || (value & 1)) return value;
    ResEntry e = ResFindData(reinterpret_cast<const void*>(uintptr_t(value)));
    return e ? e.dir().id : 0;
}

uint32_t ResIdOf(const void* data) {
    uintptr_t value = reinterpret_cast<uintptr_t>(data);
    // Entry data has an address that fits 32 bits, so a larger one is refused before the cast
    // could cut it down to some other address.
    if (value > UINT32_MAX) {
        debug("ERROR: ResIdOf of %p, which is not resource data", data);
        return 0;
    }
    return ResIdOf(uint32_t(value));
}

bool ResEnumerate(ResEnumCursor* c) {
    if (!c) return false;
    ResSystem& sys = Sys();
    // The archive is looked up by serial on each call and no pointer is kept, so it may be removed
    // between calls; the walk then goes on from the stored base and serial. An id of 0 starts from
    // the beginning.
    ResArchive* a = c->id == 0 ? nullptr : ArchiveBySerial(c->archiveSerial);
    int index = c->index + 1;
    if (!a || index >= a->count) {
        // The next archive by (id base, mount order) that has entries.
        auto after = [&](const ResArchive& m) {
            if (c->id == 0) return true;
            return m.idBase > c->archiveBase || (m.idBase == c->archiveBase && m.serial > c->archiveSerial);
        };
        a = nullptr;
        for (auto& m : sys.mounts) {
            if (m->count == 0 || !after(*m)) continue;
            // Picks the smallest base, then the oldest mount: base 40 serial 7 comes before base
            // 100 serial 3, and that before base 100 serial 5.
            if (!a || m->idBase < a->idBase || (m->idBase == a->idBase && m->serial < a->serial)) a = m.get();
        }
        // The cursor is left unchanged at the end, so another call returns false again unless a
        // later archive has been mounted meanwhile.
        if (!a) return false;
        index = 0;
    }
    ResEntry e{a, index};
    const NobEntry& d = e.dir();
    c->id = int(d.id);
    c->archive = a->name;
    c->type = d.type;
    // An entry that is only partly read shows no data.
    c->data = e.complete() ? e.state().data : nullptr;
    c->size = d.size;
    c->refCount = e.state().refCount;
    // The flags are copied from the first bytes of the directory entry, so this depends on the
    // field order of NobEntry.
    std::memcpy(&c->flags, &d, sizeof c->flags);
    c->archiveSerial = a->serial;
    c->archiveBase = a->idBase;
    c->index = index;
    return true;
}

// ---- paths and the tracking set ----------------------------------------------------

const char* PathExtension(const char* path) { return path ? std::strrchr(path, '.') : nullptr; }

void PathCutExtension(std::string& path) {
    size_t dot = path.rfind('.');
    if (dot != std::string::npos) path.resize(dot);
}

void PathDefaultExtension(std::string& path, std::string_view extension) {
    if (path.find('.') == std::string::npos) path += extension;
}

std::string PathFileName(std::string_view path) {
    // Both slashes and the colon end a folder part: C:\data\a.nob gives a.nob, and a path without
    // any of them is returned whole.
    size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void ResTrackAdd(const void* pointer) {
    if (!pointer) return;
    auto& slots = Sys().tracked;
    // A null slot is a free one. A pointer added twice takes two slots and needs two removals;
    // with all 2048 in use it is not recorded.
    auto free = std::find(slots.begin(), slots.end(), nullptr);
    if (free != slots.end()) *free = pointer;
}

bool ResTrackFind(const void* pointer) {
    auto& slots = Sys().tracked;
    // Null is tested first because it would match a free slot.
    return pointer && std::find(slots.begin(), slots.end(), pointer) != slots.end();
}

void ResTrackRemove(const void* pointer) {
    if (!pointer) return;
    auto& slots = Sys().tracked;
    auto at = std::find(slots.begin(), slots.end(), pointer);
    if (at != slots.end()) *at = nullptr;
}
