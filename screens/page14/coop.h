// Screen 14 in a co-operative network game: the seats, the controller's
// replays and waypoint changes sent to the other machines, and what arrives
// from them. Outside a network game every call here does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/user.h"

namespace page14 {

constexpr int kUserMessageSize = 304;
constexpr UINT kMsgUserMessage = 0x2004, kMsgConnectionLost = 0x2005, kMsgPlayerQuit = 0x2006;
// The chat lines of a quit (with the player's name) and a lost connection.
constexpr int kPlayerQuitText = 4124, kConnectionLostText = 4125;
// The highest altitude a received waypoint may have, in feet: above every
// aircraft's ceiling.
constexpr int kMaxReceivedAltitude = 100000;

// At the first drawing: this player is on the screen, not ready.
void AnnounceSeat();
// A click on seat button 1015-1018.
void SeatClick(int id);
// The controller's clicks that every machine replays, sent before they run.
bool IsReplayedCommand(int id);
void SendReplay(int id);
// The controller's accepted waypoint change, as given to the campaign.
void SendWaypointChange(int index, int formation, int type, int speed, int x, int y, int altitude);

// 0x2004: a received user message of `size` bytes (one of 304 is handled,
// any other is a WARNING and ignored).
void ReceiveUserMessage(const uint8_t* message, size_t size);
// 0x2005 and 0x2006 (the quitting player's 88-byte transport record).
void ConnectionLost();
void PlayerQuit(const uint8_t* record);

}  // namespace page14
