/*
 * Manages the numbers of objects made during a flight, in one pool shared by the whole program.
 * AllocateRuntime packs a pool number into the id's word and ReleaseRuntime hands it back. Reset
 * also returns to player 0, so SetLocalPlayer must follow it before ids are allocated.
 */
#include "shell/woid.h"

#include <bit>

namespace {

// A set bit marks a free slot.
struct Pool {
    uint32_t freeMap[NetIds::kSlots / 32];
    int freeCount = NetIds::kSlots;
    int next = 0;  // the rotating position
    int player = 0;
    uint16_t base = 0;

    constexpr Pool() : freeMap{} {
        for (uint32_t& word : freeMap) word = ~0u;
    }
};

constinit Pool pool;

bool IsFree(int slot) { return (pool.freeMap[slot >> 5] >> (slot & 31)) & 1u; }

// The first free slot at or after from, wrapping; -1 when none is.
int FindFree(int from) {
    for (int n = 0; n < NetIds::kSlots; ++n) {
        const int slot = (from + n) % NetIds::kSlots;
        const uint32_t word = pool.freeMap[slot >> 5] >> (slot & 31);
        // The shift dropped the slots below this one, so the count of zeros is the distance to the
        // next free slot.
        if (word != 0) return slot + std::countr_zero(word);
        // Skips the rest of a used-up word: from slot 5, n becomes 26 and the loop's step makes it
        // 27, which is slot 32.
        n += 31 - (slot & 31);
    }
    return -1;
}

}  // namespace

void NetIds::Reset() { pool = Pool(); }

void NetIds::SetLocalPlayer(int player) {
    pool.player = player;
    pool.base = static_cast<uint16_t>(player << 10);
}

int NetIds::LocalPlayer() { return pool.player; }

int NetIds::FreeCount() { return pool.freeCount; }

uint16_t NetIds::Allocate() {
    const int slot = FindFree(pool.next);
    if (slot < 0) return 0;
    pool.freeMap[slot >> 5] &= ~(1u << (slot & 31));
    --pool.freeCount;
    // Moving on past the slot just given keeps a freed number from being reused at once.
    const int next = FindFree((slot + 1) % kSlots);
    if (next >= 0) pool.next = next;
    return static_cast<uint16_t>(slot | pool.base);
}

void NetIds::Free(uint16_t id) {
    // Another machine's id names a slot of its own pool, not of ours.
    if ((id & ~0x3FF) != pool.base) return;
    const int slot = id & 0x3FF;
    if (IsFree(slot)) return;
    pool.freeMap[slot >> 5] |= 1u << (slot & 31);
    ++pool.freeCount;
}

void WOID::AllocateRuntime() {
    if (NetIds::FreeCount() == 0) {
        *this = Null();
        return;
    }
    const uint32_t id = NetIds::Allocate();
    // The mask keeps the side and the side-independent flag.
    word_ = (id << 17) | (word_ & 0x100F0u) | 8u;
}

void WOID::ReleaseRuntime() {
    if (!IsRuntime()) return;
    NetIds::Free(static_cast<uint16_t>(GroupNumber()));
    *this = Null();
}
