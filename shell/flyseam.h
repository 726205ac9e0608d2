// The calls the flight makes into parts of the program that are still being
// built: the front end's music stream, the theatre's name and songs, the
// front end's pilot assignment, and the 3-D scene's statistics. The
// campaign's mission and the flight's reports are shell/campflight.h's.
// Each answers as that part does when it has nothing to do; when a part
// arrives, its functions here give way to the real calls named beside them.
#pragma once

#include <cstdint>
#include <vector>

#include "campaign/campaign.h"
#include "platform/wintypes.h"
#include "shell/miscexp.h"

class TheatreDesc;

namespace flyseam {

// ---- the front end's music stream (MiscellaneousMusicStop)
// Stops and deletes the front end's music stream when one plays.
inline void StopFrontEndMusic() { MiscellaneousMusicStop(); }

// ---- the theatre and the briefing of the player's mission
inline const char* TheatreDisplayName(const TheatreDesc* theatre) {
    (void)theatre;
    return "";
}
// The songs of a theatre description: file name and music group.
struct TheatreSong {
    const char* file;
    int group;
};
inline std::vector<TheatreSong> TheatreSongs(const TheatreDesc* theatre) {
    (void)theatre;
    return {};
}
inline void UIAssignPilotsToAircraft(bool assign, int mission) { (void)assign, (void)mission; }
// Campaign clock: cycle end minus cycle start, in seconds.
inline uint32_t CampaignCycleSeconds() {
    Campaign* campaign = Campaign::Instance();
    return campaign ? campaign->Clock()->CycleSeconds() : 0;
}

// ---- the 3-D scene
// The scene's third statistics counter (polygons drawn).
inline int ScenePolygonCount() { return 0; }

}  // namespace flyseam
