// Where an aircraft parks or taxies on an air base or carrier: one 32-bit
// word, -1 for none.
//   bits 0-5 the air base, 6-8 the runway of its airfield, 9-10 the taxiway
//             of that runway, 11-12 the parkway of that taxiway, 13-14 the
//             parking lot of that parkway, 15-22 the space in the lot,
//   bits 23-25 location (0 none, 1 in air, 2 runway, 3 taxiway, 4 parkway,
//             5 parking lot, 6 space),
//   bits 26-29 taxi step (0 finish, 1 park, 2 entry, 3 funnel, 4 taxi; on a
//             taxiway or parkway the index of the current roadpoint),
//   bit 30 the space stands on the ground (a ramp or a tree, not a pile),
//   bit 31 the aircraft's own mark, cleared by a new runway assignment.
#pragma once

#include <cstdint>

class ParkID {
public:
    static constexpr int32_t kNullValue = -1;
    enum : int { kNone = 0, kInAir = 1, kRunway = 2, kTaxiway = 3, kParkway = 4, kParkLot = 5, kSpace = 6 };
    enum : int { kFinish = 0, kPark = 1, kEntry = 2, kFunnel = 3, kTaxi = 4 };
    // The most of each the fields can name.
    static constexpr int kMaxBases = 64, kMaxRunways = 8, kMaxChildren = 4, kMaxSpaces = 256, kMaxSteps = 16;

    constexpr ParkID() = default;
    static constexpr ParkID FromValue(int32_t value) {
        ParkID id;
        id.value_ = value;
        return id;
    }
    static const ParkID& Null() {
        static constexpr ParkID null;
        return null;
    }

    constexpr int32_t Value() const { return value_; }
    constexpr bool IsNull() const { return value_ == kNullValue; }
    constexpr int Location() const { return (static_cast<uint32_t>(value_) >> 23) & 7; }
    constexpr int Step() const { return (static_cast<uint32_t>(value_) >> 26) & 15; }
    constexpr int32_t Indices() const { return value_ & 0x7FFFFF; }
    constexpr int Base() const { return Field(0, 6); }
    constexpr int Runway() const { return Field(6, 3); }
    constexpr int Taxiway() const { return Field(9, 2); }
    constexpr int Parkway() const { return Field(11, 2); }
    constexpr int Lot() const { return Field(13, 2); }
    constexpr int Space() const { return Field(15, 8); }
    constexpr bool Ground() const { return Field(30, 1) != 0; }
    constexpr bool Mark() const { return Field(31, 1) != 0; }
    constexpr void SetBase(int v) { SetField(0, 6, v); }
    constexpr void SetRunway(int v) { SetField(6, 3, v); }
    constexpr void SetTaxiway(int v) { SetField(9, 2, v); }
    constexpr void SetParkway(int v) { SetField(11, 2, v); }
    constexpr void SetLot(int v) { SetField(13, 2, v); }
    constexpr void SetSpace(int v) { SetField(15, 8, v); }
    constexpr void SetLocation(int v) { SetField(23, 3, v); }
    constexpr void SetStep(int v) { SetField(26, 4, v); }
    constexpr void SetGround(bool on) { SetField(30, 1, on ? 1 : 0); }
    constexpr void SetMark(bool on) { SetField(31, 1, on ? 1 : 0); }
    friend constexpr bool operator==(ParkID, ParkID) = default;

    // Eight-character labels for logs.
    const char* LocationName() const;
    const char* StepName() const;

private:
    constexpr int Field(int shift, int bits) const {
        return static_cast<int>((static_cast<uint32_t>(value_) >> shift) & ((1u << bits) - 1));
    }
    constexpr void SetField(int shift, int bits, int v) {
        const uint32_t mask = ((1u << bits) - 1) << shift;
        value_ = static_cast<int32_t>((static_cast<uint32_t>(value_) & ~mask) | ((static_cast<uint32_t>(v) << shift) & mask));
    }

    int32_t value_ = kNullValue;
};
