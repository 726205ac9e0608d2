// Identifiers of world objects and groups, their 16-bit compact form, and the
// pool of identifiers for objects made during a flight (weapons, effects), so
// that every machine of a network game names them alike.
#pragma once

#include <cstdint>

// One 32-bit word, compared and sent as a whole:
//   bits 0-2 group type (1 flight, 2 placed, 3 static, 4 battle group,
//            5 strike package; 0 run-time object), bit 3 run-time id,
//            bits 4-7 side, bits 8-15 member (255 = the group itself),
//   bit 16 side-independent (matches ids of any side), bits 17-31 group
//   number.
// A plain value: copies never touch the pool. The object that allocated a
// run-time id gives it back with ReleaseRuntime.
class WOID {
public:
    static constexpr uint32_t kNullWord = 0xFFFEFFF0;
    static constexpr int kGroupMember = 255;

    constexpr WOID() = default;
    static constexpr WOID FromWord(uint32_t word) {
        WOID id;
        id.word_ = word;
        return id;
    }
    static const WOID& Null() {
        static constexpr WOID null;
        return null;
    }

    constexpr uint32_t Word() const { return word_; }

    // Packs an id with the run-time and side-independent flags clear.
    void Set(int groupType, int side, int groupNumber, int member) {
        word_ = (static_cast<uint32_t>(groupNumber & 0x7FFF) << 17) | (static_cast<uint32_t>(member & 0xFF) << 8) |
                (static_cast<uint32_t>(side & 0xF) << 4) | static_cast<uint32_t>(groupType & 7);
    }

    constexpr int GroupType() const { return word_ & 7; }
    constexpr bool IsRuntime() const { return (word_ & 8) != 0; }
    constexpr int Side() const { return (word_ >> 4) & 0xF; }
    constexpr int Member() const { return (word_ >> 8) & 0xFF; }
    constexpr int GroupNumber() const { return static_cast<int>(word_ >> 17); }
    constexpr bool SideIndependent() const { return (word_ & 0x10000) != 0; }
    constexpr bool IsNull() const { return word_ == kNullWord; }

    void SetSide(int side) { word_ = (word_ & ~0xF0u) | (static_cast<uint32_t>(side & 0xF) << 4); }
    void SetSideIndependent(bool on) { word_ = on ? word_ | 0x10000u : word_ & ~0x10000u; }

    // Equal words; with either id side-independent the side (and the flag
    // itself) is ignored, so such an id matches the ids of every side.
    friend constexpr bool operator==(WOID a, WOID b) {
        if (((a.word_ | b.word_) & 0x10000) == 0) return a.word_ == b.word_;
        return (a.word_ & 0xFFFEFF0F) == (b.word_ & 0xFFFEFF0F);
    }

    // Takes an id from the pool: member 0, group type 0, run-time flag, the
    // pool's id as group number; side and side-independent flag kept. The
    // null id when the pool is empty.
    void AllocateRuntime();
    // Gives a run-time id back to the pool and becomes the null id; nothing
    // for other ids. Only the id's owner calls it.
    void ReleaseRuntime();
    // The player whose pool made a run-time id; 255 for other ids.
    constexpr int RuntimePlayer() const { return IsRuntime() ? GroupNumber() >> 10 : 255; }

private:
    uint32_t word_ = kNullWord;
};

static_assert(sizeof(WOID) == 4);

// 16 bits: group number in bits 6-15, the low three bits of the member in
// bits 3-5.
class CompactId {
public:
    constexpr CompactId() = default;
    static constexpr CompactId FromWOID(WOID id) {
        CompactId c;
        c.value_ = static_cast<uint16_t>(((id.GroupNumber() & 0x3FF) << 6) | ((id.Member() & 7) << 3));
        return c;
    }
    void Clear() { value_ = 0; }
    constexpr uint16_t Value() const { return value_; }
    friend constexpr bool operator==(CompactId, CompactId) = default;

private:
    uint16_t value_ = 0;
};

// The pool of 1024 run-time ids of the local player: an id is
// player << 10 | slot.
class NetIds {
public:
    static constexpr int kSlots = 1024;

    // All slots free, player 0 (at the start of each flight).
    static void Reset();
    static void SetLocalPlayer(int player);
    static int LocalPlayer();
    static int FreeCount();
    // The first free slot at or after the rotating position, as an id; 0 when
    // none is free (player 0's slot 0 is 0 as well: check FreeCount first).
    static uint16_t Allocate();
    // Marks the id's slot free. Ids of other players and slots already free
    // are left alone.
    static void Free(uint16_t id);
};
