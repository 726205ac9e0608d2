// Co-operative planning: machines of one network game played one after the
// other over the real screen, each with its own copy of the generated
// route, joined by the in-memory link (netlink.h): what one machine's
// screen sends is what the next machine's network manager receives.
#include <memory>
#include <string>

#include "outside/graphics/buffer.h"
#include "outside/mplink5/mplink5.h"
#include "platform/menu.h"
#include "screens/page14/coop.h"
#include "tests/screens/page14/fixture.h"
#include "tests/screens/page14/netlink.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/services.h"

namespace {

using cooplink::Message;
using cooplink::Wire;
using planningtest::Call;
using planningtest::Campaign;
using planningtest::Point;

// The players: id, seat, nickname. Player 1 created the session and
// controls it; it is the session's host.
struct Player {
    // The network id and the seat index differ by one here (id 2 sits in seat 1), so code that
    // mixes them up shows in the tests.
    int pid, seat;
    const char* nick;
};
constexpr Player kPlayers[] = {{1, 0, "Viper"}, {2, 1, "Hawk"}, {3, 2, "Ghost"}};
constexpr int kController = 1;
// Colours have red in the lowest byte, so 255 is pure red and 0xFF00 pure green. On a seat red
// stands for not ready and green for ready.
constexpr uint32_t kRed = 255, kGreen = 0xFF00;

// What the receiving campaign's loadout exports were given.
struct LoadoutCalls {
    // The counters separate "called with these values" from "not called", and the -1 values cannot
    // be mistaken for aircraft 0 or a fuel of 0.
    int loadouts = 0, fuels = 0;
    int aircraft = -1, fuel = -1;
    int weapons[11] = {}, counts[11] = {};
};
// A global, because the campaign table takes plain functions, which cannot carry a pointer to the
// test.
LoadoutCalls g_loadout;
// Copies all eleven weapons and counts, so the test can read them after the caller's arrays are
// gone.
void SetLoadout(int aircraft, const int* weapons, const int* counts) {
    ++g_loadout.loadouts;
    g_loadout.aircraft = aircraft;
    for (int i = 0; i < 11; ++i) g_loadout.weapons[i] = weapons[i], g_loadout.counts[i] = counts[i];
}
int SetFuel(int aircraft, int fuel) {
    ++g_loadout.fuels;
    g_loadout.aircraft = aircraft, g_loadout.fuel = fuel;
    return 1;
}

// The edit dialogs answer with the formation or value set here.
intptr_t g_listAnswer = 0;
// Puts the test's choice where the dialog would and returns 1, the accepted answer.
int CoopListAnswer(HWND, int, int, intptr_t* data, char*, int) { return *data = g_listAnswer, 1; }
// Returns 2, which is not the accepted answer, and leaves the text alone, so a value edit changes
// nothing.
int CoopEditAnswer(HWND, int, char*, int) { return 2; }

// The second waypoint has a type of 2, a speed of 350 and an altitude of 15000, which lets a test
// see whether an edit of one field loses the others.
const std::vector<Point> kRoute = {{10000, 10000, 0}, {30000, 30000, 2, 0, 350, 15000}, {60000, 20000, 1},
                                   {80000, 50000, 1}, {90000, 90000, 1}};

// The player's mission: two aircraft, fuel 5000 to 10000.
void PlayersMission() {
    // The limits lie just inside the bad fuel cases, 4999 and 10001. Tests call this between
    // Machine(pid, false) and Open, so the screen finds the mission when it opens.
    UIBriefingData::Instance()->SetMaximumFuel(10000);
    auto* summary = new UIMissionSummary();
    summary->SetAircraftNumbers(2, 2);
    UIBriefingData::Instance()->AddMissionSummary(summary);
}

// Plays several machines in one process, one at a time. A test acts on one machine, takes what it
// sent, calls Machine for the next player and delivers the messages there. The taken messages are
// plain copies in the test, so they outlive the machine that sent them.
class CoopTest : public PlanningMapTest {
protected:
    // The base sets up first; the loadout exports and dialog answers are then put on top of what
    // it installed.
    void SetUp() override {
        PlanningMapTest::SetUp();
        G_fpCampaignSystem.SetLoadout = SetLoadout;
        G_fpCampaignSystem.SetFuel = SetFuel;
        g_loadout = LoadoutCalls{};
        page14::Dialogs() = page14::DialogOps{CoopListAnswer, CoopEditAnswer};
        savedConnected_ = G_fpNetConnection.Connected;
    }
    // The base ends first, while the manager still exists, then the manager goes, and last the
    // link it was installed on is emptied.
    void TearDown() override {
        PlanningMapTest::TearDown();
        manager_.reset();
        lobby::SetLink(lobby::Link{});
    }

    // This process becomes the machine of that player, with the generated
    // route, its screen open and drawn (so announced).
    void Machine(int pid, bool open = true) {
        // Closes the old screen before its manager is destroyed, then resets the data and the
        // campaign. Without the reset, changes made on the last machine would already be present
        // on this one and a message that did nothing would go unnoticed.
        Close();
        manager_.reset();
        ResetData();
        Campaign::Get() = Campaign{};
        Route(kRoute);
        manager_ = std::make_unique<UINetManager>();
        cooplink::Install(*manager_, pid, kController);
        NetGame& game = *manager_->Game();
        // Every machine knows all three players, with the same one as controller and creator. The
        // machines differ in which seat is their own.
        for (const Player& p : kPlayers) {
            NetPlayer* player = game.JoinPlayer(p.seat);
            player->SetPid(p.pid);
            player->SetPosition(p.seat);
            player->SetNickName(p.nick);
            player->SetController(p.pid == kController);
            player->SetCreator(p.pid == kController);
            if (p.pid == pid) game.SetMe(p.seat);
        }
        manager_->SetNoticeWindow(window_);
        // A fixed map position, zoom and mode make waypoint positions on screen predictable. Mode
        // 3 is zoom mode; a test that wants another stored mode opens the screen itself.
        Settings().SetMapX(0), Settings().SetMapY(0), Settings().SetMapZoom(1), Settings().SetMapMode(3);
        if (open) Open();
    }
    // Null once the player has left the session.
    NetPlayer* PlayerOf(int pid) { return manager_->Game()->Find(pid); }
    // What this machine has sent so far, and a fresh wire after it.
    std::vector<Message> Take() {
        // Copies before clearing, so messages sent afterwards form a separate batch.
        std::vector<Message> sent = Wire::Get().sent;
        Wire::Get().sent.clear();
        return sent;
    }
    // Draining lets work that the delivery put in the queue finish before the test looks at the
    // result.
    void Deliver(const std::vector<Message>& messages, int sender) {
        cooplink::Deliver(*manager_, messages, sender);
        Drain();
    }
    // Writes the fields one after another from value1, which is at byte 12. For kind 10 they are
    // index, type, formation, speed, x, y and altitude, so {2, 1, 0, 400, ...} puts type 1 at byte
    // 16 and formation 0 at byte 20.
    static Message UserMessage(int kind, const std::vector<int32_t>& fields) {
        _UM_MESSAGE m{};
        m.id = kind;
        m.destination = kUMAllPlayers;
        int32_t* at = &m.value1;
        for (int32_t f : fields) *at++ = f;
        return cooplink::Bytes(&m);
    }
    // The overlay pixel against the palette's nearest entry to a colour.
    bool PixelIs(int x, int y, uint32_t colour) {
        Buffer* overlays = UIBufferSlot(kUISlotOverlays);
        Buffer* primary = UIBufferSlot(kUISlotPrimary);
        // Missing buffers or a missing palette count as a wrong colour, so the test fails instead
        // of crashing.
        if (!overlays || !primary || !primary->GetPalette()) return false;
        const auto* pixels = static_cast<const uint8_t*>(overlays->GetMemoryPtr(true, false));
        // One byte per pixel, and rows are a pitch apart, which need not equal the width. The
        // index is copied out before Finish ends the access.
        const int index = pixels[size_t(y) * size_t(overlays->Pitch()) + size_t(x)];
        overlays->Finish();
        // The screen stores palette entries, not colours, so the wanted colour is first turned
        // into its nearest entry and the two indexes are compared.
        return index == primary->GetPalette()->MatchColor(colour, 1, 255);
    }
    // Seat k's left edge (the button at 863 + 40k, 730, 32 x 32), and the
    // white frame inside it for this machine's own seat.
    bool SeatIs(int seat, uint32_t colour) { return PixelIs(863 + 40 * seat, 746, colour); }
    bool OwnSeatFramed(int seat) { return PixelIs(864 + 40 * seat, 746, 0xFFFFFF); }

    std::unique_ptr<UINetManager> manager_;
    decltype(G_fpNetConnection.Connected) savedConnected_ = nullptr;
};

// ---- the announcement and the seats -------------------------------------------------------

TEST_F(CoopTest, TheFirstDrawingSeatsThePlayerNotReadyAndTellsEveryone) {
    Machine(2);
    EXPECT_EQ(PlayerOf(2)->Screen(), 14);
    EXPECT_EQ(PlayerOf(2)->ScreenColor(), kRed);
    const auto updates = Wire::Get().Of(lobby::kPlayer);
    // Exactly one update: opening and drawing the screen must not announce the player twice.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(cooplink::IntAt(updates[0], 8), kUMAllPlayers);
    // The player record starts at byte 12, after the header, so the field's offset in the record
    // is added to that.
    EXPECT_EQ(cooplink::IntAt(updates[0], 12 + offsetof(_UI_NETPLAYER, screen)), 14);
    EXPECT_TRUE(SeatIs(1, kRed));
    EXPECT_TRUE(OwnSeatFramed(1));
}

TEST_F(CoopTest, ANonControllersSeatTurnsGreenAndRedAgainOnEveryMachine) {
    Machine(2);
    // Each batch is taken separately, so the controller's machine can be given the changes one at
    // a time and checked in between.
    const std::vector<Message> announced = Take();
    Notify(kUIIdSeat0 + 1);
    EXPECT_EQ(PlayerOf(2)->ScreenColor(), kGreen);
    EXPECT_TRUE(SeatIs(1, kGreen));
    const std::vector<Message> ready = Take();
    ASSERT_EQ(ready.size(), 1u);
    Notify(kUIIdSeat0 + 1);
    EXPECT_EQ(PlayerOf(2)->ScreenColor(), kRed);
    const std::vector<Message> notReady = Take();

    // The controller's machine sees both changes.
    Machine(1);
    // The new machine's player list starts without player 2's screen, so the announcement has to
    // come before the colour changes, as it did on the wire.
    Deliver(announced, 2);
    EXPECT_EQ(PlayerOf(2)->Screen(), 14);
    Deliver(ready, 2);
    EXPECT_EQ(PlayerOf(2)->ScreenColor(), kGreen);
    EXPECT_TRUE(SeatIs(1, kGreen));
    // The controller's own seat stays red; another player's change must not touch it.
    EXPECT_TRUE(SeatIs(0, kRed));
    EXPECT_TRUE(OwnSeatFramed(0));
    ExpectKeptFrame("coop-seats.bmp");
    Deliver(notReady, 2);
    EXPECT_TRUE(SeatIs(1, kRed));
}

TEST_F(CoopTest, AnotherPlayersSeatDoesNothingAndSeatZeroOnlyResends) {
    // Player 3 sits in seat 2, so seats 1 and 0 both belong to others. A click on seat 1 sends
    // nothing, while one on seat 0 sends the player's state again without changing it.
    Machine(3);
    Take();
    Notify(kUIIdSeat0 + 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(PlayerOf(3)->ScreenColor(), kRed);
    Notify(kUIIdSeat0);
    EXPECT_EQ(PlayerOf(3)->ScreenColor(), kRed);
    EXPECT_EQ(Wire::Get().Of(lobby::kPlayer).size(), 1u);
    EXPECT_TRUE(SeatIs(2, kRed));
}

// ---- the controller's changes ---------------------------------------------------------------

TEST_F(CoopTest, TheOthersReceiveOneModificationAtTheDrop) {
    Machine(kController);
    Take();
    // Waypoint 3 at map (600, 200): window (600, 172).
    Notify(page14::kIdModeEdit);
    // Two pixels off the waypoint, which is near enough to pick it up.
    MouseAt(602, 174);
    Notify(page14::kIdMap, UM_NOTIFY_LBUTTONDOWN);
    // Waypoints count from 0 here, so the third one is index 2.
    ASSERT_EQ(page14::S().dragged, 2);
    for (int k = 1; k <= 3; ++k) {
        MouseAt(602 + 10 * k, 174 + 8 * k);
        Notify(page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
    }
    Notify(page14::kIdMap, UM_NOTIFY_LBUTTONUP);
    // Three moves and the drop each change the local route. Sending all four would flood the
    // others, so one message, for the final position, is expected.
    ASSERT_EQ(Campaign::Get().Count("modify"), 4);
    const Call drop = Campaign::Get().calls.back();
    const std::vector<Message> sent = Take();
    ASSERT_EQ(sent.size(), 1u) << "the drop only";
    EXPECT_EQ(cooplink::IntAt(sent[0], 0), 10);
    // Copied now, because Machine(2) replaces the campaign and its route.
    const std::vector<Point> moved = Campaign::Get().route;

    Machine(2);
    Take();
    // Recording starts just before the delivery, so the drawing counted below was caused by the
    // message and not by the opening of the screen.
    planningtest::Record();
    Deliver(sent, kController);
    ASSERT_EQ(Campaign::Get().Count("modify"), 1);
    const Call got = Campaign::Get().calls.back();
    // Compares all seven values, since a mix-up of two fields in the message would still give a
    // valid change.
    EXPECT_EQ(std::vector<int>({got.index, got.formation, got.type, got.speed, got.x, got.y, got.altitude}),
              std::vector<int>({drop.index, drop.formation, drop.type, drop.speed, drop.x, drop.y, drop.altitude}));
    EXPECT_EQ(Campaign::Get().route[2].x, moved[2].x);
    EXPECT_EQ(Campaign::Get().route[2].y, moved[2].y);
    EXPECT_GT(planningtest::Drawn::Get().blits, 0) << "the map redrawn";
}

TEST_F(CoopTest, AFormationEditKeepsTheTypeOnTheSenderAndTheReceiver) {
    Machine(kController);
    Take();
    Notify(page14::kIdNext);  // waypoint 2: an orbit (type 2)
    // Throws away the replay message sent for the Next click, leaving the edit's own traffic.
    Take();
    g_listAnswer = 6;
    Notify(page14::kIdEditFormation);
    ASSERT_EQ(Campaign::Get().Count("modify"), 1);
    EXPECT_EQ(Campaign::Get().route[1].type, 2);
    const auto sent = Wire::Get().Of(10);
    ASSERT_EQ(sent.size(), 1u);
    // Index 1 is the second waypoint. The type must travel with the formation, because the
    // receiver sets the waypoint from the message.
    EXPECT_EQ(cooplink::IntAt(sent[0], 12), 1);
    EXPECT_EQ(cooplink::IntAt(sent[0], 16), 2) << "the type at +16";
    EXPECT_EQ(cooplink::IntAt(sent[0], 20), 6) << "the formation at +20";

    Machine(2);
    Deliver(sent, kController);
    ASSERT_EQ(Campaign::Get().Count("modify"), 1);
    EXPECT_EQ(Campaign::Get().calls.back().formation, 6);
    EXPECT_EQ(Campaign::Get().route[1].type, 2);
    EXPECT_EQ(Campaign::Get().route[1].formation, 6);
    EXPECT_EQ(Campaign::Get().route[1].altitude, 15000);
}

TEST_F(CoopTest, TheControllersRouteClicksAreReplayedInOrderSoTheRoutesAgree) {
    Machine(kController);
    Take();
    // Two steps on lead from waypoint 0 to 2, where one is inserted; then one step back and a
    // delete. The result depends on the order, so a replay out of order would give a different
    // route.
    Notify(page14::kIdNext);
    Notify(page14::kIdNext);
    Notify(page14::kIdInsert);
    Notify(page14::kIdPrevious);
    Notify(page14::kIdDelete);
    // Route and current waypoint are kept for comparison before the second machine resets them.
    const std::vector<Point> route = Campaign::Get().route;
    const int current = page14::S().current;
    const auto sent = Take();
    ASSERT_EQ(sent.size(), 5u);
    std::vector<int> ids;
    // A replay message has the control's id at byte 12 and the notification code at byte 16.
    for (const Message& m : sent) ids.push_back(cooplink::IntAt(m, 12));
    EXPECT_EQ(ids, (std::vector<int>{page14::kIdNext, page14::kIdNext, page14::kIdInsert, page14::kIdPrevious,
                                     page14::kIdDelete}));
    EXPECT_EQ(cooplink::IntAt(sent[0], 16), UM_NOTIFY_CLICKED);

    Machine(2);
    Take();
    Deliver(sent, kController);
    EXPECT_EQ(page14::S().current, current);
    // Stops the test on a length difference, so the loop below cannot read past the shorter route.
    ASSERT_EQ(Campaign::Get().route.size(), route.size());
    for (size_t i = 0; i < route.size(); ++i) {
        EXPECT_EQ(Campaign::Get().route[i].x, route[i].x) << i;
        EXPECT_EQ(Campaign::Get().route[i].type, route[i].type) << i;
    }
    // If a replayed click were sent again, machines would pass the same click back and forth.
    EXPECT_TRUE(Take().empty()) << "a replay is not sent on";
}

// The controller's replay, delivered when the helper window gets WM_APP.
UINetManager* g_deliverTo = nullptr;
// Runs inside whichever message loop hands out the WM_APP, here the dialog's own, and so delivers
// a network message while the dialog is open.
LRESULT CALLBACK DeliverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP && g_deliverTo) {
        _UM_MESSAGE m{};
        m.id = 14;
        m.destination = kUMAllPlayers;
        m.value1 = page14::kIdNext;
        m.value2 = static_cast<int32_t>(UM_NOTIFY_CLICKED);
        cooplink::Deliver(*g_deliverTo, {cooplink::Bytes(&m)}, kController);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(CoopTest, AReplayArrivingWhileAFrameworkDialogIsOpenClosesItFirst) {
    Machine(2);
    WNDCLASSA helper{};
    helper.lpfnWndProc = DeliverProc;
    helper.lpszClassName = "CoopTestDeliver";
    RegisterClassA(&helper);
    // A tiny window of its own, so the posted message does not pass through the screen's window
    // procedure.
    HWND deliverer = CreateWindowExA(0, "CoopTestDeliver", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_deliverTo = manager_.get();
    platform::ClearMessageBoxes();
    // The replay comes while the dialog's own loop runs.
    PostMessageA(deliverer, WM_APP, 0, 0);
    // The message above was posted, not sent: it waits in the queue until the dialog's loop
    // fetches it, whereas a sent one would arrive before the dialog opens.
    char text[256] = "20000";
    // Does not return until the dialog has closed, so the delivery has happened by the next line.
    const int answer = UIDialogEdit(window_, 2833, text, 255);
    EXPECT_NE(answer, 1) << "closed, not accepted";
    EXPECT_TRUE(platform::MessageBoxes().empty()) << "closed by the replay, not answered by the headless box";
    // The click itself waits until the dialog is gone and runs from the ordinary loop, moving from
    // waypoint 0 to 1.
    Drain();
    EXPECT_EQ(page14::S().current, 1) << "then the click ran";
    // Cleared first, so a late message cannot reach a manager that is about to go. The window is
    // destroyed before its class, which cannot be unregistered while a window uses it.
    g_deliverTo = nullptr;
    DestroyWindow(deliverer);
    UnregisterClassA("CoopTestDeliver", nullptr);
}

// ---- what the others may not do, and bad messages ---------------------------------------------------

TEST_F(CoopTest, ANonControllerSeesTheRouteButCannotChangeIt) {
    // The menu needs its items before the screen opens, because a missing item could not be greyed
    // and the state check would mean nothing.
    HMENU menu = CreatePopupMenu();
    for (UINT item = 51001; item <= 51062; ++item) AppendMenuA(menu, MF_STRING, item, "item");
    UIMaster::Instance()->SethMenu(menu);
    // Left closed, because Machine has just stored mode 3 and this test needs stored edit mode, 0,
    // at the moment of opening.
    Machine(2, false);
    Settings().SetMapMode(0);
    Open();
    for (int id : {1003, 1004, 24001, 24002, 24003, 24055, 24056, 24057, 24058, 24059, 24060, page14::kIdEditType,
                   page14::kIdEditFormation, page14::kIdEditAltitude, page14::kIdEditSpeed})
        EXPECT_FALSE(Enabled(id)) << id;
    for (UINT item : {51001u, 51002u, 51055u, 51057u, 51059u})
        EXPECT_TRUE(GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED) << item;
    // Stored edit mode opens in zoom mode: no waypoint to pick up.
    EXPECT_EQ(Settings().MapMode(), 3);
    // Tries the mode button as well: even after the click, pressing on a waypoint must pick up
    // nothing, which leaves dragged at -1.
    Notify(page14::kIdModeEdit);
    MouseAt(602, 174);
    Notify(page14::kIdMap, UM_NOTIFY_LBUTTONDOWN);
    EXPECT_EQ(page14::S().dragged, -1);
    // The controller keeps his buttons; save and options are off for all.
    Machine(kController);
    EXPECT_TRUE(Enabled(24001));
    EXPECT_TRUE(Enabled(24057));
    EXPECT_FALSE(Enabled(1003));
    EXPECT_FALSE(Enabled(1004));
    // The screen is closed while the menu still exists; then the menu is detached and destroyed.
    Close();
    UIMaster::Instance()->SethMenu(nullptr);
    DestroyMenu(menu);
}

TEST_F(CoopTest, ChangesFromANonControllerChangeNothing) {
    // Player 3 receives from player 2, and neither of them controls the session.
    Machine(3, false);
    PlayersMission();
    Open();
    Take();
    // All three would be valid if the controller had sent them, so the sender is the one reason to
    // turn them down.
    const std::vector<Message> changes = {
        UserMessage(10, {2, 1, 0, 400, 50000, 50000, 20000}),
        UserMessage(11, {0, 8000}),
        UserMessage(14, {page14::kIdBack, int32_t(UM_NOTIFY_CLICKED)}),
    };
    vextest::LogCapture log;
    Deliver(changes, 2);
    // One warning for each message, so none is dropped silently.
    EXPECT_EQ(log.With("WARNING:").size(), 3u) << log.All();
    EXPECT_EQ(Campaign::Get().Count("modify"), 0);
    EXPECT_EQ(g_loadout.loadouts + g_loadout.fuels, 0);
    EXPECT_EQ(Campaign::Get().route[2].x, kRoute[2].x);
}

TEST_F(CoopTest, TheControllersLoadoutReachesTheCampaign) {
    Machine(2, false);
    PlayersMission();
    Open();
    _UM_MESSAGE m{};
    m.id = 11;
    m.destination = kUMAllPlayers;
    m.value1 = 1;
    m.value2 = 7000;
    // Four loaded places with weapons 3 to 6, two of each, and seven empty ones marked -1 with a
    // count of 0.
    for (int i = 0; i < 11; ++i) m.values[i] = i < 4 ? i + 3 : -1, m.counts[i] = i < 4 ? 2 : 0;
    Deliver({cooplink::Bytes(&m)}, kController);
    EXPECT_EQ(g_loadout.loadouts, 1);
    EXPECT_EQ(g_loadout.fuels, 1);
    EXPECT_EQ(g_loadout.aircraft, 1);
    EXPECT_EQ(g_loadout.fuel, 7000);
    EXPECT_EQ(g_loadout.weapons[3], 6);
    EXPECT_EQ(g_loadout.weapons[4], -1);
    // The weapons start at byte 20 with four bytes each, so the seventh fills bytes 44 to 47.
    EXPECT_EQ(g_loadout.weapons[6], -1) << "its last byte, message byte 47, kept";
    EXPECT_EQ(g_loadout.counts[0], 2);
    // Two aircraft allocated, but the flight has grown to the three players.
    m.value1 = 2;
    Deliver({cooplink::Bytes(&m)}, kController);
    // Aircraft 2 is the third and lies past the two in the summary. It is accepted because three
    // players are in the session; index 3 is refused in the bad cases below.
    EXPECT_EQ(g_loadout.loadouts, 2);
    EXPECT_EQ(g_loadout.aircraft, 2);
}

// One field out of range: a WARNING, nothing changed, nothing replayed.
struct BadCase {
    const char* what;
    int kind;
    std::vector<int32_t> fields;
    // Reaches fields that the list cannot, since weapons and counts come later in the message:
    // byte 20 is the first weapon, 24 the second, and 64 (20 + 11 * 4) the first count. With -1
    // nothing is overwritten.
    int at = -1, value = 0;  // one further int32 set at a byte offset
};
class BadMessages : public CoopTest, public testing::WithParamInterface<BadCase> {};

// Sent by the controller, so the sender check passes and the bad field alone must stop the
// message.
TEST_P(BadMessages, AreIgnoredWithAWarning) {
    const BadCase& c = GetParam();
    Machine(2, false);
    PlayersMission();
    Open();
    Message m = UserMessage(c.kind, c.fields);
    // Copied as bytes, because the message is a plain byte buffer and the offset need not suit an
    // int pointer.
    if (c.at >= 0) std::memcpy(m.data() + c.at, &c.value, sizeof c.value);
    vextest::LogCapture log;
    Deliver({m}, kController);
    EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
    EXPECT_EQ(Campaign::Get().Count("modify"), 0);
    EXPECT_EQ(g_loadout.loadouts + g_loadout.fuels, 0);
    // The opening state: a replay of Next would have moved the current waypoint to 1.
    EXPECT_EQ(page14::S().current, 0);
    EXPECT_EQ(page14::S().window, window_) << "still on the map";
}
// Most values sit right at a limit: index 5 for a five-point route, 0x1000000 as the first number
// past 24 bits, fuel at 10001 and 4999. The other fields of each message stay valid, so the
// warning can be traced to one field.
INSTANTIATE_TEST_SUITE_P(
    Page14, BadMessages,
    testing::Values(BadCase{"index past the route", 10, {5, 1, 0, 400, 50000, 50000, 20000}},
                    BadCase{"negative index", 10, {-1, 1, 0, 400, 50000, 50000, 20000}},
                    BadCase{"type 14", 10, {2, 14, 0, 400, 50000, 50000, 20000}},
                    BadCase{"formation 8", 10, {2, 1, 8, 400, 50000, 50000, 20000}},
                    BadCase{"negative speed", 10, {2, 1, 0, -1, 50000, 50000, 20000}},
                    BadCase{"x past 24 bits", 10, {2, 1, 0, 400, 0x1000000, 50000, 20000}},
                    BadCase{"negative y", 10, {2, 1, 0, 400, 50000, -5, 20000}},
                    BadCase{"altitude", 10, {2, 1, 0, 400, 50000, 50000, 100001}},
                    BadCase{"aircraft past the mission's", 11, {3, 8000}},
                    BadCase{"weapon past the list", 11, {0, 8000}, 20, 24},
                    BadCase{"weapon -2", 11, {0, 8000}, 24, -2},
                    BadCase{"negative count", 11, {0, 8000}, 64, -1},
                    BadCase{"fuel above the maximum", 11, {0, 10001}},
                    BadCase{"fuel below the minimum", 11, {0, 4999}},
                    BadCase{"a control not replayed", 14, {page14::kIdZoomIn, int32_t(UM_NOTIFY_CLICKED)}},
                    BadCase{"not a click", 14, {page14::kIdNext, int32_t(UM_NOTIFY_RIGHTCLICK)}}),
    [](const testing::TestParamInfo<BadCase>& info) {
        // Test names may hold letters and digits but no spaces or signs, so "weapon -2" becomes
        // "weapon2". Two cases that differ only in such characters would end up with the same
        // name.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST_F(CoopTest, AMessageOfTheWrongSizeIsIgnoredWithAWarning) {
    Machine(2);
    const Message m = UserMessage(10, {2, 1, 0, 400, 50000, 50000, 20000});
    vextest::LogCapture log;
    // Calls the receiver directly to control the size and pointer it gets: first one byte short,
    // then no data at all with the correct size.
    page14::ReceiveUserMessage(m.data(), m.size() - 1);
    page14::ReceiveUserMessage(nullptr, m.size());
    EXPECT_EQ(log.With("WARNING:").size(), 2u) << log.All();
    EXPECT_EQ(Campaign::Get().Count("modify"), 0);
}

TEST_F(CoopTest, OnlyTheSessionsCreatorIsAskedBeforeLeaving) {
    for (int pid : {kController, 2}) {
        Machine(pid);
        PlayerAirWingSettings()->SetSaved(false);  // not asked about in a network game
        platform::ClearMessageBoxes();
        // The creator's No to the first question must stop the exit before a second question
        // appears and before the campaign ends.
        if (pid == kController) {
            platform::PushMessageBoxAnswer(IDNO);
            Notify(kUIIdExit);
            ASSERT_EQ(platform::MessageBoxes().size(), 1u);
            EXPECT_NE(platform::MessageBoxes()[0].text.find("You created this session"), std::string::npos);
            EXPECT_EQ(Campaign::Get().endSequences, 0);
            platform::PushMessageBoxAnswer(IDYES);
        }
        // The final question about leaving goes to every player. The creator therefore sees three
        // boxes, one from the refused try and two from the second, and the other player sees one.
        platform::PushMessageBoxAnswer(IDYES);
        Notify(kUIIdExit);
        EXPECT_EQ(platform::MessageBoxes().size(), pid == kController ? 3u : 1u) << pid;
        EXPECT_EQ(Campaign::Get().endSequences, 1) << pid;
    }
}

// ---- chat, a quit and a lost connection ---------------------------------------------------------

TEST_F(CoopTest, AChatLineShowsWithItsSender) {
    Machine(2);
    uint8_t chat[lobby::kMessageSize] = {};
    const int32_t kind = lobby::kChat;
    std::memcpy(chat, &kind, sizeof kind);
    std::snprintf(reinterpret_cast<char*>(chat + lobby::kNameOffset), lobby::kNameSize, "Ghost");
    // snprintf turns %%s into %s, so the stored text holds a real format mark that the message
    // line must show unchanged.
    std::snprintf(reinterpret_cast<char*>(chat + lobby::kTextOffset), lobby::kTextSize, "ready %%s?");
    const int32_t everyone = lobby::kEveryone;
    // The destination is at byte 8, between the kind and the name.
    std::memcpy(chat + 8, &everyone, sizeof everyone);
    Deliver({cooplink::Bytes(chat)}, 3);
    EXPECT_EQ(Text(kUIIdMessageLine), "Ghost : ready %s?");
}

TEST_F(CoopTest, AQuitIsNamedAsTypedInTheControllersChat) {
    for (int pid : {kController, 2}) {
        Machine(pid);
        Take();
        QxMPlayer_Struct quitter{};
        quitter.id = 3;
        // With no terminator in the field, copying the name as an ordinary string would run on
        // into whatever follows it.
        std::memset(quitter.callSign, 'x', sizeof quitter.callSign);  // no NUL in the field
        std::memcpy(quitter.callSign, "%99s", 4);
        manager_->PlayerQuit(&quitter);
        Drain();
        EXPECT_EQ(PlayerOf(3), nullptr);
        const auto chats = Wire::Get().Of(lobby::kChat);
        // Every machine notices the quit, but the controller alone announces it; otherwise each
        // remaining player would send the same line.
        if (pid != kController) {
            EXPECT_TRUE(chats.empty());
            continue;
        }
        ASSERT_EQ(chats.size(), 1u);
        // Four typed characters and 28 of the filler make 32. The format mark stays as typed and
        // nothing past the field is added.
        const std::string name = "%99s" + std::string(28, 'x');
        const std::string text = reinterpret_cast<const char*>(chats[0].data() + lobby::kTextOffset);
        EXPECT_EQ(text, name + " has left the session.");
        EXPECT_STREQ(reinterpret_cast<const char*>(chats[0].data() + lobby::kNameOffset), "Viper");
        EXPECT_EQ(Text(kUIIdMessageLine), "Viper : " + text);
    }
}

TEST_F(CoopTest, ALostConnectionTakesEveryPlayerToTheMenu) {
    for (int pid : {kController, 2}) {
        Machine(pid);
        Take();
        // As after a switch to the map: its module is the loaded one, so
        // the switch away destroys its controls and frees it.
        UIMaster::Instance()->SethUIScreen(LoadLibraryA(UIScreenFileName(UI_SCREEN_MENU)));
        // Called directly on the manager, as if the network had reported the loss.
        manager_->ConnectionLost();
        Drain();
        // The screen has already been left, so the fixture is told not to close it again when the
        // next machine starts or the test ends.
        open_ = false;
        EXPECT_EQ(UIMaster::Instance()->Screen(), UI_SCREEN_MENU) << pid;
        // Machine starts each round with a new campaign, so the count is 1 for each player and
        // does not add up.
        EXPECT_EQ(Campaign::Get().endSequences, 1) << pid;
        EXPECT_LE(UIGraphicsTheaterMapX(), 0) << "the theatre map freed";
        const auto chats = Wire::Get().Of(lobby::kChat);
        // Stops here if the number is wrong, because the text below is read from the first chat.
        ASSERT_EQ(chats.size(), pid == kController ? 1u : 0u);
        if (pid == kController) {
            EXPECT_STREQ(reinterpret_cast<const char*>(chats[0].data() + lobby::kTextOffset),
                         "The connection to the session was lost.");
        }
        EXPECT_EQ(page14::S().window, nullptr) << "the map closed";
        // Frees the menu that replaced the map, so the next round starts without a screen.
        UIFreeScreen();
    }
}

}  // namespace
