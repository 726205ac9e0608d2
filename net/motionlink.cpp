/*
 * Connects the motion code to the running program through one replaceable link. The sends quietly
 * do nothing outside a network game, so g_NetConnection is used only after InNetworkGame says yes.
 */
#include "net/motionlink.h"

#include "net/netconn.h"
#include "shell/gameclock.h"

uint32_t MotionLink::GameTime() { return GameClock::GameTime(); }

bool MotionLink::Connected() { return InNetworkGame(); }

void MotionLink::SendState(const WOID& object, uint32_t time, const uint8_t* record, int length) {
    if (InNetworkGame()) g_NetConnection->SendObjectState(object, time, record, length);
}

void MotionLink::Forward(uint8_t type, const WOID& object, uint32_t time, const uint8_t* payload, int length) {
    if (InNetworkGame()) g_NetConnection->Broadcast(NetMessage(type, object, time, payload, length, false), -1, 1);
}

void MotionLink::SendShipControls(const WOID& ship, const int32_t values[3]) {
    if (InNetworkGame()) g_NetConnection->SendShipControls(ship, values);
}

namespace {

MotionLink g_programLink;
MotionLink* g_link = &g_programLink;

}  // namespace

MotionLink& Motion() { return *g_link; }

// The link is borrowed, not owned: it must outlive its use, and be replaced before it is
// destroyed.
void SetMotionLink(MotionLink* link) { g_link = link ? link : &g_programLink; }
