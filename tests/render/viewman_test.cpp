// The view manager over a camera of its own, with the player's aircraft
// built as a flight builds it and a tower as a target.
#include "render/viewman.h"

#include <gtest/gtest.h>

#include "control/spirit.h"
#include "render/view.h"
#include "shell/simulator.h"
#include "tests/control/playertest.h"

namespace {

constexpr uint16_t kTower = 61, kDeathCamera = 51;

// Setup and teardown are ordered around pointers: the view manager keeps working on `camera`
// between Create and Destroy, and the camera in turn holds references to the aircraft and the
// tower. A new test needs just the commands, Frame() to let time pass, and MakeTower() if it wants
// a target.
class ViewManagerTest : public playertest::PlayerTest {
protected:
    void AddProperties(objprop::Database& db) override {
        objprop::Record& tower = db.Add(14, kTower);
        tower.SetNames("tower");
        tower.SetClass(WOFlags::kPassive, 1, 0, false);
        for (float& e : tower.base().extent) e = 10.0f;
        objprop::Record& camera = db.Add(1, kDeathCamera);
        camera.SetNames("death camera");
        camera.SetClass(WOFlags::kEffect, 4, 0, false);
        db.SetSpecial(PropertyManager::kDeathViewCamera, kDeathCamera);
    }
    void AddTypes(wodtable::Table& types) override {
        types.Add({kTower, {"Create_TestObject", "", "", "", "", "", ""}});
        types.Add({kDeathCamera, {"Create_Effect", "", "Create_SpiritControl", "", "", "", ""}});
    }
    // The aircraft has to exist before the manager is created, because the opening view attaches
    // the camera to it. If the assert returns early, gtest skips the test body but still runs
    // TearDown.
    void SetUp() override {
        PlayerTest::SetUp();
        g_Simulator = &simulator;
        player = Make(100, 200, 3000, 150, true);
        ASSERT_NE(player, nullptr);
        ViewManager::Create(&camera);
        views = ViewManager::Instance();
    }
    // Takes things down from user to used: the manager before its camera, the camera before the
    // tower it may be watching, and the base world last. The global simulator pointer is cleared
    // because it points at a member of this fixture.
    void TearDown() override {
        ViewManager::Destroy();
        camera.Release();
        if (tower) {
            wod->QueueDelete(tower);
            wod->DeleteQueued();
        }
        g_Simulator = nullptr;
        PlayerTest::TearDown();
    }
    // The camera's step, after the given game time.
    void Frame(int ms = 600) {
        // The default of 600 ms is longer than the half second within which a second cockpit look
        // step is ignored, so one Frame() between two steps lets both act.
        GameClock::SetGameTime(GameClock::GameTime() + static_cast<uint32_t>(ms));
        // The manager goes first, so that a view it changes or drops in its update reaches the
        // camera's own step in the same frame.
        views->Update();
        camera.Update();
    }
    // The tower also becomes the player's current target, which the target, tactical and padlock
    // views work from. Call it once per test: TearDown deletes just the tower held in the member.
    WorldObject* MakeTower(float x, float y, float z) {
        tower = wotest::World::Make(kTower);
        tower->Position() = WOPosition{Fint(x), Fint(y), Fint(z)};
        player->SetCurrentTarget(tower);
        return tower;
    }
    // Requested angles, in degrees, change as soon as a command runs, so a test can read them
    // without a camera update.
    float Elevation() const { return camera.requestedAngles[1]; }
    float Azimuth() const { return camera.requestedAngles[2]; }

    Simulator simulator;
    View camera;
    PlayerControl* player = nullptr;
    ViewManager* views = nullptr;
    WorldObject* tower = nullptr;
};

TEST(ViewCommands, TheNamesFindTheirCommands) {
    EXPECT_EQ(ViewManager::FindCommand("ChaseView_"), &ViewManager::ChaseView);
    EXPECT_EQ(ViewManager::FindCommand("SnapView"), &ViewManager::SnapView);
    EXPECT_EQ(ViewManager::FindCommand("NormPadlockToggle_"), &ViewManager::NormPadlockToggle);
    // One trailing underscore is accepted but two are not, and both case and the full name must
    // match.
    for (const char* name : {"", "_", "Chase", "ChaseView__", "chaseview_"})
        EXPECT_EQ(ViewManager::FindCommand(name), nullptr) << name;
    EXPECT_EQ(ViewManager::FindCommand(nullptr), nullptr);
}

TEST_F(ViewManagerTest, StartsOnTheForwardSnapAfterTheLookUp) {
    EXPECT_EQ(views->Current(), &ViewManager::SnapView);
    EXPECT_EQ(views->CurrentArgument(), 0);
    EXPECT_EQ(views->Previous(), &ViewManager::SnapView);
    EXPECT_EQ(camera.type, View::kAttached);
    EXPECT_EQ(camera.mode, View::kCockpit);
    EXPECT_EQ(camera.requestedObjects[0].Get(), owner);
}

TEST_F(ViewManagerTest, ARepeatedKeyGoesBackOnlyWithToggleBack) {
    views->ChaseView(0);
    EXPECT_EQ(camera.type, View::kChase);
    EXPECT_EQ(camera.mode, View::kOutside);
    views->ChaseView(0);
    EXPECT_EQ(views->Current(), &ViewManager::ChaseView);
    EXPECT_EQ(camera.type, View::kChase);
    EXPECT_FLOAT_EQ(views->Distance(), 30.0f);

    // A non-zero argument here shows that going back restores the earlier view's argument along
    // with its command.
    views->SnapView(90);
    // From here a repeated command returns to the previous view; the toggle itself does not take
    // the snap view's place as that previous view.
    views->ViewSwapToggle(0);
    views->ChaseView(0);
    EXPECT_EQ(camera.type, View::kChase);
    views->ChaseView(0);
    EXPECT_EQ(views->Current(), &ViewManager::SnapView);
    EXPECT_EQ(views->CurrentArgument(), 90);
    EXPECT_EQ(camera.type, View::kAttached);
    EXPECT_FLOAT_EQ(Azimuth(), 90.0f);
}

TEST_F(ViewManagerTest, LookingUpGoesOverTheTopToTheRear) {
    struct Step {
        float elevation, azimuth;
    };
    // Steps of 45 degrees: the third would be 135, which is expressed as 45 up while facing 180.
    for (Step expected : {Step{45, 0}, Step{90, 0}, Step{45, 180}}) {
        Frame();
        views->MoveView(1);
        EXPECT_FLOAT_EQ(Elevation(), expected.elevation);
        EXPECT_FLOAT_EQ(Azimuth(), expected.azimuth);
    }
}

TEST_F(ViewManagerTest, LookingDownTurnsLeftOnceFromTheFront) {
    Frame();
    views->MoveView(-1);
    EXPECT_FLOAT_EQ(Elevation(), -45.0f);
    Frame();
    // An argument of 45 or -45 turns the head sideways, where 1 and -1 tilt it. From 0 the turn
    // wraps to 315; the same step again, still looking down, is refused instead of reaching 270.
    views->MoveView(-45);
    EXPECT_FLOAT_EQ(Azimuth(), 315.0f);
    Frame();
    views->MoveView(-45);
    EXPECT_FLOAT_EQ(Elevation(), -45.0f);
    EXPECT_FLOAT_EQ(Azimuth(), 315.0f);
}

TEST_F(ViewManagerTest, TwoLookStepsWithinHalfASecondActOnce) {
    Frame();
    views->MoveView(45);
    camera.Update();
    // 200 ms after the first step the second is dropped. The Frame() below brings the gap to 800
    // ms, so the third acts and the azimuth is 90, not 135.
    GameClock::SetGameTime(GameClock::GameTime() + 200);
    views->MoveView(45);
    EXPECT_FLOAT_EQ(Azimuth(), 45.0f);
    Frame();
    views->MoveView(45);
    EXPECT_FLOAT_EQ(Azimuth(), 90.0f);
}

TEST_F(ViewManagerTest, TheVirtualCockpitLooksInSmallStepsWithinItsLimits) {
    views->VirtualCockpitToggle(0);
    EXPECT_EQ(camera.mode, View::kVirtualCockpit);
    // The clock stands still here; the steps are separated by camera updates alone. Ten of them
    // end at -20 degrees of azimuth, against 45 for a single step in the ordinary cockpit.
    for (int i = 0; i < 10; ++i) {
        camera.Update();
        views->MoveView(4);
    }
    EXPECT_FLOAT_EQ(Elevation(), -15.0f);
    EXPECT_NEAR(Azimuth(), -20.0f, 1e-3f);
    EXPECT_EQ(camera.mode, View::kVirtualCockpit);
}

TEST_F(ViewManagerTest, ZoomingInSlowsNearTheTargetAndStopsAtItsMinimum) {
    MakeTower(600, 200, 3000);
    views->TacticalView(0);
    ASSERT_EQ(camera.type, View::kPair);
    ASSERT_FLOAT_EQ(views->Distance(), 60.0f);
    // The first step takes 10 off the distance and the next 5, as the steps shrink on the way in.
    views->ZoomIn(0);
    EXPECT_FLOAT_EQ(views->Distance(), 50.0f);
    views->ZoomIn(0);
    EXPECT_FLOAT_EQ(views->Distance(), 45.0f);
    EXPECT_FLOAT_EQ(camera.workingDistance, 45.0f);
    for (int i = 0; i < 100; ++i) views->ZoomIn(0);
    // The last step may pass the minimum, but by no more than half a unit.
    EXPECT_GE(views->Distance(), camera.minimumDistance - 0.5f);
    EXPECT_LE(views->Distance(), camera.minimumDistance);
}

TEST_F(ViewManagerTest, TheTargetViewsRefuseAFarTargetAndDropOneThatGoesFar) {
    // 59800 units from the aircraft, beyond the default range of about 45519 that the InRange test
    // pins down.
    MakeTower(100, 60000, 3000);
    for (auto command : {&ViewManager::TargetView, &ViewManager::TacticalView, &ViewManager::TargetChaseView}) {
        (views->*command)(0);
        EXPECT_EQ(camera.type, View::kAttached);
        EXPECT_EQ(views->Current(), &ViewManager::SnapView);
    }
    // Now 1000 units away, so the command is accepted. Range is checked again in the manager's
    // update, which is why the later move drops the view after one frame.
    tower->Position().y = Fint(1200.0);
    views->TargetChaseView(0);
    EXPECT_EQ(camera.type, View::kChase);
    EXPECT_TRUE(views->TargetViewUp());
    Frame();
    EXPECT_EQ(camera.type, View::kChase);
    tower->Position().y = Fint(60000.0);
    Frame();
    EXPECT_EQ(camera.type, View::kAttached);
    EXPECT_FALSE(views->TargetViewUp());
}

TEST_F(ViewManagerTest, TheFullScreenDisplayTwiceGoesBackToTheForwardView) {
    views->FullScreenView(0);
    EXPECT_FLOAT_EQ(Azimuth(), -1.0f);
    camera.Update();
    // Unlike the chase view, this one goes back on a repeat without ViewSwapToggle.
    views->FullScreenView(0);
    EXPECT_EQ(views->Current(), &ViewManager::SnapView);
    EXPECT_FLOAT_EQ(Azimuth(), 0.0f);
    EXPECT_FLOAT_EQ(Elevation(), 0.0f);
}

TEST_F(ViewManagerTest, TheSatelliteViewZoomsAndTurnsWithItsRefresh) {
    views->SatelliteView(0);
    EXPECT_EQ(camera.type, View::kAbove);
    EXPECT_FLOAT_EQ(camera.requestedDistance, 305.0f);
    // Zooming adds 20 and refreshes the view through its own command, which must not count as a
    // repeated key and leave the satellite view.
    views->ZoomOut(0);
    EXPECT_FLOAT_EQ(camera.requestedDistance, 325.0f);
    EXPECT_EQ(views->Current(), &ViewManager::SatelliteView);
    views->ChaseView(0);
    const float azimuth = views->Angles()[2];
    views->ViewRot(3);
    EXPECT_FLOAT_EQ(camera.requestedAngles[2], azimuth + 5.0f);
    EXPECT_EQ(camera.type, View::kChase);
}

TEST_F(ViewManagerTest, TheFlyByCameraIsPlacedAheadAndAgainWhenLeftBehind) {
    views->FlyByView(0);
    EXPECT_EQ(camera.type, View::kPair);
    EXPECT_TRUE(views->FlyBy());
    EXPECT_EQ(camera.requestedObjects[1].Get(), owner);
    const Vectort<double> first = camera.fixedPositions[0].ToDouble();
    const Vectort<double> at = owner->Position().ToDouble();
    const double dx = first.x - at.x, dy = first.y - at.y, dz = first.z - at.z;
    // The camera stands 1000 units off along one direction and 20 across it, about 1000.2 in
    // total; the tolerance of 0.1 is tight enough to notice a missing 20.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), std::sqrt(1000.0 * 1000.0 + 20.0 * 20.0), 0.1);
    Frame();
    // Moves the aircraft well past the camera's 1000 units, so the next update has to choose a new
    // place.
    owner->Position().y = Fint(owner->Position().y.Double() + 2500.0);
    Frame();
    const Vectort<double> second = camera.fixedPositions[0].ToDouble();
    EXPECT_GT(std::fabs(second.y - first.y) + std::fabs(second.x - first.x), 2000.0);
}

TEST_F(ViewManagerTest, InRangeWithoutARangeIsAbout45519Units) {
    const WOPosition& at = owner->Position();
    // Shifting x alone makes the distance from the aircraft equal to dx. A range of 0 selects the
    // default limit.
    auto offset = [&](double dx) { return WOPosition{Fint(at.x.Double() + dx), at.y, at.z}; };
    EXPECT_TRUE(ViewManager::InRange(offset(45519.0), 0.0f));
    EXPECT_FALSE(ViewManager::InRange(offset(45520.0), 0.0f));
    EXPECT_TRUE(ViewManager::InRange(offset(99.0), 100.0f));
    EXPECT_FALSE(ViewManager::InRange(offset(101.0), 100.0f));
}

TEST_F(ViewManagerTest, ThePadlockFollowsTheTargetFromTheVirtualCockpit) {
    MakeTower(600, 900, 3000);
    views->PadlockView(0);
    EXPECT_TRUE(views->Padlock());
    Frame();
    EXPECT_EQ(camera.type, View::kLocked);
    EXPECT_EQ(camera.mode, View::kVirtualCockpit);
    EXPECT_EQ(camera.requestedObjects[1].Get(), tower);
    // Losing the target ends the padlock at the next update, not at this call.
    player->SetCurrentTarget(nullptr);
    Frame();
    EXPECT_EQ(camera.type, View::kAttached);
    EXPECT_FALSE(views->Padlock());
}

TEST_F(ViewManagerTest, TheDeathViewStaysOnTheSpiritUntilACommand) {
    views->ChaseView(0);
    views->DeathView(owner, nullptr);
    WorldObject* spirit = manager->DeathViewObject();
    ASSERT_NE(spirit, nullptr);
    EXPECT_TRUE(views->ViewToggle());
    EXPECT_EQ(camera.type, View::kLocked);
    EXPECT_EQ(camera.requestedObjects[0].Get(), spirit);
    // Three seconds of game time, to show that the death view does not run out by itself.
    for (int i = 0; i < 5; ++i) Frame();
    // A look step is no command outside the cockpit views.
    views->MoveView(1);
    Frame();
    EXPECT_EQ(camera.type, View::kLocked);
    EXPECT_EQ(camera.workingObjects[0].Get(), spirit);
    views->SnapView(0);
    EXPECT_EQ(camera.type, View::kAttached);
}

TEST_F(ViewManagerTest, AWatchedObjectThatExplodesLeavesItsPlaceToTheCamera) {
    MakeTower(600, 900, 3000);
    // The cockpit view is a command view: it stays as it is.
    views->DeathView(tower, nullptr);
    EXPECT_EQ(camera.type, View::kAttached);
    views->TacticalView(0);
    // The camera must have taken up the pair first, since the explosion is checked against its
    // working objects.
    Frame();
    ASSERT_EQ(camera.workingObjects[1].Get(), tower);
    // Read before the explosion changes the distance. A tactical distance of 60, for example,
    // gives a size of 20 and a watching distance of 400.
    const float size = views->Distance() / 3.0f;
    views->DeathView(tower, nullptr);
    // No frame runs in between: DeathView changes the working view directly, swapping the object
    // for its last position while the aircraft keeps the other end.
    EXPECT_EQ(camera.workingObjects[1].Get(), nullptr);
    EXPECT_EQ(camera.workingObjects[0].Get(), owner);
    EXPECT_EQ(camera.fixedPositions[1], tower->Position());
    // A passive object's explosion is watched from twenty sizes away.
    EXPECT_FLOAT_EQ(camera.workingDistance, 20.0f * size);
}

}  // namespace
