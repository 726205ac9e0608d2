/*
 * Drives the TWS page through a real MFDBase host, a player controller and an avionics block, and
 * checks its scan centre, display span, track labels, caret and designation. The fixture feeds the
 * page through hooks: contacts come from g_contacts, the mode from g_twsMode, and positions become
 * body axes by simple arithmetic. Tests set these globals and the page's own fields, step the host
 * or call the page directly, and read the outcome from the page, the controller or the drawn
 * pixels. SetUp connects the hooks before the host exists, and TearDown destroys the host before
 * it disconnects them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cockpit/mfdbase.h"
#include "cockpit/mfdtws.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "tests/cockpit/cockpittest.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"
#include "world/wod.h"
#include "world/wogroup.h"
#include "world/wobject.h"
#include "world/woinit.h"

namespace {

constexpr float kTwsDeg = 0.017453293f;

int TwsNoDamage(int) { return 0; }

// The contact hook copies this list on each call, so a change made between two frames is seen by
// the next one.
std::vector<ScopeContact> g_contacts;
void TwsContacts(std::vector<ScopeContact>& out) { out = g_contacts; }
// Positions are given in body axes already: x right, y forward, z up from
// 3000 m.
void TwsBodyAxes(const WOPosition& at, float& forward, float& right, float& down) {
    // Down is the negated height over 3000 m: a contact at 3100 m gives -100, and one at the own
    // ship's height gives 0.
    forward = at.y.Float(), right = at.x.Float(), down = -(at.z.Float() - 3000.0f);
}
int g_twsMode = 0;
int TwsMode() { return g_twsMode; }

// A contact at a bearing (degrees right) and range (metres), level.
ScopeContact At(float bearing, float range, WorldObject* object = nullptr) {
    // A bearing of 50 at 20000 m gives x 15321 and y 12856. The velocity points along -y whatever
    // the bearing, so it is straight towards the own ship only at bearing 0.
    return {object,
            {Fint(std::sin(bearing * kTwsDeg) * range), Fint(std::cos(bearing * kTwsDeg) * range), Fint(3000.0f)},
            {0.0f, -200.0f, 0.0f}};
}

class TestObject : public WorldObject {
public:
    explicit TestObject(const WOInit* init) : WorldObject(1, nullptr, nullptr, init) {}
    Mat3x3& GetOrientation(Mat3x3& m) const override { return m; }
    void SetOrientation(const Mat3x3&) override {}
    WOOrient* Orient() override { return nullptr; }
    const WOOrient* Orient() const override { return nullptr; }
    WOGroup* Group() override { return group; }
    const WOGroup* Group() const override { return group; }
    WOGroup* group = nullptr;
};

// A world object of the database's kind that lives for the test: the test
// holds one reference, so the references the pages take never free it; the
// last release runs its destructor and the test frees the memory.
struct Target {
    Target() {
        WOInit init;
        init.flags = WOFlags::FromBytes(WOFlags::kInDatabase, WOFlags::kAlive, WOFlags::kAircraft, 0);
        // Built in the member array, so the destructor call made by the last release has no heap
        // block to go with it. Hence ~Target only releases and must not delete.
        object = new (memory) TestObject(&init);
        // The database's own bit: the references hold it.
        object->Flags().SetState(WOFlags::kInDatabase, true);
        WOD::AddRef(object);
    }
    ~Target() { WOD::Release(object); }
    alignas(TestObject) unsigned char memory[sizeof(TestObject)];
    WorldObject* object = nullptr;
};

class TestGroup : public WOGroup {
public:
    class Formation* Formation() override { return nullptr; }
    int Mission() const override { return 0; }
};

// Ids made here differ only in the third number, so two groups match exactly when their n is the
// same.
WOID GroupId(int n) {
    WOID id;
    id.Set(1, 1, n, 0);
    return id;
}

// Steps the controller's azimuth width to w (20, 40, 60, 80 or 140).
void Azimuth(PlayerControl& player, int w) {
    // Five widths are at most four steps apart, so six steps down reach the narrowest from any
    // start. The climb then stops at the first width not below w: a w of 50 would end at 60, which
    // is why callers pass a listed width.
    for (int i = 0; i < 6; ++i) player.RadarHorzFOV(-1);
    while (player.RadarAzimuth() < w) player.RadarHorzFOV(1);
}

class TwsTest : public testing::Test {
protected:
    // Order matters here: the hooks, the controller and the avionics are in place before the host
    // is made and activated, since the page reads them from then on. The fonts go into the host's
    // colour table only after Activate.
    void SetUp() override {
        font = cockpittest::DataFont("tiny");
        ASSERT_NE(font, nullptr);
        cockpittest::GreyRamp(palette);
        savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        mfd::g_damagePercent = TwsNoDamage;
        mfd::g_radarContacts = TwsContacts;
        mfd::g_radarBody = TwsBodyAxes;
        mfd::g_radarMode = TwsMode;
        mfd::g_ownVelocity = [] { return Vectort<float>{0.0f, 200.0f, 0.0f}; };
        g_contacts.clear(), g_twsMode = 0;
        g_PlayerControl = &player;
        g_Avionics = &avionics;
        avionics.ownPosition = {Fint(0.0f), Fint(0.0f), Fint(3000.0f)};
        // 40 * 1852 is 74080 m, so contacts at 20000 m are within range and one at 90000 m is not.
        avionics.radarRangeMetres = 40 * 1852.0f, avionics.radarRange = 40;
        GameClock::Term();
        GameClock::Init();
        host = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 200, 150});
        placement = cockpittest::Placement(low, {0, 0, 200, 150}, 0);
        index = low.Make<int32_t>();
        placement->parameter.set(index);
        host->Activate(*placement);
        // Both entries share one font, which the fixture owns and TearDown frees once, after the
        // host is gone.
        auto& colours = const_cast<MFDColorTable&>(host->Colors());
        colours.font = colours.font2 = font;
        player.SetRadarRange(40);
        player.SetMFDPage(6);
        // The call is a toggle: made with the radar already emitting it would switch it off, so
        // the state is asked first.
        if (!player.SwitchOn(PlayerControl::kRadarEmitting)) player.ActiveRadarToggle(0);
        ASSERT_TRUE(player.SwitchOn(PlayerControl::kRadarEmitting));
    }
    // The host goes first, while the hooks, the font and the controller it uses still exist. The
    // controller then drops its target and its list, so that a, b and c are left with their own
    // references. g_packageLeads is cleared here because one test sets it.
    void TearDown() override {
        host.reset();
        player.ReleaseTarget();
        player.ClearTargets();
        FreeFont(font);
        mfd::g_damagePercent = nullptr;
        mfd::g_radarContacts = nullptr;
        mfd::g_radarBody = nullptr;
        mfd::g_radarMode = nullptr;
        mfd::g_ownVelocity = nullptr;
        mfd::g_packageLeads = nullptr;
        g_FlightPalette = savedPalette;
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
    }
    // SetUp selects page 6, and the first test checks that this cast succeeds.
    TwsPage& Page() { return *dynamic_cast<TwsPage*>(mfd::g_pages[6]); }
    void Frame() {
        host->Update(*placement);
        host->Draw(*placement);
    }

    // Before the controller and the host: they let go of their references
    // first.
    Target a, b, c;
    Font* font = nullptr;
    Palette palette{256};
    Palette* savedPalette = nullptr;
    PlayerControl player;
    Avionics avionics;
    std::unique_ptr<MFDBase> host;
    cockpittest::Low low;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
};

TEST_F(TwsTest, TheScanCentreIsHeldAndTheScopeWidens) {
    ASSERT_NE(dynamic_cast<TwsPage*>(mfd::g_pages[6]), nullptr);
    struct Case {
        float centre;
        int width;
        float held;
        int span;
    };
    // The expected values keep the scan within 70 degrees of the nose: a width of 20 leaves 70 -
    // 10 = 60 for the centre, and 140 leaves 0. The span is the narrowest width whose half reaches
    // the scan's outer edge: centre 15 reaches 25 and takes 60, centre -22 reaches 32 and takes
    // 80, centre 50 reaches 60 and takes 140.
    const Case cases[] = {
        {50, 20, 50, 140}, {65, 20, 60, 140}, {-65, 20, -60, 140}, {30, 140, 0, 140},
        {0, 20, 0, 20},    {15, 20, 15, 60},  {-22, 20, -22, 80},  {5, 40, 5, 60},   {8, 20, 8, 40},
    };
    for (const Case& c : cases) {
        Azimuth(player, c.width);
        ASSERT_EQ(player.RadarAzimuth(), c.width);
        Page().scanCentre = c.centre;
        // Update alone is run: a full Frame without a target leaves the centre at 0, as the next
        // test shows, and the limited value would be lost.
        host->Update(*placement);
        EXPECT_FLOAT_EQ(Page().scanCentre, c.held) << c.centre << " / " << c.width;
        EXPECT_EQ(Page().displaySpan, c.span) << c.centre << " / " << c.width;
        EXPECT_FLOAT_EQ(Page().inverseSpan, 1.0f / float(c.span));
    }
}

TEST_F(TwsTest, TheScanFollowsTheTargetAndReturnsWhenItIsGone) {
    Target& target = a;
    Azimuth(player, 20);
    player.SetCurrentTarget(target.object);
    ASSERT_EQ(player.CurrentTargetObject(), target.object);
    g_contacts = {At(50, 20000, target.object)};
    // With a width of 20 the scan then covers 40 to 60 degrees, so the target at 50 lies in it
    // from the first frame.
    Page().scanCentre = 50;
    Frame();
    EXPECT_NEAR(Page().scanCentre, 50.0f, 1e-3f);
    EXPECT_EQ(Page().displaySpan, 140);
    ASSERT_EQ(Page().tracks.Count(), 1);
    // Out of range: the centre is back to 0 in the same frame.
    g_contacts = {At(50, 90000, target.object)};
    Frame();
    EXPECT_FLOAT_EQ(Page().scanCentre, 0.0f);
    // Without a target the centre and the elevation stay at 0.
    player.ReleaseTarget();
    g_contacts = {At(10, 20000)};
    // Starting from 5 and not 0 makes the return visible; the contact at 10 degrees has no object
    // and is nobody's target.
    Page().scanCentre = 5;
    Frame();
    EXPECT_FLOAT_EQ(Page().scanCentre, 0.0f);
    EXPECT_FLOAT_EQ(Page().targetElevation, 0.0f);
}

// A listed track takes its place in the list. Any other takes the list's count plus the running
// number, which then advances: 3 + 1 is T4 and 3 + 2 is T5. Labelling the listed track in between
// leaves the running number alone, or the last one would be T6.
TEST_F(TwsTest, TracksOutsideTheListAreNumberedAfterItInDrawingOrder) {
    WorldObject* list[] = {a.object, b.object, c.object};
    player.SetTargetList(list, 3);
    ASSERT_EQ(player.TargetListCount(), 3);
    TrackFile first, second, listed;
    listed.object.Set(b.object);
    int running = 1;
    char text[16];
    // Drawn last stored first: the second stored is 4, the first 5.
    Page().TrackLabel(second, running, text);
    EXPECT_STREQ(text, "T4");
    Page().TrackLabel(listed, running, text);
    EXPECT_STREQ(text, "T2");
    Page().TrackLabel(first, running, text);
    EXPECT_STREQ(text, "T5");
    // A track of the package's lead elements is an escort: "E".
    TestGroup escort, other;
    escort.SetId(GroupId(7));
    other.SetId(GroupId(8));
    static_cast<TestObject*>(c.object)->group = &escort;
    static_cast<TestObject*>(a.object)->group = &other;
    // The ids filled in here are the hook's results, not the tracks named first and second above.
    // The escort's group matches the second id, which shows that both are compared, and the other
    // group, 8, matches neither.
    mfd::g_packageLeads = [](WOID& first, WOID& second) {
        first = GroupId(9), second = GroupId(7);
        return true;
    };
    TrackFile escortTrack, otherTrack;
    escortTrack.object.Set(c.object), otherTrack.object.Set(a.object);
    Page().TrackLabel(escortTrack, running, text);
    EXPECT_STREQ(text, "E3");
    Page().TrackLabel(otherTrack, running, text);
    EXPECT_STREQ(text, "T1");
    mfd::g_packageLeads = [](WOID&, WOID&) { return false; };
    Page().TrackLabel(escortTrack, running, text);
    EXPECT_STREQ(text, "T3");
    // The groups are locals of this test while the targets belong to the fixture, so the pointers
    // are cleared before the groups go.
    static_cast<TestObject*>(c.object)->group = nullptr;
    static_cast<TestObject*>(a.object)->group = nullptr;
    // With an empty list the numbers start at 1.
    player.ClearTargets();
    running = 1;
    Page().TrackLabel(first, running, text);
    EXPECT_STREQ(text, "T1");
}

TEST_F(TwsTest, TheCaretStandsByTheClosingSpeed) {
    Target& target = a;
    player.SetCurrentTarget(target.object);
    struct Case {
        float closing;
        float share;  // of a quarter of the display's height below the centre
    };
    // The share is the speed times 0.0008333, held to -1 and 1: 600 gives 0.5, 1500 gives 1.25 and
    // is held at 1, and -3000 gives -2.5 and is held at -1.
    const Case closings[] = {{1500.0f, 1.0f}, {600.0f, 0.5f}, {0.0f, 0.0f}, {-600.0f, -0.5f}, {-3000.0f, -1.0f}};
    const MFDDisplay& r = mfd::g_records[0];
    for (const Case& c : closings) {
        // Without an own velocity the closing speed is the contact's alone; the 200 m/s from SetUp
        // would come on top.
        mfd::g_ownVelocity = nullptr;
        // The target closes at c.closing along the line of sight.
        ScopeContact contact = At(0, 20000, target.object);
        contact.velocity = {0.0f, -c.closing, 0.0f};
        g_contacts = {contact};
        g_twsMode = 0;
        Frame();
        ASSERT_EQ(Page().tracks.Count(), 1);
        EXPECT_NEAR(Page().tracks[0].closing, c.closing, 0.5f);
        // The caret's tip: the contact ink at the tip row, right of the scope's
        // 84 percent.
        const int tipX = int(float(Page().right) - 0.16f * float(Page().scopeWidth));
        // Rows grow downwards, so a closing target puts the caret below the centre. With a height
        // of 100 and a centre row of 50, a speed of 600 gives 50 + 25 * 0.5 = 62.5, cut to row 62.
        const int tipY = int(float(r.centreY) + 0.25f * float(r.height) * std::clamp(c.closing * 0.0008333f, -1.0f, 1.0f));
        ShadowBuffer* b = r.buffer;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        const int ink = host->Colors()[5];
        // EXPECT and not ASSERT, so that a wrong pixel still reaches the Finish that ends the
        // buffer access.
        EXPECT_EQ(p[tipY * b->Pitch() + tipX], ink) << c.closing;
        b->Finish();
    }
    // The variable's value is the path of the file to write; the picture is that of the last case,
    // -3000.
    if (const char* look = std::getenv("VEX_TWS_LOOK")) mfd::g_records[0].buffer->SaveToFile(look);
}

// The bound is on the squared distance in pixels: 15 to the side gives 225 and is refused, 14
// gives 196 and is taken. The row is the track's own, so only the column counts.
TEST_F(TwsTest, DesignationNeedsATrackWithinTheBound) {
    g_contacts = {At(0, 20000, a.object)};
    Frame();
    ASSERT_EQ(Page().tracks.Count(), 1);
    int x, y;
    Page().TrackPoint(Page().tracks[0], x, y);
    Page().cursorX = x + 15, Page().cursorY = y;
    Page().DesignateTarget();
    EXPECT_EQ(player.CurrentTargetObject(), nullptr) << "225 is not below 200";
    Page().cursorX = x + 14;
    Page().DesignateTarget();
    EXPECT_EQ(player.CurrentTargetObject(), a.object);
}

TEST_F(TwsTest, TheBottomLineShowsTheDisplaySpan) {
    Azimuth(player, 20);
    Page().scanCentre = 0;
    // Made before the frame so that it catches what drawing logs.
    vextest::LogCapture log;
    Frame();
    EXPECT_EQ(Page().displaySpan, 20);
    EXPECT_STREQ(Page().title, "TWS");
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
}

}  // namespace
