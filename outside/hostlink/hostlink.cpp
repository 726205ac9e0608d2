#include "outside/hostlink/hostlink.h"

#include "platform/module.h"

_FP_CAMPAIGNSYSTEM G_fpCampaignSystem;
_FP_NETCONNECTION G_fpNetConnection;
_FP_MISCELLANEOUS G_fpMiscellaneous;

const char* const kHostlinkCampaignNames[kHostlinkCampaignSlots] = {
    "CampaignSystemGenerationType", "CampaignSystemSelectGenerationType", "CampaignSystemDaylight",
    "CampaignSystemSetDaylight", "CampaignSystemNumberOfPlayers", "CampaignSystemSetNumberOfPlayers",
    "CampaignSystemSetNumberOfPlayersSide", "CampaignSystemPlayerNumber", "CampaignSystemSetPlayerNumber",
    "CampaignSystemPlayerSide", "CampaignSystemSetPlayerSide", "CampaignSystemServerStatus",
    "CampaignSystemSetServerStatus", "CampaignSystemRandomSeed", "CampaignSystemSetRandomSeed",
    "CampaignSystemTheatre", "CampaignSystemDefaultTheatre", "CampaignSystemSelectTheatre",
    "CampaignSystemGenerateTheatre", "CampaignSystemGenerateMission", "CampaignSystemRegenerateMissions",
    "CampaignSystemGenerateConfigurableMission", "CampaignSystemStepCampaign", "CampaignSystemEndSequence",
    "CampaignSystemCampaignState", "CampaignSystemLoad", "CampaignSystemSave", "CampaignSystemMissionLoadout",
    "CampaignSystemMissionName", "CampaignSystemTheatreDesc", "CampaignSystemCurrentTheatreDesc",
    "CampaignSystemLoadTheatreDescriptions", "CampaignSystemFreeTheatreDescriptions",
    "CampaignSystemIsValidTheatre", "CampaignSystemNumTheatres", "CampaignSystemPlayerSquadron",
    "CampaignSystemTransferAircraft", "CampaignSystemMakePriorityMission", "CampaignSystemSelectPlayerMission",
    "CampaignSystemCancelPlayerMission", "CampaignSystemSetMissionBriefingData",
    "CampaignSystemSetMissionPlanningData", "CampaignSystemTakeoff", "CampaignSystemPilot",
    "CampaignSystemSetPilot", "CampaignSystemSetWaypointsToDefault", "CampaignSystemModifyWaypoint",
    "CampaignSystemInsertWaypoint", "CampaignSystemDeleteWaypoint", "CampaignSystemNumWeaponAvailable",
    "CampaignSystemSetLoadoutToDefault", "CampaignSystemLoadout", "CampaignSystemSetLoadout",
    "CampaignSystemFuel", "CampaignSystemSuggestedFuel", "CampaignSystemSetFuel",
    "CampaignSystemAddToPlayerFlight", "CampaignSystemRemoveFromPlayerFlight", "CampaignSystemObjectName",
    "PropertyManagerMaxType"};

const char* const kHostlinkNetworkNames[kHostlinkNetworkSlots] = {
    "NetConnectionNetworkExists", "NetConnectionGetServices", "NetConnectionOpenService",
    "NetConnectionCloseService", "NetConnectionGetSessions", "NetConnectionGetSessionInfo",
    "NetConnectionGetSessionPlayers", "NetConnectionGetCurrentPlayers", "NetConnectionSessionFull",
    "NetConnectionCreateNewSession", "NetConnectionLockSession", "NetConnectionJoinSession",
    "NetConnectionCloseSession", "NetConnectionConnectedAs", "NetConnectionConnected",
    "NetConnectionServiceInfo", "NetConnectionSessionInfo", "NetConnectionPlayerInfo",
    "NetConnectionProcessIncoming", "NetConnectionProcessOutgoing", "NetConnectionSendMessage",
    "NetConnectionLastError"};

const char* const kHostlinkMiscNames[kHostlinkMiscSlots] = {
    "MiscellaneousLoadSoundByID", "MiscellaneousDrawBitmapByID", "MiscellaneousLoadPaletteByID",
    "MiscellaneousLoadBitmap", "MiscellaneousDrawBitmap", "MiscellaneousFreeBitmap",
    "MiscellaneousMovieInit", "MiscellaneousMoviePlay", "MiscellaneousMovieStop",
    "MiscellaneousMoviePause", "MiscellaneousMovieRewind", "MiscellaneousMoviePaint",
    "MiscellaneousMovieTerm", "MiscellaneousMoviePaletteChanged", "MiscellaneousMusicPlay",
    "MiscellaneousMusicStop", "MiscellaneousResLoad", "MiscellaneousResFree",
    "MiscellaneousResAddUIArt", "MiscellaneousResRemoveUIArt", "MiscellaneousResAddFlyArt",
    "MiscellaneousResRemoveFlyArt", "MiscellaneousCreateShadowMap", "MiscellaneousCreateTheaterMap",
    "MiscellaneousComputeMapLocation", "MiscellaneousComputeWorldLocation"};

namespace {

template <int N>
void Fill(FARPROC (&slots)[N], const char* const (&names)[N], HMODULE program) {
    for (int i = 0; i < N; ++i) slots[i] = program ? GetProcAddress(program, names[i]) : nullptr;
}

}  // namespace

void HostlinkInit() {
    HMODULE program = GetModuleHandleA(nullptr);
    Fill(G_fpCampaignSystem.slot, kHostlinkCampaignNames, program);
    Fill(G_fpNetConnection.slot, kHostlinkNetworkNames, program);
    Fill(G_fpMiscellaneous.slot, kHostlinkMiscNames, program);
}

void HostlinkTerm() {
    G_fpCampaignSystem = {};
    G_fpNetConnection = {};
    G_fpMiscellaneous = {};
}
