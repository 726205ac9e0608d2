// What the predictors and ghosts need of the rest of the program: the game
// clock, whether a network game is connected, and the sends of the states
// and of the events a remote object's owner must hear. The program's
// connection answers by default; tests install their own.
#pragma once

#include <cstdint>

#include "shell/woid.h"

// Bits of the state record's flag byte.
namespace statebits {
constexpr uint8_t kReset = 1;
constexpr uint8_t kGearDown = 2;
constexpr uint8_t kMirrored = 4;  // the object's flag bit 5
}  // namespace statebits

class MotionLink {
public:
    virtual ~MotionLink() = default;

    virtual uint32_t GameTime();
    virtual bool Connected();
    // Message 14, queued: the host to every other player, a client to the
    // host.
    virtual void SendState(const WOID& object, uint32_t time, const uint8_t* record, int length);
    // Messages 18 and 21, queued, to every player but the local one.
    virtual void Forward(uint8_t type, const WOID& object, uint32_t time, const uint8_t* payload, int length);
    // Message 24, queued, to every player but the local one.
    virtual void SendShipControls(const WOID& ship, const int32_t values[3]);
};

// The link in use; never null.
MotionLink& Motion();
// Null goes back to the program's connection.
void SetMotionLink(MotionLink* link);
