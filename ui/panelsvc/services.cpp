/*
 * Helpers that reach the game through shared objects and tables of function pointers, and keep no
 * state of their own. The UISend functions fill a zeroed _UM_MESSAGE and pass it to the net
 * connection; the seat, briefing, menu and focus helpers fetch NetGame, UIMaster or UIBriefingData
 * afresh on each call. Those objects and the function pointers may be null, so they are tested
 * before use, and a helper that finds one missing does nothing or returns its fallback value.
 * UIToggleMenuItem, UICheckMenuItem and UIEnableMenuItem share one path, SetMenuState.
 */
#include "ui/panelsvc/services.h"

#include <climits>
#include <cstring>

#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/mplink5/mplink5.h"
#include "outside/settings/settings.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace {

// Without a SendMessage pointer the message is dropped silently; the callers are not told.
void SendRecord(const _UM_MESSAGE& message) {
    if (G_fpNetConnection.SendMessage) G_fpNetConnection.SendMessage(&message);
}

// The memset clears the whole record, so fields that a sender does not fill go out as zero rather
// than as stack contents.
_UM_MESSAGE Record(int id, int destination) {
    _UM_MESSAGE message;
    std::memset(&message, 0, sizeof message);
    message.id = id;
    message.destination = destination;
    return message;
}

// Control ids and image ids run in parallel, both indexed by the seat: seat 2 is control 1017 with
// image 10611.
constexpr int kSeatControls[4] = {1015, 1016, 1017, 1018};
constexpr int kSeatImages[4] = {10603, 10607, 10611, 10615};
constexpr COLORREF kSeatWhite = 0xffffff;

// A seat's outline, in the overlays buffer and on the window alike.
void Outline(HDC dc, COLORREF color, int left, int top, int right, int bottom) {
    // Draws the same rectangle twice, once through the panel graphics and once with GDI on the
    // given device context. The null brush keeps GDI from filling the seat's picture.
    PanelgfxRectangleQX(RECT{left, top, right, bottom}, color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, right, bottom);
    // The old objects go back before DeleteObject, because GDI does not delete a pen that is still
    // selected. The stock brush needs no deletion.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// String ids of the payload names by mission type; 0 none.
constexpr int kPayloadNames[kUILastMissionType + 1] = {0,    6178, 6166, 6203, 6184, 6148, 6154, 6172,
                                                       6196, 6160, 6190, 6209, 6241, 6242, 6243, 6215,
                                                       6221, 0,    6227, 0,    6233, 0};

// Only MIIM_STATE is set in the mask, so the item's text and id stay as they are. The id is looked
// up as a command, not as a position, because the third argument is FALSE.
void SetMenuState(int id, UINT state) {
    UIMaster* master = UIMaster::Instance();
    if (!master || !master->zMenu()) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    info.fState = state;
    SetMenuItemInfoA(master->zMenu(), static_cast<UINT>(id), FALSE, &info);
}

}  // namespace

void UISendUserMessage(HWND, int id, int destination, int value1, int value2) {
    _UM_MESSAGE message = Record(id, destination);
    message.value1 = value1;
    message.value2 = value2;
    SendRecord(message);
}

void UISendSelectMission(HWND, int id, int destination, int value) {
    _UM_MESSAGE message = Record(id, destination);
    message.value1 = value;
    SendRecord(message);
}

// Either array may be null and then goes out as zeros. Both are read for kUMHardpoints entries, so
// that constant must not exceed the 11 that callers supply.
void UISendModifyLoadout(HWND, int id, int destination, int value1, int value2, const int weapons[11],
                         const int counts[11]) {
    _UM_MESSAGE message = Record(id, destination);
    message.value1 = value1;
    message.value2 = value2;
    for (int i = 0; i < kUMHardpoints; ++i) {
        message.values[i] = weapons ? weapons[i] : 0;
        message.counts[i] = counts ? counts[i] : 0;
    }
    SendRecord(message);
}

void UISendModifyWaypoint(HWND, int id, int destination, int value1, int value2, int value3, int value4,
                          int value5, int value6, int value7) {
    _UM_MESSAGE message = Record(id, destination);
    message.value1 = value1;
    message.value2 = value2;
    // The record has just two plain values, so the remaining five travel in values[0] to
    // values[4]: formation, speed, x, y and altitude. Later entries stay zero from Record.
    const int rest[5] = {value3, value4, value5, value6, value7};
    for (int i = 0; i < 5; ++i) message.values[i] = rest[i];
    SendRecord(message);
}

// Goes through the player slots and marks the seat of each player whose Screen() equals the given
// one. A seat outside 0-3 or without a control in this window is skipped, and a control unknown to
// the UIMaster gets its image but no frame.
void UICooperativeMissionScreen(HWND window, int screen) {
    NetGame* game = NetGame::Instance();
    UIMaster* master = UIMaster::Instance();
    if (!game) return;
    for (int slot = 0; slot < NetGame::kSlots; ++slot) {
        NetPlayer* player = game->GetNetPlayer(slot);
        if (!player || player->Screen() != screen) continue;
        const int seat = player->Position();
        if (seat < 0 || seat > 3) continue;
        HWND control = GetDlgItem(window, kSeatControls[seat]);
        if (!control) continue;
        SendMessageA(control, UM_SETIMAGE, 10, kSeatImages[seat]);
        Panelwnd* framework = master ? master->FindWindowA(control) : nullptr;
        if (!framework) continue;
        const int x = framework->ActualX(), y = framework->ActualY();
        const int cx = framework->ActualCX(), cy = framework->ActualCY();
        HDC dc = GetDC(window);
        if (!dc) continue;
        // The inner frame lies one pixel inside the outer one. A control at 100,50 of 40 by 30
        // gets 100,50 to 140,80 in the player's colour and, for the local player, 101,51 to 139,79
        // in white.
        Outline(dc, player->ScreenColor(), x, y, x + cx, y + cy);
        if (player == game->Me()) Outline(dc, kSeatWhite, x + 1, y + 1, x + cx - 1, y + cy - 1);
        ReleaseDC(window, dc);
    }
}

// False also when there is a connection but no game or no local player yet.
bool UIConnectedAsController() {
    if (!G_fpNetConnection.Connected || !G_fpNetConnection.Connected()) return false;
    NetGame* game = NetGame::Instance();
    NetPlayer* me = game ? game->Me() : nullptr;
    return me && me->Controller();
}

bool UIModemConnection() {
    if (!G_fpNetConnection.ServiceInfo) return false;
    const QxMService_Struct* service = G_fpNetConnection.ServiceInfo();
    if (!service) return false;
    // The build stops if the flags field moves from byte 36, since the structure's layout is
    // shared with the provider of ServiceInfo. Bit 0 of the flags is the answer.
    static_assert(offsetof(QxMService_Struct, flags) == 36);
    return (service->flags & 1) != 0;
}

int UITransferAircraftToMissions(int missionType) {
    // The request comes before the search, so that the loop sees the summaries as they stand after
    // it. The result is an index into the briefing's summaries, not a mission id.
    if (G_fpCampaignSystem.MakePriorityMission) G_fpCampaignSystem.MakePriorityMission(missionType);
    UIBriefingData* briefing = UIBriefingData::Instance();
    if (!briefing) return -1;
    for (int i = 0; i < briefing->NumMissionSummaries(); ++i) {
        const UIMissionSummary* summary = briefing->MissionSummary(i);
        if (summary && summary->MissionType() == missionType) return i;
    }
    return -1;
}

// Goes through the summaries in order and assigns a pilot to each aircraft, by summary index and
// aircraft index. Clearing happens before the briefing is looked up, so with clear set the old
// assignments go even when there is no briefing.
void UIAssignPilotsToAircraft(bool clear, int playerMission) {
    SquadronSettings* squadron = PlayerSquadronSettings();
    if (!squadron) return;
    if (clear) squadron->ClearPilotAssignments();
    UIBriefingData* briefing = UIBriefingData::Instance();
    if (!briefing) return;
    const bool connected = G_fpNetConnection.Connected && G_fpNetConnection.Connected();
    NetGame* game = NetGame::Instance();
    for (int i = 0; i < briefing->NumMissionSummaries(); ++i) {
        const UIMissionSummary* summary = briefing->MissionSummary(i);
        if (!summary) continue;
        int aircraft = summary->NumAircraftAllocated();
        // In a connected game every mission gets at least as many assignments as there are
        // players: 2 allocated aircraft and 4 players give 4.
        if (connected && game && aircraft < game->CurrentNumberOfPlayers()) aircraft = game->CurrentNumberOfPlayers();
        // The last argument is true for one aircraft only, the first of playerMission.
        for (int j = 0; j < aircraft; ++j) squadron->AssignPilotToAircraft(i, j, i == playerMission && j == 0);
    }
}

char* UIPayloadNameFromMissionType(int missionType, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    // The range test must come before the lookup, as the type indexes the table directly. Types 0,
    // 17, 19 and 21 are inside the table but hold 0 and so get the question marks too.
    const bool inTable = missionType >= kUIFirstMissionType && missionType <= kUILastMissionType;
    const int id = inTable ? kPayloadNames[missionType] : 0;
    if (id < 1) {
        std::strncpy(buffer, "???", static_cast<size_t>(size));
        // strncpy writes no terminator when the text fills the buffer; with a size of 2 this line
        // leaves "?".
        buffer[size - 1] = '\0';
    } else {
        SystemSettings::WindowsLoadString(id, buffer, size);
    }
    return buffer;
}

void UIProgressUpdate(int, int) {
    UIMaster* master = UIMaster::Instance();
    UIGetMessage(master ? master->hWnd() : nullptr, 0);
}

void UIToggleMenuItem(int id) {
    UIMaster* master = UIMaster::Instance();
    if (!master || !master->zMenu()) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    // The current state is read first, since the new one is its opposite. An id that is not in the
    // menu ends here.
    if (!GetMenuItemInfoA(master->zMenu(), static_cast<UINT>(id), FALSE, &info)) return;
    SetMenuState(id, (info.fState & MFS_CHECKED) ? MFS_UNCHECKED : MFS_CHECKED);
}

void UICheckMenuItem(int id, bool on) { SetMenuState(id, on ? MFS_CHECKED : MFS_UNCHECKED); }

void UIEnableMenuItem(int id, bool on) { SetMenuState(id, on ? MFS_ENABLED : MFS_GRAYED); }

void UISetMenuItemText(int id, int stringId) {
    UIMaster* master = UIMaster::Instance();
    if (!master || !master->zMenu()) return;
    char text[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte always ends the text.
    SystemSettings::WindowsLoadString(stringId, text, 255);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.fType = MFT_STRING;
    info.dwTypeData = text;
    SetMenuItemInfoA(master->zMenu(), static_cast<UINT>(id), FALSE, &info);
}

void UIEnableToolBarItem(HWND window, int id, bool on) {
    if (HWND item = GetDlgItem(window, id)) EnableWindow(item, on);
}

int UICheckDiskSpace() {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    // The null path asks about the current drive. A failed query gives 0, which a caller cannot
    // tell from a full disk.
    if (!GetDiskFreeSpaceA(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return 0;
    // In 64 bits: a 32-bit product wraps above 4 GB free.
    const uint64_t megabytes = (uint64_t{freeClusters} * sectorsPerCluster * bytesPerSector) >> 20;
    return megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
}

void UIResetFocus() {
    if (UIMaster* master = UIMaster::Instance()) SetFocus(master->hWndFocus());
}

void UISetFocusButton() {
    UIMaster* master = UIMaster::Instance();
    // Walks the framework's controls in their linked order and stops at the first match. If none
    // is flagged, has a window and is enabled, the focus stays where it is.
    for (Panelwnd* control = master ? master->Window() : nullptr; control; control = control->Next()) {
        if ((control->UserFlags() & UI_FLAG_DEFAULTFOCUS) && control->hWnd() && IsWindowEnabled(control->hWnd())) {
            SetFocus(control->hWnd());
            return;
        }
    }
}
