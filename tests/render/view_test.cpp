// The camera view without world objects: the request's fixed positions
// stand in, and doubles of the cockpit panel and the virtual cockpit record
// what the view selects.
#include "render/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/rendpit.h"
#include "render/rendvc.h"
#include "tests/world/wotest.h"
#include "world/objman.h"

namespace {

// Notes each key and then passes it on, so the real panel selection still runs and a test can
// check the whole sequence of calls.
class PanelDouble : public PitRenderer {
public:
    PanelDouble() : PitRenderer(nullptr) {}
    void SelectPanel(int key) override {
        keys.push_back(key);
        PitRenderer::SelectPanel(key);
    }
    std::vector<int> keys;
};

// Records the calls in the same way; a repeated show or hide would appear as an extra entry.
class CockpitDouble : public VirtualCockpitRenderer {
public:
    CockpitDouble() : VirtualCockpitRenderer(nullptr) {}
    void SetShown(bool shown) override {
        shows.push_back(shown);
        VirtualCockpitRenderer::SetShown(shown);
    }
    std::vector<bool> shows;
};

Vectort<Fint> At(double x, double y, double z) { return {Fint(x), Fint(y), Fint(z)}; }

// The fixture owns the doubles, and the view gets plain pointers to them. Tests follow one order:
// Reset, fill in the requested fields, SetView, then Update. The request must be complete before
// SetView, which already selects the panel.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        pit_ = std::make_unique<PanelDouble>();
        cockpit_ = std::make_unique<CockpitDouble>();
        view_.BindPanels(pit_.get(), cockpit_.get());
    }
    // Unbound while the doubles still exist, so the view is not left with pointers to destroyed
    // objects.
    void TearDown() override { view_.BindPanels(nullptr, nullptr); }
    // Catches NaN as well as infinity in the nine matrix elements and three coordinates, as a
    // division by a zero length would leave them.
    bool Finite() const {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (!std::isfinite(view_.orientation.m[r][c])) return false;
        return std::isfinite(view_.position[0]) && std::isfinite(view_.position[1]) && std::isfinite(view_.position[2]);
    }

    std::unique_ptr<PanelDouble> pit_;
    std::unique_ptr<CockpitDouble> cockpit_;
    View view_;
};

// Elevation and azimuth choose together: azimuth 100 gives key 2 at elevation 10 but 18 at -50. An
// azimuth beyond a full turn is accepted, as 400 shows, and one just below zero has a key of its
// own, 1024.
TEST(PanelKeys, TheDirectionPicksThePanel) {
    struct Case {
        float elevation, azimuth;
        int key;
    } cases[] = {{100, 0, 32}, {0, 0, 0}, {10, 100, 2}, {50, 10, 8}, {-50, 100, 18}, {10, 400, 0}, {0, -1, 1024}};
    for (const Case& c : cases) EXPECT_EQ(PitRenderer::PanelForView(c.elevation, c.azimuth), c.key) << c.elevation << " " << c.azimuth;
}

// Entering the virtual cockpit selects key 64 and shows it; leaving for an outside view selects
// 256 and hides it. Comparing whole vectors also rules out extra calls in between.
TEST_F(ViewTest, TheVirtualCockpitIsShownAndHiddenWithItsMode) {
    view_.SetView(View::kAttached, 0, View::kVirtualCockpit);
    EXPECT_EQ(pit_->keys, (std::vector<int>{64}));
    EXPECT_EQ(cockpit_->shows, (std::vector<bool>{true}));
    view_.SetView(View::kChase, 1, View::kOutside);
    EXPECT_EQ(pit_->keys, (std::vector<int>{64, 256}));
    EXPECT_EQ(cockpit_->shows, (std::vector<bool>{true, false}));
    // Kind 0 outside selects nothing.
    view_.SetView(View::kPair, 0, View::kOutside);
    EXPECT_EQ(pit_->keys.size(), 2u);
    // Attached without the player as its object: no panel.
    view_.SetView(View::kAttached, 0, View::kCockpit);
    EXPECT_EQ(pit_->keys.back(), 64);
}

// The cut lies somewhere between 0.0005 and 0.002. An offset under it is dropped entirely, not
// merely flagged as unset: the eye stays at 10.0, and the tolerance of 1e-4 is fine enough to
// notice 0.0005.
TEST_F(ViewTest, ATinyEyeOffsetIsNone) {
    struct Case {
        float x;
        bool set;
        double eyeX;
    } cases[] = {{0.0005f, false, 10.0}, {0.002f, true, 10.002}};
    for (const Case& c : cases) {
        view_.Reset();
        view_.requestedCount = 1;  // a fixed point, not the player
        view_.fixedPositions[0] = At(10, 20, 30);
        view_.SetEyeOffset({c.x, 0, 0});
        EXPECT_EQ(view_.eyeOffsetSet, c.set);
        view_.SetView(View::kAttached, 1, View::kCockpit);
        view_.Update();
        EXPECT_NEAR(view_.position[0], c.eyeX, 1e-4);
        EXPECT_NEAR(view_.position[2], 30.0, 1e-9);
    }
}

TEST_F(ViewTest, AChaseFromTheCockpitViewStaysFinite) {
    // The camera last looked along the object's nose: no cross product to
    // turn with.
    view_.orientation = Mat3x3();
    view_.Reset();
    view_.requestedCount = 1;
    view_.fixedPositions[0] = At(0, 0, 1000);
    view_.requestedDistance = 50;
    view_.requestedConeAngle = 10;
    view_.requestedTrailing = true;
    view_.SetView(View::kChase, 1, View::kOutside);
    view_.Update();
    ASSERT_TRUE(Finite());
    // Trailing by 50 behind an object at the origin puts the camera at x = -50, level with it.
    EXPECT_NEAR(view_.position[0], -50.0, 1e-2);
    EXPECT_NEAR(view_.position[2], 1000.0, 1e-2);
    // Row 0 of the orientation is the viewing direction. From x = -50 towards the object it is +x,
    // so its first element is 1.
    EXPECT_NEAR(view_.orientation.m[0][0], 1.0f, 1e-5);
    // Never looked at all (an orientation of zeros): the same.
    View fresh;
    fresh.requestedCount = 1;
    fresh.fixedPositions[0] = At(0, 0, 1000);
    fresh.requestedDistance = 50;
    fresh.requestedConeAngle = 10;
    fresh.requestedTrailing = true;
    fresh.SetView(View::kChase, 1, View::kOutside);
    fresh.Update();
    EXPECT_NEAR(fresh.position[0], -50.0, 1e-2);
    // The middle row is a side axis, the part that a failed cross product would spoil.
    EXPECT_TRUE(std::isfinite(fresh.orientation.m[1][1]));
}

TEST_F(ViewTest, ACameraTooNearTheGroundIsRaisedAndAimed) {
    double out[3];
    // Starts as zeros, so a valid direction afterwards can come only from the call.
    Mat3x3 aimed(0, 0, 0, 0, 0, 0, 0, 0, 0);
    const WOPosition target(At(100, 0, 0));
    // The result tells whether the camera had to be moved. A height of 1 is lifted to 3 and the
    // matrix is turned to the target; 3.5 already clears that minimum, so the call returns false.
    EXPECT_TRUE(View::PlaceCamera(out, aimed, WOPosition(At(0, 0, 1)), &target));
    EXPECT_NEAR(out[2], 3.0, 1e-9);
    EXPECT_GT(aimed.m[0][0], 0.99f);
    // High enough: left as it is.
    EXPECT_FALSE(View::PlaceCamera(out, aimed, WOPosition(At(0, 0, 3.5)), &target));
    EXPECT_NEAR(out[2], 3.5, 1e-9);
    // Straight above its object the aim still has a side axis.
    const WOPosition below(At(0, 0, -100));
    // The camera is lifted to z = 3 and looks straight down, parallel to the vertical, where a
    // cross product with the up axis vanishes. Rows of unit length show that another axis was
    // found.
    ASSERT_TRUE(View::PlaceCamera(out, aimed, WOPosition(At(0, 0, 0)), &below));
    for (int r = 0; r < 3; ++r) {
        const Vectort<float> row = aimed.Row(r);
        EXPECT_NEAR(row.Dot(row), 1.0f, 1e-4) << r;
    }
}

// Two equal points define no direction, so Update must leave the camera where it was. The 7 is set
// after Reset and differs from the points' 50, which makes any move visible.
TEST_F(ViewTest, APairOfCoincidentPointsLeavesTheCamera) {
    view_.Reset();
    view_.fixedPositions[0] = At(50, 50, 500);
    view_.fixedPositions[1] = At(50, 50, 500);
    view_.requestedDistance = 40;
    view_.position[0] = 7;
    view_.SetView(View::kPair, 1, View::kOutside);
    view_.Update();
    EXPECT_EQ(view_.position[0], 7);
    // Apart, the camera goes the working distance from the first point.
    view_.Reset();
    view_.fixedPositions[0] = At(0, 0, 500);
    view_.fixedPositions[1] = At(100, 0, 500);
    view_.requestedDistance = 40;
    view_.SetView(View::kPair, 1, View::kOutside);
    view_.Update();
    // Offsets are taken from the first point at (0, 0, 500); only the distance of 40 is checked,
    // not the side the camera picks.
    const double dx = view_.position[0], dz = view_.position[2] - 500;
    EXPECT_NEAR(std::sqrt(dx * dx + view_.position[1] * view_.position[1] + dz * dz), 40.0, 0.05);
    EXPECT_TRUE(Finite());
}

TEST_F(ViewTest, TheLockedVirtualCockpitKeepsNoNegativeElevation) {
    // Both modes get the same two points, so the mode alone accounts for the difference: the
    // virtual cockpit holds the elevation at exactly 0, while the plain cockpit keeps its nonzero
    // value.
    for (int mode : {View::kCockpit, View::kVirtualCockpit}) {
        view_.Reset();
        view_.requestedCount = 1;
        view_.fixedPositions[0] = At(0, 0, 1000);
        // Along the frame's third axis: a negative pitch.
        view_.fixedPositions[1] = At(100, -100, 1100);
        view_.SetView(View::kLocked, 1, mode);
        view_.Update();
        if (mode == View::kVirtualCockpit) {
            EXPECT_EQ(view_.workingAngles[1], 0.0f);
            EXPECT_GE(view_.workingAngles[2], 0.0f);
        } else {
            EXPECT_NE(view_.workingAngles[1], 0.0f);
        }
        // In both modes the third angle is applied just as it was worked out.
        EXPECT_EQ(view_.appliedAngles[2], view_.workingAngles[2]);
    }
}

// The player's aircraft in a world of its own.
class PlayerView : public wotest::World {
protected:
    void SetUp() override {
        wotest::World::SetUp();
        me_ = Make(wotest::kAircraft, false, 1, true);
        ASSERT_NE(me_, nullptr);
        manager_.SetLocalPlayer(me_);
        // The global is pointed at the fixture's own manager, so code that looks up the player
        // there finds me_.
        g_ObjectManager = &manager_;
        view_.BindPanels(&pit_, nullptr);
    }
    void TearDown() override {
        view_.BindPanels(nullptr, nullptr);
        // The view gives up its hold on the requested object before the player is cleared and the
        // world that made it is torn down.
        view_.Release();
        manager_.SetLocalPlayer(nullptr);
        g_ObjectManager = nullptr;
        wotest::World::TearDown();
    }

    ObjectManager manager_;
    WorldObject* me_ = nullptr;
    PanelDouble pit_;
    View view_;
};

// The player is the attached object here, so the requested direction picks the panel: elevation
// 100 with azimuth 0 gives key 32, as in the PanelKeys table. The key arrives from SetView alone,
// without an Update.
TEST_F(PlayerView, ThePlayersCockpitLookingStraightUpShowsPanel32) {
    view_.Reset();
    view_.requestedObjects[0].Set(me_);
    view_.requestedCount = 1;
    view_.requestedAngles[1] = 100;
    view_.SetView(View::kAttached, 0, View::kCockpit);
    EXPECT_EQ(pit_.keys, (std::vector<int>{32}));
    // Kind 1 takes no panel from the direction.
    view_.SetView(View::kAttached, 1, View::kCockpit);
    EXPECT_EQ(pit_.keys.back(), PitRenderer::kNoPanel);
}

}  // namespace
