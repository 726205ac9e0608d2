// hostlink: the three tables of main-program functions that the
// user-interface libraries and screen modules call. HostlinkInit fills each
// slot with the program's export of the slot's name (null while the program
// does not export it); HostlinkTerm empties them.
//
// Each table is a typed view: one named member per slot, of the exact type
// of the export, in slot order, each offset checked against its slot number
// (a screen writes G_fpCampaignSystem.TheatreDesc(i), never a number). The
// campaign table holds the CampaignSystem* exports and
// PropertyManagerMaxType (slot 59), the network table the NetConnection*
// exports, each in the order of the program's export lists
// (shell/campsys.h, shell/netsys.h); the miscellaneous table is numbered as
// the screen modules number it (shell/miscexp.h).
#pragma once

#include <cstddef>

#include "platform/wintypes.h"
#include "shell/campsys.h"
#include "shell/miscexp.h"
#include "shell/netsys.h"
#include "shell/propmgr.h"

// The counts size the name tables and are compared with the structs by the sizeof assertions
// below, so adding a slot means raising its count too.
constexpr int kHostlinkCampaignSlots = 60;
constexpr int kHostlinkNetworkSlots = 22;
constexpr int kHostlinkMiscSlots = 26;

// X(slot, member, export) for every slot of each table.
#define HOSTLINK_CAMPAIGN_SLOTS(X) \
    X(0, GenerationType, CampaignSystemGenerationType) \
    X(1, SelectGenerationType, CampaignSystemSelectGenerationType) \
    X(2, Daylight, CampaignSystemDaylight) \
    X(3, SetDaylight, CampaignSystemSetDaylight) \
    X(4, NumberOfPlayers, CampaignSystemNumberOfPlayers) \
    X(5, SetNumberOfPlayers, CampaignSystemSetNumberOfPlayers) \
    X(6, SetNumberOfPlayersSide, CampaignSystemSetNumberOfPlayersSide) \
    X(7, PlayerNumber, CampaignSystemPlayerNumber) \
    X(8, SetPlayerNumber, CampaignSystemSetPlayerNumber) \
    X(9, PlayerSide, CampaignSystemPlayerSide) \
    X(10, SetPlayerSide, CampaignSystemSetPlayerSide) \
    X(11, ServerStatus, CampaignSystemServerStatus) \
    X(12, SetServerStatus, CampaignSystemSetServerStatus) \
    X(13, RandomSeed, CampaignSystemRandomSeed) \
    X(14, SetRandomSeed, CampaignSystemSetRandomSeed) \
    X(15, Theatre, CampaignSystemTheatre) \
    X(16, DefaultTheatre, CampaignSystemDefaultTheatre) \
    X(17, SelectTheatre, CampaignSystemSelectTheatre) \
    X(18, GenerateTheatre, CampaignSystemGenerateTheatre) \
    X(19, GenerateMission, CampaignSystemGenerateMission) \
    X(20, RegenerateMissions, CampaignSystemRegenerateMissions) \
    X(21, GenerateConfigurableMission, CampaignSystemGenerateConfigurableMission) \
    X(22, StepCampaign, CampaignSystemStepCampaign) \
    X(23, EndSequence, CampaignSystemEndSequence) \
    X(24, CampaignState, CampaignSystemCampaignState) \
    X(25, Load, CampaignSystemLoad) \
    X(26, Save, CampaignSystemSave) \
    X(27, MissionLoadout, CampaignSystemMissionLoadout) \
    X(28, MissionName, CampaignSystemMissionName) \
    X(29, TheatreDesc, CampaignSystemTheatreDesc) \
    X(30, CurrentTheatreDesc, CampaignSystemCurrentTheatreDesc) \
    X(31, LoadTheatreDescriptions, CampaignSystemLoadTheatreDescriptions) \
    X(32, FreeTheatreDescriptions, CampaignSystemFreeTheatreDescriptions) \
    X(33, IsValidTheatre, CampaignSystemIsValidTheatre) \
    X(34, NumTheatres, CampaignSystemNumTheatres) \
    X(35, PlayerSquadron, CampaignSystemPlayerSquadron) \
    X(36, TransferAircraft, CampaignSystemTransferAircraft) \
    X(37, MakePriorityMission, CampaignSystemMakePriorityMission) \
    X(38, SelectPlayerMission, CampaignSystemSelectPlayerMission) \
    X(39, CancelPlayerMission, CampaignSystemCancelPlayerMission) \
    X(40, SetMissionBriefingData, CampaignSystemSetMissionBriefingData) \
    X(41, SetMissionPlanningData, CampaignSystemSetMissionPlanningData) \
    X(42, Takeoff, CampaignSystemTakeoff) \
    X(43, Pilot, CampaignSystemPilot) \
    X(44, SetPilot, CampaignSystemSetPilot) \
    X(45, SetWaypointsToDefault, CampaignSystemSetWaypointsToDefault) \
    X(46, ModifyWaypoint, CampaignSystemModifyWaypoint) \
    X(47, InsertWaypoint, CampaignSystemInsertWaypoint) \
    X(48, DeleteWaypoint, CampaignSystemDeleteWaypoint) \
    X(49, NumWeaponAvailable, CampaignSystemNumWeaponAvailable) \
    X(50, SetLoadoutToDefault, CampaignSystemSetLoadoutToDefault) \
    X(51, Loadout, CampaignSystemLoadout) \
    X(52, SetLoadout, CampaignSystemSetLoadout) \
    X(53, Fuel, CampaignSystemFuel) \
    X(54, SuggestedFuel, CampaignSystemSuggestedFuel) \
    X(55, SetFuel, CampaignSystemSetFuel) \
    X(56, AddToPlayerFlight, CampaignSystemAddToPlayerFlight) \
    X(57, RemoveFromPlayerFlight, CampaignSystemRemoveFromPlayerFlight) \
    X(58, ObjectName, CampaignSystemObjectName) \
    X(59, PropertyManagerMaxType, PropertyManagerMaxType)

// Each line carries its slot number although the order alone fixes the layout: the number is what
// the offset assertions compare with the position. Swapping two lines or skipping a number stops
// the build instead of leading a caller to another function.
#define HOSTLINK_NETWORK_SLOTS(X) \
    X(0, NetworkExists, NetConnectionNetworkExists) \
    X(1, GetServices, NetConnectionGetServices) \
    X(2, OpenService, NetConnectionOpenService) \
    X(3, CloseService, NetConnectionCloseService) \
    X(4, GetSessions, NetConnectionGetSessions) \
    X(5, GetSessionInfo, NetConnectionGetSessionInfo) \
    X(6, GetSessionPlayers, NetConnectionGetSessionPlayers) \
    X(7, GetCurrentPlayers, NetConnectionGetCurrentPlayers) \
    X(8, SessionFull, NetConnectionSessionFull) \
    X(9, CreateNewSession, NetConnectionCreateNewSession) \
    X(10, LockSession, NetConnectionLockSession) \
    X(11, JoinSession, NetConnectionJoinSession) \
    X(12, CloseSession, NetConnectionCloseSession) \
    X(13, ConnectedAs, NetConnectionConnectedAs) \
    X(14, Connected, NetConnectionConnected) \
    X(15, ServiceInfo, NetConnectionServiceInfo) \
    X(16, SessionInfo, NetConnectionSessionInfo) \
    X(17, PlayerInfo, NetConnectionPlayerInfo) \
    X(18, ProcessIncoming, NetConnectionProcessIncoming) \
    X(19, ProcessOutgoing, NetConnectionProcessOutgoing) \
    X(20, SendMessage, NetConnectionSendMessage) \
    X(21, LastError, NetConnectionLastError)

// The slot numbers here are shared with the screen modules, so a new entry belongs at the end.
// Inserting one in the middle and renumbering the rest would satisfy the assertions, yet move the
// later members for a module built with the earlier layout.
#define HOSTLINK_MISC_SLOTS(X) \
    X(0, LoadSoundByID, MiscellaneousLoadSoundByID) \
    X(1, DrawBitmapByID, MiscellaneousDrawBitmapByID) \
    X(2, LoadPaletteByID, MiscellaneousLoadPaletteByID) \
    X(3, LoadBitmap, MiscellaneousLoadBitmap) \
    X(4, DrawBitmap, MiscellaneousDrawBitmap) \
    X(5, FreeBitmap, MiscellaneousFreeBitmap) \
    X(6, MovieInit, MiscellaneousMovieInit) \
    X(7, MoviePlay, MiscellaneousMoviePlay) \
    X(8, MovieStop, MiscellaneousMovieStop) \
    X(9, MoviePause, MiscellaneousMoviePause) \
    X(10, MovieRewind, MiscellaneousMovieRewind) \
    X(11, MoviePaint, MiscellaneousMoviePaint) \
    X(12, MovieTerm, MiscellaneousMovieTerm) \
    X(13, MoviePaletteChanged, MiscellaneousMoviePaletteChanged) \
    X(14, MusicPlay, MiscellaneousMusicPlay) \
    X(15, MusicStop, MiscellaneousMusicStop) \
    X(16, ResLoad, MiscellaneousResLoad) \
    X(17, ResFree, MiscellaneousResFree) \
    X(18, ResAddUIArt, MiscellaneousResAddUIArt) \
    X(19, ResRemoveUIArt, MiscellaneousResRemoveUIArt) \
    X(20, ResAddFlyArt, MiscellaneousResAddFlyArt) \
    X(21, ResRemoveFlyArt, MiscellaneousResRemoveFlyArt) \
    X(22, CreateShadowMap, MiscellaneousCreateShadowMap) \
    X(23, CreateTheaterMap, MiscellaneousCreateTheaterMap) \
    X(24, ComputeMapLocation, MiscellaneousComputeMapLocation) \
    X(25, ComputeWorldLocation, MiscellaneousComputeWorldLocation)

// The member's type comes from the export's own declaration, so a changed signature shows up in
// callers at compile time. The name stands inside decltype, which is not evaluated: the
// declaration must be visible through the includes, but no link-time reference to the function
// arises.
#define HOSTLINK_MEMBER(slot, member, export) decltype(&::export) member;
// Expands to 60 function pointers in list order, from GenerationType in slot 0 to
// PropertyManagerMaxType in slot 59. The order is the layout, so members may not be regrouped by
// topic.
struct _FP_CAMPAIGNSYSTEM {
    HOSTLINK_CAMPAIGN_SLOTS(HOSTLINK_MEMBER)
};
// The same expansion over the 22 network entries. The struct holds plain pointers and owns
// nothing, which is why HostlinkTerm can clear it by assignment.
struct _FP_NETCONNECTION {
    HOSTLINK_NETWORK_SLOTS(HOSTLINK_MEMBER)
};
// The 26 miscellaneous entries. A member's name is the export's without its prefix: MusicPlay
// holds the address of MiscellaneousMusicPlay.
struct _FP_MISCELLANEOUS {
    HOSTLINK_MISC_SLOTS(HOSTLINK_MEMBER)
};
#undef HOSTLINK_MEMBER

// Ties the byte offset to the slot number: with 8-byte pointers TheatreDesc, slot 29, must lie at
// 232, with 4-byte pointers at 116. The export's name is the message, so a failed build names the
// misplaced slot.
#define HOSTLINK_CAMPAIGN_OFFSET(slot, member, export) \
    static_assert(offsetof(_FP_CAMPAIGNSYSTEM, member) == slot * sizeof(FARPROC), #export);
// offsetof needs a complete type, so these macros are expanded after the struct definitions.
#define HOSTLINK_NETWORK_OFFSET(slot, member, export) \
    static_assert(offsetof(_FP_NETCONNECTION, member) == slot * sizeof(FARPROC), #export);
#define HOSTLINK_MISC_OFFSET(slot, member, export) \
    static_assert(offsetof(_FP_MISCELLANEOUS, member) == slot * sizeof(FARPROC), #export);
// Yields one assertion per slot and no code at run time. The offsets alone would accept a list
// longer than its count; the sizeof assertions that follow catch that.
HOSTLINK_CAMPAIGN_SLOTS(HOSTLINK_CAMPAIGN_OFFSET)
HOSTLINK_NETWORK_SLOTS(HOSTLINK_NETWORK_OFFSET)
HOSTLINK_MISC_SLOTS(HOSTLINK_MISC_OFFSET)
#undef HOSTLINK_CAMPAIGN_OFFSET
#undef HOSTLINK_NETWORK_OFFSET
#undef HOSTLINK_MISC_OFFSET
static_assert(sizeof(_FP_CAMPAIGNSYSTEM) == kHostlinkCampaignSlots * sizeof(FARPROC));
// With 8-byte pointers this is 22 x 8 = 176 bytes. A list shorter than the count fails here as
// well, where the name table alone would compile and end in null entries.
static_assert(sizeof(_FP_NETCONNECTION) == kHostlinkNetworkSlots * sizeof(FARPROC));
static_assert(sizeof(_FP_MISCELLANEOUS) == kHostlinkMiscSlots * sizeof(FARPROC));

// The tables have static storage, so their members are null before HostlinkInit runs. Calling
// through a null member is undefined, so a caller has to test a slot that may be unbound.
extern _FP_CAMPAIGNSYSTEM G_fpCampaignSystem;
extern _FP_NETCONNECTION G_fpNetConnection;
extern _FP_MISCELLANEOUS G_fpMiscellaneous;

// The export names of the slots, in slot order (for messages).
extern const char* const kHostlinkCampaignNames[kHostlinkCampaignSlots];
// Entry n names the function whose address HostlinkSlot(G_fpNetConnection, n) returns, since both
// follow the same list: entry 2 is NetConnectionOpenService.
extern const char* const kHostlinkNetworkNames[kHostlinkNetworkSlots];
extern const char* const kHostlinkMiscNames[kHostlinkMiscSlots];

// The address in slot n of a table, null beyond it (for checks of the
// layout; callers use the members).
template <class Table>
FARPROC HostlinkSlot(const Table& table, int n) {
    // The bound comes from the table's own size: the campaign table has 60 slots, so n = 59 is
    // read and n = 60 gives null. An unbound slot inside the table gives null too, so the result
    // does not tell the two cases apart.
    if (n < 0 || size_t(n) >= sizeof(Table) / sizeof(FARPROC)) return nullptr;
    FARPROC slot;
    // Copies the pointer's bytes instead of reading the member through a FARPROC lvalue, which
    // would break the aliasing rules because the member has another function type.
    __builtin_memcpy(&slot, reinterpret_cast<const char*>(&table) + size_t(n) * sizeof(FARPROC), sizeof slot);
    return slot;
}

// Has to run before the first call through a table. Running it again looks up each slot afresh and
// overwrites it.
void HostlinkInit();
// Members stay null until the next HostlinkInit; a pointer that a caller copied out earlier is not
// affected.
void HostlinkTerm();
