// Inside the resource system: mounted archives, the run-time state of their
// entries and the steps the load queues and the type handlers build on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/nobfile.h"
#include "shell/resource.h"

// The 8 bytes in front of every loaded entry's data: which archive and
// entry the block belongs to. The archive is named by its mount serial, so
// a stale block never leads to a freed record.
struct ResBlockHeader {
    uint32_t archiveSerial;
    int32_t index;
};
static_assert(sizeof(ResBlockHeader) == 8);

// Run-time state of one directory entry, kept beside the directory image.
struct ResState {
    char* data = nullptr;  // block + 8; null when not loaded
    int32_t loaded = 0;    // bytes in place, or -r while reader r owns the read
    int16_t refCount = 0;
    bool callerOwned = false;  // the block is the caller's: not freed on unload
    // A reader's read: phase 1 the data from readFrom on, phase 2 the
    // relocation table into relocations.
    uint8_t readPhase = 0;
    int32_t readFrom = 0;
    std::unique_ptr<uint32_t[]> relocations;
};

struct ResArchive {
    std::string name;  // file name without folder, in full
    int fd = -1;
    uint64_t device = 0, inode = 0;
    uint32_t serial = 0;
    int32_t idBase = 0;
    int32_t count = 0;
    bool removing = false;
    std::vector<NobEntry> directory;
    std::vector<ResState> states;

    ~ResArchive();
};

// An entry of a mounted (or mounting) archive; false when none.
struct ResEntry {
    ResArchive* archive = nullptr;
    int index = 0;

    explicit operator bool() const { return archive != nullptr; }
    const NobEntry& dir() const { return archive->directory[index]; }
    ResState& state() const { return archive->states[index]; }
    int id() const { return int(dir().id); }
    bool complete() const { return state().data && state().loaded == dir().size; }
};

// The entry an id names (first match in mount order, newest first).
ResEntry ResFind(int id);
// The entry whose data starts at data; logs an error for anything else.
ResEntry ResFindData(const void* data);

// One step of reading an entry: gives it a block, then reads synchronously
// (reader 0; at most byteBudget bytes when that is above 0, the bytes read
// added to *progress) or through reader r. 0 while reading or when complete;
// RES_NO_MEMORY, RES_SHORT_READ or RES_BAD_FORMAT after unloading the entry.
int ResReadEntry(ResEntry entry, int64_t byteBudget, int64_t* progress, int reader);
// Hands an entry's data read to reader r (at the front of its slots or at
// the back) unless it is complete or a reader has it. False when the
// reader's slots are full.
bool ResStartReaderRead(ResEntry entry, int reader, bool atFront);
// Collects a reader's finished data read without waiting for the request to
// reach the front of its queue.
void ResPollReaderRead(ResEntry entry);
// Cancels the readers' reads for the entry and frees its block (unless it is
// the caller's); the reference count stays.
void ResUnload(ResEntry entry);
// The entry takes the caller's block (which must fit a 32-bit word); false,
// with a logged error, when it cannot.
bool ResAdoptBlock(ResEntry entry, void* block);
// One reference more, saturating at the 16-bit limit.
void ResLockEntry(ResEntry entry);

// The time source of ResInit.
DWORD ResNow();

// Reads up to bytes at offset with positioned reads; the count read.
int64_t ResReadAt(int fd, void* destination, int64_t bytes, int64_t offset);
// The same into two blocks in one call: firstBytes into first, then the
// next secondBytes of the file into second (either may be empty); the bytes
// read in all.
int64_t ResReadTwoAt(int fd, void* first, int64_t firstBytes, void* second, int64_t secondBytes, int64_t offset);

// Type handlers (shell/restype.cpp).
void ResCallUnloadHandler(ResEntry entry, BYTE flag);
void ResCallLoadHandler(ResEntry entry, void* value);
void ResClearTypeHandlers();

// Load queues (shell/resqueue.cpp): drops, from every queue, the requests
// whose id doomed picks.
void ResDropRequests(const std::function<bool(int id)>& doomed);
bool ResCreateDefaultQueue(bool reader, int chunkSize, int rate);
// Destroys the default queue; the others lose their readers.
void ResShutDownQueues();
