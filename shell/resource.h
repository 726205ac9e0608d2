// The resource system: .nob archives are mounted, a resource id names an
// entry, and an entry's data is read into one block of the low arena, its
// offset words turned into addresses, counted and unloaded again. Main
// thread only; load queues (shell/resqueue.h) read in the background.
//
// A resource id is the archive's id base + 2 x index + 1, so it is odd; a
// 32-bit data word holds either such an id or the even address of loaded
// data. 0 names nothing; 1 is the load queues' marker request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wintypes.h"
#include "shell/nobfile.h"

// Results of the resource operations.
constexpr int RES_OK = 0;
constexpr int RES_NO_MEMORY = -1;
constexpr int RES_CANNOT_OPEN = -2;  // or: not mounted
constexpr int RES_UNKNOWN_ID = -3;
constexpr int RES_SHORT_READ = -5;
constexpr int RES_BAD_FORMAT = -6;  // magic, version or a directory or relocation that does not fit

constexpr int kResMarker = 1;

// Milliseconds, for the load queues' budgets.
using ResTimeSource = DWORD (*)();
// Completion of a load request, and a type's load handler: (id, data or
// null when the load failed, user value).
using ResHandler = void (*)(int id, void* data, void* user);
// A type's unload handler, called before data goes: flag 1 when its archive
// is unmounted, 0 when its last reference was released.
using ResUnloadHandler = void (*)(int id, void* data, BYTE flag);

// Prepares the reader pool, stores the time source and creates the default
// load queue (with a reader when asked). False when the pool cannot be made.
bool ResInit(ResTimeSource time, bool reader, int chunkSize, int rate);
// Closes every archive and stops the queues' readers; loaded data stays.
void ResTerm();

// Mounts an archive (".nob" is appended when the path has no "." at all);
// preload 1 reads the entries flagged load-at-mount and queues those flagged
// queue-at-mount. A file already mounted is not mounted again. 0, or
// RES_NO_MEMORY, RES_CANNOT_OPEN, RES_SHORT_READ, RES_BAD_FORMAT.
int ResAdd(const char* path, int preload);
// Unmounts by file name (no case): drops the archive's queued requests, runs
// the unload handlers with flag 1 and unloads every entry whatever its
// references. 0, or RES_CANNOT_OPEN when no such archive is mounted.
int ResRemove(const char* path);

// The data of a complete entry, read when needed, with one more reference;
// null for an unknown id or a failed read.
void* ResLoad(int id);
// The same into a caller's block of ResBlockSize(id) bytes (below 4 GB, even
// address); null, leaving the block alone, when the entry already has data.
void* ResLoadInto(int id, void* block);
// One reference less; the last one unloads the entry unless it is resident.
// True when it was unloaded from a caller's block. Null and odd values are
// ignored.
bool ResFree(void* data);
// One reference less, never unloading (and never below 0).
void ResUnlock(void* data);
// One reference more without loading: the entry, or null for an unknown id.
const NobEntry* ResLock(int id);
void ResLockData(void* data);
// The names some callers use for the two above.
inline const NobEntry* ResAddRef(int id) { return ResLock(id); }
inline void ResAddRefData(void* data) { ResLockData(data); }

// Accessors by id; 0 (or null) for an unknown id.
int32_t ResSize(int id);
uint32_t ResType(int id);
int ResRefCount(int id);
int32_t ResBlockSize(int id);  // size + 8
void* ResGetBlock(int id);     // the block of a complete entry, else null
void* ResAllocBlock(int id);   // a low-arena block for ResLoadInto (free with platform::LowFree)
// The id of the entry whose data value is; 0 and odd values come back as
// they are.
uint32_t ResIdOf(uint32_t value);
uint32_t ResIdOf(const void* data);

// Walks every mounted entry: by ascending id base, then by index. Start with
// a cursor whose id is 0; false when nothing is left.
struct ResEnumCursor {
    int id = 0;
    std::string archive;  // file name of the entry's archive
    uint32_t type = 0;
    void* data = nullptr;
    int32_t size = 0;
    int refCount = 0;
    uint32_t flags = 0;  // the entry's first word: flags and padding

    // Where the walk stands.
    uint32_t archiveSerial = 0;
    int32_t archiveBase = 0;
    int index = -1;
};
bool ResEnumerate(ResEnumCursor* cursor);

// Path operations.
// The last "." of path, or null.
const char* PathExtension(const char* path);
// Cuts path at its last ".".
void PathCutExtension(std::string& path);
// Appends extension (with its ".") when path has no "." anywhere.
void PathDefaultExtension(std::string& path, std::string_view extension);
// What follows the last "\", "/" or ":".
std::string PathFileName(std::string_view path);

// A set of 2048 pointers.
void ResTrackAdd(const void* pointer);
bool ResTrackFind(const void* pointer);
void ResTrackRemove(const void* pointer);
