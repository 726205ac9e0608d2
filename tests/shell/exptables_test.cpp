// The binding tables: every slot holds the program's export of that place.
#include <gtest/gtest.h>

#include <vector>

#include "outside/hostlink/hostlink.h"
#include "shell/campsys.h"
#include "shell/miscexp.h"
#include "shell/netsys.h"
#include "shell/propmgr.h"
#include "uidata/uidata.h"

namespace {

template <class F>
const void* A(F* function) {
    return reinterpret_cast<const void*>(function);
}

template <int N>
void ExpectSlots(const FARPROC (&slots)[N], const std::vector<const void*>& expected,
                 const char* const (&names)[N]) {
    ASSERT_EQ(expected.size(), size_t(N));
    for (int i = 0; i < N; ++i) EXPECT_EQ(reinterpret_cast<const void*>(slots[i]), expected[i]) << names[i];
}

TEST(ExportTables, HoldTheExportsInTableOrder) {
    HostlinkInit();
    ExpectSlots(G_fpCampaignSystem.slot,
                {A(CampaignSystemGenerationType), A(CampaignSystemSelectGenerationType), A(CampaignSystemDaylight),
                 A(CampaignSystemSetDaylight), A(CampaignSystemNumberOfPlayers), A(CampaignSystemSetNumberOfPlayers),
                 A(CampaignSystemSetNumberOfPlayersSide), A(CampaignSystemPlayerNumber),
                 A(CampaignSystemSetPlayerNumber), A(CampaignSystemPlayerSide), A(CampaignSystemSetPlayerSide),
                 A(CampaignSystemServerStatus), A(CampaignSystemSetServerStatus), A(CampaignSystemRandomSeed),
                 A(CampaignSystemSetRandomSeed), A(CampaignSystemTheatre), A(CampaignSystemDefaultTheatre),
                 A(CampaignSystemSelectTheatre), A(CampaignSystemGenerateTheatre), A(CampaignSystemGenerateMission),
                 A(CampaignSystemRegenerateMissions), A(CampaignSystemGenerateConfigurableMission),
                 A(CampaignSystemStepCampaign), A(CampaignSystemEndSequence), A(CampaignSystemCampaignState),
                 A(CampaignSystemLoad), A(CampaignSystemSave), A(CampaignSystemMissionLoadout),
                 A(CampaignSystemMissionName), A(CampaignSystemTheatreDesc), A(CampaignSystemCurrentTheatreDesc),
                 A(CampaignSystemLoadTheatreDescriptions), A(CampaignSystemFreeTheatreDescriptions),
                 A(CampaignSystemIsValidTheatre), A(CampaignSystemNumTheatres), A(CampaignSystemPlayerSquadron),
                 A(CampaignSystemTransferAircraft), A(CampaignSystemMakePriorityMission),
                 A(CampaignSystemSelectPlayerMission), A(CampaignSystemCancelPlayerMission),
                 A(CampaignSystemSetMissionBriefingData), A(CampaignSystemSetMissionPlanningData),
                 A(CampaignSystemTakeoff), A(CampaignSystemPilot), A(CampaignSystemSetPilot),
                 A(CampaignSystemSetWaypointsToDefault), A(CampaignSystemModifyWaypoint),
                 A(CampaignSystemInsertWaypoint), A(CampaignSystemDeleteWaypoint),
                 A(CampaignSystemNumWeaponAvailable), A(CampaignSystemSetLoadoutToDefault), A(CampaignSystemLoadout),
                 A(CampaignSystemSetLoadout), A(CampaignSystemFuel), A(CampaignSystemSuggestedFuel),
                 A(CampaignSystemSetFuel), A(CampaignSystemAddToPlayerFlight), A(CampaignSystemRemoveFromPlayerFlight),
                 A(CampaignSystemObjectName), A(PropertyManagerMaxType)},
                kHostlinkCampaignNames);
    ExpectSlots(G_fpNetConnection.slot,
                {A(NetConnectionNetworkExists), A(NetConnectionGetServices), A(NetConnectionOpenService),
                 A(NetConnectionCloseService), A(NetConnectionGetSessions), A(NetConnectionGetSessionInfo),
                 A(NetConnectionGetSessionPlayers), A(NetConnectionGetCurrentPlayers), A(NetConnectionSessionFull),
                 A(NetConnectionCreateNewSession), A(NetConnectionLockSession), A(NetConnectionJoinSession),
                 A(NetConnectionCloseSession), A(NetConnectionConnectedAs), A(NetConnectionConnected),
                 A(NetConnectionServiceInfo), A(NetConnectionSessionInfo), A(NetConnectionPlayerInfo),
                 A(NetConnectionProcessIncoming), A(NetConnectionProcessOutgoing), A(NetConnectionSendMessage),
                 A(NetConnectionLastError)},
                kHostlinkNetworkNames);
    ExpectSlots(G_fpMiscellaneous.slot,
                {A(MiscellaneousLoadSoundByID), A(MiscellaneousDrawBitmapByID), A(MiscellaneousLoadPaletteByID),
                 A(MiscellaneousLoadBitmap), A(MiscellaneousDrawBitmap), A(MiscellaneousFreeBitmap),
                 A(MiscellaneousMovieInit), A(MiscellaneousMoviePlay), A(MiscellaneousMovieStop),
                 A(MiscellaneousMoviePause), A(MiscellaneousMovieRewind), A(MiscellaneousMoviePaint),
                 A(MiscellaneousMovieTerm), A(MiscellaneousMoviePaletteChanged), A(MiscellaneousMusicPlay),
                 A(MiscellaneousMusicStop), A(MiscellaneousResLoad), A(MiscellaneousResFree),
                 A(MiscellaneousResAddUIArt), A(MiscellaneousResRemoveUIArt), A(MiscellaneousResAddFlyArt),
                 A(MiscellaneousResRemoveFlyArt), A(MiscellaneousCreateShadowMap), A(MiscellaneousCreateTheaterMap),
                 A(MiscellaneousComputeMapLocation), A(MiscellaneousComputeWorldLocation)},
                kHostlinkMiscNames);
    HostlinkTerm();
}

// The user-interface data library bound these when it was loaded.
TEST(ExportTables, TheDataLibraryFindsItsThreeLookups) {
    const UIProgramFunctions& bound = UIBoundProgramFunctions();
    EXPECT_EQ(A(bound.is), A(Is));
    EXPECT_EQ(A(bound.getUTMFromXY), A(GetUTMFromXY));
    EXPECT_EQ(A(bound.getLatLongFromXY), A(GetLatLongFromXY));
}

}  // namespace
