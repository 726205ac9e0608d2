// The campaign callback exports: what the user-interface modules call
// (through hostlink's campaign table, in this order; slot 59 is
// PropertyManagerMaxType of shell/propmgr.h) and the three lookups the
// user-interface data library binds by name. Each forwards to the campaign
// singleton or to its player briefing.
//
// Units at this boundary: world x and y in whole units (the low 24 bits are
// kept), altitudes in feet, speeds in knots; inside, fixed-point metres and
// metres per second.
#pragma once

#include <cstdint>

#include "outside/fieldbook/fieldbook.h"
#include "shell/wopos.h"
#include "uidata/program.h"

class AircraftLoadouts;
class Squadron;
class TheatreDesc;

extern "C" {
int CampaignSystemGenerationType();
bool CampaignSystemSelectGenerationType(int type);
int CampaignSystemDaylight();
int CampaignSystemSetDaylight(int daylight);
int CampaignSystemNumberOfPlayers();
int CampaignSystemSetNumberOfPlayers(int count);
int CampaignSystemSetNumberOfPlayersSide(int side, int count);
int CampaignSystemPlayerNumber();
int CampaignSystemSetPlayerNumber(int number);
int CampaignSystemPlayerSide();
int CampaignSystemSetPlayerSide(int side);
bool CampaignSystemServerStatus();
int CampaignSystemSetServerStatus(int status);
int CampaignSystemRandomSeed();
int CampaignSystemSetRandomSeed(int seed);
int CampaignSystemTheatre();
int CampaignSystemDefaultTheatre();
int CampaignSystemSelectTheatre(int index);
int CampaignSystemGenerateTheatre();
int CampaignSystemGenerateMission();
int CampaignSystemRegenerateMissions();
bool CampaignSystemGenerateConfigurableMission();
int CampaignSystemStepCampaign();
// Ends a play sequence; with reset the player pilot's sequence and the five
// user-interface data singletons are cleared first.
int CampaignSystemEndSequence(bool reset);
int CampaignSystemCampaignState();
int CampaignSystemLoad(Fieldbook* file);  // 1
int CampaignSystemSave(Fieldbook* file);  // 1
const AircraftLoadouts* CampaignSystemMissionLoadout(int mission, int index);
const char* CampaignSystemMissionName(int missionType);
const TheatreDesc* CampaignSystemTheatreDesc(int index);
const TheatreDesc* CampaignSystemCurrentTheatreDesc();
void CampaignSystemLoadTheatreDescriptions();
int CampaignSystemFreeTheatreDescriptions();
bool CampaignSystemIsValidTheatre(int index);
int CampaignSystemNumTheatres();
Squadron* CampaignSystemPlayerSquadron(int side);
bool CampaignSystemTransferAircraft(int from, int to, int count);
bool CampaignSystemMakePriorityMission(int mission);
// A negative mission is the user-interface data's player mission, a
// negative player the campaign's player number.
int CampaignSystemSelectPlayerMission(int mission, int player);
int CampaignSystemCancelPlayerMission();
int CampaignSystemSetMissionBriefingData(int mission);
int CampaignSystemSetMissionPlanningData();
int CampaignSystemTakeoff();
int CampaignSystemPilot(int row, int column);
bool CampaignSystemSetPilot(int row, int column, int pilot);
bool CampaignSystemSetWaypointsToDefault();
// value is the waypoint's formation. 1.
int CampaignSystemModifyWaypoint(int index, int value, int type, int speed, int x, int y, int altitude);
int CampaignSystemInsertWaypoint(int index, int value, int type, int speed, int x, int y, int altitude);
int CampaignSystemDeleteWaypoint(int index);
// Weapons are indexes into the front end's weapon list (resource 60021, 24
// store types); loadouts have at most kUIHardpoints entries.
int CampaignSystemNumWeaponAvailable(int weapon, int aircraft);
int CampaignSystemSetLoadoutToDefault(int aircraft);
// Hardpoints whose store is not in the weapon list read as weapon -1,
// count 0; hardpoints beyond the slot table are left alone.
void CampaignSystemLoadout(int aircraft, int* weapons, int* counts);
// Weapon -1 empties a hardpoint; so does (with a warning) any other index
// outside the list.
void CampaignSystemSetLoadout(int aircraft, const int* weapons, const int* counts);
int CampaignSystemFuel(int aircraft);
int CampaignSystemSuggestedFuel();
int CampaignSystemSetFuel(int aircraft, int fuel);
bool CampaignSystemAddToPlayerFlight(int aircraft);
bool CampaignSystemRemoveFromPlayerFlight(int aircraft);
// The display name of an object type; "" for a type without a record.
const char* CampaignSystemObjectName(int type);
}
// Is, GetLatLongFromXY and GetUTMFromXY, bound by name by the user-interface
// data library, are declared there.

constexpr int kUIHardpoints = 11;
constexpr int kUIWeapons = 24;
constexpr int kUIWeaponListId = 60021;

// A position from the user interface's whole units and feet.
WOPosition UIWorldPosition(int x, int y, int altitudeFeet);
// Metres per second from knots, truncated.
int UISpeed(int knots);

// Installs what the theatre tells the user-interface data (a troop landing
// goes to the debriefing) and the campaign store of saved games; the main
// window does it at start-up.
void InstallTheatreRecorders();
