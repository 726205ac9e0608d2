// Where an aircraft parks or taxies on an air base or carrier: one 32-bit
// word, -1 for none.
//   bits 0-22 the place's indices within its air base (packed and read by
//             the airfield model and traffic control),
//   bits 23-25 location (0 none, 1 in air, 2 runway, 3 taxiway, 4 parkway,
//             5 parking lot, 6 space),
//   bits 26-29 taxi step (0 finish, 1 park, 2 entry, 3 funnel, 4 taxi).
#pragma once

#include <cstdint>

class ParkID {
public:
    static constexpr int32_t kNullValue = -1;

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
    friend constexpr bool operator==(ParkID, ParkID) = default;

    // Eight-character labels for logs.
    const char* LocationName() const;
    const char* StepName() const;

private:
    int32_t value_ = kNullValue;
};
