// The end of a flight: what each simulator state asks for, the player
// pilot's fate after a campaign flight and the result of a network game.
// FlyWindow::EndOfFlight runs them once per flight.
#pragma once

#include <functional>
#include <string>

class NetGame;
class PilotSettings;

enum class EndAction { None, Quit, NetworkResult, MissionEndStatus, EjectionStatus, LostConnection };
EndAction EndActionOf(int state);
// Flown to its end: the player's aircraft was destroyed or the player
// ejected (states 3-6 and 8).
bool FlownToEnd(int state);

// The end of a flight in words, for the log and the run's summary:
// "trapped", "landed", "ejected", "crashed", "shot down", "ended by Esc",
// "quit", ... landingWire is the player's (-1 not landed since the
// take-off, 0 landed, else the trap's wire); framesLimit the frame limit
// that ended the flight, 0 when none did.
std::string FlightEndWords(int state, int landingWire, int framesLimit);

// What the end of a flight knows of the player's aircraft, taken before
// the simulation winds down.
struct PlayerAtEnd {
    bool present = false;        // ObjectManager::Player existed
    bool shotDown = false;       // the debriefing's verdict
    bool pageResident = false;   // the terrain page under the aircraft is loaded
    bool overOwnGround = false;  // the ground under it is the player's side's
};
// The program's: from the object manager, the debriefing, the terrain and
// the campaign.
PlayerAtEnd PlayerAtEndOfFlight();

// Pilot status and rescue values of the settings library.
struct PilotFate {
    int status;
    int rescued;
    bool operator==(const PilotFate&) const = default;
};
// Answers the question of a string id: true for Yes.
using AskQuestion = std::function<bool(int textId)>;
constexpr int kSurvivedQuestion = 8219;
constexpr int kRescuedQuestion = 8220;
// The fate for the pilot-status actions (asking where the campaign needs
// an answer) and the pilot's resurrection count; nothing for the others.
// The fate is also stored in pilot when there is one.
void SettlePilot(EndAction action, bool campaign, const PlayerAtEnd& player, PilotSettings* pilot,
                 const AskQuestion& ask, PilotFate* fate = nullptr);

// The head-to-head leader: the first slot with the highest score above 0
// (a later slot only with a strictly higher one); -1 without one.
int HeadToHeadLeader(const NetGame& game);
// Victory and completion of a head-to-head (4) or capture-the-flag (5)
// game; nothing for other game types.
void SettleNetworkResult(int state, int generationType, NetGame& game, PilotSettings* pilot);
