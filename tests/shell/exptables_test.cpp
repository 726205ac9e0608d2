// The binding tables: every slot holds the program's export of that place.
#include <gtest/gtest.h>

#include <vector>

#include "outside/hostlink/hostlink.h"
#include "platform/module.h"
#include "shell/campsys.h"
#include "shell/miscexp.h"
#include "shell/netsys.h"
#include "shell/propmgr.h"
#include "uidata/uidata.h"

namespace {

// Turns a function pointer of whatever signature into one common pointer type, so that exports
// with different parameters fit in one list and can be compared and printed. The signature is
// deduced from the argument, so callers write no casts.
template <class F>
const void* A(F* function) {
    return reinterpret_cast<const void*>(function);
}

// Compares a binding table with the expected functions, slot by slot. N comes from the length of
// the names array, which thereby fixes how many slots the table must have; the names themselves
// only label failures. A failed ASSERT leaves this helper but not the test that called it, so the
// remaining tables are still compared and HostlinkTerm still runs.
template <class Table, int N>
void ExpectSlots(const Table& table, const std::vector<const void*>& expected, const char* const (&names)[N]) {
    // Must come before the loop, which indexes expected up to N - 1 and would read past the end of
    // a shorter list.
    ASSERT_EQ(expected.size(), size_t(N));
    // The table must be exactly N function pointers, with no padding or further member. The
    // campaign table has 60 slots, which makes 480 bytes where a pointer takes 8.
    ASSERT_EQ(sizeof(Table), N * sizeof(FARPROC));
    // EXPECT goes on after a mismatch, so a table shifted by one place reports each wrong slot by
    // name instead of stopping at the first.
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(reinterpret_cast<const void*>(HostlinkSlot(table, i)), expected[i]) << names[i];
}

// The expected functions are named directly in the code, so the linker supplies their addresses
// and no lookup by name takes part on this side of the comparison. The place in each list is the
// slot number, so the lists must keep the order of the tables.
TEST(ExportTables, HoldTheExportsInTableOrder) {
    // The tables are read only between HostlinkInit and HostlinkTerm, here and in the two tests
    // that follow.
    HostlinkInit();
    // 60 slots, 0 to 59. The last one, 59, holds PropertyManagerMaxType, which belongs to this
    // table in spite of its different prefix.
    ExpectSlots(G_fpCampaignSystem,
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
    // 22 slots, from NetConnectionNetworkExists at 0 to NetConnectionLastError at 21.
    ExpectSlots(G_fpNetConnection,
                {A(NetConnectionNetworkExists), A(NetConnectionGetServices), A(NetConnectionOpenService),
                 A(NetConnectionCloseService), A(NetConnectionGetSessions), A(NetConnectionGetSessionInfo),
                 A(NetConnectionGetSessionPlayers), A(NetConnectionGetCurrentPlayers), A(NetConnectionSessionFull),
                 A(NetConnectionCreateNewSession), A(NetConnectionLockSession), A(NetConnectionJoinSession),
                 A(NetConnectionCloseSession), A(NetConnectionConnectedAs), A(NetConnectionConnected),
                 A(NetConnectionServiceInfo), A(NetConnectionSessionInfo), A(NetConnectionPlayerInfo),
                 A(NetConnectionProcessIncoming), A(NetConnectionProcessOutgoing), A(NetConnectionSendMessage),
                 A(NetConnectionLastError)},
                kHostlinkNetworkNames);
    // 26 slots, 0 to 25. This is the only test here that checks the order of this table; the one
    // after it covers the campaign and network tables.
    ExpectSlots(G_fpMiscellaneous,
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

// The campaign table's places as the export list numbers them, typed from
// that list (not from the binding library's names): slot, export.
TEST(ExportTables, CampaignSlotsSitWhereTheExportListPutsThem) {
    // The place in the array is the slot number: CampaignSystemGenerationType is 0,
    // CampaignSystemObjectName 58. The array is sized by the library's constant, so a name too
    // many does not compile, while a name too few would leave a null pointer at the end.
    const char* const campaign[kHostlinkCampaignSlots] = {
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
    // Numbered in the same way, with the size again taken from the library's constant.
    const char* const network[kHostlinkNetworkSlots] = {
        "NetConnectionNetworkExists", "NetConnectionGetServices", "NetConnectionOpenService",
        "NetConnectionCloseService", "NetConnectionGetSessions", "NetConnectionGetSessionInfo",
        "NetConnectionGetSessionPlayers", "NetConnectionGetCurrentPlayers", "NetConnectionSessionFull",
        "NetConnectionCreateNewSession", "NetConnectionLockSession", "NetConnectionJoinSession",
        "NetConnectionCloseSession", "NetConnectionConnectedAs", "NetConnectionConnected",
        "NetConnectionServiceInfo", "NetConnectionSessionInfo", "NetConnectionPlayerInfo",
        "NetConnectionProcessIncoming", "NetConnectionProcessOutgoing", "NetConnectionSendMessage",
        "NetConnectionLastError"};
    HostlinkInit();
    // A null name gives the module of the running program itself, so the lookups below search the
    // exports of this test program.
    HMODULE program = GetModuleHandleA(nullptr);
    for (int i = 0; i < kHostlinkCampaignSlots; ++i) {
        // The address is found by its exported name at run time, a route that uses neither the
        // names the library keeps nor the addresses the linker put into the test above.
        const FARPROC exported = GetProcAddress(program, campaign[i]);
        // Has to come before the comparison: with a name that is not exported, a null result would
        // equal an empty slot and the mismatch would go unseen.
        ASSERT_NE(exported, nullptr) << campaign[i];
        // The message gives slot number and name, so a failure can be looked up in the export list
        // directly.
        EXPECT_EQ(HostlinkSlot(G_fpCampaignSystem, i), exported) << i << " " << campaign[i];
    }
    for (int i = 0; i < kHostlinkNetworkSlots; ++i)
        EXPECT_EQ(HostlinkSlot(G_fpNetConnection, i), GetProcAddress(program, network[i])) << i << " " << network[i];
    HostlinkTerm();
}

// Every export the screens call through the tables reaches a function.
TEST(ExportTables, EveryNameTheScreensUseIsBound) {
    HostlinkInit();
    // The members are reached by name here, not by slot number, so renaming or dropping one of
    // them in the table type stops this test from compiling.
    const _FP_CAMPAIGNSYSTEM& c = G_fpCampaignSystem;
    // Holds a part of the table only: Daylight, Load and Save, for example, have slots but are not
    // listed. A screen that starts to use another member needs an entry here to be covered. The
    // order of the entries does not matter, as they are only checked for null.
    const void* campaign[] = {
        A(c.GenerationType), A(c.SelectGenerationType), A(c.SetNumberOfPlayers), A(c.PlayerNumber),
        A(c.SetPlayerNumber), A(c.SetPlayerSide), A(c.SetServerStatus), A(c.SetRandomSeed), A(c.SelectTheatre),
        A(c.GenerateTheatre), A(c.GenerateMission), A(c.RegenerateMissions), A(c.GenerateConfigurableMission),
        A(c.StepCampaign), A(c.EndSequence), A(c.CampaignState), A(c.TheatreDesc), A(c.CurrentTheatreDesc),
        A(c.IsValidTheatre), A(c.NumTheatres), A(c.MakePriorityMission), A(c.SelectPlayerMission),
        A(c.CancelPlayerMission), A(c.SetMissionBriefingData), A(c.SetMissionPlanningData), A(c.Takeoff),
        A(c.SetWaypointsToDefault), A(c.ModifyWaypoint), A(c.InsertWaypoint), A(c.DeleteWaypoint), A(c.Loadout),
        A(c.SetLoadout), A(c.Fuel), A(c.SetFuel), A(c.ObjectName)};
    // The network members in use; NetworkExists and ProcessOutgoing are among those left out.
    const _FP_NETCONNECTION& n = G_fpNetConnection;
    const void* network[] = {A(n.GetServices), A(n.OpenService), A(n.CloseService), A(n.GetSessions),
                             A(n.GetSessionPlayers), A(n.SessionFull), A(n.CreateNewSession), A(n.LockSession),
                             A(n.JoinSession), A(n.CloseSession), A(n.Connected), A(n.ServiceInfo),
                             A(n.SessionInfo), A(n.PlayerInfo), A(n.ProcessIncoming), A(n.SendMessage),
                             A(n.LastError)};
    // The miscellaneous members in use; none of the movie functions is among them.
    const _FP_MISCELLANEOUS& m = G_fpMiscellaneous;
    const void* misc[] = {A(m.LoadSoundByID), A(m.DrawBitmapByID), A(m.LoadPaletteByID), A(m.MusicPlay),
                          A(m.MusicStop), A(m.ResAddUIArt), A(m.ResRemoveUIArt), A(m.CreateShadowMap),
                          A(m.CreateTheaterMap), A(m.ComputeMapLocation), A(m.ComputeWorldLocation)};
    // Only null is looked for. Whether a slot holds the right function is the matter of the two
    // tests before, so a swapped pair would pass here and fail there.
    for (const void* p : campaign) EXPECT_NE(p, nullptr);
    for (const void* p : network) EXPECT_NE(p, nullptr);
    for (const void* p : misc) EXPECT_NE(p, nullptr);
    HostlinkTerm();
}

// The user-interface data library bound these when it was loaded.
TEST(ExportTables, TheDataLibraryFindsItsThreeLookups) {
    // No HostlinkInit comes first: these three pointers do not depend on the binding tables and
    // must already be set when the test begins.
    const UIProgramFunctions& bound = UIBoundProgramFunctions();
    // Both sides go through A, so the addresses are compared even where the field's declared type
    // and the function's differ.
    EXPECT_EQ(A(bound.is), A(Is));
    EXPECT_EQ(A(bound.getUTMFromXY), A(GetUTMFromXY));
    EXPECT_EQ(A(bound.getLatLongFromXY), A(GetLatLongFromXY));
}

}  // namespace
