#include "shell/flightend.h"

#include "campaign/campaign.h"
#include "campaign/theatre.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "shell/simulator.h"
#include "uidata/uidata.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

// Pilot status and rescue values.
constexpr int kStatusLost = 0;
constexpr int kStatusCaptured = 1;
constexpr int kStatusOnDuty = 2;
constexpr int kNotRescued = 0;
constexpr int kRescuedOverUnloadedGround = 1;
constexpr int kRescuedOverLoadedGround = 2;

// A Yes: the pilot is back (resurrected when the debriefing had the
// aircraft shot down), rescued by the terrain under the aircraft.
PilotFate Returns(const PlayerAtEnd& player, PilotSettings* pilot) {
    if (player.shotDown && pilot) pilot->SetResurrections(pilot->Resurrections() + 1);
    return {kStatusOnDuty, player.pageResident ? kRescuedOverLoadedGround : kRescuedOverUnloadedGround};
}

PilotFate Fate(EndAction action, bool campaign, const PlayerAtEnd& player, PilotSettings* pilot,
               const AskQuestion& ask) {
    if (!campaign || !player.present) return {kStatusOnDuty, kNotRescued};
    if (action == EndAction::MissionEndStatus)
        return ask(kSurvivedQuestion) ? Returns(player, pilot) : PilotFate{kStatusLost, kNotRescued};
    if (player.overOwnGround || (platform::Random() & 1)) return {kStatusOnDuty, kNotRescued};
    return ask(kRescuedQuestion) ? Returns(player, pilot) : PilotFate{kStatusCaptured, kNotRescued};
}

}  // namespace

EndAction EndActionOf(int state) {
    switch (state) {
    case 1: return EndAction::Quit;
    case 2:
    case 12:
    case 13:
    case 14: return EndAction::NetworkResult;
    case 3:
    case 4:
    case 5:
    case 6: return EndAction::MissionEndStatus;
    case 8: return EndAction::EjectionStatus;
    case 11: return EndAction::LostConnection;
    default: return EndAction::None;
    }
}

std::string FlightEndWords(int state, int landingWire, int framesLimit) {
    switch (state) {
    case 1: return "quit";
    case 2:
        // The pilot's own end of the flight says more than how it was cut
        // short: after a trap, the mission key or the frame limit only end
        // the wait on the deck.
        if (landingWire > 0) return "trapped on wire " + std::to_string(landingWire);
        if (landingWire == 0) return "landed";
        if (framesLimit > 0) return "ended after " + std::to_string(framesLimit) + " frames";
        return "ended by Esc";
    case 3:  // neither a weapon nor another object
    case 4:  // a collision
    case 6: return "crashed";
    case 5: return "shot down";
    case 8: return "ejected";
    case 10: return "ejected; the seat struck the ground";
    case 11: return "the network connection was lost";
    case 12: return "the network game ended";
    case 13: return "the flag game was won";
    case 14: return "the flag game was lost";
    default: return "ended";
    }
}

bool FlownToEnd(int state) { return (state >= 3 && state <= 6) || state == 8; }

// The terrain pages and the campaign's map come with the renderer and the
// planner: until then no page is resident and no ground has an owner.
PlayerAtEnd PlayerAtEndOfFlight() {
    PlayerAtEnd player;
    const WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
    player.present = aircraft != nullptr;
    // The ground of the theatre the flown mission lies in (the test
    // mission's own nodes), else the campaign's.
    const Campaign* campaign = Campaign::Instance();
    const TheatreMan* theatre = Flight::CurrentTheatre();
    if (!theatre && campaign) theatre = campaign->TheatreMan();
    if (theatre && campaign && aircraft)
        player.overOwnGround = theatre->SideAtPosition(aircraft->Position()) == campaign->PlayerSide();
    if (const UIDebriefingData* debriefing = UIDebriefingData::Instance())
        player.shotDown = debriefing->PlayerWasShotDown();
    return player;
}

void SettlePilot(EndAction action, bool campaign, const PlayerAtEnd& player, PilotSettings* pilot,
                 const AskQuestion& ask, PilotFate* fate) {
    if (action != EndAction::MissionEndStatus && action != EndAction::EjectionStatus) return;
    const PilotFate settled = Fate(action, campaign, player, pilot, ask);
    if (pilot) {
        pilot->SetStatus(settled.status);
        pilot->SetRescued(settled.rescued);
    }
    if (fate) *fate = settled;
}

int HeadToHeadLeader(const NetGame& game) {
    int leader = -1, best = 0;
    for (int slot = 0; slot < NetGame::kSlots; ++slot) {
        const NetPlayer* player = game.GetNetPlayer(slot);
        if (player && player->Score() > best) {
            leader = slot;
            best = player->Score();
        }
    }
    return leader;
}

void SettleNetworkResult(int state, int generationType, NetGame& game, PilotSettings* pilot) {
    NetPlayer* me = game.Me();
    if (generationType == Campaign::kHeadToHead) {
        if (game.WinningScore() < 1) return;
        const int leader = HeadToHeadLeader(game);
        if (leader < 0 || game.GetNetPlayer(leader)->Score() < game.WinningScore()) return;
        const bool won = me && me == game.GetNetPlayer(leader);
        if (me) me->SetVictory(won);
        if (won && pilot) pilot->UpdateH2HVictories(1);
        game.SetCompleted(true);
    } else if (generationType == Campaign::kCaptureTheFlag) {
        if (state != Simulator::kFlagGameWon && state != Simulator::kFlagGameLost) return;
        const bool won = state == Simulator::kFlagGameWon;
        if (me) me->SetVictory(won);
        game.SetCompleted(true);
        if (won && pilot) pilot->UpdateCTFVictories(1);
    }
}
