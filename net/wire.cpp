/*
 * Decides which game messages are well formed, who may send them and which the host passes on, and
 * packs and unpacks the object state record. The type predicates are pure functions of the type
 * number and, for FormFits, the length. WriteState and ReadState share one fixed byte layout in
 * the machine's own byte order, so a change to one needs the same change in the other.
 */
#include "net/wire.h"

#include <cmath>

namespace netwire {

// Lengths must match exactly: a kCreate of 17 or 15 bytes passes, one of 16 does not.
bool FormFits(int type, int length) {
    switch (type) {
        case kReady:
        case kAllSynced:
        case kClockRequest:
        case kClock:
        case kHostHello:
        case kExplode: return length == 0;
        case kLobby: return length == kLobbyLength;
        case kCreate: return length == kLaunchLength || length == kEffectLength;
        case kKill: return length == kKillLength || length == kSideLength;
        case kSlot: return length == 1;
        case kSlotBinding: return length == 4;
        case kRadio: return length == kRadioCallLength || length == kRadioTextLength;
        case kObjectState: return length == kStateLength;
        case kDamageStatus: return length == 3;
        case kFlightConfig: return length == 5;
        case kWeaponLock: return length == 9;
        case kDetected: return length == 8;
        case kCollision:
        case kDesignate:
        case kRadarSignal:
        case kFlightState: return length == 4;
        case kGameEnd: return length == 1;
        case kShipControls: return length == 12;
        default: return false;  // 0, 10 (never sent) and above 24
    }
}

bool Relayed(int type) {
    // The range test covers types 13 to 21 by their enum order, so a type inserted between kRadio
    // and kRadarSignal becomes relayed too.
    return type == kCreate || type == kKill || type == kExplode || (type >= kRadio && type <= kRadarSignal) ||
           type == kFlightState || type == kShipControls;
}

bool FromHostOnly(int type) {
    return type == kAllSynced || type == kClock || type == kHostHello || type == kSlot || type == kSlotBinding ||
           type == kGameEnd || type == kFlightState;
}

bool AboutOwnObject(int type) {
    return type == kKill || type == kExplode || type == kObjectState || type == kDamageStatus ||
           type == kFlightConfig || type == kShipControls;
}

// The offsets are running sums: position 0-11, matrix 12-47, the two aux floats 48-55, velocity
// 56-67 and flags at 68, so out needs 69 bytes.
void WriteState(const ObjectState& state, uint8_t* out) {
    for (int i = 0; i < 3; ++i) Put(out + 4 * i, state.position[i]);
    for (int i = 0; i < 9; ++i) Put(out + 12 + 4 * i, state.matrix[i]);
    Put(out + 48, state.auxA);
    Put(out + 52, state.auxB);
    for (int i = 0; i < 3; ++i) Put(out + 56 + 4 * i, state.velocity[i]);
    out[68] = state.flags;
}

// A wrong length leaves state untouched, but the value checks run after the fields are filled, so
// on false the caller must not use state.
bool ReadState(const uint8_t* in, int length, ObjectState* state) {
    if (!in || length != kStateLength) return false;
    for (int i = 0; i < 3; ++i) state->position[i] = Get<int32_t>(in + 4 * i);
    for (int i = 0; i < 9; ++i) state->matrix[i] = Get<float>(in + 12 + 4 * i);
    state->auxA = Get<float>(in + 48);
    state->auxB = Get<float>(in + 52);
    for (int i = 0; i < 3; ++i) state->velocity[i] = Get<float>(in + 56 + 4 * i);
    state->flags = in[68];
    if (!std::isfinite(state->auxA) || !std::isfinite(state->auxB)) return false;
    for (int row = 0; row < 3; ++row) {
        float length2 = 0;
        for (int column = 0; column < 3; ++column) {
            const float v = state->matrix[3 * row + column];
            if (!std::isfinite(v)) return false;
            length2 += v * v;
        }
        // Rows need not have unit length: (2, 0, 0) sums to 4 and passes, (0, 0, 0) is refused.
        if (!(length2 > 0)) return false;
    }
    for (float v : state->velocity)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace netwire
