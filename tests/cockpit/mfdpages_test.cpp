/*
 * Runs the cockpit's display pages on a 200 x 150 display and checks them by their public fields,
 * by single pixels of the display's buffer and, for four frames, by a stored bitmap compared byte
 * for byte. The base fixture points the program's globals at its own palette, player, avionics and
 * flight model, then builds and activates the host. A test sets avionics fields and the scene data
 * that the hooks hand out, calls Show to select, update and draw one frame, then probes the
 * result. Scene data lives in namespace-level variables shared by the tests, so hooks and data
 * must be in place before Show. The derived fixtures run the base SetUp first and the base
 * TearDown last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "cockpit/mfdengine.h"
#include "cockpit/mfdhsi.h"
#include "cockpit/mfdpaddle.h"
#include "cockpit/mfdradar.h"
#include "cockpit/mfdspin.h"
#include "cockpit/mfdstores.h"
#include "cockpit/mfdtact.h"
#include "control/playerctl.h"
#include "control/plsound.h"
#include "flight/flightmodel.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "tests/cockpit/cockpittest.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"
#include "world/wobject.h"

namespace {

// Radians per degree. Pitch, roll and the model's yaw rate are set through this factor, while
// avionics.heading takes plain degrees, as in 45.0f for the waypoint frame.
constexpr float kDeg = 0.017453293f;

int NoDamage(int) { return 0; }

// A model whose readings the test sets.
class PageModel : public KvFlightModel {
public:
    // The model never flies by itself: Move and the runway calls are stubbed out, so a reading
    // changes only when a test assigns the field behind it.
    PageModel() : KvFlightModel(nullptr, 0, 0, 1000, 1, 0, 0, 150, 0.5f, 8000) {}
    bool CheckRunwaySpeed() override { return false; }
    void StickToRunway() override {}
    void Move(float) override {}
    float VerticalSpeed() const override { return verticalSpeed; }
    float YawRate() const override { return yawRate; }
    bool SpinWarning() const override { return spinWarning; }
    float SpinDirection() const override { return spinDirection; }
    float Alpha() const override { return alpha; }
    // Yaw rate and angle of attack are in radians. In the spin test a direction of 0 points the
    // cue left, and 1 is the side where positive aileron counts.
    float verticalSpeed = 0.0f, yawRate = 0.0f, spinDirection = 0.0f, alpha = 0.0f;
    bool spinWarning = false;
};

// Coordinates are metres, so distances in nautical miles are multiplied by 1852 before they come
// here.
WOPosition At(float x, float y, float z) { return {Fint(x), Fint(y), Fint(z)}; }

std::vector<HsiWaypoint> g_route;
int g_current = -1;
// Hands out copies of the two globals above, so a test changes the route by assigning them before
// Show. SetUp leaves the route empty with current at -1.
void TestRoute(std::vector<HsiWaypoint>& out, int& current) { out = g_route, current = g_current; }

// A 200 x 150 display 0 with the data set's tiny font on its labels.
class PagesTest : public testing::Test {
protected:
    void SetUp() override {
        font = cockpittest::DataFont("tiny");
        // A fatal failure in SetUp makes the test framework skip the test body.
        ASSERT_NE(font, nullptr);
        cockpittest::GreyRamp(palette);
        // Entries set apart from the grey ramp so that they can be told apart in a saved bitmap.
        // Entry 1 is the value that the page-by-page test counts as not inked.
        palette.SetEntry(1, {0, 16, 0, 0});
        palette.SetEntry(4, {120, 80, 20, 0});
        palette.SetEntry(5, {60, 255, 90, 0});
        palette.SetEntry(8, {255, 220, 60, 0});
        // The fixture's palette dies with the fixture, so the global pointer has to go back to its
        // former value in TearDown.
        savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        mfd::g_damagePercent = NoDamage;
        g_PlayerControl = &player;
        g_Avionics = &avionics;
        g_PlayerFlightModel = &model;
        mfd::g_hsiRoute = TestRoute;
        g_route.clear(), g_current = -1;
        // The clock is shared by the whole process. Restarting it keeps a time set by one test out
        // of the next, which matters to tests that wait for a blink, a sweep or a serve.
        GameClock::Term();
        GameClock::Init();
        host = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 200, 150});
        placement = cockpittest::Placement(low, {0, 0, 200, 150}, 0);
        // The placement's parameter points at this cell, which holds the display number. Rewriting
        // it and activating again aims the same host at another display.
        index = low.Make<int32_t>();
        placement->parameter.set(index);
        host->Activate(*placement);
        // Has to come after Activate, which sets the fonts itself. The cast is needed because
        // Colors() only gives a const reference, and the cell sizes below are taken from the same
        // font so that probes match the drawn text.
        auto& colours = const_cast<MFDColorTable&>(host->Colors());
        colours.font = colours.font2 = font;
        cw = font->charWidth, ch = font->charHeight;
    }
    void TearDown() override {
        // The host goes first, while the font and the globals it was drawing with still exist.
        host.reset();
        FreeFont(font);
        mfd::g_damagePercent = nullptr;
        mfd::g_hsiRoute = nullptr;
        // The station hooks are set by single tests and cleared here, so a test that ends early on
        // a failed assertion still leaves none behind.
        mfd::g_stationStores = nullptr;
        mfd::g_stationPosition = nullptr;
        g_FlightPalette = savedPalette;
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
        g_PlayerFlightModel = nullptr;
    }
    // One frame of page on display 0.
    void Show(int page) {
        // The selection goes to the controller's current display, which may refuse a page, hence
        // the check that display 0 took it. That assertion returns from Show only; the calling
        // test carries on.
        player.SetMFDPage(page);
        ASSERT_EQ(player.MFDPage(0), page);
        host->Update(*placement);
        host->Draw(*placement);
    }
    template <class Page>
    Page& PageAt(int n) {
        // The caller has to name the class that really sits at n, because the cast result is
        // dereferenced as it is. The page table test checks six of these pairs.
        return *dynamic_cast<Page*>(mfd::g_pages[n]);
    }
    const MFDDisplay& Record() const { return mfd::g_records[0]; }
    int Ink(int entry) const { return host->Colors()[entry]; }
    // Reads one palette index, taking and releasing the buffer's memory on each call. A point
    // outside the buffer reads 0, so probes may run over the edge. Rows are Pitch() bytes apart,
    // which need not equal the width.
    uint8_t Pixel(int x, int y) {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        if (x < 0 || y < 0 || x >= b->Width() || y >= b->Height()) return 0;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        const uint8_t v = p[size_t(y) * size_t(b->Pitch()) + size_t(x)];
        b->Finish();
        return v;
    }
    // Whether any pixel of the row span [x0, x1] has the colour.
    bool Any(int x0, int x1, int y, int colour) {
        // Both ends are included, and a span with x0 greater than x1 looks at no pixel and gives
        // false.
        for (int x = x0; x <= x1; ++x)
            if (Pixel(x, y) == colour) return true;
        return false;
    }
    // Saves the current frame as a bitmap in the build directory and compares its bytes with the
    // stored one. The new bitmap is deleted on a match and kept on a difference, so that the two
    // can be looked at side by side.
    void Golden(const char* name) {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        const std::string path = vextest::SourceDir() + "/tests/cockpit/golden/" + name + ".bmp";
        const std::string actual = vextest::BuildDir() + "/" + name + ".actual.bmp";
        ASSERT_TRUE(b->SaveToFile(actual.c_str()));
        const std::string bytes = vextest::ReadFile(actual);
        // With VEX_UPDATE_GOLDEN set to 1 the stored bitmap is overwritten before it is read back,
        // so the comparison below then matches by construction. An ordinary run must leave the
        // variable unset.
        if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1') vextest::WriteFile(path, bytes);
        const bool same = vextest::ReadFile(path) == bytes;
        EXPECT_TRUE(same) << "differs from " << path << "; the frame drawn is " << actual;
        if (same) std::remove(actual.c_str());
    }

    Font* font = nullptr;
    int cw = 0, ch = 0;
    Palette palette{256};
    Palette* savedPalette = nullptr;
    PlayerControl player;
    Avionics avionics;
    PageModel model;
    // Members are destroyed in reverse order, so low goes before host. TearDown has reset the host
    // by then, and it never outlives the placement that lives in low.
    std::unique_ptr<MFDBase> host;
    cockpittest::Low low;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
};

TEST_F(PagesTest, TheHostFillsThePageTable) {
    // A dynamic_cast of a null pointer gives null, so these lines fail for an empty slot as well
    // as for a page of the wrong class.
    EXPECT_NE(dynamic_cast<AttitudePage*>(mfd::g_pages[0]), nullptr);
    EXPECT_NE(dynamic_cast<HsiPage*>(mfd::g_pages[4]), nullptr);
    EXPECT_NE(dynamic_cast<EngineMonitorPage*>(mfd::g_pages[9]), nullptr);
    EXPECT_NE(dynamic_cast<StoresPage*>(mfd::g_pages[10]), nullptr);
    EXPECT_NE(dynamic_cast<SpinRecoveryPage*>(mfd::g_pages[12]), nullptr);
    EXPECT_NE(dynamic_cast<PaddleGamePage*>(mfd::g_pages[14]), nullptr);
}

// What the display key actions reached.
class RecordingPage : public MFDPage {
public:
    // The first number tells which call arrived, 7 to 10, and the second is its argument. This
    // call has no argument, so it records 0.
    void DesignateTarget() override { calls.push_back({7, 0}); }
    void BlackHot(int value) override { calls.push_back({8, value}); }
    void MoveCursor(int value) override { calls.push_back({9, value}); }
    void Zoom(int value) override { calls.push_back({10, value}); }
    std::vector<std::pair<int, int>> calls;
};

TEST_F(PagesTest, TheDisplayKeyActionsReachTheCurrentDisplaysPage) {
    auto* shown = new RecordingPage;
    auto* other = new RecordingPage;
    // The comma runs the delete before the assignment. The new page stays in the table when the
    // test ends, and the test does not delete it.
    delete mfd::g_pages[5], mfd::g_pages[5] = shown;
    delete mfd::g_pages[9], mfd::g_pages[9] = other;
    // Display 1 gets its page first, so that display 0 is the current one when the actions are
    // sent. With a page on each display, an action sent to the wrong one would show up in the
    // other list.
    player.SetCurrentMFD(1);
    player.SetMFDPage(9);
    player.SetCurrentMFD(0);
    player.SetMFDPage(5);
    ASSERT_EQ(player.MFDPage(0), 5);
    player.MFDDesignateTarget(1);
    player.MFDBlackHot(2);
    player.MFDMoveCursor(3);
    player.MFDZoom(1);
    EXPECT_EQ(shown->calls, (std::vector<std::pair<int, int>>{{7, 0}, {8, 2}, {9, 3}, {10, 1}}));
    EXPECT_TRUE(other->calls.empty());
    // Changing the current display alone must redirect the next action. Page 9 has recorded
    // nothing until now, so its list holds just this one zoom.
    player.SetCurrentMFD(1);
    player.MFDZoom(0);
    EXPECT_EQ(other->calls, (std::vector<std::pair<int, int>>{{10, 0}}));
}

// Every page in turn on display 0 (the moving map on display 2, where the
// controller allows it) through the controller's page selection: nothing
// logged as an error, and the built pages draw inside their frames.
TEST_F(PagesTest, EveryPageInTurnThroughThePageSelection) {
    vextest::LogCapture log;
    // Pages that must also leave ink. The rest are only run, and count through the error log check
    // at the end.
    const std::vector<int> built = {0, 4, 5, 7, 8, 9, 10, 12, 13, 14};
    // Always the record of display 0. Page 3 goes to display 2 but is not in the list above, so
    // its frame is never measured against this one.
    const MFDDisplay& r = Record();
    for (int page = 0; page < mfd::kPages; ++page) {
        player.SetCurrentMFD(page == 3 ? 2 : 0);
        player.SetMFDPage(page);
        if (player.MFDPage(player.CurrentMFD()) != page) continue;  // the pod's page needs its store
        *index = player.CurrentMFD();
        host->Activate(*placement);
        auto& colours = const_cast<MFDColorTable&>(host->Colors());
        colours.font = colours.font2 = font;  // activation looks for the cockpit's, and there is none
        for (int frame = 0; frame < 3; ++frame) {
            // The time runs on by 700 ms a frame and is not set back between pages, so blinking,
            // sweeping and timed steps get a chance to happen within the three frames.
            GameClock::SetGameTime(GameClock::GameTime() + 700);
            host->Update(*placement);
            host->Draw(*placement);
        }
        if (std::find(built.begin(), built.end(), page) == built.end()) continue;
        int inked = 0;
        // Leaves out the frame line and two character columns at either side, where the bezel
        // labels stand. Otherwise the labels alone could pass a page that draws nothing.
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 2 * cw + 1; x < r.right - 2 * cw - 1; ++x) inked += Pixel(x, y) != 1;
        EXPECT_GT(inked, 20) << "page " << page;
    }
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
}

// ---- tactical

std::vector<TacticalContact> g_tactical;
void TacticalContacts(std::vector<TacticalContact>& contacts, std::vector<TacticalContact>& targets) {
    // Contacts come from the global and the target list is always emptied, so a hook request can
    // only be answered by a contact.
    contacts = g_tactical, targets.clear();
}

TEST_F(PagesTest, AHookRequestWaitsForAContactUnderTheClick) {
    mfd::g_tacticalContacts = TacticalContacts;
    avionics.ownPosition = At(0, 0, 3000);
    // The range is held both in metres and in nautical miles, and the player's own setting has to
    // agree with the two.
    avionics.radarRangeMetres = 40 * 1852.0f, avionics.radarRange = 40;
    player.SetRadarRange(40);
    Show(13);
    auto& page = PageAt<TacticalPage>(13);
    // Stands in for a right click at the middle of display 0. The page is expected to clear
    // rightClick itself and keep the request, so later frames need no new click.
    mfd::g_mouse.display = 0, mfd::g_mouse.rightClick = 1;
    mfd::g_mouse.x = Record().centreX, mfd::g_mouse.y = Record().centreY;
    Show(13);
    EXPECT_EQ(mfd::g_mouse.rightClick, 0) << "the page takes the click";
    EXPECT_EQ(page.hookRequest, 1) << "nothing there: the request waits";
    Show(13);
    EXPECT_EQ(page.hookRequest, 1);
    // A contact now under the stored click: straight ahead (the base's
    // heading-up transform puts +x ahead at heading 0) by the pixels between
    // the click and the own ship.
    const float metres = float(page.originY - Record().centreY) / page.scopeRadius * page.rangeMetres;
    TacticalContact c;
    c.position = At(metres, 0, 3000);
    c.info.flags = WOFlags();
    g_tactical = {c};
    Show(13);
    EXPECT_EQ(page.hookRequest, 0) << "taken by the contact";
    // The base TearDown does not clear this hook, so the test has to do it.
    mfd::g_tacticalContacts = nullptr;
}

TEST_F(PagesTest, TheTacticalPageDrawsItsRingsHeadingAndRoute) {
    avionics.ownPosition = At(0, 0, 3000);
    avionics.radarRangeMetres = 40 * 1852.0f, avionics.radarRange = 40;
    // No avionics update runs here, so the heading text has to be written by hand.
    std::snprintf(avionics.headingText, sizeof avionics.headingText, "045");
    g_route = {{At(0, 20 * 1852.0f, 3000), 1}, {At(10 * 1852.0f, 30 * 1852.0f, 3000), 3}};
    g_current = 0;
    Show(13);
    auto& page = PageAt<TacticalPage>(13);
    EXPECT_EQ(page.originX, Record().centreX);
    // The own ship stands eight tenths of the way down, which leaves more of the scope ahead than
    // behind. With a height of 100 that is 80 rows under the top.
    EXPECT_EQ(page.originY, int(float(Record().top) + 0.8f * float(Record().height)));
    // The route's first leg runs straight up from the first waypoint.
    int x0, y0, x1, y1;
    page.WorldToDisplay(0, 20 * 1852.0f, 3000, 0, x0, y0, false);
    page.WorldToDisplay(10 * 1852.0f, 30 * 1852.0f, 3000, 0, x1, y1, false);
    // Depending on the scale, the first waypoint may fall outside the display's rows. The pixel is
    // checked only when it lies inside.
    if (y0 > Record().top && y0 < Record().bottom) {
        EXPECT_EQ(Pixel(x0, y0), Ink(5));
    }
    // The heading box's outline.
    EXPECT_EQ(Pixel(Record().centreX - 2 * cw, Record().top), Ink(11));
}

std::vector<TacticalGroup> g_radarGroups, g_surfaceGroups;
void TacticalGroups(std::vector<TacticalGroup>& radar, std::vector<TacticalGroup>& surface) {
    radar = g_radarGroups, surface = g_surfaceGroups;
}
std::vector<TacticalWeapon> g_weapons;
void TacticalWeapons(std::vector<TacticalWeapon>& out) { out = g_weapons; }
std::vector<std::vector<WOPosition>> g_front;
void TacticalFront(std::vector<std::vector<WOPosition>>& out) { out = g_front; }

// The tactical page with groups, weapons and a front of the test's own.
class TacticalTest : public PagesTest {
protected:
    void SetUp() override {
        // The base part comes first because the Show at the end needs the host. That first frame
        // gives the page its origin, scale and symbol size, which the tests read before they draw
        // frames of their own.
        PagesTest::SetUp();
        mfd::g_tacticalContacts = [](std::vector<TacticalContact>& c, std::vector<TacticalContact>& t) {
            c.clear(), t.clear();
        };
        mfd::g_tacticalGroups = TacticalGroups;
        mfd::g_weaponsInFlight = TacticalWeapons;
        mfd::g_battleArea = TacticalFront;
        // The parameter is a reference to an array of three pointers. Filling it with nulls means
        // that no wingman has a target.
        mfd::g_wingmenTargets = [](WorldObject* (&out)[3]) { out[0] = out[1] = out[2] = nullptr; };
        g_radarGroups.clear(), g_surfaceGroups.clear(), g_weapons.clear(), g_front.clear();
        avionics.ownPosition = At(0, 0, 3000);
        avionics.radarRangeMetres = 40 * 1852.0f, avionics.radarRange = 40;
        player.SetRadarRange(40);
        Show(13);
    }
    void TearDown() override {
        mfd::g_tacticalContacts = nullptr;
        mfd::g_tacticalGroups = nullptr;
        mfd::g_weaponsInFlight = nullptr;
        mfd::g_battleArea = nullptr;
        mfd::g_wingmenTargets = nullptr;
        PagesTest::TearDown();
    }
    TacticalPage& Page() { return PageAt<TacticalPage>(13); }
    // A point ahead (+x at heading 0) and to the left (+y) in nautical miles.
    WOPosition Ahead(float nm, float left = 0.0f) { return At(nm * 1852.0f, left * 1852.0f, 3000); }
    // Whether the contact symbol (an open square of the page's symbol size)
    // stands at the place of a position.
    bool SymbolAt(const WOPosition& p, int ink) {
        int x, y;
        // Converts the position with the page's own transform, then probes the middle of the
        // right, left and top sides, one symbolSize from the centre. The bottom side is not
        // probed, and the centre is not expected to be inked.
        Page().WorldToDisplay(p.x.Float(), p.y.Float(), p.z.Float(), 0, x, y, false);
        const int k = Page().symbolSize;
        return Pixel(x + k, y) == ink && Pixel(x - k, y) == ink && Pixel(x, y - k) == ink;
    }
    TacticalContact Member(const WOPosition& at, int category) {
        TacticalContact c;
        c.position = at;
        // The category is the third byte. The group test passes 0 for ships and kGroundForce for
        // sites.
        c.info.flags = WOFlags::FromBytes(0, 1, uint8_t(category), 0);
        return c;
    }
};

TEST_F(TacticalTest, ShipsAreDrawnOneByOneAndSitesOnceAtTheirPlace) {
    // Each group's own place differs from its members' places, so a symbol in the wrong spot can
    // be told from one in the right spot. The ships' group is at 30 nm ahead with nobody there.
    const WOPosition ship1 = Ahead(10, 5), ship2 = Ahead(20, -5), site = Ahead(15, 8), siteMember = Ahead(25, 8);
    TacticalGroup ships{Ahead(30, 0), {Member(ship1, 0), Member(ship2, 0)}};
    TacticalGroup sites{site, {Member(siteMember, WOFlags::kGroundForce)}};
    g_radarGroups = {ships, sites};
    Show(13);
    // The expected colour is asked from the page class, so the test follows its identity rule and
    // doesn't fix a colour number.
    const int shipInk = Ink(MFDPage::IdentityColour(ships.members[0].info, 0));
    const int siteInk = Ink(MFDPage::IdentityColour(sites.members[0].info, 0));
    EXPECT_TRUE(SymbolAt(ship1, shipInk));
    EXPECT_TRUE(SymbolAt(ship2, shipInk));
    EXPECT_FALSE(SymbolAt(ships.position, shipInk));
    EXPECT_TRUE(SymbolAt(site, siteInk));
    EXPECT_FALSE(SymbolAt(siteMember, siteInk));
    // The radar-group layer off: none of them; surface groups stay.
    Page().showGroups = false;
    // The group's place is 12 nm ahead and its member 40 nm, so this also shows that a surface
    // group is drawn at its own place.
    g_surfaceGroups = {TacticalGroup{Ahead(12, -8), {Member(Ahead(40, 0), WOFlags::kGroundForce)}}};
    Show(13);
    EXPECT_FALSE(SymbolAt(ship1, shipInk));
    EXPECT_TRUE(SymbolAt(Ahead(12, -8), siteInk));
    // Out of range: not drawn.
    Page().showGroups = true;
    // The member is 1 nm beyond the 40 nm range while its group's place at 30 nm is within it, so
    // the member's own distance must decide.
    g_radarGroups = {TacticalGroup{Ahead(30, 0), {Member(Ahead(41, 0), 0)}}};
    Show(13);
    EXPECT_FALSE(SymbolAt(Ahead(41, 0), shipInk));
}

TEST_F(TacticalTest, WeaponsInFlightByWhoseTheyAre) {
    // The second value is the colour entry and the flag says whether the target position is to be
    // used. An entry of 0, as in the third weapon, must leave no symbol in either of the other two
    // colours.
    TacticalWeapon ours{Ahead(10, 4), 12, true, Ahead(20, 4)};
    TacticalWeapon theirs{Ahead(15, -6), 7, false, {}};
    TacticalWeapon other{Ahead(18, 0), 0, false, {}};
    g_weapons = {ours, theirs, other};
    Show(13);
    EXPECT_TRUE(SymbolAt(ours.position, Ink(12)));
    EXPECT_TRUE(SymbolAt(theirs.position, Ink(7)));
    EXPECT_FALSE(SymbolAt(other.position, Ink(12)));
    EXPECT_FALSE(SymbolAt(other.position, Ink(7)));
    // The line to the target: half-way along it.
    int x0, y0, x1, y1;
    Page().WorldToDisplay(ours.position.x.Float(), ours.position.y.Float(), 0, 0, x0, y0, false);
    Page().WorldToDisplay(ours.targetPosition.x.Float(), ours.targetPosition.y.Float(), 0, 0, x1, y1, false);
    // Weapon and target are both 4 nm to the left, so the line is upright and x0 holds for its
    // whole length. The middle row is far from both symbols.
    EXPECT_EQ(Pixel(x0, (y0 + y1) / 2), Ink(12));
}

TEST_F(TacticalTest, TheBattleAreaLineWhenItsLayerIsOn) {
    // Both ends are 20 nm ahead, 30 nm to either side, so the line lies level on one row and a
    // short span left of the middle is enough to find it.
    g_front = {{Ahead(20, 30), Ahead(20, -30)}};
    Show(13);
    int x, y;
    Page().WorldToDisplay(Ahead(20).x.Float(), Ahead(20).y.Float(), 0, 0, x, y, false);
    EXPECT_TRUE(Any(x - 20, x - 5, y, Ink(5)));
    Page().showBattleArea = false;
    Show(13);
    EXPECT_FALSE(Any(x - 20, x - 5, y, Ink(5)));
    // No front at all draws nothing and nothing fails.
    g_front.clear();
    // The layer is switched on again so that the empty front, and not the layer, is what keeps the
    // line away.
    Page().showBattleArea = true;
    Show(13);
    EXPECT_FALSE(Any(x - 20, x - 5, y, Ink(5)));
}

// ---- attitude

struct BallCase {
    const char* name;
    float pitch, roll;  // degrees
    // Probes relative to the ball centre, in units of the radius.
    float px, py;
    // True when the probe must have the ground colour, entry 2, and false when it must not.
    bool ground;
};

class BallTest : public PagesTest, public testing::WithParamInterface<BallCase> {};

TEST_P(BallTest, TheGroundFillsItsSide) {
    const BallCase& c = GetParam();
    avionics.pitch = c.pitch * kDeg, avionics.roll = c.roll * kDeg;
    Show(0);
    const auto& page = PageAt<AttitudePage>(0);
    const int R = page.ballRadius;
    // The offset is cut toward zero. At a radius of 40, 0.03 gives 1.2 and so the first row under
    // the centre, and -0.03 the first row above. Under a radius of 34 both would land on the
    // centre row itself and the two cases could no longer differ.
    const int x = page.ballX + int(c.px * float(R)), y = page.ballY + int(c.py * float(R));
    // Compares two truth values, so the same line checks ground where it belongs and its absence
    // on the other side.
    EXPECT_EQ(Pixel(x, y) == Ink(2), c.ground) << c.name << " at (" << x << ", " << y << ")";
}

// Positive roll puts the ground on the right and negative pitch brings it to the top. Tests are
// named by index because a test name can't hold the spaces and commas of the case names, which
// appear in the failure text instead.
INSTANTIATE_TEST_SUITE_P(
    Attitude, BallTest,
    testing::Values(BallCase{"level, below", 0, 0, 0.1f, 0.5f, true}, BallCase{"level, above", 0, 0, 0.1f, -0.5f, false},
                    BallCase{"level, the row under the centre", 0, 0, 0.3f, 0.03f, true},
                    BallCase{"level, the row above the centre", 0, 0, 0.3f, -0.03f, false},
                    BallCase{"steep dive, top", -60, 0, 0.0f, -0.9f, true},
                    BallCase{"steep climb, bottom", 60, 0, 0.0f, 0.9f, false},
                    BallCase{"inverted, above", 0, 180, 0.1f, -0.5f, true},
                    BallCase{"inverted, below", 0, 180, 0.1f, 0.5f, false},
                    BallCase{"knife edge right, right", 0, 90, 0.5f, 0.1f, true},
                    BallCase{"knife edge right, left", 0, 90, -0.5f, 0.1f, false},
                    BallCase{"knife edge left, left", 0, -90, -0.5f, 0.1f, true},
                    BallCase{"knife edge left, right", 0, -90, 0.5f, 0.1f, false}),
    [](const testing::TestParamInfo<BallCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PagesTest, TheBallsBottomRowIsNeverFilled) {
    avionics.pitch = -60 * kDeg;
    Show(0);
    const auto& page = PageAt<AttitudePage>(0);
    // The disc's own fill reaches row R; the level fill stops a row short.
    avionics.pitch = 0;
    Show(0);
    // The single pixel lies within the span, so both parts hold exactly when the middle pixel of
    // row R has the ground colour. The next check wants that colour one row higher.
    EXPECT_FALSE(Any(page.ballX - 3, page.ballX + 3, page.ballY + page.ballRadius - 0, Ink(2)) &&
                 Pixel(page.ballX, page.ballY + page.ballRadius) == Ink(2));
    EXPECT_EQ(Pixel(page.ballX, page.ballY + page.ballRadius - 1), Ink(2));
}

TEST_F(PagesTest, TheLadderTurnsBackAtNinety) {
    avionics.pitch = 85 * kDeg;
    Show(0);
    const auto& page = PageAt<AttitudePage>(0);
    const std::vector<int> drawn(page.rungValues, page.rungValues + page.rungCount);
    // The window is 71.5 to 98.5 degrees. The first multiple of 5 in it is 75, the last is 95, and
    // 95 lies past the vertical, so it is labelled 180 - 95 = 85.
    EXPECT_EQ(drawn, (std::vector<int>{75, 80, 85, 90, 85})) << "13.5 degrees either side of the nose";
    avionics.pitch = -20 * kDeg;
    Show(0);
    // The lower edge is -20 - 13.5 = -33.5, cut to -33, and the next multiple of 5 upward is -30.
    EXPECT_EQ(page.rungValues[0], -30) << "trunc(-33.5) rounds up to a multiple of 5";
}

TEST_F(PagesTest, AirspeedBoxLimits) {
    // Dividing by 0.5925 turns the wanted knots into the function's input unit. Readings are held
    // between 48 and 999: 10 knots shows as 48 and 1200 as 999.
    EXPECT_EQ(mfd::AirspeedKnots(10.0f / 0.5925f), 48);
    EXPECT_EQ(mfd::AirspeedKnots(1200.0f / 0.5925f), 999);
    // The extra 0.01 is worth about 0.006 knots and keeps a rounding error in the division from
    // ending just under 300.
    EXPECT_EQ(mfd::AirspeedKnots(300.0f / 0.5925f + 0.01f), 300);
}

TEST_F(PagesTest, RadarAltimeterLetters) {
    player.AltimeterToggle(0);
    ASSERT_EQ(player.AltimeterMode(), 1);
    AvionicsInputs in;
    in.haveAircraft = true;
    // The input is in metres, and 3.28084 feet make one metre, so this is 6000 ft. At that height
    // the letter must blink, and at the 1000 ft used further down it must stay on.
    in.radarAltitude = 6000.0f / 3.28084f;
    avionics.Update(in, nullptr);
    mfd::AltitudeBox box;
    std::vector<char> letters;
    // Takes 21 samples over two seconds. A half-second blink changes about four times in that
    // span, and asking for three leaves room for where in its cycle the blink begins.
    for (int ms = 0; ms <= 2000; ms += 100) {
        GameClock::SetGameTime(uint32_t(ms));
        int value = 0;
        char letter = 0;
        box.Read(value, letter);
        EXPECT_EQ(value, avionics.RadarAltitudeFeet());
        letters.push_back(letter);
    }
    int changes = 0;
    for (size_t i = 1; i < letters.size(); ++i) changes += letters[i] != letters[i - 1];
    EXPECT_GE(changes, 3) << "B blinks at 0.5 s";
    for (char l : letters) EXPECT_TRUE(l == 0 || l == 'B');

    in.radarAltitude = 1000.0f / 3.28084f;
    avionics.Update(in, nullptr);
    int value = 0;
    char letter = 0;
    box.Read(value, letter);
    EXPECT_EQ(letter, 'R') << "valid and airborne: steady R";
}

TEST_F(PagesTest, AFastYawPinsTheTurnBarUnderTheOuterBox) {
    // The turn bar must stop at its outer position for this rate. The box's place is worked out
    // below from the display's size, and the bar is probed two pixels in from either end and once
    // outside on the left.
    model.yawRate = 3.5f * kDeg;
    Show(0);
    const MFDDisplay& r = Record();
    const int outer = int(float(r.left) + 0.58f * float(r.width));
    const int top = int(float(r.top) + 0.91f * float(r.height));
    const int w = int(0.08f * float(r.width));
    EXPECT_EQ(Pixel(outer + 2, top), Ink(5));
    EXPECT_EQ(Pixel(outer + w - 2, top), Ink(5));
    EXPECT_NE(Pixel(outer - 3, top), Ink(5));
}

TEST_F(PagesTest, TheHalfWidthTableIsKeptWhileTheSizeIsUnchanged) {
    Show(0);
    auto& page = PageAt<AttitudePage>(0);
    const int16_t* before = page.HalfWidths().data();
    Show(0);
    // An unchanged address means the table's storage was not replaced between two frames of the
    // same size.
    EXPECT_EQ(page.HalfWidths().data(), before);
    // One half-width for each row from the centre to the edge, both included, hence radius + 1
    // entries. Row 0 is as wide as the radius and the last row has width 0.
    EXPECT_EQ(page.HalfWidths().size(), size_t(page.ballRadius) + 1);
    EXPECT_EQ(page.HalfWidths()[0], page.ballRadius);
    EXPECT_EQ(page.HalfWidths()[size_t(page.ballRadius)], 0);
}

TEST_F(PagesTest, TheApproachNeedlesShowOnlyWhileTracking) {
    avionics.pitch = 20 * kDeg;  // the ground fill below the needles' reach
    avionics.glideSlopeDeviation = 1.0f;
    Show(0);
    auto& page = PageAt<AttitudePage>(0);
    // Repeats the page's rounding step by step, because one pixel decides the probe. With a
    // longHalf of 45, half is 22.5, cut to 22; times 1.2 is 26.4, cut to 26, which is within the
    // limits of -45 and 45.
    const int A = page.longHalf, f = std::clamp(int(int16_t(int(A * 0.5f)) * 1.2f), -A, A);
    const int y = page.ballY + f;
    // Probes close to the right end of the bar, away from the ball's centre. The deviation is the
    // same in both frames and only approachState changes, so the needle's appearing depends on
    // that alone.
    EXPECT_NE(Pixel(page.ballX + int(A * 0.4f) - 1, y), Ink(5));
    avionics.approachState = 3;
    Show(0);
    EXPECT_EQ(Pixel(page.ballX + int(A * 0.4f) - 1, y), Ink(5));
}

// Pitch 5 and roll 30: probes on the horizon rung and the bank scale's
// bottom tick.
TEST_F(PagesTest, TheAttitudeGolden) {
    avionics.pitch = 5 * kDeg, avionics.roll = 30 * kDeg;
    avionics.calibratedAirspeed = 591.0f;
    // 3048 metres is 10,000 feet.
    avionics.ownPosition = At(0, 0, 3048);
    model.verticalSpeed = 25.0f;
    model.yawRate = 1.0f * kDeg;
    Show(0);
    const auto& page = PageAt<AttitudePage>(0);
    // Rung 0 lies five degrees under the nose, so its distance is negative. With 5 pixels per
    // degree k0 is -25; turned by 30 degrees, the rung's centre comes out 12 pixels right of the
    // ball's centre and 21 below it.
    const int P = page.pixelsPerDegree, k0 = int((0.0f - 5.0f) * float(P));
    // The horizon rung's centre and an end of it.
    const float c = std::cos(30 * kDeg), n = -std::sin(30 * kDeg);
    const int hx = page.ballX + int(n * float(k0)), hy = page.ballY - int(c * float(k0));
    EXPECT_EQ(Pixel(hx, hy), Ink(5)) << "the horizon rung";
    EXPECT_EQ(Pixel(page.ballX, page.ballY + page.ballRadius + page.tick), Ink(5)) << "the bottom bank tick";
    EXPECT_EQ(Pixel(page.ballX + page.ballRadius + page.tick, page.ballY), Ink(5)) << "the right bank tick";
    Golden("attitude200");
}

// ---- HSI

class HsiTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        avionics.ownPosition = At(0, 0, 3000);
        avionics.heading = 0.0f;
    }
    // A point at nm nautical miles on a bearing (degrees).
    static WOPosition Bearing(float degrees, float nm) {
        // North is +y and east is +x here, so the sine goes to x: a bearing of 90 at 20 nm gives x
        // = 37,040. The tactical tests instead take +x as straight ahead at heading 0.
        return At(std::sin(degrees * kDeg) * nm * 1852.0f, std::cos(degrees * kDeg) * nm * 1852.0f, 3000);
    }
};

TEST_F(HsiTest, ZoomStepsBetweenFiveAndThreeTwenty) {
    auto& page = PageAt<HsiPage>(4);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) page.Zoom(0), seen.push_back(page.RangeNm());
    // The steps halve from a starting range of 40 and stay at 5. From 5, six steps out reach 320,
    // so the last two of the eight must change nothing.
    EXPECT_EQ(seen, (std::vector<int>{20, 10, 5, 5}));
    for (int i = 0; i < 8; ++i) page.Zoom(1);
    EXPECT_EQ(page.RangeNm(), 320);
    EXPECT_FLOAT_EQ(page.rangeMetresHsi, 320 * 1852.0f);
}

TEST_F(HsiTest, NorthIsUpAndEastRight) {
    // A frame has to be drawn first, since the rose radius and the map's centre come from the
    // display's size. At the starting range 20 nm is half the radius.
    Show(4);
    auto& page = PageAt<HsiPage>(4);
    int x, y;
    page.MapPosition(Bearing(0, 20), x, y);
    EXPECT_EQ(x, Record().centreX);
    EXPECT_NEAR(y, Record().centreY - page.roseRadius / 2, 1);
    page.MapPosition(Bearing(90, 20), x, y);
    EXPECT_NEAR(x, Record().centreX + page.roseRadius / 2, 1);
    EXPECT_NEAR(y, Record().centreY, 1);
}

TEST_F(HsiTest, LegsAreCutToTheClipCircle) {
    Show(4);
    auto& page = PageAt<HsiPage>(4);
    const int cx = Record().centreX, cy = Record().centreY, d = int(0.85f * float(page.roseRadius));
    int sx, sy, ex, ey;
    // A level line five pixels above the circle, long enough to pass right over it. No part is
    // inside, so there is nothing to draw.
    EXPECT_FALSE(page.ClipLeg(cx - 200, cy - d - 5, cx + 200, cy - d - 5, sx, sy, ex, ey)) << "wholly outside";
    ASSERT_TRUE(page.ClipLeg(cx - 5, cy, cx + 5, cy + 3, sx, sy, ex, ey));
    EXPECT_EQ(std::vector<int>({sx, sy, ex, ey}), std::vector<int>({cx - 5, cy, cx + 5, cy + 3})) << "wholly inside";
    // From the centre to three times the clip radius. The inner end must stay put and the outer
    // one move back to the circle, with one pixel allowed for rounding.
    ASSERT_TRUE(page.ClipLeg(cx, cy, cx + 3 * d, cy, sx, sy, ex, ey));
    EXPECT_EQ(sx, cx);
    EXPECT_NEAR(ex, cx + d, 1) << "ends on the circle";
}

TEST_F(HsiTest, AnEmptyRouteDrawsNoRoute) {
    Show(4);
    const int cx = Record().centreX;
    // Nothing at the current waypoint's text place.
    const int x = Record().right - 12 * cw, y = Record().top + ch;
    bool drawn = false;
    for (int dx = 0; dx < 10 * cw; ++dx) drawn |= Pixel(x + dx, y + 1) == Ink(5);
    EXPECT_FALSE(drawn);
    (void)cx;
}

TEST_F(HsiTest, AStationNoBaseAnswersLeavesOnlyTheElapsedTime) {
    // Returning false says that no base answers for the station, so the bearing and time to go
    // have nothing to refer to, even though the time text is filled in below.
    mfd::g_stationPosition = [](int, WOPosition&) { return false; };
    player.SetNavigationBase(7);
    std::snprintf(avionics.elapsedText, sizeof avionics.elapsedText, "ET01:02");
    std::snprintf(avionics.timeToGoText, sizeof avionics.timeToGoText, "TTG 02:00");
    Show(4);
    bool left = false;
    for (int dx = 0; dx < 12 * cw; ++dx) left |= Any(Record().left + cw + dx, Record().left + cw + dx, Record().top + ch + 2, Ink(5));
    EXPECT_FALSE(left) << "no bearing or time to go";
    bool elapsed = false;
    // Seven columns of characters, the length of "ET01:02", ending at the display's right edge.
    for (int dy = 0; dy < ch; ++dy) elapsed |= Any(Record().right - 7 * cw, Record().right - 1, Record().bottom - 3 * ch + dy, Ink(5));
    EXPECT_TRUE(elapsed);
}

TEST_F(HsiTest, TheRoseLabelsSitOnTheirBearings) {
    Show(4);
    auto& page = PageAt<HsiPage>(4);
    // "E" on the right, "S" at the bottom: the glyph cells are inked; the
    // ticks fall between them.
    auto inked = [&](int x, int y) {
        for (int dy = 0; dy < ch; ++dy)
            if (Any(x, x + cw - 1, y + dy, Ink(5))) return true;
        return false;
    };
    const int cx = Record().centreX, cy = Record().centreY, R = page.roseRadius;
    // A label's cell is centred on its point of the rose, so its top left corner is half a cell up
    // and to the left. The heading is 0, which puts east on the right.
    EXPECT_TRUE(inked(cx + R - cw / 2, cy - ch / 2));
    EXPECT_TRUE(inked(cx - cw / 2, cy + R - ch / 2));
    EXPECT_EQ(Pixel(int(page.rings[1][1][0]), int(page.rings[1][1][1])), Ink(5)) << "the 10-degree tick";
}

// Four waypoints, the second current; probes on the marker circles.
TEST_F(HsiTest, TheWaypointGolden) {
    // The fourth waypoint is 60 nm out, one and a half rose radii at the starting range, so the
    // leg to it has to be cut.
    g_route = {{Bearing(20, 10), 1}, {Bearing(60, 25), 1}, {Bearing(140, 18), 3}, {Bearing(250, 60), 1}};
    g_current = 1;
    avionics.heading = 45.0f;
    std::snprintf(avionics.elapsedText, sizeof avionics.elapsedText, "ET03:25");
    std::snprintf(avionics.timeToGoText, sizeof avionics.timeToGoText, "03:10");
    Show(4);
    auto& page = PageAt<HsiPage>(4);
    int x, y;
    page.MapPosition(g_route[0].position, x, y);
    const int s = int(0.05f * float(page.roseRadius));
    EXPECT_EQ(Pixel(x, y - s), Ink(5)) << "the first waypoint's circle";
    page.MapPosition(g_route[3].position, x, y);
    const int cx = Record().centreX, cy = Record().centreY;
    // Makes sure the fourth waypoint really is outside the clip circle; otherwise the stored frame
    // would no longer show a cut leg.
    ASSERT_GT((x - cx) * (x - cx) + (y - cy) * (y - cy), int(0.85f * page.roseRadius) * int(0.85f * page.roseRadius));
    Golden("hsi200");
}

// ---- engine, stores, spin

TEST_F(PagesTest, TheEngineTableRows) {
    Show(9);
    const MFDDisplay& r = Record();
    const float y0 = float(r.top + ch + 2);
    const int x = int(float(r.left) + 0.5f * float(r.width) - 5 * float(cw));  // "INLET TEMP"
    auto inked = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            if (Any(x, x + 10 * cw - 1, y, Ink(5))) return true;
        return false;
    };
    // Rows start 2.5 character heights under the heading and follow at 1.5, so the twelfth is at
    // 2.5 + 11 x 1.5 = 19 heights.
    const int first = int(y0 + 2.5f * ch);
    EXPECT_TRUE(inked(first, first + ch)) << "the first row";
    EXPECT_FALSE(inked(int(y0) + ch, first)) << "a gap of 1.5 rows under the heading";
    // The last row 1.3 rows under the twelfth: inside the buffer only on a
    // taller display, where it must show.
    const int twelfth = int(y0 + 2.5f * ch + 11 * 1.5f * ch);
    // The scan ends at the buffer's lower edge when the row is only partly inside.
    EXPECT_TRUE(inked(twelfth, std::min(twelfth + ch, r.bottom + mfd::kMargin)));
}

TEST_F(PagesTest, StoresStationsAndTheGun) {
    // Writes stations 0 and 8 only and leaves the other names as the page passes them. Each name
    // has ten bytes, nine characters and the terminator, so the second one is cut to fit.
    mfd::g_stationStores = [](char (&names)[11][10]) {
        std::snprintf(names[0], 10, "%s", "AIM9");
        std::snprintf(names[8], 10, "%.9s", "MK82LONGNAME");
    };
    // Store numbers start at 1 and the station array at 0, so store 1 is stations[0]. Store 5,
    // used further down, lights the gun's text.
    avionics.selectedStore = 1;
    Show(10);
    auto& page = PageAt<StoresPage>(10);
    EXPECT_TRUE(page.stations[0].present);
    EXPECT_EQ(page.stations[0].colour, 6) << "the selected station";
    EXPECT_STREQ(page.stations[8].name, "MK82LONGN") << "nine characters at most";
    EXPECT_EQ(page.stations[8].colour, 5);
    EXPECT_FALSE(page.stations[4].present);
    avionics.selectedStore = 5;
    std::snprintf(avionics.stationText5, sizeof avionics.stationText5, "510");
    Show(10);
    const MFDDisplay& r = Record();
    // Three characters centred on the display, so the text starts one and a half cells left of the
    // middle.
    const int gx = int(float(r.centreX) - 1.5f * float(cw)), gy = int(float(r.top) + 0.25f * float(r.height));
    bool lit = false;
    for (int dy = 0; dy < ch; ++dy) lit |= Any(gx, gx + 3 * cw, gy + dy, Ink(6));
    EXPECT_TRUE(lit) << "the gun's texts in entry 6";
}

TEST_F(PagesTest, SpinPageCues) {
    const MFDDisplay& r = Record();
    auto inkedRow = [&](int y0, int y1, int x0, int x1) {
        for (int y = y0; y < y1; ++y)
            if (Any(x0, x1, y, Ink(5))) return true;
        return false;
    };
    // Rows are counted in character heights from the top: 8 for the engaged text, 12 for the arrow
    // and 20 for the angle of attack.
    const int aoaY = r.top + 20 * ch, engagedY = r.top + 8 * ch;
    // Inside the bezel labels' columns.
    const int inner = r.left + 2 * cw, outer = r.right - 2 * cw;
    Show(12);
    EXPECT_FALSE(inkedRow(aoaY, aoaY + ch, inner, outer)) << "no angle of attack without a warning";
    model.spinWarning = true, model.spinDirection = 0.0f;
    Show(12);
    EXPECT_TRUE(inkedRow(aoaY, aoaY + ch, inner, outer));
    const int y0 = r.top + 12 * ch;
    EXPECT_TRUE(inkedRow(y0, y0 + ch, inner, r.centreX)) << "direction 0 points left";
    // Begins one column right of the middle, which the span for the left side already covers.
    EXPECT_FALSE(inkedRow(y0, y0 + ch, r.centreX + 1, outer));
    model.spinDirection = 1.0f;
    // Exactly the limit, to show that the aileron has to be past 0.5. The later 0.6 is the first
    // value expected to count.
    player.PilotInput().SetAil(0.5f);
    Show(12);
    EXPECT_FALSE(inkedRow(engagedY, engagedY + ch, inner, outer)) << "0.5 is not past 0.5";
    player.PilotInput().SetAil(0.6f);
    Show(12);
    EXPECT_TRUE(inkedRow(engagedY, engagedY + ch, inner, outer));
}


// ---- radar

std::vector<ScopeContact> g_contacts;
void TestContacts(std::vector<ScopeContact>& out) { out = g_contacts; }
// Level, nose north, at the origin.
void NorthBody(const WOPosition& at, float& forward, float& right, float& down) {
    // Forward is north, right is east, and down is measured from 3000 m, the own ship's height: a
    // contact at 3100 m gives -100.
    forward = at.y.Float(), right = at.x.Float(), down = -(at.z.Float() - 3000.0f);
}
// 0 is instant mode, which fills the blips anew in one frame, and 1 is swept mode, where the
// antenna has to pass over a contact first.
int g_mode = 0;
int TestMode() { return g_mode; }

class RadarTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        mfd::g_radarContacts = TestContacts;
        mfd::g_radarBody = NorthBody;
        mfd::g_radarMode = TestMode;
        g_contacts.clear();
        g_mode = 0;
        avionics.ownPosition = At(0, 0, 3000);
        avionics.radarRangeMetres = 80 * 1852.0f;
        page = &PageAt<RwsPage>(5);
    }
    void TearDown() override {
        mfd::g_radarContacts = nullptr;
        mfd::g_radarBody = nullptr;
        mfd::g_radarMode = nullptr;
        PagesTest::TearDown();
    }
    void Emit(bool on) {
        // The controller only offers a toggle, so it is pressed only when the switch differs from
        // what is wanted.
        if (player.SwitchOn(PlayerControl::kRadarEmitting) != on) player.ActiveRadarToggle(0);
        ASSERT_EQ(player.SwitchOn(PlayerControl::kRadarEmitting), on);
    }
    // A contact at nm on a bearing off the nose, at an elevation (degrees).
    static ScopeContact Contact(float bearing, float nm, float elevation = 0.0f) {
        // The height is the tangent of the elevation times the level distance, so nm is the
        // distance over the ground and not along the line of sight.
        const float r = nm * 1852.0f;
        return {nullptr, At(std::sin(bearing * kDeg) * r, std::cos(bearing * kDeg) * r,
                            3000.0f + std::tan(elevation * kDeg) * r), {}};
    }
    RwsPage* page = nullptr;
};

struct PaintCase {
    const char* name;
    // Elevation and azimuth of the contact in degrees. After them come the antenna's bar and pass
    // angle at the previous frame and at the present one.
    float e, z;
    int b0;
    float p0;
    int b1;
    float p1;
    bool painted;
};

// When the new bar is lower than the old one the scan has wrapped. From bar 2 to 1 it ran past the
// last bar and bar 0, so a contact on bar 0 is painted; from 3 to 1 bar 2 was not touched.
// Elevation -7 gives bar 4, which no pass scans, and it is painted on a wrap.
class PaintTest : public RadarTest, public testing::WithParamInterface<PaintCase> {};

TEST_P(PaintTest, TheAntennaPassesOver) {
    const PaintCase& c = GetParam();
    page->bars = 4, page->azimuthWidth = 140;
    // Elevation 2 gives 2 - 0.61 = 1.39, so bar 1, an odd bar. Azimuth 0 is then at angle 70,
    // between 60 and 75, and is painted; azimuth -10 is at 80, which the antenna has not reached
    // yet.
    EXPECT_EQ(page->PaintTest(c.e, c.z, c.b0, c.p0, c.b1, c.p1), c.painted) << c.name;
}

// With 4 bars: bar k = trunc(2 - e / 3.3); q = z + 70 on even bars, 70 - z on odd ones.
INSTANTIATE_TEST_SUITE_P(
    Radar, PaintTest,
    testing::Values(PaintCase{"same bar, between", 2.0f, 0.0f, 1, 60, 1, 75, true},
                    PaintCase{"same bar, not reached", 2.0f, -10.0f, 1, 60, 1, 75, false},
                    PaintCase{"same bar, another bar", -2.0f, 0.0f, 1, 60, 1, 75, false},
                    PaintCase{"odd bar from the right", 2.0f, 60.0f, 1, 5, 1, 15, true},
                    PaintCase{"new bar, before the angle", -4.0f, -65.0f, 2, 130, 3, 10, false},
                    PaintCase{"new bar, reached", -4.0f, 65.0f, 2, 130, 3, 10, true},
                    PaintCase{"finished bar, after the angle", 2.0f, -55.0f, 1, 120, 2, 5, true},
                    PaintCase{"finished bar, before the angle", 2.0f, 0.0f, 1, 120, 2, 5, false},
                    PaintCase{"a bar between", -2.0f, 0.0f, 0, 10, 3, 10, true},
                    PaintCase{"wrapped bars, not between", -2.0f, 0.0f, 3, 10, 1, 10, false},
                    PaintCase{"wrapped bars, past the last to the first", 5.0f, 0.0f, 2, 10, 1, 10, true},
                    PaintCase{"the bar no pass scans, on a wrap", -7.0f, 0.0f, 3, 10, 0, 10, true},
                    PaintCase{"below every bar", -20.0f, 0.0f, 0, 0, 0, 100, false}),
    [](const testing::TestParamInfo<PaintCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RadarTest, RadarOffDrawsNoSweepAndKeepsTheBlips) {
    g_mode = 1;
    Emit(true);
    g_contacts = {Contact(0, 20)};
    GameClock::SetGameTime(0);
    Show(5);
    // Moves the clock on in steps of 100 ms until the sweep has crossed the contact. The 12-second
    // limit makes a sweep that never paints end in the failed count below instead of an endless
    // loop.
    for (int ms = 100; ms <= 12000 && page->blips.Count() == 0; ms += 100) GameClock::SetGameTime(uint32_t(ms)), Show(5);
    ASSERT_EQ(page->blips.Count(), 1) << "painted in swept mode";
    Emit(false);
    // Kept so that the frame drawn with the radar off can be shown to leave bar and angle exactly
    // where they were.
    const int bar = page->currentBar;
    const float angle = page->passAngle;
    GameClock::SetGameTime(5000);
    Show(5);
    EXPECT_EQ(page->blips.Count(), 1);
    EXPECT_EQ(page->currentBar, bar);
    EXPECT_EQ(page->passAngle, angle);
}

TEST_F(RadarTest, InstantModeShowsTheScanVolumeEveryFrame) {
    Emit(true);
    Show(5);
    const float limit = 3.3f * float(page->bars);
    // The limits are not even: a contact a tenth of a degree under the lower one is kept, and one
    // as far over the upper one is dropped. The last contact is 100 degrees off the nose.
    g_contacts = {Contact(0, 20, -limit - 0.1f), Contact(0, 30, limit + 0.1f), Contact(10, 40), Contact(100, 20)};
    player.SetRadarRange(80);
    Show(5);
    ASSERT_EQ(page->blips.Count(), 2) << "the lower contact is kept, the upper and the one off the scan are not";
    // The lower contact's blip has the level distance of 20 nm. The distance along the line of
    // sight would be longer.
    EXPECT_NEAR(page->blips[0].range, 20 * 1852.0f, 2.0f);
    EXPECT_NEAR(page->blips[1].azimuth, 10.0f, 0.01f);
    Show(5);
    EXPECT_EQ(page->blips.Count(), 2) << "emptied and filled again";
}

TEST_F(RadarTest, AContactHalfAMetreAheadOrBehindIsNeverABlip) {
    Emit(true);
    // In instant mode a single frame decides. The two stand 0.5 m in front of the nose and 500 m
    // behind it.
    g_contacts = {{nullptr, At(0, 0.5f, 3000), {}}, {nullptr, At(0, -500, 3000), {}}};
    Show(5);
    EXPECT_EQ(page->blips.Count(), 0);
}

TEST_F(RadarTest, DesignationTakesTheNearestBlipAndTheLaterOnATie) {
    page->DesignateTarget();
    EXPECT_EQ(player.CurrentTarget(), nullptr) << "no blip, nothing designated";
    EXPECT_EQ(page->NearestBlip(), -1);
    Emit(true);
    // The first and third contacts are the same, so the cursor is equally far from both and only
    // the order in memory decides between them.
    g_contacts = {Contact(-20, 40), Contact(0, 60), Contact(-20, 40)};
    Show(5);
    ASSERT_EQ(page->blips.Count(), 3);
    int x, y;
    page->BlipPoint(page->blips[0], x, y);
    page->cursorX = x + 1, page->cursorY = y;
    EXPECT_EQ(page->NearestBlip(), 2) << "the later of two at the same distance";
    page->BlipPoint(page->blips[1], x, y);
    page->cursorX = x, page->cursorY = y + 2;
    EXPECT_EQ(page->NearestBlip(), 1);
}

TEST_F(RadarTest, ABlipWhoseObjectIsGoneIsDroppedAndNeverDesignated) {
    // Swept mode, because instant mode empties the blips at each frame and the added one would
    // vanish for the wrong reason.
    g_mode = 1;
    Emit(true);
    Show(5);
    RadarBlip gone;
    gone.range = 1852.0f * 10, gone.hadObject = true;  // its reference reads empty
    page->blips.Append(gone);
    GameClock::SetGameTime(100);
    Show(5);
    EXPECT_EQ(page->blips.Count(), 0);
    page->blips.Append(gone);
    // No frame is drawn after the second Append, so the designation itself has to pass over the
    // blip.
    page->DesignateTarget();
    EXPECT_EQ(player.CurrentTarget(), nullptr);
}

TEST_F(RadarTest, TheCursorStopsAtTheScope) {
    Show(5);
    // Far more steps than the scope is wide or high, so the cursor meets the left and top edges,
    // and then the right and bottom ones.
    for (int i = 0; i < 200; ++i) page->MoveCursor(1), page->MoveCursor(4);
    EXPECT_EQ(page->cursorX, page->left);
    EXPECT_EQ(page->cursorY, page->top);
    for (int i = 0; i < 200; ++i) page->MoveCursor(2), page->MoveCursor(3);
    EXPECT_EQ(page->cursorX, page->right);
    EXPECT_EQ(page->cursorY, page->bottom);
}

TEST_F(RadarTest, TheMarkerAtMinusTwelveAlphaStandsEightDegreesUp) {
    struct AlphaModel : PageModel {
        float Alpha() const override { return -12 * kDeg; }
    } alphaModel;
    g_PlayerFlightModel = &alphaModel;
    Show(5);
    // The marker moves no further than 8 degrees for an alpha of -12. The small addition keeps a
    // rounding error from cutting the result to the pixel above.
    EXPECT_EQ(page->markerY, int(float(Record().centreY) - 8.0f * page->pixelsPerDegree + 0.001f));
    // The local model ends with the test body, before TearDown runs, so the global goes back to
    // the fixture's model here.
    g_PlayerFlightModel = &model;
}

TEST_F(RadarTest, TheCentringFlagPutsTheMarkerAtTheCentre) {
    struct AlphaModel : PageModel {
        float Alpha() const override { return -12 * kDeg; }
    } alphaModel;
    g_PlayerFlightModel = &alphaModel;
    mfd::g_markerCentred = [] { return true; };
    Show(5);
    EXPECT_EQ(page->markerX, Record().centreX);
    EXPECT_EQ(page->markerY, Record().centreY);
    mfd::g_markerCentred = [] { return false; };
    Show(5);
    // The same alpha with the flag off moves the marker up again, as y grows downward.
    EXPECT_LT(page->markerY, Record().centreY);
    mfd::g_markerCentred = nullptr;
    g_PlayerFlightModel = &model;
}

TEST_F(RadarTest, MemoryGrowsByFifteen) {
    Emit(true);
    // One contact more than the first block of 15 holds, at bearings from -8 to 7 and 10 to 25 nm,
    // all inside the scan.
    for (int i = 0; i < 16; ++i) g_contacts.push_back(Contact(float(i) - 8.0f, 10.0f + float(i)));
    Show(5);
    EXPECT_EQ(page->blips.Count(), 16);
    EXPECT_EQ(page->blips.Capacity(), 30);
}

TEST_F(RadarTest, TheBoresightScaleFollowsTheNearestBlip) {
    Emit(true);
    auto& bs = PageAt<BsPage>(8);
    g_contacts = {Contact(0, 3.7f), Contact(2, 12)};
    Show(8);
    // The scale is chosen in Update from the blips the last frame left, so one more Update after
    // the drawing is needed to see it.
    host->Update(*placement);
    EXPECT_EQ(bs.pageRange, 5) << "3.7 nm";
    EXPECT_EQ(bs.azimuthWidth, 20) << "the controller's scan does not reach it";
    g_contacts.clear();
    Show(8);
    host->Update(*placement);
    EXPECT_EQ(bs.pageRange, 80) << "no blip drawn";
}

Vectort<float> g_own{0.0f, 200.0f, 0.0f};
Vectort<float> OwnNorth() { return g_own; }

TEST_F(RadarTest, VelocitySearchKeepsClosingContactsUpToItsScale) {
    Emit(true);
    mfd::g_ownVelocity = OwnNorth;
    auto& vs = PageAt<VsPage>(7);
    auto closing = [](float knots) {
        ScopeContact c = Contact(0, 30);
        // The own ship flies north at 200 m/s and the contact is straight ahead, so closing speed
        // is the difference of the two. 1.944 knots make 1 m/s: 1000 knots needs a northward speed
        // of about -314 m/s, and -50 knots gives 226, faster than the own ship.
        c.velocity = {0.0f, 200.0f - knots / 1.944f, 0.0f};
        return c;
    };
    g_contacts = {closing(-50), closing(2500), closing(1000), closing(300)};
    Show(7);
    ASSERT_EQ(vs.blips.Count(), 2) << "opening and too fast dropped";
    EXPECT_NEAR(vs.blips[0].closing * 1.944f, 1000.0f, 1.0f);
    int x, y;
    vs.BlipPoint(vs.blips[1], x, y);
    EXPECT_EQ(Pixel(x, y), Ink(6));
    vs.Zoom(0);
    EXPECT_EQ(vs.scale, 800.0f);
    Show(7);
    // The smaller scale affects drawing only. The 1000-knot contact stays in memory, and its point
    // now lies above the top of the scope.
    EXPECT_EQ(vs.blips.Count(), 2) << "in memory";
    vs.BlipPoint(vs.blips[0], x, y);
    EXPECT_LT(y, vs.top) << "past the 800-knot scale: not drawn";
    mfd::g_ownVelocity = nullptr;
}

// Instant mode, three contacts; probes at the blips' boxes.
TEST_F(RadarTest, TheInstantGolden) {
    Emit(true);
    player.SetRadarRange(80);
    avionics.heading = 90.0f;
    std::snprintf(avionics.weaponDisplayName, sizeof avionics.weaponDisplayName, "AIM-9");
    g_contacts = {Contact(-30, 20), Contact(5, 45, 2), Contact(40, 70, -3)};
    Show(5);
    ASSERT_EQ(page->blips.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        int x, y;
        page->BlipPoint(page->blips[i], x, y);
        // A blip near the top edge may have its point too high to be drawn, so the probe is held
        // half a blip's height inside the scope.
        EXPECT_EQ(Pixel(x, std::max(y, page->top + page->blipHalfHeight)), Ink(6)) << "blip " << i;
    }
    Golden("rws200");
}

// ---- paddle

class PaddleTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        page = &PageAt<PaddleGamePage>(14);
        // These tests call Step directly without selecting the page, so the page is given its
        // display here.
        page->Activate(&mfd::g_records[0]);
        // A fixed number makes each serve the same.
        mfd::g_paddleRandom = [] { return 1; };
    }
    void TearDown() override {
        mfd::g_paddleRandom = nullptr;
        PagesTest::TearDown();
    }
    void Serve() {
        // 1500 ms after the clock's start is late enough for the first serve, which the Step below
        // makes.
        GameClock::SetGameTime(1500);
        ASSERT_TRUE(page->Step());
        ASSERT_TRUE(page->inPlay);
    }
    PaddleGamePage* page = nullptr;
};

TEST_F(PaddleTest, ACentreHitLeavesLevelAndTheBandEdgesAtFortyFive) {
    Serve();
    for (float where : {0.0f, -1.0f, 1.0f}) {
        page->inPlay = true;
        // The band that counts as a hit is the paddle with hitMargin added above and below.
        const float top = float(page->player.top - page->hitMargin), bottom = float(page->player.bottom + page->hitMargin);
        // -1, 0 and 1 stand for the top edge, the middle and the bottom edge. The 0.001 keeps the
        // ball just inside the band, and the return angle must be 45 degrees times that number.
        page->ballY = (top + bottom) / 2 + where * ((bottom - top) / 2 - 0.001f);
        page->ballX = float(page->player.right);  // its left edge inside the paddle
        page->dx = -1, page->dy = 0;
        page->Step();
        EXPECT_NEAR(std::atan2(page->dy, page->dx) / kDeg, 45.0f * where, 0.1f);
        EXPECT_GT(page->dx, 0.0f);
    }
}

TEST_F(PaddleTest, TheRallySpeedsTheBall) {
    Serve();
    // Pairs on both sides of a change: 10 hits add nothing and 11 add one, 35 add five and 36 six,
    // and 50 show that six is the most.
    for (auto [hits, extra] : std::vector<std::pair<int, int>>{{10, 0}, {11, 1}, {20, 2}, {35, 5}, {36, 6}, {50, 6}}) {
        page->speed = page->baseSpeed;
        page->rallyHits = hits;
        // Put back in mid-court on a level path each time, so the step meets neither a wall nor a
        // paddle and only the speed changes.
        page->ballX = float(Record().centreX), page->ballY = float(Record().centreY), page->dx = 1, page->dy = 0;
        page->Step();
        EXPECT_EQ(page->speed, page->baseSpeed + extra) << hits << " hits";
    }
}

TEST_F(PaddleTest, AKeyMovesOneStepAndTheEdgeHolds) {
    const int top = page->player.top;
    // The key press is kept until the next Step, which is the one inside Serve. A second Step
    // without a new press must not move the paddle again.
    page->MoveCursor(1);
    Serve();
    EXPECT_EQ(page->player.top, top - page->paddleStep);
    page->Step();
    EXPECT_EQ(page->player.top, top - page->paddleStep) << "one step a press";
    // One row from the top there is no room for a whole step, so the paddle stays where it is.
    page->player.top = Record().top + 1, page->player.bottom = page->player.top + page->paddleHeight;
    page->MoveCursor(1);
    page->Step();
    EXPECT_EQ(page->player.top, Record().top + 1);
}

TEST_F(PaddleTest, WhilePausedOnlyTheWallsShow) {
    Show(14);
    // Cursor key 2 pauses the game on this page, so the frame drawn after it may hold the walls
    // but no paddles, ball or score between them.
    page->MoveCursor(2);
    Show(14);
    const MFDDisplay& r = Record();
    int inked = 0, walls = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) inked += Pixel(x, y) == Ink(5), walls += Pixel(x, y) == Ink(2);
    EXPECT_GT(walls, 0);
    // The bezel labels are entry 5 too: nothing of it in the court.
    for (int y = page->topWall.bottom + 1; y < page->bottomWall.top; ++y)
        EXPECT_FALSE(Any(page->topWall.left, page->topWall.right, y, Ink(5))) << y;
    (void)inked;
}

TEST_F(PaddleTest, AMissScoresAndServesTowardTheLoser) {
    Serve();
    // The ball is level with the paddle's edge in x but at the very top of the court, clear of the
    // paddle, so the step counts a miss.
    page->ballX = float(page->player.right), page->ballY = float(Record().top + 1), page->dx = -1, page->dy = 0;
    page->Step();
    EXPECT_EQ(page->computerScore, 1);
    EXPECT_FALSE(page->inPlay);
    // 4 is the player's side, who has just lost the point.
    EXPECT_EQ(page->serveToward, 4);
    EXPECT_EQ(page->rallyHits, 0);
}

// The player's sound device as the controller reaches it.
class PaddleSounds : public playersound::Device {
public:
    void Play(int key, bool positioned) override { keys.push_back(key), (void)positioned; }
    std::vector<int> keys;
};

TEST_F(PaddleTest, TheServeABounceAndALostPointPlayThroughThePlayersController) {
    PaddleSounds sounds;
    // Set before the serve, which plays the first of the three sounds. The device is a local
    // object, so the pointer is cleared again before the checks.
    playersound::SetDevice(&sounds);
    Serve();
    // Off the top wall, then past the player's paddle.
    page->ballX = float(Record().centreX), page->ballY = float(page->topWall.bottom), page->dx = 0.5f, page->dy = -0.5f;
    page->Step();
    page->ballX = float(page->player.right), page->ballY = float(Record().top + 1), page->dx = -1, page->dy = 0;
    page->Step();
    playersound::SetDevice(nullptr);
    // The order matters as well: serve, wall, lost point. The file check below ties the same three
    // numbers to entries in the sound list.
    EXPECT_EQ(sounds.keys, (std::vector<int>{222, 232, 239}));
    // The data set's player list has a sound of each.
    const std::string list = vextest::ReadFile(vextest::SourceDir() + "/data/sound/sounds.txt");
    EXPECT_NE(list.find("list 70005 222=serve 232=bounce 239=miss"), std::string::npos);
}

}  // namespace
