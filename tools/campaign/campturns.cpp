// campturns: a whole campaign headless, as the front end and the flights
// play it: the game type on the data set's theatre 0 with a fixed seed, the
// theatre generated, then per turn the missions generated, the player's
// first mission selected and taken off, a scripted loss on each side
// reported to the campaign (an aircraft of each side's first flight, the
// enemy's shot down by the player's flight, and a member of each side's
// first placed group), the turn evaluated and saved as turn<N>.tag, and the
// campaign stepped. Game types other than the campaigns generate one turn
// and save it; a configurable mission (8) is configured from a request of
// one squadron a side, then regenerated. The campaign's log goes to
// campturns.log, the first turn's (stage, percent) progress to
// progress.txt, both in the output folder.
//   campturns <data set> <output folder> <turns> <seed> [game type]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "tools/campaign/campsession.h"

namespace {

std::FILE* g_log = nullptr;
std::vector<std::pair<int, int>>* g_progress = nullptr;

void ToLog(const char* line, void*) {
    if (!g_log) return;
    std::fputs(line, g_log);
    std::fputc('\n', g_log);
}

void RecordProgress(int stage, int percent) {
    if (g_progress) g_progress->emplace_back(stage, percent);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A loss the flight would report: the victim's id and type, the other side
// the killer; with a killer flight, its lead made the kill.
void ReportLoss(Campaign& campaign, WOID victim, int victimType, int victimSide,
                const AirTaskingOrderElement* killer = nullptr) {
    if (victim.IsNull()) return;
    DestructionRecord record;
    record.victim = victim;
    record.victimDamage = 100;
    record.victimType = static_cast<int16_t>(victimType);
    record.killerSide = static_cast<int8_t>(3 - victimSide);
    record.kind = DestructionRecord::kWeapon;
    if (killer) {
        record.aggressor.Set(killer->Id().GroupType(), killer->Id().Side(), killer->Id().GroupNumber(), 0);
        record.aggressorType = static_cast<int16_t>(killer->AircraftType());
    }
    campaign.RecordDestruction(record);
}

void ScriptedKills(Campaign& campaign) {
    const TheatreMan& theatre = *campaign.TheatreMan();
    const SideManager* playerSide = campaign.Side(campaign.PlayerSide());
    const AirTaskingOrderElement* playerFlight = playerSide ? playerSide->PlayerFlight() : nullptr;
    for (int side = 1; side <= 2; ++side) {
        if (const AirTaskingOrderElement* flight = theatre.FlightCount(side) > 0 ? theatre.FlightAt(side, 0) : nullptr) {
            WOID id;
            id.Set(flight->Id().GroupType(), flight->Id().Side(), flight->Id().GroupNumber(), 0);
            // The enemy's aircraft falls to the player's flight.
            ReportLoss(campaign, id, flight->AircraftType(), side,
                       side != campaign.PlayerSide() ? playerFlight : nullptr);
        }
        if (const PlacedGroup* group = theatre.PlacedGroupCount(side) > 0 ? theatre.PlacedGroupAt(side, 0) : nullptr) {
            WOID id;
            id.Set(group->Id().GroupType(), group->Id().Side(), group->Id().GroupNumber(), 0);
            ReportLoss(campaign, id, 0, side);
        }
    }
}

// Each side's planned missions by type, as "type x count".
void LogMissionTypes(const Campaign& campaign, int turn) {
    const TheatreMan& theatre = *campaign.TheatreMan();
    for (int side = 1; side <= 2; ++side) {
        std::map<int, int> byType;
        for (int i = 0; i < theatre.FlightCount(side); ++i)
            if (const AirTaskingOrderElement* flight = theatre.FlightAt(side, i)) ++byType[flight->Mission()];
        std::string text;
        for (const auto& [type, count] : byType)
            text += " " + std::to_string(type) + "x" + std::to_string(count);
        debug("campturns: turn %d: side %d missions:%s\n", turn, side, text.empty() ? " none" : text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: campturns <data set> <output folder> <turns> <seed> [game type]\n");
        return 2;
    }
    const std::string out = argv[2];
    const long turns = std::strtol(argv[3], nullptr, 10);
    const long seed = std::strtol(argv[4], nullptr, 10);
    const long type = argc == 6 ? std::strtol(argv[5], nullptr, 10) : long{Campaign::kCampaign1};
    if (turns < 1 || turns > 100 || seed < 0 || seed > 65535) {
        std::fprintf(stderr, "campturns: 1-100 turns, seed 0-65535\n");
        return 2;
    }
    g_log = std::fopen((out + "/campturns.log").c_str(), "w");
    if (!g_log) {
        std::fprintf(stderr, "campturns: %s/campturns.log cannot be written\n", out.c_str());
        return 1;
    }
    debug_set_sink(ToLog, nullptr);
    std::vector<std::pair<int, int>> progress;
    int status = 1;
    {
        campsession::Session session(argv[1], out + "/vexsettings.ini");
        if (session.Ok()) {
            Campaign& campaign = session.Get();
            campaign.SetRandomSeed(static_cast<uint16_t>(seed));
            campaign.SelectGenerationType(static_cast<int>(type));
            campaign.SelectTheatre(0);
            campaign.SetNumberOfPlayers(1);
            campaign.SetServerStatus(1);
            campaign.SetPlayerNumber(0);
            campaign.SetPlayerSide(2);
            // A configurable mission flies what its request asks: here a
            // squadron of each side's first aircraft type.
            GenerationRequest request;
            if (type == Campaign::kConfigurable) {
                request.SetTheatreId(0);
                request.SetRandomSeed(static_cast<uint16_t>(seed));
                request.SetUseSide(1, true);
                request.SetUseSide(2, true);
                request.SideDetails(1)->AddSquadron(2, 4);
                request.SideDetails(2)->AddSquadron(1, 4);
                campaign.GenerateConfigurableMission(&request);
            } else {
                campaign.GenerateTheatre();
            }
            const bool campaignGame = type == Campaign::kCampaign1 || type == Campaign::kCampaign2;
            status = 0;
            for (int turn = 1; turn <= (campaignGame ? turns : 1); ++turn) {
                debug("campturns: turn %d\n", turn);
                if (turn == 1) {
                    g_progress = &progress;
                    campaignprogress::SetHandler(RecordProgress);
                }
                // A configurable mission is generated from its request, and
                // made again from it when the player asks for new missions.
                if (type != Campaign::kConfigurable)
                    campaign.GenerateMission();
                else
                    campaign.RegenerateMissions();
                campaignprogress::SetHandler(nullptr);
                g_progress = nullptr;
                LogMissionTypes(campaign, turn);
                const Squadron* squadron = campaign.PlayerSquadron(campaign.PlayerSide());
                if (squadron && squadron->NumFlights() > 0) {
                    campaign.PlayerBriefing()->SelectPlayerMission(0, 0);
                    campaign.PlayerBriefing()->Takeoff();
                } else {
                    debug("campturns: turn %d: the player's squadron has no mission\n", turn);
                }
                if (campaignGame) {
                    ScriptedKills(campaign);
                    const CampaignManager::Outcome outcome = campaign.EvaluateMission(-1);
                    debug("campturns: turn %d: outcome %d, winner %d, state %d, scores %d %d\n", turn, outcome.outcome,
                          outcome.winner, campaign.CampaignState(), campaign.Side(1) ? campaign.Side(1)->Score() : 0,
                          campaign.Side(2) ? campaign.Side(2)->Score() : 0);
                }
                if (!WriteBytes(out + "/turn" + std::to_string(turn) + ".tag", session.Save())) status = 1;
                if (!campaignGame || campaign.CampaignState() != CampaignManager::kRunning) break;
                campaign.StepCampaign();
            }
        }
    }
    debug_set_sink(nullptr, nullptr);
    std::fclose(g_log);
    std::ofstream steps(out + "/progress.txt");
    for (const auto& [stage, percent] : progress) steps << stage << " " << percent << "\n";
    return status;
}
