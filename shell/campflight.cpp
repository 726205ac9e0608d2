/*
 * Routes a flight to one of two missions and carries its reports back. FliesTestMission is asked
 * again on each call and nothing is cached here, so the answer follows the game type as it
 * changes. Mission and PlayerId pick their source by that answer, while selecting, logging,
 * recording hours and evaluating do nothing when it is true. Without a campaign the answer is
 * true, which is why code that got a false answer may use Campaign::Instance() unchecked.
 */
#include "shell/campflight.h"

#include <map>
#include <string>

#include "campaign/campaign.h"
#include "campaign/side.h"
#include "campaign/testmission.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/switches.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"

namespace campflight {

namespace {

// Joins side, group type, group number and member with slashes: side 1, type 2, group 3, member 4
// reads 1/2/3/4.
std::string IdText(const WOID& id) {
    if (id.IsNull()) return "none";
    return std::to_string(id.Side()) + "/" + std::to_string(id.GroupType()) + "/" + std::to_string(id.GroupNumber()) +
           "/" + std::to_string(id.Member());
}

// The number stands alone when the campaign gives no name, or an empty one, for the type.
std::string MissionText(const Campaign& campaign, int type) {
    const char* name = campaign.MissionName(type);
    return std::to_string(type) + (name && *name ? std::string(" (") + name + ")" : std::string());
}

// Kills and losses of a side's last turn by kind: aircraft of the player
// squadron's type, others, own losses.
void LogSideResults(const Campaign& campaign, int sideNumber) {
    const SideManager* side = campaign.Side(sideNumber);
    if (!side) return;
    // The total adds the two kill lists: 3 of the player's type and 2 others log as 5 kills (3 of
    // the player's type).
    debug("STATUS: Campaign: side %d: %zu kills (%zu of the player's type), %zu losses, score %d\n", sideNumber,
          side->PlayerTypeKills().size() + side->OtherKills().size(), side->PlayerTypeKills().size(),
          side->OwnLosses().size(), side->Score());
}

}  // namespace

bool FliesTestMission() {
    if (switches::Flag("VEXTESTMISSION")) return true;
    const Campaign* campaign = Campaign::Instance();
    // Mission and PlayerId rely on this: a false result implies that a campaign exists.
    if (!campaign) return true;
    // Before its start-up selects it, the game type is the mission settings'.
    int type = campaign->GenerationType();
    // Without mission settings the type stays kNone and the test mission flies.
    if (type == Campaign::kNone)
        if (const MissionSettings* mission = PlayerMissionSettings()) type = mission->GenerationType();
    return type == Campaign::kNone;
}

TheatreMan* Mission() {
    // May be null here; the test mission's path below checks it before use.
    Campaign* campaign = Campaign::Instance();
    if (!FliesTestMission()) return campaign->TheatreMan();
    // The test mission's flight has the campaign load the data set's theatre
    // when no start-up generated it, so the campaign's geography is there.
    if (campaign && campaign->TheatreMan() && campaign->TheatreMan()->NodeCount() == 0 &&
        FileSettings::Find(Campaign::kTheatreFile, false))
        campaign->LoadTheatre();
    return TestMission();
}

bool MissionUnreadable() { return FliesTestMission() && TestMissionUnreadable(); }

WOID PlayerId() {
    if (FliesTestMission()) return TestMissionPlayerId(TestMission());
    return Campaign::Instance()->PlayerId();
}

void SelectAndTakeOff(int mission, int player) {
    Campaign* campaign = Campaign::Instance();
    if (!campaign || FliesTestMission()) return;
    const Squadron* squadron = campaign->PlayerSquadron(campaign->PlayerSide());
    if (!squadron || squadron->NumFlights() == 0) {
        // Nothing to select: the briefing would end the program.
        debug("ERROR: Flight: the player's squadron has no mission to fly\n");
        return;
    }
    // The selection comes first because the take-off applies to the mission selected.
    campaign->PlayerBriefing()->SelectPlayerMission(mission, player);
    campaign->PlayerBriefing()->Takeoff();
}

void LogMission() {
    if (FliesTestMission()) return;
    Campaign* campaign = Campaign::Instance();
    const TheatreMan* theatre = campaign ? campaign->TheatreMan() : nullptr;
    if (!theatre) return;
    for (int side = 1; side <= 2; ++side) {
        // Ordered by key, so the types are logged in ascending order.
        std::map<int, int> byType;
        // A null flight is left out of the counts by type, though the logged total still includes
        // it.
        for (int i = 0; i < theatre->FlightCount(side); ++i)
            if (const AirTaskingOrderElement* flight = theatre->FlightAt(side, i)) ++byType[flight->Mission()];
        std::string text;
        for (const auto& [type, count] : byType)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " of type " + std::to_string(type);
        debug("STATUS: Campaign: side %d flies %d missions: %s\n", side, theatre->FlightCount(side),
              text.empty() ? "none" : text.c_str());
    }
    const SideManager* side = campaign->Side(campaign->PlayerSide());
    const AirTaskingOrderElement* flight = side ? side->PlayerFlight() : nullptr;
    if (!flight) {
        debug("STATUS: Campaign: no player's mission\n");
        return;
    }
    // A flight may have no target. The strings made in the call below live until the whole
    // statement ends, so their c_str pointers stay valid for debug. The start time is divided down
    // to whole seconds: 90500 logs as 90.
    const MissionTarget* target = flight->Target();
    debug("STATUS: Campaign: player's mission: type %s, flight %s, %d aircraft, target %s, take-off at %d s, %d "
          "waypoints\n",
          MissionText(*campaign, flight->Mission()).c_str(), IdText(flight->Id()).c_str(), flight->Assigned(),
          target ? IdText(target->TargetId()).c_str() : "none", flight->StartTime() / 1000,
          flight->Waypoints().Count());
}

void RecordPlayerFlightHours(uint32_t seconds) {
    Campaign* campaign = Campaign::Instance();
    if (campaign && !FliesTestMission()) campaign->RecordPlayerFlightHours(seconds);
}

void EvaluateMission(uint32_t gameTime, bool flownToEnd, int forcedResult) {
    Campaign* campaign = Campaign::Instance();
    if (!campaign || FliesTestMission()) return;
    debug("STATUS: Campaign: the mission ended at %u s%s\n", gameTime / 1000, flownToEnd ? ", flown to its end" : "");
    // Runs before the sides are logged, so the lines below show kills, losses and scores as the
    // evaluation left them. The game time and flownToEnd only reach the log; forcedResult is what
    // the campaign gets.
    const CampaignManager::Outcome outcome = campaign->EvaluateMission(forcedResult);
    for (int side = 1; side <= 2; ++side) LogSideResults(*campaign, side);
    // Indexed by the campaign state; the range check below keeps a state outside 0 to 3 from
    // reading past the array.
    static const char* const kStates[] = {"won by Blue", "won by Red", "stalemate", "running"};
    const int state = campaign->CampaignState();
    debug("STATUS: Campaign: outcome %d, winner %d, campaign state %d (%s)\n", outcome.outcome, outcome.winner, state,
          state >= 0 && state <= 3 ? kStates[state] : "unknown");
}

}  // namespace campflight
