// The game messages on the wire: the 24 types, the exact payload length of
// each of their forms, who may send them and what the host relays, and the
// object state record of type 14.
#pragma once

#include <cstdint>

namespace netwire {

enum Type : uint8_t {
    kReady = 1,
    kAllSynced,
    kLobby,
    kClockRequest,
    kClock,
    kHostHello,
    kCreate,
    kKill,
    kExplode,
    kReserved,
    kSlot,
    kSlotBinding,
    kRadio,
    kObjectState,
    kDamageStatus,
    kFlightConfig,
    kWeaponLock,
    kDetected,
    kCollision,
    kDesignate,
    kRadarSignal,
    kGameEnd,
    kFlightState,
    kShipControls,
};
constexpr int kLastType = kShipControls;

// Payload lengths of the forms.
constexpr int kLobbyLength = 304;
constexpr int kLaunchLength = 17;
constexpr int kEffectLength = 15;
constexpr int kKillLength = 8;
constexpr int kSideLength = 1;
constexpr int kRadioCallLength = 12;
constexpr int kRadioTextLength = 136;
constexpr int kRadioTextField = 128;
constexpr int kStateLength = 69;

// True when length is the payload length of one of the type's forms.
bool FormFits(int type, int length);
// Types the host relays to the other players.
bool Relayed(int type);
// Types only the host sends.
bool FromHostOnly(int type);
// Types about an object, which only the object's owner sends.
bool AboutOwnObject(int type);

// Payload of type 14.
struct ObjectState {
    int32_t position[3] = {};  // 24.8 fixed point
    float matrix[9] = {};
    float auxA = 0;
    float auxB = 0;
    float velocity[3] = {};
    uint8_t flags = 0;  // bit 0 reset, bit 1 gear down, bit 2 the object's flag bit 5
};
void WriteState(const ObjectState& state, uint8_t* out);
// False for a record that is not kStateLength bytes, has a non-finite
// float or a zero matrix row.
bool ReadState(const uint8_t* in, int length, ObjectState* state);

template <class T>
T Get(const uint8_t* at) {
    T value;
    __builtin_memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void Put(uint8_t* at, T value) {
    __builtin_memcpy(at, &value, sizeof value);
}

}  // namespace netwire
