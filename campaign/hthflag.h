// The two multiplayer games' flights. Head-to-head: one aircraft for each
// player on a circle around a meeting point over the theatre's first air
// base. Flag: each side against the first unowned air base, with a
// ready-alert pair for the side with fewer players and one computer
// flight. Both stand on their own so the network game can call them.
#pragma once

#include "campaign/instant.h"

class GenerationRequest;
class SideManager;

namespace hthflag {

inline constexpr int kUnownedSide = 4;
inline constexpr int kFlagMission = 9, kReadyAlertMission = 8, kComputerMission = 13;
inline constexpr int kHeadToHeadHeight = 10000;
// 25 miles, as the single-precision product truncated.
inline constexpr int kDefaultRadius = 40233;

// The circle's radius: HTH_RADIUS (metres, read with atoi) when set.
int HeadToHeadRadius();

// Built by the side opposite the player (the player's own side builds
// nothing): every player's flight in this side's order, the local one
// filed in the theatre under the other side. payload is every flight's
// mission type, start the flights' start position.
void GenerateHeadToHead(SideManager& side, SideManager& other, int payload, int start, FlightRoutes& routes);
// The request gives the start positions (1 without one).
void GenerateFlag(SideManager& side, SideManager& other, const GenerationRequest* request, FlightRoutes& routes);

}  // namespace hthflag
