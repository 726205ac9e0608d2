// The four classification bytes of a world object:
//   byte 0 state bits (0 in the database, 1 queued for deletion, 2 a human
//          player's aircraft, 3 simulated here, 4 the type has a radar,
//          5 on the ground),
//   byte 1 status in bits 0-1 (1 alive, 2 dead, 3 either), radar in bits 2-3
//          (1 on, 2 off, 3 either), function bits in 4-6,
//   byte 2 category bits (1 aircraft, 2 ground force, 4 weapon, 8 effect,
//          16 passive, 32 naval vessel; 127 any),
//   byte 3 subcategory bits (meaning per category; 255 any).
#pragma once

#include <cstdint>

class WOFlags {
public:
    enum Category : uint8_t {
        kAircraft = 1,
        kGroundForce = 2,
        kWeapon = 4,
        kEffect = 8,
        kPassive = 16,
        kNaval = 32,
        kAnyCategory = 127
    };
    enum Status : uint8_t { kAlive = 1, kDead = 2, kAnyStatus = 3 };
    enum Radar : uint8_t { kRadarOn = 1, kRadarOff = 2, kAnyRadar = 3 };
    enum StateBit : uint8_t {
        kInDatabase = 1,
        kQueuedForDeletion = 2,
        kPlayer = 4,
        kLocal = 8,
        kHasRadar = 16,
        kOnGround = 32
    };

    constexpr WOFlags() = default;
    static constexpr WOFlags FromBytes(uint8_t state, uint8_t status, uint8_t category, uint8_t subcategory) {
        WOFlags f;
        f.bytes_[0] = state;
        f.bytes_[1] = status;
        f.bytes_[2] = category;
        f.bytes_[3] = subcategory;
        return f;
    }

    // Byte 0: bits 3 and 5 set, 0-2 and 4 clear, 6-7 kept; alive, radar
    // off, the function; category and subcategory.
    void Set(int category, int subcategory, int function) {
        bytes_[0] = static_cast<uint8_t>((bytes_[0] & 0xC0) | kLocal | kOnGround);
        bytes_[1] = static_cast<uint8_t>(((function & 7) << 4) | (kRadarOff << 2) | kAlive);
        bytes_[2] = static_cast<uint8_t>(category);
        bytes_[3] = static_cast<uint8_t>(subcategory);
    }
    // The same from an object type's classification, with its radar flag and
    // bits 6-7 clear.
    static WOFlags FromObjectType(int category, int subcategory, int function, bool radar) {
        WOFlags f;
        f.Set(category, subcategory, function);
        if (radar) f.bytes_[0] |= kHasRadar;
        return f;
    }

    constexpr uint8_t State() const { return bytes_[0]; }
    constexpr bool HasState(StateBit bit) const { return (bytes_[0] & bit) != 0; }
    void SetState(StateBit bit, bool on) { bytes_[0] = static_cast<uint8_t>(on ? bytes_[0] | bit : bytes_[0] & ~bit); }
    constexpr int StatusBits() const { return bytes_[1] & 3; }
    void SetStatusBits(int status) { bytes_[1] = static_cast<uint8_t>((bytes_[1] & ~3) | (status & 3)); }
    constexpr int RadarBits() const { return (bytes_[1] >> 2) & 3; }
    void SetRadarBits(int radar) { bytes_[1] = static_cast<uint8_t>((bytes_[1] & ~0x0C) | ((radar & 3) << 2)); }
    constexpr int Function() const { return (bytes_[1] >> 4) & 7; }
    constexpr int CategoryBits() const { return bytes_[2]; }
    constexpr int SubCategory() const { return bytes_[3]; }
    constexpr uint8_t Byte(int i) const { return bytes_[i]; }
    // The four bytes as one word, byte 0 lowest (as stored and sent).
    constexpr uint32_t Word() const {
        return bytes_[0] | uint32_t{bytes_[1]} << 8 | uint32_t{bytes_[2]} << 16 | uint32_t{bytes_[3]} << 24;
    }
    static constexpr WOFlags FromWord(uint32_t word) {
        return FromBytes(static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                         static_cast<uint8_t>(word >> 24));
    }

    // Every category and subcategory bit lies within the masks (an empty byte
    // always does).
    constexpr bool Within(int categoryMask, int subcategoryMask) const {
        return (bytes_[2] & ~categoryMask) == 0 && (bytes_[3] & ~subcategoryMask) == 0;
    }
    constexpr bool WithinFunction(int categoryMask, int subcategoryMask, int functionMask) const {
        return Within(categoryMask, subcategoryMask) && (Function() & ~functionMask) == 0;
    }

    friend constexpr bool operator==(const WOFlags&, const WOFlags&) = default;

    // One line to the debug output naming radar, status, category,
    // subcategory and function.
    void Dump() const;

private:
    uint8_t bytes_[4] = {};
};

static_assert(sizeof(WOFlags) == 4);
