// The shared services: user messages, the chosen mission's aircraft and
// pilots, payload names, menu items, free space and the default focus.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/mplink5/mplink5.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace {

std::vector<_UM_MESSAGE> g_sent;
bool g_connected = false;
std::vector<int> g_priorityMissions;
QxMService_Struct g_service{};

// Stores a copy of the record, so the tests can read it after the sending call has returned.
int CaptureSend(const _UM_MESSAGE* message) {
    g_sent.push_back(*message);
    return 1;
}
bool IsConnected() { return g_connected; }
bool MakePriority(int type) {
    g_priorityMissions.push_back(type);
    return true;
}
// Hands out the address of g_service, so a test can change its flags and the next query sees them
// without a new hook.
const QxMService_Struct* Service() { return &g_service; }

// Swaps four entries of the connection and campaign tables for the functions above and starts the
// panel services around each test. The tests can then watch what the services ask of the outside
// without a real network or campaign.
class ServicesTest : public testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        g_priorityMissions.clear();
        g_connected = false;
        g_service = {};
        // The whole tables are kept and not just the replaced entries, so TearDown restores them
        // with one assignment each.
        savedNet_ = G_fpNetConnection;
        savedCampaign_ = G_fpCampaignSystem;
        G_fpNetConnection.SendMessage = CaptureSend;
        G_fpNetConnection.Connected = IsConnected;
        G_fpNetConnection.ServiceInfo = Service;
        G_fpCampaignSystem.MakePriorityMission = MakePriority;
        PanelwndInit();
        PanelsvcInit();
        // The briefing data is made once and not destroyed in TearDown, so later tests find the
        // same object. That is why its summaries are cleared both here and at the end.
        if (!UIBriefingData::Instance()) UIBriefingData::Create();
        UIBriefingData::Instance()->ClearMissionSummary();
    }
    void TearDown() override {
        UIBriefingData::Instance()->ClearMissionSummary();
        PanelsvcTerm();
        PanelwndTerm();
        G_fpNetConnection = savedNet_;
        G_fpCampaignSystem = savedCampaign_;
        // Ends each test without the free space figure that one of them sets, so it cannot reach
        // another test.
        platform::SetFreeSpaceForTesting(-1);
    }
    // Adds a mission at the end of the briefing list. Its index there, counted from 0 in order of
    // the calls, is the mission number that the tests expect back. The summary is handed to the
    // briefing data and not deleted here.
    static void AddSummary(int type, int aircraft) {
        auto* summary = new UIMissionSummary;
        summary->SetMission(static_cast<unsigned char>(type), "short", "long");
        summary->SetAircraftNumbers(aircraft, aircraft);
        UIBriefingData::Instance()->AddMissionSummary(summary);
    }
    _FP_NETCONNECTION savedNet_{};
    _FP_CAMPAIGNSYSTEM savedCampaign_{};
};

TEST_F(ServicesTest, AUserMessageIsA304ByteRecordWithFiveWordsSet) {
    UISendUserMessage(nullptr, 14, kUMAllPlayers, 24055, 0x1019);
    ASSERT_EQ(g_sent.size(), 1u);
    int32_t words[304 / 4];
    static_assert(sizeof words == sizeof(_UM_MESSAGE));
    // Copying the record into words checks its layout by position, whatever its members are
    // called. 304 bytes make 76 words.
    std::memcpy(words, &g_sent[0], sizeof words);
    const int32_t first[5] = {14, 0, 0xfffd, 24055, 0x1019};
    // Word 1 stays 0 and the addressee follows in word 2. The words from 5 on must be zero too, so
    // no leftover memory goes out with a short message.
    for (int i = 0; i < 76; ++i) EXPECT_EQ(words[i], i < 5 ? first[i] : 0) << "word " << i;
}

TEST_F(ServicesTest, EachSenderFillsItsOwnLayout) {
    const int weapons[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Each count is its weapon number plus 20, so exchanged arrays or entries shifted by one would
    // show up.
    const int counts[11] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    UISendSelectMission(nullptr, 12, 7, 3);
    UISendModifyLoadout(nullptr, UM_ID_MODIFYLOADOUT, 7, 2, 1, weapons, counts);
    // The planning map's order: index, type, formation, speed, x, y, altitude.
    UISendModifyWaypoint(nullptr, UM_ID_MODIFYWAYPOINT, kUMAllPlayers, 4, 9, 2, 250, 1000, 2000, 3000);
    ASSERT_EQ(g_sent.size(), 3u);
    // Reads a word at a byte offset, so the offsets below describe the record as it is sent and do
    // not depend on the struct's members.
    auto word = [](const _UM_MESSAGE& m, int offset) {
        int32_t value;
        std::memcpy(&value, reinterpret_cast<const char*>(&m) + offset, 4);
        return value;
    };
    EXPECT_EQ(word(g_sent[0], 0), 12);
    EXPECT_EQ(word(g_sent[0], 8), 7);
    EXPECT_EQ(word(g_sent[0], 12), 3);
    // The mission number at 12 is the last word this sender fills.
    EXPECT_EQ(word(g_sent[0], 16), 0);
    EXPECT_EQ(word(g_sent[1], 12), 2);
    EXPECT_EQ(word(g_sent[1], 16), 1);
    for (int i = 0; i < 11; ++i) {
        // The eleven weapons take the bytes from 20 to 63, so the counts start exactly at 64.
        EXPECT_EQ(word(g_sent[1], 20 + 4 * i), weapons[i]);
        EXPECT_EQ(word(g_sent[1], 64 + 4 * i), counts[i]);
    }
    const int waypoint[7] = {4, 9, 2, 250, 1000, 2000, 3000};
    // The seven values sit from offset 12, the index, to offset 36, the altitude. The word at 40
    // must then be untouched.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(word(g_sent[2], 12 + 4 * i), waypoint[i]) << i;
    EXPECT_EQ(word(g_sent[2], 16), 9) << "type at +16";
    EXPECT_EQ(word(g_sent[2], 20), 2) << "formation at +20";
    EXPECT_EQ(word(g_sent[2], 40), 0);
}

TEST_F(ServicesTest, PayloadNamesComeFromTheTableAndOthersAreQuestionMarks) {
    struct Case {
        int type;
        int stringId;  // 0: "???"
    } cases[] = {{0, 0}, {1, 6178}, {12, 6241}, {14, 6243}, {17, 0}, {19, 0}, {20, 6233},
                 {21, 0}, {22, 0}, {-1, 0}, {255, 0}};
    // The cases cover both ends and the gaps of the table: numbers without a name in the middle,
    // such as 17 and 19, and values outside it, such as -1 and 255.
    for (const Case& c : cases) {
        // Starts with a text that no case expects, so a call that left the buffer alone would
        // fail.
        char buffer[64] = "x";
        EXPECT_EQ(UIPayloadNameFromMissionType(c.type, buffer, sizeof buffer), buffer);
        char expected[64] = "???";
        if (c.stringId) SystemSettings::WindowsLoadString(c.stringId, expected, sizeof expected);
        EXPECT_STREQ(buffer, expected) << c.type;
    }
    char small[3];
    UIPayloadNameFromMissionType(17, small, sizeof small);
    // Three bytes hold two characters and the closing zero, so the name is cut to fit and still
    // terminated.
    EXPECT_STREQ(small, "??");
}

TEST_F(ServicesTest, TheFirstSummaryOfTheTypeIsTheMissionAndNoneGivesMinusOne) {
    AddSummary(5, 2);
    AddSummary(12, 4);
    AddSummary(12, 2);
    // Both index 1 and index 2 have type 12, and the lower index is the answer.
    EXPECT_EQ(UITransferAircraftToMissions(12), 1);
    EXPECT_EQ(UITransferAircraftToMissions(3), -1);
    EXPECT_EQ(g_priorityMissions, (std::vector<int>{12, 3})) << "the priority mission is asked for even without one";
}

TEST_F(ServicesTest, ThreePlayersOnATwoAircraftMissionMakeThreeAssignments) {
    vextest::TempDir dir;
    vextest::ScopedEnv data("VEXDATA", dir.file("data"));
    std::filesystem::create_directories(dir.file("data"));
    std::filesystem::create_directories(dir.file("UserData"));
    ASSERT_TRUE(SettingsInit(dir.file("vexsettings.ini").c_str()));
    SquadronSettings* squadron = PlayerSquadronSettings();
    ASSERT_NE(squadron, nullptr);
    squadron->VerifyNumberOfPilots(12);
    // Mission 0 has two aircraft, fewer than the three players who join below. Mission 1 has four,
    // so it has room for all of them.
    AddSummary(5, 2);
    AddSummary(12, 4);
    NetGame game;
    for (int slot = 0; slot < 3; ++slot) game.JoinPlayer(slot);
    struct Case {
        bool connected;
        int firstMission, secondMission;
    } cases[] = {{false, 2, 4}, {true, 3, 4}};
    // Without a connection mission 0 fills its two aircraft. With one, the three players count for
    // more than the two aircraft and three seats are filled. Mission 1 gives 4 both times, since
    // four aircraft already exceed three players. The second case starts from the seats that the
    // first one left.
    for (const Case& c : cases) {
        g_connected = c.connected;
        UIAssignPilotsToAircraft(true, 1);
        auto seated = [&](int mission) {
            int n = 0;
            // Each comparison adds 1 for a seat with a pilot and 0 for one that reads kNoPilot.
            for (int j = 0; j < 8; ++j) n += squadron->ReturnPilotInAircraft(mission, j) != kNoPilot;
            return n;
        };
        EXPECT_EQ(seated(0), c.firstMission) << c.connected;
        EXPECT_EQ(seated(1), c.secondMission) << c.connected;
    }
    SettingsTerm();
}

TEST_F(ServicesTest, TheControllerAndTheModemAreAskedOfTheConnection) {
    NetGame game;
    NetPlayer* me = game.JoinPlayer(2);
    // Makes slot 2 the local player, so the controller flag set on that player is the one the
    // query looks at.
    game.SetMe(2);
    me->SetController(true);
    // The flag is already set here, so it alone is not enough: the connection is asked as well.
    EXPECT_FALSE(UIConnectedAsController()) << "not connected";
    g_connected = true;
    EXPECT_TRUE(UIConnectedAsController());
    me->SetController(false);
    EXPECT_FALSE(UIConnectedAsController());
    EXPECT_FALSE(UIModemConnection());
    // The modem answer comes from this flag of the service record.
    g_service.flags = 1;
    EXPECT_TRUE(UIModemConnection());
}

std::vector<std::pair<int, LPARAM>> g_seatImages;

// Notes which child control was given which image. Only UM_SETIMAGE with a wParam of 10 is
// recorded, and recorded messages still go on to the default procedure.
LRESULT SeatProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_SETIMAGE && wParam == 10)
        g_seatImages.push_back({static_cast<int>(GetWindowLongPtrA(window, GWLP_ID)), lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ServicesTest, PlayersOnTheScreenShowInTheirSeats) {
    WNDCLASSA seatClass{};
    seatClass.lpfnWndProc = SeatProc;
    seatClass.lpszClassName = "ServicesTestSeat";
    RegisterClassA(&seatClass);
    WNDCLASSA screenClass{};
    screenClass.lpfnWndProc = DefWindowProcA;
    screenClass.lpszClassName = "ServicesTestSeats";
    RegisterClassA(&screenClass);
    HWND screen = CreateWindowExA(0, "ServicesTestSeats", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                  nullptr, nullptr);
    // Four seats with the control numbers 1015 to 1018 stand for the positions 0 to 3.
    for (int id = 1015; id <= 1018; ++id)
        CreateWindowExA(0, "ServicesTestSeat", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, screen,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    NetGame game;
    struct Seat {
        // Two of these must not appear: slot 2 is on screen 13, and slot 3 has position 4, for
        // which there is no seat.
        int slot, screen, position;
    } seats[] = {{0, 14, 2}, {1, 14, 0}, {2, 13, 1}, {3, 14, 4}, {5, 14, 3}};
    for (const Seat& s : seats) {
        NetPlayer* player = game.JoinPlayer(s.slot);
        player->SetScreen(s.screen);
        player->SetPosition(s.position);
        player->SetScreenColor(0x0000ff);
    }
    game.SetMe(1);
    g_seatImages.clear();
    UICooperativeMissionScreen(screen, 14);
    // The control is 1015 plus the position and the image is 10603 plus four times the position:
    // position 2 gives 1017 and 10611, position 3 gives 1018 and 10615. The entries follow the
    // slots, not the seats, and the local player in slot 1 is shown like the others.
    EXPECT_EQ(g_seatImages, (std::vector<std::pair<int, LPARAM>>{{1017, 10611}, {1015, 10603}, {1018, 10615}}));
    DestroyWindow(screen);
    UnregisterClassA("ServicesTestSeats", nullptr);
    UnregisterClassA("ServicesTestSeat", nullptr);
}

int g_handled = 0;
LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) ++g_handled;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ServicesTest, TheProgressCallbackHandlesOneMessageAndKeepsAQuit) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.lpszClassName = "ServicesTestProgress";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "ServicesTestProgress", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    UIMaster::Instance()->SethWnd(window);
    MSG drain;
    // Empties the queue first. A leftover message could otherwise be the one that the next
    // progress call handles, and the WM_APP count would be wrong.
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_handled = 0;
    PostMessageA(window, WM_APP, 0, 0);
    PostMessageA(window, WM_APP, 0, 0);
    UIProgressUpdate(0, 50);
    EXPECT_EQ(g_handled, 1) << "one pass, nothing waited for";
    UIProgressUpdate(0, 60);
    UIProgressUpdate(0, 70);
    // The first of these two calls takes the second message. The other finds the queue empty and
    // must return without waiting.
    EXPECT_EQ(g_handled, 2);
    PostQuitMessage(3);
    UIProgressUpdate(0, 80);
    MSG quit{};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT)) << "the quit stays for the loop that ends on it";
    // The exit code has to survive along with the message itself.
    EXPECT_EQ(quit.wParam, 3u);
    DestroyWindow(window);
    UnregisterClassA("ServicesTestProgress", nullptr);
}

TEST_F(ServicesTest, MenuItemsToggleCheckEnableAndTakeTheirText) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "ServicesTestHost";
    RegisterClassA(&windowClass);
    HWND host = CreateWindowExA(0, "ServicesTestHost", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    // Each entry gives its depth, flags, command number and text, so the two items at depth 1
    // belong to the File popup above them.
    platform::RegisterMenuTemplate(nullptr, "ServicesMenu",
                                   {{0, MF_POPUP, 0, "File"}, {1, MF_STRING, 51001, "One"},
                                    {1, MF_GRAYED | MF_CHECKED, 51002, "Two"}});
    // The name is written in another case than at registration, so this also shows that the lookup
    // ignores case.
    HMENU menu = LoadMenuA(nullptr, "servicesmenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(SetMenu(host, menu));
    EXPECT_EQ(GetMenu(host), menu);
    UIMaster::Instance()->SethMenu(menu);
    UIToggleMenuItem(51002);
    EXPECT_EQ(GetMenuState(menu, 51002, MF_BYCOMMAND), 0u) << "grayed and checked toggles to plain";
    UIToggleMenuItem(51002);
    // From the plain state a toggle sets the check mark and does not gray the item again.
    EXPECT_EQ(GetMenuState(menu, 51002, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    UIEnableMenuItem(51001, false);
    EXPECT_EQ(GetMenuState(menu, 51001, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    UIEnableMenuItem(51001, true);
    EXPECT_EQ(GetMenuState(menu, 51001, MF_BYCOMMAND), 0u);
    UICheckMenuItem(51001, true);
    EXPECT_EQ(GetMenuState(menu, 51001, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    UISetMenuItemText(51001, 8192);
    char text[64] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.dwTypeData = text;
    // On input this is the room in the text buffer, which limits how much GetMenuItemInfoA may
    // write.
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 51001, FALSE, &info));
    EXPECT_STREQ(text, SystemSettings::WindowsDisplayString(8192));
    EXPECT_TRUE(DrawMenuBar(host));
    // The master has to let go of the handle before the menu is destroyed below.
    UIMaster::Instance()->SethMenu(nullptr);
    UIToggleMenuItem(51001);  // no menu: nothing
    DestroyWindow(host);
    DestroyMenu(menu);
    UnregisterClassA("ServicesTestHost", nullptr);
}

TEST_F(ServicesTest, FreeSpaceIsCountedIn64Bits) {
    struct Case {
        int64_t bytes;
        int megabytes;
    } cases[] = {{0, 0}, {(int64_t{1} << 20) - 1, 0}, {int64_t{4} << 30, 4096}, {int64_t{10} << 30, 10240}};
    for (const Case& c : cases) {
        platform::SetFreeSpaceForTesting(c.bytes);
        EXPECT_EQ(UICheckDiskSpace(), c.megabytes) << c.bytes;
    }
}

TEST_F(ServicesTest, TheDefaultFocusSkipsADisabledControl) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "ServicesTestScreen";
    RegisterClassA(&windowClass);
    HWND screen = CreateWindowExA(0, "ServicesTestScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                                  nullptr, nullptr, nullptr);
    UIMaster::Instance()->SethWnd(screen);
    // Three records are filled in and the fourth stays zeroed: without a class name it ends the
    // array, and UICreateControls needs such an end.
    std::vector<_UI_CONTROL> records(4);
    for (int i = 0; i < 3; ++i) {
        _UI_CONTROL& record = records[i];
        record.check = kUIControlCheck;
        record.type = UI_TYPE_BUTTON;
        record.appearance = 1;
        record.className = "BUTTON";
        record.style = WS_CHILD;
        record.x = 100 * i;
        record.cx = 80;
        record.cy = 30;
        record.id = 700 + i;
        // Controls 701 and 702 both ask for the default focus while 700 does not, so there is a
        // second choice once 701 is disabled.
        record.userFlags = i == 0 ? 0 : UI_FLAG_DEFAULTFOCUS;
        record.textColor = record.backColor = -1;
    }
    ASSERT_TRUE(UICreateControls(screen, records.data(), nullptr, 0));
    HWND second = GetDlgItem(screen, 701), third = GetDlgItem(screen, 702);
    EnableWindow(second, FALSE);
    UISetFocusButton();
    EXPECT_EQ(GetFocus(), third);
    EnableWindow(third, FALSE);
    // Takes the focus off the third control, so that a call that finds no candidate can be seen to
    // leave it at null.
    SetFocus(nullptr);
    UISetFocusButton();
    EXPECT_EQ(GetFocus(), nullptr) << "none to take it: nothing changes";
    UIMaster::Instance()->SethWndFocus(GetDlgItem(screen, 700));
    UIResetFocus();
    // The remembered control gets the focus back although its record does not ask for the default
    // focus.
    EXPECT_EQ(GetFocus(), GetDlgItem(screen, 700));
    // Enabled again first, so that the disabled state checked below can only come from
    // UIEnableToolBarItem.
    EnableWindow(second, TRUE);
    UIEnableToolBarItem(screen, 701, false);
    EXPECT_FALSE(IsWindowEnabled(second));
    UIDestroyControls(screen, nullptr);
    DestroyWindow(screen);
    UnregisterClassA("ServicesTestScreen", nullptr);
}

}  // namespace
