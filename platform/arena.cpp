// Two-level segregated-fit allocator over one low reservation.
//
// The arena is a row of blocks, each with a 16-byte header; a free block also
// holds its free-list links. Free blocks sit in lists by size class: the
// first level is the power of two, the second splits it into 16 steps, and
// two bitmaps find the smallest non-empty class that fits in constant time.
// Neighbouring free blocks are merged when a block is given back.
//
// In AddressSanitizer builds everything but the live bytes of live blocks is
// poisoned; in other builds with assertions a guard word behind each live
// block is checked when it is freed.
#include "platform/arena.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "outside/corekit/corekit.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEX_ASAN 1
#endif
#endif

#if VEX_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// The allocator's own reads and writes of headers in poisoned memory.
#define VEX_ARENA_INTERNAL __attribute__((no_sanitize("address")))
#else
#define VEX_ARENA_INTERNAL
#endif

#if !VEX_ASAN && !defined(NDEBUG)
#define VEX_GUARD_WORDS 1
#endif

namespace platform {

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kHeader = 16;
constexpr size_t kMinBlock = 32;       // header and the two free-list links
constexpr int kSecondBits = 4;          // 16 second-level classes
constexpr int kSecondCount = 1 << kSecondBits;
constexpr int kAlignBits = 4;
constexpr size_t kSmallLimit = size_t(1) << (kSecondBits + kAlignBits);  // 256
constexpr int kFirstCount = 32;
constexpr uint32_t kFreeBit = 1;
constexpr uint32_t kPrevFreeBit = 2;
constexpr uint32_t kLiveMagic = 0x4C6F5721;  // "!WoL"
constexpr uint32_t kFreeMagic = 0x46726565;  // "eerF"
#if VEX_GUARD_WORDS
constexpr uint32_t kGuardWord = 0xFDFDFDFD;
constexpr size_t kGuardBytes = sizeof(kGuardWord);
#else
constexpr size_t kGuardBytes = 0;
#endif

// Largest reservation tried first; halved down to the smallest when the low
// address space has no room for it.
constexpr size_t kLargestReservation = size_t(768) << 20;
constexpr size_t kSmallestReservation = size_t(64) << 20;

struct Block {
    uint32_t prevSize;  // size of the block before this one (0 for the first)
    uint32_t sizeBits;  // size including the header | kFreeBit | kPrevFreeBit
    uint32_t magic;
    uint32_t requested;  // bytes asked for (live blocks)
    // Free blocks only: the links of their size-class list.
    Block* nextFree;
    Block* prevFree;

    VEX_ARENA_INTERNAL uint32_t size() const { return sizeBits & ~(kFreeBit | kPrevFreeBit); }
    VEX_ARENA_INTERNAL bool isFree() const { return sizeBits & kFreeBit; }
    char* payload() { return reinterpret_cast<char*>(this) + kHeader; }
    VEX_ARENA_INTERNAL Block* next() { return reinterpret_cast<Block*>(reinterpret_cast<char*>(this) + size()); }
    VEX_ARENA_INTERNAL Block* prev() { return reinterpret_cast<Block*>(reinterpret_cast<char*>(this) - prevSize); }
};
static_assert(offsetof(Block, nextFree) == kHeader);
static_assert(sizeof(Block) <= kMinBlock);

int HighestBit(size_t value) { return 63 - __builtin_clzll(value); }

struct Classes {
    int first;
    int second;
};

Classes ClassOf(size_t size) {
    if (size < kSmallLimit) return {0, int(size >> kAlignBits)};
    int top = HighestBit(size);
    return {top - (kSecondBits + kAlignBits) + 1, int((size >> (top - kSecondBits)) & (kSecondCount - 1))};
}

// The class whose every block is at least size (rounding up to its class).
Classes ClassFitting(size_t size) {
    if (size >= kSmallLimit) size += (size_t(1) << (HighestBit(size) - kSecondBits)) - 1;
    return ClassOf(size);
}

void Poison([[maybe_unused]] const void* address, [[maybe_unused]] size_t bytes) {
#if VEX_ASAN
    __asan_poison_memory_region(address, bytes);
#endif
}

void Unpoison([[maybe_unused]] const void* address, [[maybe_unused]] size_t bytes) {
#if VEX_ASAN
    __asan_unpoison_memory_region(address, bytes);
#endif
}

class Arena {
public:
    Arena() { Reserve(); }

    VEX_ARENA_INTERNAL void* Allocate(size_t bytes) {
        if (bytes == 0) bytes = 1;
        if (bytes > reserved_) return nullptr;
        size_t size = (bytes + kHeader + kGuardBytes + kAlign - 1) & ~(kAlign - 1);
        if (size < kMinBlock) size = kMinBlock;
        std::lock_guard<std::mutex> guard(lock_);
        Block* block = FindFree(size);
        if (!block) return nullptr;
        Unlink(block);
        Split(block, size);
        block->sizeBits &= ~kFreeBit;
        block->next()->sizeBits &= ~kPrevFreeBit;
        block->magic = kLiveMagic;
        block->requested = uint32_t(bytes);
        liveBytes_ += bytes;
        ++liveBlocks_;
        size_t end = size_t(reinterpret_cast<char*>(block->next()) - base_);
        if (end > highWater_) highWater_ = end;
        Unpoison(block->payload(), bytes);
#if VEX_GUARD_WORDS
        std::memcpy(block->payload() + bytes, &kGuardWord, sizeof kGuardWord);
#endif
        return block->payload();
    }

    // The bytes asked for by a live block; a fatal error for anything else.
    VEX_ARENA_INTERNAL size_t Requested(void* pointer, const char* caller) {
        std::unique_lock<std::mutex> guard(lock_);
        Block* block = LiveBlock(pointer, caller, guard);
        return block->requested;
    }

    VEX_ARENA_INTERNAL void Free(void* pointer) {
        std::unique_lock<std::mutex> guard(lock_);
        Block* block = LiveBlock(pointer, "LowFree", guard);
        char* p = block->payload();
#if VEX_GUARD_WORDS
        uint32_t word;
        std::memcpy(&word, p + block->requested, sizeof word);
        if (word != kGuardWord) {
            guard.unlock();
            debugFatal("ERROR: low arena block %p was written past its end", pointer);
        }
#endif
        liveBytes_ -= block->requested;
        --liveBlocks_;
        Poison(p, block->size() - kHeader);
        block->magic = kFreeMagic;
        block->sizeBits |= kFreeBit;
        if (block->sizeBits & kPrevFreeBit) {
            Block* before = block->prev();
            Unlink(before);
            before->sizeBits += block->size();
            block = before;
        }
        Block* after = block->next();
        if (after->isFree()) {
            Unlink(after);
            block->sizeBits += after->size();
        }
        block->next()->prevSize = block->size();
        block->next()->sizeBits |= kPrevFreeBit;
        Link(block);
    }

    bool Contains(const void* p) const {
        const char* c = static_cast<const char*>(p);
        return c >= base_ && c < base_ + reserved_;
    }

    LowArenaStats Statistics() {
        std::lock_guard<std::mutex> guard(lock_);
        return {reserved_, liveBytes_, liveBlocks_, highWater_};
    }

    // Memory that only the arena refers to is still reachable for the leak
    // checker: it scans the part of the arena in use when the program ends.
    void RegisterForLeakCheck() {
#if VEX_ASAN
        std::lock_guard<std::mutex> guard(lock_);
        if (highWater_ > 0) __lsan_register_root_region(base_, highWater_);
#endif
    }

private:
    // The header of a live block, checked; called with the lock held. The
    // fatal exit may free blocks itself: it runs without the lock.
    VEX_ARENA_INTERNAL Block* LiveBlock(void* pointer, const char* caller, std::unique_lock<std::mutex>& guard) {
        char* p = static_cast<char*>(pointer);
        if (p < base_ + kHeader || p >= base_ + reserved_ || (uintptr_t(p) & (kAlign - 1))) {
            guard.unlock();
            debugFatal("ERROR: %s of %p, which is not a block of the low arena", caller, pointer);
        }
        Block* block = reinterpret_cast<Block*>(p - kHeader);
        if (block->magic != kLiveMagic || block->isFree()) {
            guard.unlock();
            debugFatal("ERROR: %s of %p, which is not a live block (freed twice?)", caller, pointer);
        }
        return block;
    }

    VEX_ARENA_INTERNAL void Reserve() {
        void* base = MAP_FAILED;
        size_t size = kLargestReservation;
        for (; size >= kSmallestReservation; size /= 2) {
#if defined(__x86_64__)
            base = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
#else
            base = mmap(reinterpret_cast<void*>(uintptr_t(0x10000000)), size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (base != MAP_FAILED && !IsLowAddress(base, size)) {
                munmap(base, size);
                base = MAP_FAILED;
            }
#endif
            if (base != MAP_FAILED) break;
        }
        if (base == MAP_FAILED) {
            debugFatal("ERROR: could not reserve %zu MB of address space below 4 GB for game data",
                       kSmallestReservation >> 20);
        }
        base_ = static_cast<char*>(base);
        reserved_ = size;
        Poison(base_, reserved_);
        // One free block spans the arena; a zero-size live block at the end
        // stops merging.
        Block* first = reinterpret_cast<Block*>(base_);
        first->prevSize = 0;
        first->sizeBits = uint32_t(reserved_ - kHeader) | kFreeBit;
        first->magic = kFreeMagic;
        Block* end = first->next();
        end->prevSize = first->size();
        end->sizeBits = kPrevFreeBit;
        end->magic = kLiveMagic;
        Link(first);
    }

    VEX_ARENA_INTERNAL Block* FindFree(size_t size) {
        Classes c = ClassFitting(size);
        if (c.first >= kFirstCount) return nullptr;
        uint32_t seconds = secondMap_[c.first] & (~0u << c.second);
        if (!seconds) {
            uint32_t firsts = c.first + 1 < kFirstCount ? firstMap_ & (~0u << (c.first + 1)) : 0;
            if (!firsts) return nullptr;
            c.first = __builtin_ctz(firsts);
            seconds = secondMap_[c.first];
        }
        c.second = __builtin_ctz(seconds);
        return heads_[c.first][c.second];
    }

    VEX_ARENA_INTERNAL void Split(Block* block, size_t size) {
        size_t rest = block->size() - size;
        if (rest < kMinBlock) return;
        block->sizeBits = uint32_t(size) | (block->sizeBits & kPrevFreeBit) | kFreeBit;
        Block* tail = block->next();
        tail->prevSize = uint32_t(size);
        tail->sizeBits = uint32_t(rest) | kFreeBit;
        tail->magic = kFreeMagic;
        tail->next()->prevSize = uint32_t(rest);
        Link(tail);
    }

    VEX_ARENA_INTERNAL void Link(Block* block) {
        Classes c = ClassOf(block->size());
        Block*& head = heads_[c.first][c.second];
        block->prevFree = nullptr;
        block->nextFree = head;
        if (head) head->prevFree = block;
        head = block;
        firstMap_ |= 1u << c.first;
        secondMap_[c.first] |= 1u << c.second;
    }

    VEX_ARENA_INTERNAL void Unlink(Block* block) {
        Classes c = ClassOf(block->size());
        if (block->prevFree) block->prevFree->nextFree = block->nextFree;
        else heads_[c.first][c.second] = block->nextFree;
        if (block->nextFree) block->nextFree->prevFree = block->prevFree;
        if (!heads_[c.first][c.second]) {
            secondMap_[c.first] &= ~(1u << c.second);
            if (!secondMap_[c.first]) firstMap_ &= ~(1u << c.first);
        }
    }

    std::mutex lock_;
    char* base_ = nullptr;
    size_t reserved_ = 0;
    size_t liveBytes_ = 0;
    size_t liveBlocks_ = 0;
    size_t highWater_ = 0;
    uint32_t firstMap_ = 0;
    uint32_t secondMap_[kFirstCount] = {};
    Block* heads_[kFirstCount][kSecondCount] = {};
};

Arena& TheArena() {
    // Never destroyed: blocks may be given back during static destruction.
    static Arena* arena = [] {
        Arena* a = new Arena;
        std::atexit([] { TheArena().RegisterForLeakCheck(); });
        return a;
    }();
    return *arena;
}

}  // namespace

void* LowAlloc(size_t bytes) { return TheArena().Allocate(bytes); }

void* LowAllocZeroed(size_t bytes) {
    void* block = LowAlloc(bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
}

void* LowResize(void* block, size_t bytes) {
    if (!block) return LowAlloc(bytes);
    size_t old = TheArena().Requested(block, "LowResize");
    void* moved = LowAlloc(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < bytes ? old : bytes);
    TheArena().Free(block);
    return moved;
}

void LowFree(void* block) {
    if (block) TheArena().Free(block);
}

bool IsLowAddress(const void* address, size_t bytes) {
    uint64_t start = reinterpret_cast<uintptr_t>(address);
    return start <= (uint64_t(1) << 32) && bytes <= (uint64_t(1) << 32) - start;
}

LowArenaStats LowArenaStatistics() { return TheArena().Statistics(); }

void* LowObject::operator new(size_t bytes) {
    void* block = LowAlloc(bytes);
    QX_MemAssert(block != nullptr, 0, block);
    return block;
}

void* LowObject::operator new[](size_t bytes) { return LowObject::operator new(bytes); }

void LowObject::operator delete(void* block) noexcept { LowFree(block); }

void LowObject::operator delete[](void* block) noexcept { LowFree(block); }

}  // namespace platform
