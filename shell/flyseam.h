// The calls the flight makes into parts of the program that are still being
// built: the front end's music stream, the campaign's mission set-up and
// the theatre's songs, and the 3-D scene's statistics.
// Each answers as that part does when it has nothing to do; when a part
// arrives, its functions here give way to the real calls named beside them.
#pragma once

#include <cstdint>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/testmission.h"
#include "outside/settings/settings.h"
#include "platform/wintypes.h"
#include "shell/woid.h"

class TheatreDesc;

namespace flyseam {

// ---- the front end's music stream (MiscellaneousMusicStop)
// Stops and deletes the front end's music stream when one plays.
inline void StopFrontEndMusic() {}

// ---- the campaign and the briefing of the player's mission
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
inline void CampaignSelectTheatre(int theatre) { (void)theatre; }
inline void CampaignSetNumberOfPlayers(int count) { (void)count; }
inline void CampaignSetServerStatus(int status) { (void)status; }
inline void CampaignSetPlayerNumber(int number) { (void)number; }
inline void CampaignSetPlayerSide(int side) { (void)side; }
inline void CampaignGenerateTheatre() {
    if (Campaign* campaign = Campaign::Instance()) campaign->GenerateTheatre();
}
inline void CampaignGenerateMission() {}
// Briefing::SelectPlayerMission on the campaign's player briefing.
inline void BriefingSelectPlayerMission(int mission, int player) { (void)mission, (void)player; }
inline void BriefingTakeoff() {}
inline void UIAssignPilotsToAircraft(bool assign, int mission) { (void)assign, (void)mission; }
// The world-object id of the player's aircraft (Campaign::PlayerId): while
// the campaign makes no missions, the player's seat in the test mission.
inline WOID CampaignPlayerId() { return TestMissionPlayerId(TestMission()); }
// The campaign's mission: the theatre's groups the object manager builds;
// the test mission of the data set until the campaign makes its own. Its
// flight has the campaign generate the data set's theatre when no start-up
// did (instant action's does), so the campaign's geography is there.
inline MissionTheatre* CampaignMission() {
    Campaign* campaign = Campaign::Instance();
    if (campaign && campaign->TheatreMan() && campaign->TheatreMan()->NodeCount() == 0 &&
        FileSettings::Find(Campaign::kTheatreFile, false))
        campaign->GenerateTheatre();
    return TestMission();
}
// True when the campaign's mission exists but cannot be read.
inline bool CampaignMissionUnreadable() { return TestMissionUnreadable(); }
// Campaign clock: cycle end minus cycle start, in seconds.
inline uint32_t CampaignCycleSeconds() {
    Campaign* campaign = Campaign::Instance();
    return campaign ? campaign->Clock()->CycleSeconds() : 0;
}
inline void CampaignRecordPlayerFlightHours(uint32_t seconds) { (void)seconds; }
inline void CampaignEvaluateMission(uint32_t gameTime, bool flownToEnd, int forcedResult) {
    (void)gameTime, (void)flownToEnd, (void)forcedResult;
}

// ---- the 3-D scene
// The scene's third statistics counter (polygons drawn).
inline int ScenePolygonCount() { return 0; }

}  // namespace flyseam
