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
#include "shell/miscexp.h"
#include "shell/woid.h"

class TheatreDesc;

namespace flyseam {

// ---- the front end's music stream (MiscellaneousMusicStop)
// Stops and deletes the front end's music stream when one plays.
inline void StopFrontEndMusic() { MiscellaneousMusicStop(); }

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
// The flight start-up's set-up of the campaign, through the facade.
template <class F>
void WithCampaign(F&& f) {
    if (Campaign* campaign = Campaign::Instance()) f(*campaign);
}
inline void CampaignSelectTheatre(int theatre) {
    WithCampaign([&](Campaign& c) { c.SelectTheatre(theatre); });
}
inline void CampaignSetNumberOfPlayers(int count) {
    WithCampaign([&](Campaign& c) { c.SetNumberOfPlayers(count); });
}
inline void CampaignSetServerStatus(int status) {
    WithCampaign([&](Campaign& c) { c.SetServerStatus(status); });
}
inline void CampaignSetPlayerNumber(int number) {
    WithCampaign([&](Campaign& c) { c.SetPlayerNumber(number); });
}
inline void CampaignSetPlayerSide(int side) {
    WithCampaign([&](Campaign& c) { c.SetPlayerSide(side); });
}
inline void CampaignGenerateTheatre() {
    WithCampaign([](Campaign& c) { c.GenerateTheatre(); });
}
// No missions of the campaign's own yet: the generation's clock, weather
// and seeds, while the flight flies the test mission.
inline void CampaignGenerateMission() {
    WithCampaign([](Campaign& c) { c.GenerateMission(); });
}
// Briefing::SelectPlayerMission on the campaign's player briefing.
inline void BriefingSelectPlayerMission(int mission, int player) { (void)mission, (void)player; }
inline void BriefingTakeoff() {}
inline void UIAssignPilotsToAircraft(bool assign, int mission) { (void)assign, (void)mission; }
// The world-object id of the player's aircraft (Campaign::PlayerId): while
// the campaign makes no missions, the player's seat in the test mission.
inline WOID CampaignPlayerId() { return TestMissionPlayerId(TestMission()); }
// The campaign's mission: the theatre's groups the object manager builds;
// the test mission of the data set until the campaign makes its own. Its
// flight has the campaign load the data set's theatre when no start-up
// generated it (instant action's does), so the campaign's geography is there.
inline MissionTheatre* CampaignMission() {
    Campaign* campaign = Campaign::Instance();
    if (campaign && campaign->TheatreMan() && campaign->TheatreMan()->NodeCount() == 0 &&
        FileSettings::Find(Campaign::kTheatreFile, false))
        campaign->LoadTheatre();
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
