// The player squadron's pilots: seated before take-off, credited with
// sorties, kills and hours, their losses and landings recorded.
#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/catc.h"
#include "theatre/squadron.h"

namespace {

// Only a reporting limit: a flight worked out at 6 hours is logged as an error but still credited
// with 6.
constexpr int kMostHours = 5;
// Six minutes, the least a crew member or a lost pilot is credited with, so a very short or
// negative time never counts as less.
constexpr float kLeastHours = 0.1f;
constexpr int kFailedApproach = 5;  // grades from here on fly another approach

}  // namespace

// Null stands for three cases alike: no pilot id, no player squadron settings, or an id that no
// profile has.
PilotSettings* SideManager::FindPilotSettings(int pilotId) {
    if (pilotId == kNoPilot) return nullptr;
    SquadronSettings* squadron = PlayerSquadronSettings();
    return squadron ? squadron->FindPilotProfile(pilotId) : nullptr;
}

// Answers null for a null flight or an empty slot, so callers need no checks of their own.
PilotSettings* SideManager::PilotOf(const AirTaskingOrderElement* flight, int member) {
    const AircraftLineout* lineout = flight ? flight->Lineout(member) : nullptr;
    return lineout ? FindPilotSettings(lineout->PilotId()) : nullptr;
}

// The profiles lead here: each assigned one names a mission and an aircraft slot, and its pilot
// number is written into that lineout, where PilotOf later finds it. If two profiles name the same
// slot, the later one replaces the earlier.
void SideManager::AssignPilots() {
    SquadronSettings* settings = PlayerSquadronSettings();
    if (!playerSquadron_ || !settings) return;
    for (int i = 0; i < settings->NumberOfPilots(); ++i) {
        const PilotSettings* pilot = settings->PilotProfile(i);
        if (!pilot || !pilot->Assigned()) continue;
        AirTaskingOrderElement* flight = playerSquadron_->FlightAt(pilot->AssignedMission());
        AircraftLineout* lineout = flight ? flight->Lineout(pilot->AssignedAircraft()) : nullptr;
        if (lineout) lineout->SetPilotId(static_cast<uint8_t>(pilot->PilotNumber()));
    }
}

// Counts seats: a pilot seated in two flights of the squadron gets two sorties.
void SideManager::CountSorties(const Squadron& squadron) {
    for (int f = 0; f < squadron.NumFlights(); ++f)
        for (int m = 0; m < AirTaskingOrderElement::kMaxAircraft; ++m)
            if (PilotSettings* pilot = PilotOf(squadron.FlightAt(f), m))
                pilot->IncrementCombatSorties(manager_.GenerationType());
}

void SideManager::CreditPilotKill(WOID killer, int victimType) {
    if (killer.IsNull() || killer.Side() != side_) return;
    if (PilotSettings* pilot = PilotOf(FlightOf(killer), killer.Member())) pilot->RecordKill(victimType);
}

void SideManager::RecordPilotLoss(const DestructionRecord& event) {
    if (event.victim.Side() != side_) return;
    const AirTaskingOrderElement* flight = FlightOf(event.victim);
    PilotSettings* pilot = PilotOf(flight, event.victim.Member());
    if (!pilot) return;
    if (pilot->Player() == 0) debug("STATUS: Oh dear, player got himself killed.\n");
    // Status 0 also keeps RecordFlightHours from crediting a lost crew member again, since it
    // passes over crews whose status is not 2.
    pilot->SetStatus(0);
    // StartTime is in milliseconds, gameSeconds_ in seconds. A start of 36000000 and a loss at
    // 41400 give (41400 - 36000) / 3600 = 1.5 hours. The flight cannot be null here, as PilotOf
    // would have found no pilot.
    float hours = (static_cast<float>(gameSeconds_) - static_cast<float>(flight->StartTime() / 1000)) / 3600.0f;
    if (hours < 0.0f || hours > kMostHours)
        debug("ERROR: pilot %d flew silly hours - %0.2f\n", pilot->PilotNumber(), static_cast<double>(hours));
    if (hours < kLeastHours) hours = kLeastHours;
    pilot->UpdateCombatHours(hours, manager_.GenerationType());
    playerFlightSeconds_ = static_cast<int>(hours * 3600.0f);
}

void SideManager::RecordFlightHours(AirTaskingOrderElement& flight, int endSeconds) {
    // The crews flew the flight's planned time; the player's own pilot the
    // time his flight ended.
    const int start = flight.StartTime() / 1000;
    const float hours = static_cast<float>(flight.EndTime() / 1000 - start) / 3600.0f;
    const float playerHours = static_cast<float>(endSeconds - start) / 3600.0f;
    if (hours < 0.0f || hours > kMostHours)
        debug("ERROR: pilots in flight %d/%d flew silly hours - %d\n", side_, flight.Id().GroupNumber(),
              static_cast<int>(hours));
    const float crewHours = hours < kLeastHours ? kLeastHours : hours;
    const int gameType = manager_.GenerationType();
    for (int m = 0; m < AirTaskingOrderElement::kMaxAircraft; ++m) {
        const AircraftLineout* lineout = flight.Lineout(m);
        if (!lineout) continue;
        if (lineout->PilotId() == kNoPilot) {
            debug("WARNING: element %d/%d has no pilot!\n", flight.Id().GroupNumber(), m);
            continue;
        }
        PilotSettings* pilot = FindPilotSettings(lineout->PilotId());
        if (!pilot) continue;  // a pilot id no profile has
        if (pilot->Player() == 0) {
            // A landing grade already on the profile means the player's landing and hours are not
            // entered again; only the flight seconds are refreshed.
            if (!pilot->ReceivedLandingGrade()) {
                pilot->RecordLandingAttempt(3, 1);
                pilot->UpdateCombatHours(playerHours, gameType);
            }
            playerFlightSeconds_ = static_cast<int>(playerHours * 3600.0f);
            continue;
        }
        if (pilot->Status() != 2) continue;
        // Added before the landing is graded, so the hours handed to the grader include this
        // flight.
        pilot->UpdateCombatHours(crewHours, gameType);
        const Squadron* squadron = flight.GetSquadron();
        AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
        theatre::CATC grader(base);
        // Every try is recorded, failed ones too: grades 6, 5 and 3 make three landing attempts,
        // and the 3 ends the loop.
        for (int attempt = 1;; ++attempt) {
            int wire = 0;
            const int grade = grader.RandomLandingResult(static_cast<int>(pilot->CombatHours()), pilot->Rank(),
                                                         attempt, &wire);
            pilot->RecordLandingAttempt(grade, wire);
            if (grade < kFailedApproach) break;
        }
    }
}

void SideManager::RecordPlayerFlightHours(int endSeconds) {
    if (playerFlight_) RecordFlightHours(*playerFlight_, endSeconds);
}

void SideManager::RecordSquadronFlightHours() {
    if (!playerSquadron_) return;
    for (int f = 0; f < playerSquadron_->NumFlights(); ++f) {
        AirTaskingOrderElement* flight = playerSquadron_->FlightAt(f);
        // The player's flight is left to RecordPlayerFlightHours, which is given its actual end
        // time. The 0 passed here stands for no end time: crews are credited with the planned one.
        if (flight && flight != playerFlight_) RecordFlightHours(*flight, 0);
    }
}
