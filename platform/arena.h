// The low arena: one reservation below 4 GB from which every block whose
// address game data keeps in a 32-bit word is allocated (resource blocks,
// and program objects bound into such data). Blocks are freed and reused;
// any thread may allocate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A block of at least bytes, 16-byte aligned, or null when the arena is full.
// The first call reserves the arena; when that fails the program stops with
// a fatal message.
void* LowAlloc(size_t bytes);
// The same, cleared to zero.
void* LowAllocZeroed(size_t bytes);
// A block of bytes holding the old block's contents up to the smaller size;
// the old block is then given back. Null resizes nothing and allocates.
// When the arena is full the result is null and the old block stays as it
// was. A pointer that is not a live block is a fatal error, as for LowFree.
void* LowResize(void* block, size_t bytes);
// Gives a block back; null is ignored. A pointer that is not a live block of
// the arena (double free, stray pointer) is a fatal error.
void LowFree(void* block);

// True when [address, address + bytes) lies below 4 GB, so that its
// addresses fit a 32-bit word.
bool IsLowAddress(const void* address, size_t bytes = 1);

struct LowArenaStats {
    size_t reserved;    // bytes of address space reserved
    size_t liveBytes;   // bytes asked for by the live blocks
    size_t liveBlocks;
    size_t highWater;   // end of the highest block handed out so far
};
LowArenaStats LowArenaStatistics();

// Base of program objects whose address is stored into a 32-bit word of game
// data: new and delete of a derived class use the low arena. Running out of
// it raises corekit's memory assertion.
class LowObject {
public:
    static void* operator new(size_t bytes);
    static void* operator new[](size_t bytes);
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;

protected:
    LowObject() = default;
    ~LowObject() = default;
};

}  // namespace platform
