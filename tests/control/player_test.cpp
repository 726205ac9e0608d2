/*
 * Takes a player's controller through short flights and checks the aircraft, its flight model and
 * the calls made to the game around it: starts, traps, catapult shots, autopilot keys, stores,
 * radio, warnings, decoys and targeting. PlayerTest makes the aircraft at a place, height and
 * speed, PreStartInitialize settles it on the deck or in the air, and Frame or Think moves time
 * on. Results are read from the controller, the model and the recording services. Derived fixtures
 * add property records and object types through hooks, and choose stores before the aircraft is
 * made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "tests/campaign/loadfix.h"
#include "cockpit/avionics.h"
#include "input/player.h"
#include "input/request.h"
#include "platform/ini.h"
#include "shell/belowterr.h"
#include "shell/weapprop.h"
#include "platform/inputscript.h"
#include "tests/control/aitest.h"
#include "tests/control/playertest.h"
#include "tests/world/worldtest.h"
#include "control/plsound.h"
#include "tests/support/testsupport.h"
#include "tests/world/combattest.h"
#include "world/aircraft.h"
#include "control/spirit.h"
#include "render/viewman.h"
#include "shell/simulator.h"
#include "world/combatseam.h"
#include "world/creation.h"
#include "world/lso.h"
#include "world/weapon.h"
#include "world/woseam.h"

using playertest::PlayerTest;

namespace {

// The aircraft's nose pitchDegrees up and its right wing bankDegrees down,
// heading north, in the owner's frame and in the model.
void SetAttitude(PlayerControl* player, WorldObject* owner, float pitchDegrees, float bankDegrees) {
    // Begins from level flight, so the angles are absolute and not added to the attitude the
    // aircraft had. The pitch goes in before the bank; swapped, the two would give another
    // attitude. 57.29578 is degrees per radian.
    Mat3x3 m = aitest::LevelNorth();
    m.PreRotateY(pitchDegrees / 57.29578f);
    m.PreRotateX(bankDegrees / 57.29578f);
    owner->SetOrientation(m);
    // The model keeps an attitude of its own beside the owner's, and the touchdown tests read it,
    // so both are set.
    player->Model()->SetDirection(m);
}

}  // namespace

// Half of 12000 is 6000. Half of 2000 would be 1000, which is raised to the minimum of 1500, as is
// an empty tank's 0.
TEST(PlayerBingo, IsHalfTheFuelAndNeverBelowTheMinimum) {
    EXPECT_EQ(PlayerControl::BingoFor(12000), 6000);
    EXPECT_EQ(PlayerControl::BingoFor(2000), 1500);
    EXPECT_EQ(PlayerControl::BingoFor(0), 1500);
}

TEST_F(PlayerTest, TheCockpitStepsBingoIn100sBetweenItsLimits) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->BingoFuel(), 1500);
    player->AdjustBingoFuel(false);
    EXPECT_EQ(player->BingoFuel(), 1500);
    // 129 steps of 100 lead from 1500 to 14400; the other 71 presses must leave it there.
    for (int i = 0; i < 200; ++i) player->AdjustBingoFuel(true);
    EXPECT_EQ(player->BingoFuel(), 14400);
    player->AdjustBingoFuel(false);
    EXPECT_EQ(player->BingoFuel(), 14300);
}

// The deck lies 20 units up, so a height of 20 with no speed is an aircraft standing on it. The
// state 14 seen here is also the one a trap ends in.
TEST_F(PlayerTest, AnAircraftAtRestOnTheDeckStartsParkedWithEnginesOffAndGearDown) {
    PlayerControl* player = Make(0, 0, 20, 0, false);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    ASSERT_NE(player->Model(), nullptr);
    const ControlInput& in = player->PilotInput();
    EXPECT_FALSE(in.LeftEngineEngaged());
    EXPECT_FALSE(in.RightEngineEngaged());
    EXPECT_TRUE(in.WheelBrakeEngaged());
    EXPECT_FLOAT_EQ(in.Flap(), 1.0f);
    EXPECT_FLOAT_EQ(in.PercentThrust(), 0.0f);
    EXPECT_TRUE(in.GearDown());
    EXPECT_EQ(player->ManeuverStateValue(), 14);
    EXPECT_TRUE(player->OnDeck());
    EXPECT_TRUE(player->OnGround());
    EXPECT_FALSE(player->Model()->Airborne());
    EXPECT_EQ(player->AltimeterMode(), 1);
    // Put on the deck: the contact height above the deck.
    const auto* air = dynamic_cast<const AirObject*>(owner);
    // The aircraft's position is its origin and not its wheels, so it rests its ground clearance
    // above the deck.
    EXPECT_NEAR(owner->Position().z.Float(), 20.0f + air->GroundClearance(), 1.0f / 256);
    EXPECT_FLOAT_EQ(player->Model()->PosGear(), 1.0f);
}

TEST_F(PlayerTest, AnAircraftInTheAirStartsWithEnginesOnAndFollowsItsRoute) {
    // The test deck lies under the origin unless this is cleared, so the tests in free air take it
    // away before they make the aircraft.
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    const ControlInput& in = player->PilotInput();
    EXPECT_TRUE(in.LeftEngineEngaged());
    EXPECT_TRUE(in.RightEngineEngaged());
    EXPECT_FALSE(in.WheelBrakeEngaged());
    EXPECT_FLOAT_EQ(in.PercentThrust(), 0.9f);
    EXPECT_FALSE(in.GearDown());
    EXPECT_EQ(player->ManeuverStateValue(), 3);
    EXPECT_EQ(flight.CompletionCount(), 1);
    EXPECT_TRUE(player->MasterArm());
    EXPECT_EQ(player->ArmingState(), 2);
    EXPECT_FALSE(player->OnDeck());
}

// Game type 0 arms in the air but not on the deck, type 3 arms even on the deck, and type 8 does
// not arm even in the air.
TEST_F(PlayerTest, MasterArmAtTheStartDependsOnTheGameType) {
    struct Row {
        int gameType;
        bool airborne;
        bool armed;
    } rows[] = {{8, true, false}, {0, true, true}, {3, false, true}, {0, false, false}};
    for (const Row& row : rows) {
        services.gameType = row.gameType;
        PlayerControl* player = Make(0, 0, row.airborne ? 2000.0f : 20.0f, row.airborne ? 150.0f : 0.0f, row.airborne);
        ASSERT_NE(player, nullptr);
        player->PreStartInitialize();
        EXPECT_EQ(player->MasterArm(), row.armed) << row.gameType << " " << row.airborne;
        // Each pass takes its player out completely: out of the flight, out of the manager, then
        // queued and deleted. The next Make then starts clean, and clearing owner leaves no
        // pointer to a deleted object.
        flight.RemoveMember(owner);
        manager->SetLocalPlayer(nullptr);
        wod->QueueDelete(owner);
        wod->DeleteQueued();
        owner = nullptr;
    }
}

TEST_F(PlayerTest, AnUnknownFlightModelMakesNoModelAndNothingUsesOne) {
    // The setting accepts 2, yet no model exists for that number; the controller has to live
    // without one.
    ASSERT_TRUE(PlayerMissionSettings()->SetFlightModel(2));
    // Opened before the aircraft is made, so the warning is caught whichever step of the start
    // logs it.
    vextest::LogCapture log;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    EXPECT_EQ(player->Model(), nullptr);
    EXPECT_EQ(g_PlayerFlightModel, nullptr);
    EXPECT_NE(log.All().find("WARNING: Player: flight model 2 unknown"), std::string::npos);
    // Frames and keys that would normally work on the model. There is little to compare
    // afterwards: the point is that they get through with a null model and do not create one.
    for (int i = 0; i < 5; ++i) Frame(player);
    player->ToggleLandingGear(0);
    player->AOALimiterToggle(0);
    player->SetFlapsPos(1);
    player->MarkEvent();
    Frame(player);
    EXPECT_EQ(player->Model(), nullptr);
}

TEST_F(PlayerTest, OverTheDeckTheGroundIsTheDeckAndBesideItTheSea) {
    PlayerControl* player = Make(0, 0, 100, 150, true);
    ASSERT_NE(player, nullptr);
    // A height of -1 is no possible answer here, so a call that failed to write its result would
    // show.
    float height = -1.0f;
    EXPECT_EQ(player->GroundHeightUnder(owner->Position(), height), &deck);
    EXPECT_FLOAT_EQ(height, 20.0f);
    deck.over = false;
    EXPECT_EQ(player->GroundHeightUnder(owner->Position(), height), nullptr);
    EXPECT_FLOAT_EQ(height, TerrainHeight(owner->Position()).Float());
}

TEST_F(PlayerTest, MarkEventRefitsTheAircraftOnceOnTheNextThink) {
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    // The lowered hook serves as the marker: a refit raises it, so its position tells whether one
    // has happened.
    player->TailHookToggle(0);
    ASSERT_TRUE(player->PilotInput().TailHookDown());
    // The call itself changes nothing yet; the refit waits for the next Think. Lowering the hook
    // again and thinking once more then shows that the request was used up.
    player->MarkEvent();
    EXPECT_TRUE(player->PilotInput().TailHookDown());
    player->Think();
    EXPECT_FALSE(player->PilotInput().TailHookDown());
    ASSERT_NE(player->Model(), nullptr);
    player->TailHookToggle(0);
    player->Think();
    EXPECT_TRUE(player->PilotInput().TailHookDown());
}

TEST_F(PlayerTest, RaisingTheGearLeavesTheModelsGearWhereItIs) {
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 80, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    // Puts the gear down at once, so the model's gear stands at 1.0 before the raise and any
    // travel would show.
    player->SetGear(true, true);
    player->RaiseGear();
    EXPECT_FALSE(player->PilotInput().GearDown());
    EXPECT_FLOAT_EQ(player->Model()->PosGear(), 1.0f);
    // The key action lowers it through the switch: the gear travels.
    player->ToggleLandingGear(0);
    EXPECT_TRUE(player->PilotInput().GearDown());
}

TEST_F(PlayerTest, AFrameShorterThanAMillisecondIsSkipped) {
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    Frame(player, 50);
    const WOPosition before = owner->Position();
    // A step of zero time must leave the position exactly as it was, hence the comparison of raw
    // values. The frames before and after it show that the aircraft does move otherwise.
    Frame(player, 0);
    EXPECT_EQ(owner->Position().x.Raw(), before.x.Raw());
    Frame(player, 50);
    EXPECT_GT(owner->Position().x.Raw(), before.x.Raw());
}

TEST_F(PlayerTest, TheDebugFlyModeKeepsItsSpeedOverAZeroStep) {
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    g_DebugFlyMode = true;
    player->SetThrottle(10);  // ten units along the nose a frame
    // Ten units in 100 ms make a speed of 100 units a second.
    Frame(player, 100);
    EXPECT_NEAR(owner->Speed(), 100.0f, 0.5f);
    const float x = owner->Position().x.Float();
    // The aircraft still moves its ten units in this frame, but ten units over no time give no
    // speed, so the last one, 100, must stay.
    Frame(player, 0);
    EXPECT_NEAR(owner->Position().x.Float(), x + 10.0f, 0.01f);
    EXPECT_TRUE(std::isfinite(owner->Speed()));
    EXPECT_NEAR(owner->Speed(), 100.0f, 0.5f);
}

TEST_F(PlayerTest, LeavingTheCampaignBoundaryHandsTheAircraftToTheAutopilot) {
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    // Without fuel the next frame would drop the autopilot modes this test looks for.
    player->Model()->ResetFuel(8000);
    Frame(player);
    // One frame outside is enough: the two autopilot modes come on, the player loses control and a
    // chat text goes out. The second element of a chat is its text number.
    services.inside = false;
    Frame(player);
    EXPECT_TRUE(player->ControllerModes() & PlayerControl::kSteerToWaypoint);
    EXPECT_TRUE(player->ControllerModes() & PlayerControl::kAltitudeHold);
    EXPECT_FALSE(g_PlayerHasControl);
    ASSERT_FALSE(services.chats.empty());
    EXPECT_EQ(std::get<1>(services.chats.back()), 24645);
    services.inside = true;
    Frame(player);
    EXPECT_TRUE(g_PlayerHasControl);
    EXPECT_EQ(std::get<1>(services.chats.back()), 24641);
    // The modes set at the boundary are taken back with it, so the pilot does not find the
    // autopilot still engaged.
    EXPECT_FALSE(player->ControllerModes() & (PlayerControl::kSteerToWaypoint | PlayerControl::kAltitudeHold));
}

class Trap : public PlayerTest {
protected:
    // Just above the deck, gear down, at the attitude given.
    PlayerControl* Approach(float pitch, float bank, bool hook) {
        // The start is made 20 units above the deck, as a flying aircraft. At deck height an air
        // start is put to rest on the deck, which would leave nothing to land.
        PlayerControl* player = Make(0, 0, 40, 70, true);
        if (!player) return nullptr;
        player->PreStartInitialize();
        player->SetGear(true, true);
        // The hook is up after the start, so one toggle lowers it.
        if (hook) player->TailHookToggle(0);
        SetAttitude(player, owner, pitch, bank);
        // Checks that the attitude reached the model, since the grades and crashes below depend on
        // it.
        EXPECT_NEAR(player->Model()->Theta(), pitch, 0.5f);
        EXPECT_NEAR(player->Model()->Phi(), bank, 0.5f);
        const auto* air = dynamic_cast<const AirObject*>(owner);
        // Moved down last, to 0.2 below the height at which the wheels touch, so that the next
        // GroundCheck finds a touchdown without any flying.
        owner->Position().z = Fint(deck.height + air->GroundClearance() - 0.2f);
        return player;
    }
};

TEST_F(Trap, HookDownOnWireThreeGivesTheOfficersGradeAndLands) {
    PlayerControl* player = Approach(10, 5, true);
    ASSERT_NE(player, nullptr);
    // Read before the touchdown, which changes the vertical speed the grade is worked out from.
    const float sink = player->Model()->VerticalSpeed();
    player->GroundCheck();
    ASSERT_EQ(services.grades.size(), 1u);
    // A grade is recorded with its wire: here wire 3 and the grade the officer's rule gives for
    // this sink rate. A bolter or a crash is recorded as grade 4 with wire 0.
    EXPECT_EQ(services.grades[0], std::make_pair(LSO::Grade(3, sink), 3));
    EXPECT_EQ(services.sounds, std::vector<int>{203});
    ASSERT_EQ(services.chats.size(), 1u);
    EXPECT_EQ(services.chats[0], std::make_tuple(std::string("LSO"), 24644, 3));
    EXPECT_TRUE(player->OnDeck());
    EXPECT_EQ(player->ManeuverStateValue(), 14);
    EXPECT_TRUE(player->Model()->OnWire());
    // A trap registers the aircraft with false, where a start parked on the catapult registers it
    // with true.
    EXPECT_EQ(deck.registered, std::vector<bool>{false});
    // One grade an approach.
    player->GroundCheck();
    EXPECT_EQ(services.grades.size(), 1u);
}

// A touchdown less than a metre above the contact height: the wheels go onto
// the deck and the wire stops the aircraft there; the gap left under the
// model would read as the deck's edge and fly it off again.
TEST_F(Trap, ATouchdownJustAboveTheDeckStaysOnTheWireAndStops) {
    PlayerControl* player = Approach(8, 0, true);
    ASSERT_NE(player, nullptr);
    const auto* air = dynamic_cast<const AirObject*>(owner);
    const float contact = deck.height + air->GroundClearance();
    // Lifts the aircraft from just below the contact height to 0.8 above it, so the landing has to
    // close the gap itself.
    owner->Position().z = Fint(contact + 0.8f);
    const float knots = player->Model()->SpeedKnots();
    // Ten frames of 33 ms are a third of a second, time enough for the wire to take more than ten
    // knots off.
    for (int i = 0; i < 10; ++i) Frame(player, 33);
    EXPECT_TRUE(owner->IsAlive());
    EXPECT_TRUE(player->Model()->OnWire());
    EXPECT_FALSE(player->Model()->Airborne());
    EXPECT_NEAR(owner->Position().z.Float(), contact, 0.05f);
    EXPECT_LT(player->Model()->SpeedKnots(), knots - 10.0f);
}

// The trap is logged once with its wire, as a trap and not as a second,
// plain landing; a bolter is neither.
TEST_F(Trap, ATrapIsLoggedOnceWithItsWire) {
    PlayerControl* player = Approach(10, 5, true);
    ASSERT_NE(player, nullptr);
    // Taken before the check, because the log line quotes the airspeed before the trap; afterwards
    // the wire has changed it.
    const std::string knots = std::to_string(std::lround(player->Model()->SpeedKnots()));
    vextest::LogCapture log;
    player->GroundCheck();
    // The second check runs with the aircraft already on the wire and must add no second line.
    player->GroundCheck();
    const std::vector<std::string> traps = log.With("STATUS: Trap at ");
    ASSERT_EQ(traps.size(), 1u) << log.All();
    EXPECT_NE(traps[0].find(": player aircraft "), std::string::npos) << traps[0];
    const std::string tail = ", wire 3, airspeed " + knots + " kt before the trap";
    ASSERT_GT(traps[0].size(), tail.size());
    // Compares the end of the line, so the wire and airspeed have to be the last thing in it.
    EXPECT_EQ(traps[0].substr(traps[0].size() - tail.size()), tail) << traps[0];
    EXPECT_TRUE(log.With("STATUS: Landing at ").empty()) << log.All();
}

TEST_F(Trap, ABolterLogsNoLanding) {
    PlayerControl* player = Approach(10, 5, false);
    ASSERT_NE(player, nullptr);
    vextest::LogCapture log;
    player->GroundCheck();
    // With the hook up the aircraft touches and rolls on, so neither kind of landing line may
    // appear.
    EXPECT_TRUE(log.With("STATUS: Trap at ").empty()) << log.All();
    EXPECT_TRUE(log.With("STATUS: Landing at ").empty()) << log.All();
}

TEST_F(Trap, HookUpIsABolter) {
    PlayerControl* player = Approach(10, 5, false);
    ASSERT_NE(player, nullptr);
    player->GroundCheck();
    ASSERT_EQ(services.grades.size(), 1u);
    // Grade 4 without a wire, although the touchdown itself was the same as in the trap: the hook
    // is the one difference between the two approaches.
    EXPECT_EQ(services.grades[0], std::make_pair(4, 0));
    EXPECT_EQ(services.interrupted, std::vector<int>{4});
    ASSERT_EQ(services.said.size(), 1u);
    EXPECT_EQ(services.said[0], std::make_pair(-5, 24792));
    // The wheels are on the surface, so the model counts as on a runway, but the aircraft has not
    // come aboard.
    EXPECT_FALSE(player->OnDeck());
    EXPECT_TRUE(player->Model()->OnRunway());
    EXPECT_TRUE(owner->IsAlive());
}

TEST_F(Trap, AHardTouchdownOnAWireIsGradeThree) {
    PlayerControl* player = Approach(16, 0, true);
    ASSERT_NE(player, nullptr);
    player->GroundCheck();
    ASSERT_EQ(services.grades.size(), 1u);
    // Sixteen degrees nose up still catches the wire and survives; the grade is 3 whatever the
    // wire number. At twenty degrees, in the next test, the same approach is a crash.
    EXPECT_EQ(services.grades[0], std::make_pair(3, 3));
}

TEST_F(Trap, TwentyDegreesNoseUpCrashes) {
    PlayerControl* player = Approach(20, 0, true);
    ASSERT_NE(player, nullptr);
    player->GroundCheck();
    EXPECT_FALSE(owner->IsAlive());
    ASSERT_EQ(services.grades.size(), 1u);
    // A crash is graded once too, with the same pair as a bolter.
    EXPECT_EQ(services.grades[0], std::make_pair(4, 0));
}

TEST_F(Trap, AnInvulnerableArcadePilotIsPutBack50MetresUp) {
    ASSERT_TRUE(PlayerMissionSettings()->SetInvulnerable(1));
    // The very approach that crashes in the test before; the setting is the one thing changed.
    PlayerControl* player = Approach(20, 0, true);
    ASSERT_NE(player, nullptr);
    const auto* air = dynamic_cast<const AirObject*>(owner);
    player->GroundCheck();
    EXPECT_TRUE(owner->IsAlive());
    // Fifty units above the contact height, not above the deck, so the ground clearance is counted
    // in.
    EXPECT_NEAR(owner->Position().z.Float(), deck.height + air->GroundClearance() + 50.0f, 0.05f);
    ASSERT_FALSE(services.chats.empty());
    EXPECT_EQ(services.chats.back(), std::make_tuple(std::string("Betty"), 24640, -1));
    // The aircraft comes back level. With its 20 degrees of pitch left it would meet the deck the
    // same way again.
    EXPECT_NEAR(player->Model()->Theta(), 0.0f, 0.5f);
    EXPECT_NEAR(player->Model()->Phi(), 0.0f, 0.5f);
    // The mission settings are shared with the tests that follow, so the option is put back.
    PlayerMissionSettings()->SetInvulnerable(0);
}

// Parked on the deck the aircraft starts aboard and on the catapult.
TEST_F(PlayerTest, TheCatapultHoldsUntilTheShotWithBothEnginesOn) {
    PlayerControl* player = Make(0, 0, 20, 0, false);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    EXPECT_EQ(deck.registered, std::vector<bool>{true});
    EXPECT_TRUE(player->Model()->CatapultHold());
    // Both engines are still off after the parked start, so the shot is refused with a radio call
    // and the hold stays.
    player->CatapultShot(0);
    EXPECT_EQ(services.radio, std::vector<int>{24727});
    EXPECT_TRUE(player->Model()->CatapultHold());
    // The argument picks the engine, and a shot needs both, so each is started by its own toggle.
    player->EngineToggle(0);
    player->EngineToggle(1);
    player->CatapultShot(0);
    EXPECT_FALSE(player->Model()->CatapultHold());
    // The shot releases the hold, but the aircraft is on the catapult until it has been thrown.
    EXPECT_TRUE(player->Model()->OnCatapult());
    EXPECT_EQ(services.sounds, (std::vector<int>{206, 208}));
}

// ---- key actions

TEST_F(PlayerTest, HUDBrightnessWrapsBothWays) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    while (player->HUDBrightness() != 0) player->SetHUDBrightness(1);
    // The brightness runs from 0 to 12 and wraps: one down from 0 is 12, one up from 12 is 0.
    player->SetHUDBrightness(-1);
    EXPECT_EQ(player->HUDBrightness(), 12);
    // Without pilot settings the comparison falls back to 12 against 12, so this checks the stored
    // value only where there is one.
    EXPECT_EQ(PlayerPilotSettings() ? PlayerPilotSettings()->HUDBrightness() : 12, 12);
    player->SetHUDBrightness(1);
    EXPECT_EQ(player->HUDBrightness(), 0);
}

TEST_F(PlayerTest, MFDStepsSkipPages12To14AndKeepEachPageToItsDisplay) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->SetCurrentMFD(0);
    // Page 11 is the last a step can reach: the next step goes to 0 and the step back from 0 to
    // 11, over 12 to 14 both ways.
    player->SetMFDPage(11);
    ASSERT_EQ(player->MFDPage(0), 11);
    player->MFDNextMode(0);
    EXPECT_EQ(player->MFDPage(0), 0);
    player->MFDPrevMode(0);
    EXPECT_EQ(player->MFDPage(0), 11);
    for (int display = 0; display < 3; ++display) {
        player->SetCurrentMFD(display);
        std::set<int> seen;
        // Thirty steps go round the twelve pages more than twice, so every page a display can be
        // stepped to is seen.
        for (int i = 0; i < 30; ++i) {
            player->MFDNextMode(0);
            seen.insert(player->MFDPage(display));
        }
        for (int page : seen) {
            EXPECT_LE(page, 11) << display;
            // Page 3 belongs to display 2 alone, and page 4 to the other two.
            if (display != 2) {
                EXPECT_NE(page, 3) << display;
            } else {
                EXPECT_NE(page, 4);
            }
            EXPECT_NE(page, 2) << "no pod is carried";
        }
    }
}

TEST_F(PlayerTest, OnlyOneDisplayShowsARadarPage) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->InitMFDPages(false);  // 7, 11, 3: the radar on display 0
    player->SetCurrentMFD(1);
    // Page 5 is a radar page and display 0 already shows one, so the request is refused and
    // display 1 keeps page 11.
    player->SetMFDPage(5);
    EXPECT_EQ(player->MFDPage(1), 11);
    player->SetCurrentMFD(0);
    // Page 9 shows no radar. With display 0 given up, the same request for page 5 now goes
    // through.
    player->SetMFDPage(9);
    player->SetCurrentMFD(1);
    player->SetMFDPage(5);
    EXPECT_EQ(player->MFDPage(1), 5);
    EXPECT_EQ(player->LastRadarPage(), 5);
}

TEST_F(PlayerTest, TheSpinRecoveryPageComesAndGoes) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->InitMFDPages(false);
    player->SetSpinRecoveryMode(1);
    // Page 12 cannot be stepped to by hand, but the mode puts it on displays 0 and 1 together and
    // holds it there: the step below changes nothing.
    EXPECT_EQ(player->MFDPage(0), 12);
    EXPECT_EQ(player->MFDPage(1), 12);
    player->SetCurrentMFD(0);
    player->MFDNextMode(0);
    EXPECT_EQ(player->MFDPage(0), 12);
    player->SetSpinRecoveryMode(0);
    // The pages shown before the mode return, 7 and 11, so the radar is up again without a key.
    EXPECT_EQ(player->MFDPage(0), 7);
    EXPECT_EQ(player->MFDPage(1), 11);
    EXPECT_TRUE(player->RadarPageShown());
}

TEST_F(PlayerTest, RadarSettingsStepWithinTheirSets) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    // From 140 down to the bottom and back up to the top.
    const int down[] = {80, 60, 40, 20, 20}, up[] = {40, 60, 80, 140, 140};
    ASSERT_EQ(player->RadarAzimuth(), 140);
    // The last value of each list appears twice: the extra press at the end of the set must stay
    // there and not wrap.
    for (int expected : down) {
        player->RadarHorzFOV(0);
        EXPECT_EQ(player->RadarAzimuth(), expected);
    }
    for (int expected : up) {
        player->RadarHorzFOV(1);
        EXPECT_EQ(player->RadarAzimuth(), expected);
    }
    player->UHFFreqAdjust(2);
    player->UHFFreqAdjust(3);
    EXPECT_NEAR(player->Com1Frequency(), 225.0f, 1e-4f);
    // Five presses are more than the set needs from any start, so the result is its upper end, 6;
    // the five the other way end at 2.
    for (int i = 0; i < 5; ++i) player->RadarVertFOV(1);
    EXPECT_EQ(player->RadarBars(), 6);
    for (int i = 0; i < 5; ++i) player->RadarVertFOV(0);
    EXPECT_EQ(player->RadarBars(), 2);
    // A value out of range is cut to the limit of 35 and not refused.
    player->SetRadarElevation(90);
    EXPECT_EQ(player->RadarElevation(), 35);
}

// The controller's mode word and the model's, after keys pressed in order.
TEST_F(PlayerTest, SetAutopilotExcludesTheModesThatCannotFlyTogether) {
    deck.over = false;
    // Keys are bits and toggle, so {1, 1} ends at 0. Modes 1 and 4 displace each other and the
    // later key wins, while 1 and 2 fly together. Bits 64, 128 and 512 stay in the controller's
    // word: after {1, 128} the controller holds 128 and the model still 1, and after {8, 64} the
    // model holds nothing.
    struct Row {
        std::vector<int> keys;
        int controller;
        int model;
    } rows[] = {
        {{1}, 1, 1},
        {{1, 1}, 0, 0},
        {{4, 1}, 1, 1},
        {{1, 4}, 4, 4},
        {{2, 4}, 4, 4},
        {{4, 2}, 2, 2},
        {{8, 16}, 16, 16},
        {{16, 8}, 8, 8},
        {{128, 1}, 1, 1},
        {{1, 128}, 128, 1},
        {{8, 64}, 64, 0},
        {{64, 512}, 512, 0},
        {{2, 8, 256}, 2 | 8 | 256, 2 | 8 | 256},
        {{1, 2}, 1 | 2, 1 | 2},
    };
    for (const Row& row : rows) {
        PlayerControl* player = Make(0, 0, 2000, 150, true);
        ASSERT_NE(player, nullptr);
        player->PreStartInitialize();
        player->Model()->ResetFuel(8000);
        // The fuel was given to the model; a frame brings it into the controller's own figure,
        // which the assertion reads.
        Frame(player);
        ASSERT_GT(player->Fuel(), 0);
        for (int key : row.keys) player->SetAutopilot(key);
        // Text for the failure messages alone, since the rows have no names.
        std::string keys;
        for (int key : row.keys) keys += std::to_string(key) + " ";
        EXPECT_EQ(player->ControllerModes(), row.controller) << keys;
        EXPECT_EQ(player->AutopilotInput().AutoPilotEngaged(), row.model) << keys;
        flight.RemoveMember(owner);
        manager->SetLocalPlayer(nullptr);
        wod->QueueDelete(owner);
        wod->DeleteQueued();
        owner = nullptr;
    }
}

TEST_F(PlayerTest, WithoutFuelTheAutopilotKeyOnlyTogglesTheControllersWordAndMoveDropsIt) {
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    // No loadout was given, so the aircraft starts without fuel.
    ASSERT_EQ(player->Fuel(), 0);
    player->SetAutopilot(2);
    EXPECT_EQ(player->ControllerModes(), 2);
    EXPECT_EQ(player->AutopilotInput().AutoPilotEngaged(), 0);
    // The key alone is accepted into the controller's word; it takes a frame to notice the empty
    // tanks and clear it.
    Frame(player);
    EXPECT_EQ(player->ControllerModes(), 0);
}

TEST_F(PlayerTest, ThrottleAndAfterburnerFollowTheEngines) {
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 80, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    player->SetThrottle(100);
    player->AfterburnerToggle(0);
    EXPECT_TRUE(player->PilotInput().AfterburnerEngaged());
    // Anything below full throttle puts the afterburner out by itself.
    player->SetThrottle(90);
    EXPECT_FALSE(player->PilotInput().AfterburnerEngaged());
    // Both engines run after an air start, so these toggles stop them. A set throttle then reads
    // 0, yet a step still counts from there: 0 + 30 gives 0.3.
    player->EngineToggle(0);
    player->EngineToggle(1);
    player->SetThrottle(80);
    EXPECT_FLOAT_EQ(player->PilotInput().PercentThrust(), 0.0f);
    player->ThrottleInc(30);
    EXPECT_FLOAT_EQ(player->PilotInput().PercentThrust(), 0.3f);
    // Flaps move in halves from 0 to 1, so the third press has nowhere to go, and one back gives
    // 0.5.
    player->SetFlapsPos(1);
    player->SetFlapsPos(1);
    player->SetFlapsPos(1);
    EXPECT_FLOAT_EQ(player->PilotInput().Flap(), 1.0f);
    player->SetFlapsPos(-1);
    EXPECT_FLOAT_EQ(player->PilotInput().Flap(), 0.5f);
}

// ---- the stick through the input hub

class Axes : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The input layer is global, so anything attached earlier is dropped before this joystick
        // is added.
        platform::input::Reset();
        platform::input::JoystickSpec spec;
        spec.axes = 0x01 | 0x02 | 0x20 | 0x40;  // x, y, rz, slider1
        platform::input::AttachJoystick(spec);
        platform::IniFile ini = platform::IniFile::Load(dir_.file("playreq.ini"));
        ini.AddSection("playreq");
        // The first number of each row is the request's code, which Set looks up later, and the
        // last two are its range: -100 to 100 for stick and rudder, 0 to 100 for the throttle.
        ini.Set("playreq", "StickX", "15,0,0,0,P,-100,100");
        ini.Set("playreq", "StickY", "16,0,0,0,P,-100,100");
        ini.Set("playreq", "Rudder", "19,0,0,0,P,-100,100");
        ini.Set("playreq", "Throttle", "65,0,0,0,P,0,100");
        const std::string path = dir_.file("playreq.ini");
        ASSERT_TRUE(ini.Save(path));
        // The templates are loaded first because the bindings below refer to them by name.
        Player::LoadTemplates(path.c_str());
        const std::string bindings = dir_.file("bindings.ini");
        platform::IniFile keys = platform::IniFile::Load(bindings);
        keys.AddSection("Joystick1");
        keys.Set("Joystick1", "Joy_X", "StickX");
        keys.Set("Joystick1", "Joy_Y", "StickY");
        keys.Set("Joystick1", "Joy_ZRot", "Rudder");
        keys.Set("Joystick1", "Joy_Slider1", "Throttle");
        ASSERT_TRUE(keys.Save(bindings));
        Player::CreateInstance(16, nullptr, nullptr, Player::DeviceJoystick);
        ASSERT_NE(Player::Instance(), nullptr);
        Player::Instance()->LoadConfig(bindings.c_str());
    }
    void TearDown() override {
        // The player's controller goes before the input hub it polls; the template table and the
        // devices follow.
        PlayerTest::TearDown();
        Player::DestroyInstance();
        PlayerRequestTemplate::CleanupTable();
        platform::input::Reset();
    }
    // Writes the axis value straight into the request, past the joystick, so a test can hold an
    // exact position. A code without a template is ignored.
    static void Set(int code, int data) {
        if (PlayerRequestTemplate* t = PlayerRequestTemplate::Entry(code)) t->SetData(data);
    }
    vextest::TempDir dir_;
};

TEST_F(Axes, TheStickAtItsStopsGivesFullControlsAndTheThrottleAxisIsReversed) {
    if (!Player::Instance()->GetJoystick(0)) GTEST_SKIP() << "no joystick attached";
    deck.over = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    // Values are hundredths of full travel: 100 on the stick's x gives aileron 1.0 and -40 on the
    // rudder gives -0.4. The y axis changes sign, so 100 is stabilator -1.0.
    Set(15, 100);
    Set(16, 100);
    Set(19, -40);
    // The throttle axis runs backwards: 0 is full thrust and 100 is none.
    Set(65, 0);
    player->PollAxes(0);
    EXPECT_FLOAT_EQ(player->PilotInput().Ail(), 1.0f);
    EXPECT_FLOAT_EQ(player->PilotInput().Stab(), -1.0f);
    EXPECT_FLOAT_EQ(player->PilotInput().Rudder(), -0.4f);
    EXPECT_TRUE(player->PilotInput().LeftRudder());
    EXPECT_FLOAT_EQ(player->PilotInput().PercentThrust(), 1.0f);
    Set(65, 100);
    player->PollAxes(0);
    EXPECT_FLOAT_EQ(player->PilotInput().PercentThrust(), 0.0f);
    player->EngineToggle(0);
    player->EngineToggle(1);
    // The axis position that gave full thrust a moment ago gives none once both engines are
    // stopped.
    Set(65, 0);
    player->PollAxes(0);
    EXPECT_FLOAT_EQ(player->PilotInput().PercentThrust(), 0.0f);
}

// The aircraft starts hooked to the catapult; the pilot starts both
// engines, opens the throttle and fires the shot: the catapult throws the
// aircraft off the deck and it climbs away with its gear up.
TEST_F(PlayerTest, TheCatapultLaunchesTheAircraftOffTheDeck) {
    PlayerControl* player = Make(0, 0, 20, 0, false);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    player->Model()->ResetFuel(8000);
    player->EngineToggle(0);
    player->EngineToggle(1);
    // With the brake off and the throttle open, the catapult is all that can keep the aircraft in
    // place during the next forty frames.
    player->SetWheelBrake(0);
    player->SetThrottle(100);
    for (int i = 0; i < 40; ++i) Frame(player);
    EXPECT_TRUE(player->OnDeck());
    EXPECT_LT(std::fabs(owner->Position().x.Float()), 1.0f) << "held on the catapult";
    vextest::LogCapture log;
    player->CatapultShot(0);
    // The launch is logged as the aircraft leaves the deck, with its airspeed.
    EXPECT_TRUE(log.With("STATUS: Catapult launch at ").empty()) << log.All();
    bool airborne = false;
    // Bounded at 400 frames, so a launch that never leaves the deck fails at the assertion below
    // and does not hang.
    for (int i = 0; i < 400 && !airborne; ++i) {
        Frame(player);
        // The deck ends 100 units ahead.
        if (owner->Position().x.Float() > 100.0f) deck.over = false;
        airborne = !player->OnDeck();
    }
    ASSERT_TRUE(airborne);
    const std::vector<std::string> launches = log.With("STATUS: Catapult launch at ");
    ASSERT_EQ(launches.size(), 1u) << log.All();
    const size_t at = launches[0].find(", airspeed ");
    ASSERT_NE(at, std::string::npos) << launches[0];
    int knots = 0;
    char unit[32] = {};
    // Both parts must be read, the number and the rest of the line. The width of 31 leaves room
    // for the terminator in unit.
    ASSERT_EQ(std::sscanf(launches[0].c_str() + at, ", airspeed %d %31[^\n]", &knots, unit), 2) << launches[0];
    EXPECT_STREQ(unit, "kt at lift-off");
    EXPECT_NEAR(knots, player->Model()->SpeedKnots(), 2.0f) << launches[0];  // a frame later
    // The whole log is searched for positions: the catapult line has to come before the general
    // take-off line.
    EXPECT_LT(log.All().find("STATUS: Catapult launch at "), log.All().find("STATUS: Take-off at ")) << log.All();
    EXPECT_TRUE(player->Model()->Airborne());
    EXPECT_EQ(player->ManeuverStateValue(), 3);
    EXPECT_NE(std::find(services.sounds.begin(), services.sounds.end(), 205), services.sounds.end());
    // A hundred frames further on the aircraft must still be flying, so a launch that clears the
    // edge and then sinks into the sea fails.
    for (int i = 0; i < 100; ++i) Frame(player);
    EXPECT_TRUE(owner->IsAlive());
    EXPECT_GT(player->Model()->SpeedKnots(), 100.0f);
}

TEST_F(PlayerTest, TheAircraftAndItsModelRideTheMovingDeck) {
    PlayerControl* player = Make(100, 0, 20, 0, false);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    WOPosition shipBefore, shipAfter{Fint(10.0f), Fint(0.0f), Fint(0.0f)};
    // Each orientation is tied to a position by its address. The two differ by ten units in x and
    // not in direction.
    WOMatrixOrient before(&shipBefore), after(&shipAfter);
    const float x = owner->Position().x.Float();
    player->TransferFrame(&before, &after, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(owner->Position().x.Float(), x + 10.0f, 0.01f);
    // The model keeps feet, so its position is multiplied by 0.3048 before it is compared. It must
    // be carried along with the aircraft, or the next step would pull the aircraft back.
    EXPECT_NEAR(player->Model()->Pos().x * 0.3048f, x + 10.0f, 0.05f);
}

// Off the deck the model flies with its own velocity: a ship's move no longer
// carries the aircraft, as it did on the deck.
TEST_F(PlayerTest, InTheAirTheDeckNoLongerCarriesTheAircraft) {
    deck.over = false;
    PlayerControl* player = Make(100, 0, 300, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    ASSERT_TRUE(player->Model()->Airborne());
    WOPosition shipBefore, shipAfter{Fint(10.0f), Fint(0.0f), Fint(0.0f)};
    WOMatrixOrient before(&shipBefore), after(&shipAfter);
    const float x = owner->Position().x.Float();
    const float modelX = player->Model()->Pos().x;
    // The same ten-unit move that carries a parked aircraft in the test above.
    player->TransferFrame(&before, &after, 0.0f, 0.0f, 0.0f);
    // Exact equality is meant for both: the transfer must not touch them at all.
    EXPECT_EQ(owner->Position().x.Float(), x);
    EXPECT_EQ(player->Model()->Pos().x, modelX);
}

// Returns how far the aircraft has shifted as seen from the ship, in units. Start and end are both
// turned into the ship's own frame, so the ship's travel and turning cancel out and only sliding
// over the deck is left.
float PlayerTest::DriftOnATurningDeck(PlayerControl* player, int frames, int ms) {
    WOPosition shipAt{Fint(-50.0f), Fint(0.0f), Fint(0.0f)}, shipNext = shipAt;
    // The orientations read their positions through these pointers, so assigning shipAt or
    // shipNext later moves the frames without another call.
    WOMatrixOrient frame(&shipAt), next(&shipNext);
    Mat3x3 m;
    m.SetIdentity();
    frame.SetMatrix(m);
    Vectort<Fint> start;
    frame.WorldToLocal(start, owner->Position());
    for (int i = 0; i < frames; ++i) {
        Frame(player, ms);
        // 0.004 radians a frame adds up: 600 frames turn the ship by 2.4 radians and 5400 by 21.6,
        // more than three full circles.
        const float turn = 0.004f;
        Mat3x3 turned = m;
        turned.PreRotateZ(turn);
        shipNext = shipAt;
        // The ship also makes half a unit of way along its new heading, so the deck turns and
        // travels at once.
        shipNext.x += Fint(turned.Row(0).x * 0.5f);
        shipNext.y += Fint(turned.Row(0).y * 0.5f);
        next.SetMatrix(turned);
        // The aircraft has had its own frame before the deck moves, so the model's creep and the
        // deck's carry alternate as they would in play.
        player->TransferFrame(&frame, &next, 0.0f, 0.0f, turn);
        // The old frame advances only after the transfer, which needs the ship's place before and
        // after the move to be different.
        shipAt = shipNext;
        m = turned;
        frame.SetMatrix(m);
    }
    Vectort<Fint> end;
    frame.WorldToLocal(end, owner->Position());
    const float dx = end.x.Float() - start.x.Float(), dy = end.y.Float() - start.y.Float(),
                dz = end.z.Float() - start.z.Float();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Hooked to the catapult of a ship that keeps turning, the aircraft stays on
// its catapult point, however the model creeps between the deck's moves.
TEST_F(PlayerTest, HeldOnTheCatapultOfATurningShipItStaysOnItsPoint) {
    PlayerControl* player = Make(0, 0, 20, 0, false);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    ASSERT_TRUE(player->Model()->CatapultHold());
    // 600 frames of 50 ms are half a minute. A creep of a tenth of a millimetre a frame would
    // already exceed the limit.
    EXPECT_LT(DriftOnATurningDeck(player, 600, 50), 0.05f);
    EXPECT_TRUE(player->OnDeck());
}

// Trapped and stopped, off the catapult, the aircraft sits where it stopped
// while the ship turns for minutes: the deck carries it, nothing walks it.
TEST_F(Trap, StoppedOnTheDeckOfATurningShipItStaysWhereItStopped) {
    PlayerControl* player = Approach(10, 0, true);
    ASSERT_NE(player, nullptr);
    player->GroundCheck();
    // 6.6 seconds for the wire to stop the aircraft. The assertions after it make sure that it has
    // stopped and that no catapult holds it, or the drift would prove nothing.
    for (int i = 0; i < 200; ++i) Frame(player, 33);
    ASSERT_TRUE(player->OnDeck());
    ASSERT_FALSE(player->Model()->CatapultHold());
    ASSERT_LT(player->Model()->SpeedKnots(), 1.0f);
    // 5400 frames of 33 ms are about three minutes. The limit is wider than on the catapult, where
    // the aircraft is pinned to a point.
    EXPECT_LT(DriftOnATurningDeck(player, 5400, 33), 0.5f);
    EXPECT_TRUE(owner->IsAlive());
    EXPECT_TRUE(player->OnDeck());
}

// A flight that starts in the air but finds its aircraft on a deck: the
// aircraft starts there at rest, turned along the deck.
TEST_F(PlayerTest, AnAirStartOnADeckStartsAtRestAlongTheDeck) {
    // The deck runs along +y while aircraft otherwise start heading +x, so a heading taken from
    // the deck can be told from one left alone.
    deck.direction = {0.0f, 1.0f, 0.0f};
    // Asks for an air start at speed 150, but at the deck's own height.
    PlayerControl* player = Make(0, 0, 20, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    EXPECT_TRUE(player->OnDeck());
    EXPECT_EQ(player->ManeuverStateValue(), 14);
    EXPECT_FALSE(player->PilotInput().LeftEngineEngaged());
    EXPECT_FLOAT_EQ(owner->Speed(), 0.0f);
    Mat3x3 m;
    owner->GetOrientation(m);
    // Row 0 is the nose direction; it now points along the deck.
    EXPECT_NEAR(m.Row(0).y, 1.0f, 1e-4f);
    EXPECT_NEAR(player->Model()->SpeedKnots(), 0.0f, 1e-3f);
    EXPECT_TRUE(player->Model()->CatapultHold());
}

// ---- stores: their drag and weight in the model, release, jettison and
//      re-arming, by the stores' property values
namespace {

constexpr uint16_t kTank = 120, kLightMissile = 121, kBomb = 122;
// Pounds in a kilogram: the records hold kilograms and the model is given pounds.
constexpr float kPounds = 2.205f;

// A model that keeps every stores record it is given.
class StoresModel : public KvFlightModel {
public:
    explicit StoresModel(FlightModelOwner* owner) : KvFlightModel(owner, 0, 0, 1000, 1, 0, 0, 150, 0.9f, 20000) {}
    // With the movement functions empty the aircraft hangs where it is, so the stores tests see no
    // effects of flight.
    bool CheckRunwaySpeed() override { return false; }
    void StickToRunway() override {}
    void Move(float) override {}
    float GForce() const override { return g; }
    void StoresUpdate(const WEAPON& store) override {
        // The base class still gets the record, so the model's own totals stay right while the
        // copy is kept.
        KvFlightModel::StoresUpdate(store);
        records.push_back(store);
    }
    // Adds up what was put on and taken off. A removed store comes as a negative record, so the
    // sum is the weight hanging now, unless a test has cleared the list; then it is the change
    // since.
    float Weight() const {
        float sum = 0.0f;
        for (const WEAPON& r : records) sum += r.weightChange;
        return sum;
    }
    float g = 1.0f;
    std::vector<WEAPON> records;
};

class Stores : public PlayerTest {
protected:
    void AddProperties(objprop::Database& db) override {
        struct Row {
            uint16_t type;
            int kind, subcategory;
            uint16_t drag, weight, refire, capacity;
        };
        // The columns are drag, weight, refire interval in milliseconds and fuel capacity. Only
        // the tank holds fuel, 3000, and only the missile and the bomb have an interval.
        for (const Row& row : {Row{kTank, 11, 0x20, 60, 180, 0, 3000}, Row{kLightMissile, 10, 2, 20, 80, 1000, 0},
                               Row{kBomb, 11, 1, 80, 900, 250, 0}}) {
            objprop::Record& r = db.Add(row.kind, row.type);
            r.SetNames("store");
            r.SetClass(WOFlags::kWeapon, row.subcategory, 0, false);
            // The block with these values starts at a different offset for different kinds of
            // record, so it is looked up by kind.
            const int at = WeaponProperty::StoresBlock(row.kind);
            r.Set(at + WeaponProperty::kDrag, row.drag);
            r.Set(at + WeaponProperty::kWeight, row.weight);
            r.Set(at + WeaponProperty::kRefireInterval, row.refire);
            r.Set(at + WeaponProperty::kFuelCapacity, row.capacity);
        }
    }
    void SetUp() override {
        PlayerTest::SetUp();
        Campaign::Create();
        // Serves a loadout record for the fighter without any composition, so the hardpoints carry
        // just what a test hands to Fly.
        loadouts::TypeLoadouts fighter;
        fighter.type = playertest::kFighter;
        loadfix::Served::Add(fighter);
        deck.over = false;
    }
    void TearDown() override {
        PlayerTest::TearDown();
        loadfix::Served::Clear();
        Campaign::Destroy();
    }
    // In the air with the stores given, its model the recording one.
    PlayerControl* Fly(std::vector<loadouts::Entry> entries, uint16_t fuel) {
        // Held by the fixture, because loadout is a plain pointer that the making of the aircraft
        // reads and that must not dangle afterwards.
        load = std::make_unique<CustomLoadoutComposition>();
        for (const loadouts::Entry& e : entries) {
            CustomLoadoutEntry& entry = load->AppendEntry(e.type, e.count);
            for (const loadouts::Pair& p : e.pairs) entry.AddPair(p.hardpoint, p.position);
        }
        load->SetNumWeaponTypes(static_cast<int>(entries.size()));
        load->SetFuel(fuel);
        // Built from the finished entries, so it comes after the last pair has been added.
        load->BuildHardpointTable();
        loadout = load.get();
        PlayerControl* player = Make(0, 0, 2000, 150, true);
        if (!player) return nullptr;
        auto made = std::make_unique<StoresModel>(player);
        // The player takes ownership of the model below; this plain pointer stays good as long as
        // the player keeps that model.
        model = made.get();
        // The recording model goes in before PreStartInitialize, so the stores fitted at the start
        // are recorded as well.
        player->UseFlightModel(std::move(made));
        player->PreStartInitialize();
        return player;
    }
    WeaponLoad& Load() { return *owner->GetWeaponLoad(); }

    std::unique_ptr<CustomLoadoutComposition> load;
    StoresModel* model = nullptr;
};

// Position 0 on each hardpoint, which is one round apiece: On({4, 6}) hangs two.
std::vector<LoadoutPair> On(std::initializer_list<int> hardpoints) {
    std::vector<LoadoutPair> pairs;
    for (int h : hardpoints) pairs.push_back({static_cast<uint8_t>(h), 0});
    return pairs;
}

}  // namespace

TEST_F(Stores, TheModelCarriesEveryStoresWeightAndDragFromItsProperties) {
    PlayerControl* player = Fly({loadfix::E(kTank, 2, On({4, 6})), loadfix::E(kBomb, 1, On({5}))}, 20000);
    ASSERT_NE(player, nullptr);
    // One record for each piece hung, not for each entry: two tanks and one bomb.
    ASSERT_EQ(model->records.size(), 3u);
    // (2 * 180 + 900) kilograms are 1260, or about 2778 pounds.
    EXPECT_NEAR(model->Weight(), (2 * 180 + 900) * kPounds, 0.01f);
    // The record's 80 is in ten-thousandths.
    EXPECT_FLOAT_EQ(model->records[2].dragChange, 0.008f);
    EXPECT_FLOAT_EQ(model->records[0].referenceLength, 40.354332f);
    EXPECT_EQ(Load().Selected(), 6);  // the first hardpoint store
    // The tanks are not counted as configuration items; the one item is the bomb.
    EXPECT_EQ(flight.ConfigItemCount(0), 1);
}

TEST_F(Stores, JettisonWith20000FuelAndTwo3000TanksDrops2800WithEachTank) {
    PlayerControl* player = Fly({loadfix::E(kTank, 2, On({4, 6})), loadfix::E(kBomb, 1, On({5}))}, 20000);
    ASSERT_NE(player, nullptr);
    // With both tanks gone 14400 is left, so of 20000 the tanks held 5600 out of their 6000, a
    // share of 0.9333. Each tank of 3000 therefore takes 2800 with it.
    EXPECT_NEAR(PlayerControl::JettisonShare(20000, 6000), 0.9333f, 1e-4f);
    // Forgets what was fitted at the start, so the list now holds removals alone.
    model->records.clear();
    player->JettisonStation(4);
    EXPECT_EQ(player->Fuel(), 17200);
    EXPECT_FLOAT_EQ(model->FuelStatus(), 17200.0f);
    EXPECT_EQ(Load().Count(6), 1);
    ASSERT_EQ(model->records.size(), 1u);
    EXPECT_FLOAT_EQ(model->records[0].weightChange, -180 * kPounds);
    // The remaining tank is as full as the other was.
    player->JettisonStation(6);
    EXPECT_EQ(player->Fuel(), 14400);
    EXPECT_EQ(Load().Count(6), 0);
    // Nothing on the hardpoint any more: nothing leaves.
    player->JettisonStation(6);
    EXPECT_EQ(player->Fuel(), 14400);
    // Still the two tanks: an empty hardpoint sends the model no record.
    EXPECT_EQ(model->records.size(), 2u);
    EXPECT_EQ(flight.ConfigItemCount(0), 1);  // the bomb is still on
    player->JettisonStation(5);
    EXPECT_EQ(flight.ConfigItemCount(0), 0);
}

TEST_F(Stores, JettisonWithoutTanksKeepsTheFuelAndLeavesTheWingtipsAndCentreline) {
    PlayerControl* player = Fly({loadfix::E(kLightMissile, 3, On({1, 9, 11})), loadfix::E(kBomb, 1, On({5}))}, 20000);
    ASSERT_NE(player, nullptr);
    // The three missiles are one store with a count. The one on hardpoint 9 goes and the count
    // falls from 3 to 2; the bomb on 5 goes too. There are no tanks, so no fuel leaves with them.
    player->JettExternStores(0);
    EXPECT_EQ(player->Fuel(), 20000);
    EXPECT_EQ(Load().Count(6), 2);  // hardpoints 1 and 11 keep theirs
    EXPECT_EQ(Load().Count(7), 0);
    EXPECT_NEAR(model->Weight(), 2 * 80 * kPounds, 0.01f);
}

TEST_F(Stores, AReleaseTakesTheStoreOutOfTheModelAndWaitsItsRefireInterval) {
    PlayerControl* player = Fly({loadfix::E(kLightMissile, 2, On({1, 9}))}, 9000);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->ArmingState(), 2);
    // Cleared so that the single record checked below is the release and not one of the fittings.
    model->records.clear();
    // The trigger alone releases nothing; FireWeapons does, and it is given the clock that the
    // refire interval then counts from.
    player->WeaponFire(1);
    player->FireWeapons(static_cast<int>(GameClock::GameTime()));
    EXPECT_EQ(Load().Count(6), 1);
    ASSERT_EQ(model->records.size(), 1u);
    EXPECT_FLOAT_EQ(model->records[0].weightChange, -80 * kPounds);
    // A light missile's sound.
    EXPECT_EQ(std::count(services.sounds.begin(), services.sounds.end(), 252), 1);
    EXPECT_EQ(std::count(services.sounds.begin(), services.sounds.end(), 251), 0);
    // A second away the next may go, not before.
    GameClock::SetGameTime(GameClock::GameTime() + 999);
    EXPECT_FALSE(player->CanLaunch(6));
    // 999 ms after the release is too soon and 1000 ms is enough, which fixes the edge of the
    // missile's interval of 1000.
    GameClock::SetGameTime(GameClock::GameTime() + 1);
    EXPECT_TRUE(player->CanLaunch(6));
}

TEST_F(Stores, ReplenishingRefillsStoresAndFuelWithoutCountingTheLoadTwice) {
    PlayerControl* player = Fly({loadfix::E(kTank, 2, On({4, 6})), loadfix::E(kBomb, 1, On({5}))}, 20000);
    ASSERT_NE(player, nullptr);
    // The weight as first fitted, to compare with after everything has been dropped and hung
    // again.
    const float full = model->Weight();
    player->JettExternStores(0);
    ASSERT_EQ(flight.ConfigItemCount(0), 0);
    player->ReplenishPlayerWeapons(0);
    EXPECT_EQ(Load().Count(6), 2);
    EXPECT_EQ(Load().Count(7), 1);
    EXPECT_EQ(player->Fuel(), 20000);
    EXPECT_FLOAT_EQ(model->FuelStatus(), 20000.0f);
    // The sum runs over fitting, jettison and refit. If the refit added a full load without
    // allowing for what had been removed, it would come out higher.
    EXPECT_NEAR(model->Weight(), full, 0.01f);
    EXPECT_EQ(flight.ConfigItemCount(0), 1);
    ASSERT_FALSE(services.chats.empty());
    EXPECT_EQ(std::get<1>(services.chats.back()), 24642);
}

TEST_F(Stores, ALoadoutChangeRefitsTheFlightsMembersAndTheModelsTotal) {
    loadouts::TypeLoadouts standard;
    standard.type = playertest::kFighter;
    // The composition numbered 3, which SetPlayerLoadout asks for below. It is served before the
    // aircraft is made.
    standard.compositions = {loadfix::C(3, 1, {loadfix::E(kLightMissile, 2, On({1, 9}))}, 9000)};
    loadfix::Served::Add(standard);
    PlayerControl* player = Fly({loadfix::E(kTank, 2, On({4, 6})), loadfix::E(kBomb, 1, On({5}))}, 20000);
    ASSERT_NE(player, nullptr);
    player->SetPlayerLoadout(3);
    // Six built-in stores and one on hardpoints, where the old load had two: the missiles take
    // index 6 from the tanks.
    ASSERT_EQ(Load().StoreCount(), 7);
    EXPECT_EQ(Load().StoreTypeAt(6), kLightMissile);
    EXPECT_EQ(Load().Count(6), 2);
    EXPECT_EQ(Load().Selected(), 6);
    // The tanks and the bomb are fully out of the model; just the two missiles of 80 are left.
    EXPECT_NEAR(model->Weight(), 2 * 80 * kPounds, 0.01f);
    // The new rounds hang where the new loadout puts them.
    player->JettisonStation(9);
    EXPECT_EQ(Load().Count(6), 1);
}

TEST_F(Stores, AStoreWithoutDragOrWeightIsNamedAtTheStart) {
    // The warnings come while the aircraft is being set up, so the capture is opened first.
    vextest::LogCapture log;
    PlayerControl* player = Fly({loadfix::E(wotest::kWeapon, 1, On({2}))}, 9000);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(log.Has("WARNING: Weapon " + std::to_string(wotest::kWeapon) + " has 0 drag!")) << log.All();
    EXPECT_TRUE(log.Has("WARNING: Weapon " + std::to_string(wotest::kWeapon) + " has 0 weight!")) << log.All();
}

// ---- the radio and the mission's status

TEST_F(PlayerTest, RadioTextsShowByChannelAndOnlyOnTheCom1Frequency) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    using Message = std::pair<std::string, std::string>;
    // A negative frequency names a channel and is heard whatever the radio is tuned to; each of
    // the three gets its own heading text. A positive one must match the Com1 frequency, 225.0
    // here, so 225.1 is dropped.
    player->ReceiveRadioText(nullptr, "tower", -1.0f);
    player->ReceiveRadioText(nullptr, "other", -5.0f);
    player->ReceiveRadioText(nullptr, "side", -2.0f);
    player->ReceiveRadioText(nullptr, "on 225.1", 225.1f);
    EXPECT_TRUE(services.sounds.empty());
    player->ReceiveRadioText(nullptr, "on 225", 225.0f);
    EXPECT_EQ(services.messages, (std::vector<Message>{{"text 24578", "tower"},
                                                         {"text 24648", "other"},
                                                         {"text 24580", "side"},
                                                         {"text 24579", "on 225"}}));
    // Only the text on the tuned frequency has a sound; the three channel texts before it were
    // silent.
    EXPECT_EQ(services.sounds, std::vector<int>{244});
    // A side's channel from the other side is not heard.
    WorldObject* enemy = wotest::World::Make(wotest::kAircraft, false, 2, false);
    ASSERT_NE(enemy, nullptr);
    services.messages.clear();
    player->ReceiveRadioText(enemy, "theirs", -2.0f);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(PlayerTest, TheLandingCallsAreAnsweredWithMatchingVariants) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    // The landing officer's call state is global, so what an earlier test left is cleared.
    LSO::ResetCallState();
    // The variant may differ from call to call, so the pair of calls is repeated three times.
    for (int i = 0; i < 3; ++i) {
        services.answers.clear();
        player->ReceiveRadioCall(owner, 24597, 225.0f);
        ASSERT_EQ(services.answers.size(), 1u);
        const int variant = services.answers[0].second;
        EXPECT_GE(variant, 24728);
        EXPECT_LE(variant, 24730);
        EXPECT_TRUE(LSO::Engaged());
        services.answers.clear();
        player->ReceiveRadioCall(owner, 24598, 225.0f);
        ASSERT_EQ(services.answers.size(), 1u);
        // The second answer must match the first, three numbers on: 24728 is followed by 24731,
        // 24729 by 24732 and 24730 by 24733.
        EXPECT_EQ(services.answers[0].second, variant == 24729 ? 24732 : variant == 24730 ? 24733 : 24731);
    }
    services.answers.clear();
    player->ReceiveRadioCall(owner, 24615, 225.0f);
    player->ReceiveRadioCall(owner, 24600, 225.0f);  // no answer to that
    EXPECT_EQ(services.answers, (std::vector<std::pair<float, int>>{{225.0f, 24734}}));
}

TEST_F(PlayerTest, DatalinkCallsSwitchThePictureFromAnySenderButOnlyOwnCallsAreAnswered) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    // A call without a sender still switches the picture, but gets no reply.
    player->ReceiveRadioCall(nullptr, 24613, 225.0f);
    EXPECT_TRUE(player->SwitchOn(PlayerControl::kDatalinkPicture));
    player->ReceiveRadioCall(nullptr, 24739, 225.0f);
    EXPECT_FALSE(player->SwitchOn(PlayerControl::kDatalinkPicture));
    player->ReceiveRadioCall(nullptr, 24617, 225.0f);
    EXPECT_TRUE(player->SwitchOn(PlayerControl::kSecondRadio));
    EXPECT_TRUE(services.answers.empty());
    // From the player's own aircraft the same kind of call switches and is answered.
    player->ReceiveRadioCall(owner, 24618, 225.0f);
    EXPECT_FALSE(player->SwitchOn(PlayerControl::kSecondRadio));
    EXPECT_EQ(services.answers, (std::vector<std::pair<float, int>>{{225.0f, 24744}}));
}

TEST_F(PlayerTest, TheMissionCompleteTextComesOnceWhenTheTargetGroupIsGoneOrReported) {
    struct Row {
        int mission;
        bool reported;
        bool complete;
    } rows[] = {{3, false, true}, {7, false, false}, {15, false, false}, {15, true, true}, {0, false, false}};
    // The target flight has no members, so it counts as gone, which completes mission 3 and not
    // mission 7. Mission 15 also needs the target among the reported ones, and mission 0 is not
    // completed.
    for (const Row& row : rows) {
        Flight target;
        WOID id;
        id.Set(WOGroup::kFlight, 2, 9, WOID::kGroupMember);
        target.SetId(id);
        services.group = &target;
        services.reported.clear();
        if (row.reported) services.reported.push_back(id);
        flight.SetMissionType(row.mission);
        flight.SetTargetId(id);
        PlayerControl* player = Make(0, 0, 2000, 150, true);
        ASSERT_NE(player, nullptr);
        player->PreStartInitialize();
        // Drops the texts of the start, so just those of the status checks are counted.
        services.chats.clear();
        player->CheckMissionStatus();
        // The second check finds the mission already complete and must not repeat the text.
        player->CheckMissionStatus();
        const auto complete = std::count_if(services.chats.begin(), services.chats.end(),
                                            [](const auto& chat) { return std::get<1>(chat) == 24649; });
        EXPECT_EQ(complete, row.complete ? 1 : 0) << row.mission;
        EXPECT_EQ(player->MissionStatus(), row.complete ? 1 : 0) << row.mission;
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
        manager->SetLocalPlayer(nullptr);
        wod->QueueDelete(owner);
        wod->DeleteQueued();
        owner = nullptr;
        // target is local to this pass, so the service has to forget it before it goes.
        services.group = nullptr;
    }
}

namespace {

constexpr uint16_t kHomingMissile = 123;

class MissileWarning : public PlayerTest {
protected:
    void AddProperties(objprop::Database& db) override {
        objprop::Record& r = db.Add(10, kHomingMissile);
        r.SetNames("homing missile");
        r.SetClass(WOFlags::kWeapon, 2, 1, false);
        // Range and speed lie in the flight block, whose place depends on the record's kind.
        const int flight = WeaponProperty::FlightBlock(10);
        r.Set(flight + WeaponProperty::kRange, int32_t{18000});
        r.Set(flight + WeaponProperty::kReferenceSpeed, int32_t{850});
    }
    void AddTypes(wodtable::Table& types) override {
        types.Add({kHomingMissile, {"Create_Weapon", "", "", "", "", "", ""}});
    }
    int Warnings() const { return static_cast<int>(std::count(services.said.begin(), services.said.end(), std::pair{-4, 24823})); }
};

}  // namespace

TEST_F(MissileWarning, AWeaponHomingOnTheAircraftIsCalledOutEverySixSeconds) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    const int now = static_cast<int>(GameClock::GameTime());
    player->MissileWarning(now);
    // Near enough and flying, but with no target, so it is no threat to the player.
    WorldObject* elsewhere = CreateWeapon(kHomingMissile, WOPosition{Fint(5000.0f), Fint(0.0f), Fint(2000.0f)},
                                          aitest::LevelNorth(), nullptr, nullptr, {}, WOID(), 1);
    ASSERT_NE(elsewhere, nullptr);
    player->MissileWarning(now + 1);
    EXPECT_EQ(Warnings(), 0);
    WorldObject* homing = CreateWeapon(kHomingMissile, WOPosition{Fint(5000.0f), Fint(0.0f), Fint(2000.0f)},
                                       aitest::LevelNorth(), nullptr, owner, {}, WOID(), 1);
    ASSERT_NE(homing, nullptr);
    player->MissileWarning(now + 2);
    EXPECT_EQ(Warnings(), 1);
    // The first warning came at now + 2, so this is 4998 ms later and still silent; now + 6003 is
    // 6001 ms later and warns again.
    player->MissileWarning(now + 5000);
    EXPECT_EQ(Warnings(), 1);
    player->MissileWarning(now + 6003);
    EXPECT_EQ(Warnings(), 2);
}

TEST_F(MissileWarning, ARefitLeavesNoWeaponFlyingAtTheAircraft) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    auto* homing = dynamic_cast<Weapon*>(CreateWeapon(kHomingMissile, WOPosition{Fint(5000.0f), Fint(0.0f), Fint(2000.0f)},
                                                      aitest::LevelNorth(), nullptr, owner, {}, WOID(), 1));
    ASSERT_NE(homing, nullptr);
    ASSERT_EQ(homing->Target(), owner);
    // A refit must release the weapons already homing on the aircraft, or the player would be put
    // back in order with a missile still on its way.
    player->ResetMotion(0);
    EXPECT_EQ(homing->Target(), nullptr);
    player->MissileWarning(static_cast<int>(GameClock::GameTime()) + 1);
    EXPECT_EQ(Warnings(), 0);
}

// ---- the death view

namespace {

constexpr uint16_t kDeathCamera = 51;

class DeathView : public PlayerTest {
protected:
    void AddProperties(objprop::Database& db) override {
        objprop::Record& r = db.Add(1, kDeathCamera);
        r.SetNames("death camera");
        r.SetClass(WOFlags::kEffect, 4, 0, false);
        // Tells the property manager which type to create for the death view.
        db.SetSpecial(PropertyManager::kDeathViewCamera, kDeathCamera);
    }
    void AddTypes(wodtable::Table& types) override {
        types.Add({kDeathCamera, {"Create_Effect", "", "Create_SpiritControl", "", "", "", ""}});
    }
    void SetUp() override {
        PlayerTest::SetUp();
        g_Simulator = &simulator;
        // The view manager is created once the simulator is in place, since the view depends on
        // the simulator's state.
        ViewManager::Create();
    }
    void TearDown() override {
        ViewManager::Destroy();
        g_Simulator = nullptr;
        // Put back here and not in the test, so that it also happens when an assertion ends the
        // test early.
        ASSERT_TRUE(PlayerMissionSettings()->SetInvulnerable(0));
        PlayerTest::TearDown();
    }
    Simulator simulator;
};

}  // namespace

TEST_F(DeathView, ThePlayersDeathRaisesTheSpiritBesideTheWreck) {
    ASSERT_NE(Make(100, 200, 300, 150, true), nullptr);
    ViewManager::Instance()->DeathView(owner, nullptr);
    WorldObject* camera = manager->DeathViewObject();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(g_CurrentSpirit, nullptr);
    EXPECT_EQ(dynamic_cast<SpiritControl*>(camera->Controller()), g_CurrentSpirit);
    const WOPosition& base = g_CurrentSpirit->BasePosition();
    EXPECT_EQ(base.x, owner->Position().x);
    // Three raw steps of the fixed-point value, not three units: just enough that the camera does
    // not share the wreck's exact position.
    EXPECT_EQ(base.y.Raw(), owner->Position().y.Raw() + 3);
    EXPECT_EQ(base.z, owner->Position().z);
    Mat3x3 m;
    camera->GetOrientation(m);
    EXPECT_NEAR(m.Row(2).z, -1.0f, 1e-5f);
}

TEST_F(DeathView, NoSpiritForAnotherObjectAnEjectedPilotOrAnInvulnerableOne) {
    ASSERT_NE(Make(100, 200, 300, 150, true), nullptr);
    WorldObject* other = wotest::World::Make(wotest::kAircraft, false, 1, false);
    // Three reasons to stay away are tried one after another and checked together at the end:
    // another object died, the pilot ejected, the pilot is invulnerable.
    ViewManager::Instance()->DeathView(other, nullptr);
    simulator.SetState(Simulator::kPlayerEjected);
    ViewManager::Instance()->DeathView(owner, nullptr);
    // Back to running, so that invulnerability is the one thing left to stop the next view.
    simulator.SetState(Simulator::kRunning);
    ASSERT_TRUE(PlayerMissionSettings()->SetInvulnerable(1));
    ViewManager::Instance()->DeathView(owner, nullptr);
    EXPECT_EQ(manager->DeathViewObject(), nullptr);
    EXPECT_EQ(g_CurrentSpirit, nullptr);
}

// ---- automatic chaff and flare, against a missile that homes on the player
namespace {

constexpr uint16_t kHoming = 130, kChaffPack = 131, kFlarePack = 132;

class AutoDispense : public PlayerTest {
protected:
    void AddTypes(wodtable::Table& types) override {
        types.Add({kHoming, {"Create_Weapon", "", "", "", "", "", ""}});
    }
    void AddProperties(objprop::Database& db) override {
        db.Add(10, kHoming).SetClass(WOFlags::kWeapon, Weapon::kMissile, 1, false);
        db.Add(12, kChaffPack).SetClass(WOFlags::kWeapon, Weapon::kDecoy, 1, false);
        db.Add(8, kFlarePack).SetClass(WOFlags::kWeapon, Weapon::kDecoy, 2, false);
    }
    void SetUp() override {
        PlayerTest::SetUp();
        Campaign::Create();
        // Built-in stores 3 and 4 (accessors 2 and 3): ten of each.
        loadouts::TypeLoadouts stores;
        stores.type = playertest::kFighter;
        // Array places 1 and 2 are the stores that the weapon load counts at 3 and 4.
        stores.stores[1] = loadfix::E(kChaffPack, 10);
        stores.stores[2] = loadfix::E(kFlarePack, 10);
        loadfix::Served::Add(stores);
    }
    void TearDown() override {
        // The missile may have left the database during the test. If not, it is deleted while the
        // world is still up.
        if (threat && threat->InDatabase()) {
            wod->QueueDelete(threat);
            wod->DeleteQueued();
        }
        PlayerTest::TearDown();
        loadfix::Served::Clear();
        Campaign::Destroy();
    }
    // A missile 1000 away that homes on the aircraft: the threat list's
    // double, offered to the dispenser as an incoming weapon would be.
    void Incoming(PlayerControl* player) {
        WeaponInit init;
        init.SetType(kHoming);
        init.controllerIndex = -1;
        init.position = owner->Position() + Vectort<Fint>(Fint(1000.0f), Fint(0.0f), Fint(0.0f));
        init.target = owner;
        threat = wod->Create(init.type, -1, 0, &init);
        ASSERT_NE(threat, nullptr);
        // The dispenser has to accept the threat; if it refused, an empty list of releases would
        // prove nothing.
        ASSERT_TRUE(player->Dispenser()->Offer(static_cast<Weapon*>(threat)));
    }
    // Runs the time in steps of 50 ms and returns the decoy types in the order they went. Earlier
    // launches are cleared first, so the result covers this span alone.
    std::vector<uint16_t> Released(PlayerControl* player, int ms) {
        combat.launches.clear();
        for (int t = 0; t < ms; t += 50) {
            GameClock::SetGameTime(GameClock::GameTime() + 50);
            player->Think();
        }
        std::vector<uint16_t> types;
        for (const auto& launch : combat.launches) types.push_back(launch.type);
        return types;
    }

    combattest::Services combat;
    WorldObject* threat = nullptr;
};

TEST_F(AutoDispense, ACloseThreatRunsTheMixedProgramThreeTimesWhileTheSwitchIsOn) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    // PreStartInitialize is not called here, so the test itself says that the aircraft is flying.
    player->SetOnGround(false);
    ASSERT_EQ(player->ChaffCount(), 10);
    Incoming(player);
    EXPECT_TRUE(Released(player, 2000).empty()) << "the switch is off";

    player->SetAutoDispense(0);
    // Eight seconds leave time for a fourth run, so the exact match also shows that the program
    // stops after three.
    const std::vector<uint16_t> released = Released(player, 8000);
    std::vector<uint16_t> program;
    for (int run = 0; run < 3; ++run) program.insert(program.end(), {kChaffPack, kFlarePack, kChaffPack, kFlarePack});
    EXPECT_EQ(released, program);
    // Three runs with two of each take six from ten. The counter and the store's own count have to
    // agree.
    EXPECT_EQ(player->ChaffCount(), 4);
    EXPECT_EQ(player->FlareCount(), 4);
    EXPECT_EQ(owner->GetWeaponLoad()->Count(3), 4);
    EXPECT_TRUE(player->SwitchOn(PlayerControl::kJammer));

    // The missile gone, the jammer goes off and the program starts afresh.
    static_cast<Weapon*>(threat)->SetTarget(nullptr);
    // The threat is dropped by taking its target away, though the missile still flies. With no one
    // to answer, nothing more is released.
    EXPECT_TRUE(Released(player, 1000).empty());
    EXPECT_FALSE(player->SwitchOn(PlayerControl::kJammer));
}

// By hand: nothing on the ground; in the air one decoy a press, with its
// sound, spending its store and its count, until the count is out.
TEST_F(AutoDispense, ByHandADecoyGoesOnlyInTheAirWithItsSoundAndSpendsItsStore) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    WeaponLoad* load = owner->GetWeaponLoad();
    player->SetOnGround(true);
    player->ChaffDispense(0);
    player->FlareDispense(0);
    EXPECT_TRUE(combat.launches.empty()) << "on the ground";
    EXPECT_TRUE(services.sounds.empty());
    EXPECT_EQ(player->ChaffCount(), 10);

    player->SetOnGround(false);
    player->ChaffDispense(0);
    player->FlareDispense(0);
    ASSERT_EQ(combat.launches.size(), 2u);
    EXPECT_EQ(combat.launches[0].type, kChaffPack);
    EXPECT_EQ(combat.launches[1].type, kFlarePack);
    EXPECT_EQ(services.sounds, (std::vector<int>{210, 217}));
    EXPECT_EQ(player->ChaffCount(), 9);
    EXPECT_EQ(player->FlareCount(), 9);
    EXPECT_EQ(load->Count(3), 9);
    EXPECT_EQ(load->Count(4), 9);
    // Nine chaff are left for twelve presses, so the last three find none and launch nothing.
    for (int press = 0; press < 12; ++press) player->ChaffDispense(0);
    EXPECT_EQ(player->ChaffCount(), 0);
    EXPECT_EQ(load->Count(3), 0);
    EXPECT_EQ(combat.launches.size(), 11u) << "nine more chaff, then the count is out";
}

TEST_F(AutoDispense, NothingGoesOnTheGround) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->SetOnGround(true);
    Incoming(player);
    // Threat and switch are both there, as in the run that releases twelve decoys; being on the
    // ground is what holds them back.
    player->SetAutoDispense(0);
    EXPECT_TRUE(Released(player, 3000).empty());
    EXPECT_EQ(player->ChaffCount(), 10);
}

}  // namespace

// ---- what the world asks of the player's controller
namespace {

class AlphaModel : public KvFlightModel {
public:
    explicit AlphaModel(FlightModelOwner* owner) : KvFlightModel(owner, 0, 0, 1000, 1, 0, 0, 150, 0.9f, 20000) {}
    bool CheckRunwaySpeed() override { return false; }
    void StickToRunway() override {}
    void Move(float) override {}
    // A fixed angle that no flight produced, so it can have reached the caller from the model
    // alone.
    float Alpha() const override { return 0.2f; }
};

TEST_F(PlayerTest, TheWorldReadsThePlayersAngleOfAttackFromItsModel) {
    CombatServices world;  // the program's own, not a test double
    // Starts at 1, so the zero below shows that a call without a player also resets its result.
    float alpha = 1.0f;
    EXPECT_FALSE(world.PlayerAngleOfAttack(alpha)) << "no player yet";
    EXPECT_EQ(alpha, 0.0f);
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    player->UseFlightModel(std::make_unique<AlphaModel>(player));
    EXPECT_TRUE(world.PlayerAngleOfAttack(alpha));
    EXPECT_FLOAT_EQ(alpha, 0.2f);
}

// The controller's own flight state change reaches the flight.
TEST_F(PlayerTest, SettingTheFlightStateThroughTheSeamSetsTheFlights) {
    Make(0, 0, 2000, 150, true);
    woseam::SetFlightState(&flight, STATE_LANDING);
    EXPECT_EQ(flight.State(), STATE_LANDING);
}

}  // namespace

// The automatic carrier landing's course errors: the distance to the
// avionics' first reference (approach point 2) and their deviations, small
// ones softened; none without an approach.
TEST_F(PlayerTest, TheCarrierApproachErrorsComeFromTheAvionics) {
    PlayerControl* player = MakeOnApproach();
    ASSERT_NE(player, nullptr);
    Avionics avionics;
    g_Avionics = &avionics;
    avionics.approachActive = true;
    // Point 0 lies three times as far off as point 2, so errors measured to the wrong point would
    // be about three times too large.
    avionics.approachPoints[2] = {Fint(0.0f), Fint(3000.0f), Fint(0.0f)};
    avionics.approachPoints[0] = {Fint(0.0f), Fint(9000.0f), Fint(0.0f)};
    avionics.lineUpDeviation = 2.0f, avionics.glideSlopeDeviation = 0.25f;
    player->SetAutopilot(32);
    ASSERT_TRUE(player->ControllerModes() & 32);
    const WOPosition at{Fint(40.0f), Fint(0.0f), Fint(300.0f)};
    const float d = std::sqrt(40.0f * 40.0f + 3000.0f * 3000.0f + 300.0f * 300.0f);
    float lateral = 0.0f, vertical = 0.0f;
    player->CheckGroundContact(at, lateral, vertical);
    // The slant distance is about 3015 units, 9892 feet. Two degrees of line-up error over it are
    // about 345 feet.
    EXPECT_NEAR(lateral, std::sin(2.0f * 0.017453293f) * d * 3.28084f, 0.05f);
    // The glide slope changes sign: above it, the error is negative. 0.125 degrees come to about
    // -21.6 feet.
    EXPECT_NEAR(vertical, std::sin(-0.125f * 0.017453293f) * d * 3.28084f, 0.05f) << "0.25 softened to 0.125";
    avionics.approachActive = false;
    // The variables still hold the errors of the first call, so the zeros show that they are
    // written and not just left.
    player->CheckGroundContact(at, lateral, vertical);
    EXPECT_EQ(lateral, 0.0f);
    EXPECT_EQ(vertical, 0.0f);
    // Deviations of 100 degrees or more keep the automatic landing off.
    avionics.lineUpDeviation = 120.0f;
    EXPECT_FALSE(player->CanEngageACLS());
    // The avionics are local to the test, so the global pointer must not outlive them.
    g_Avionics = nullptr;
}

// ---- choosing stores and designating targets

namespace {

constexpr uint16_t kAirMissile = 130, kGroundBomb = 131, kBandit = 132, kBunker = 133, kMarker = 134;

class WeaponKeys : public Stores {
protected:
    void AddProperties(objprop::Database& db) override {
        Stores::AddProperties(db);
        // The missile has only a first list: it answers for the second too.
        auto weapon = [&](uint16_t type, int kind, int subcategory, EngageMask mask, bool second) {
            objprop::Record& r = db.Add(kind, type);
            r.SetNames("weapon");
            r.SetClass(WOFlags::kWeapon, subcategory, 0, false);
            // The engage mask decides which targets a store accepts and which weapon mode offers
            // it: aircraft for the missile, ground, passive and naval objects for the bomb.
            r.Set(WeaponProperty::kPrimaryMasks, mask);
            if (second) r.Set(WeaponProperty::kSecondaryMasks, mask);
            // The missile's seeker sounds its lock tone.
            if (kind == 10) r.Set(WeaponProperty::FlightBlock(kind) + WeaponProperty::kLockTone, uint8_t{1});
        };
        weapon(kAirMissile, 10, 2, EngageMask{WOFlags::kAircraft, 0xFF, 7, 0}, false);
        weapon(kGroundBomb, 11, 1, EngageMask{WOFlags::kGroundForce | WOFlags::kPassive | WOFlags::kNaval, 0xFF, 7, 0},
               true);
        auto thing = [&](uint16_t type, int kind, int category) {
            objprop::Record& r = db.Add(kind, type);
            r.SetNames("thing");
            r.SetClass(category, 1, 0, false);
            r.base().hitPoints = 100;
        };
        thing(kBandit, 3, WOFlags::kAircraft);
        thing(kBunker, 5, WOFlags::kGroundForce);
        thing(kMarker, 14, WOFlags::kPassive);
        // DesignateAt needs a type to create its marker from.
        db.SetSpecial(PropertyManager::kTargetPoint, kMarker);
    }
    void AddTypes(wodtable::Table& types) override {
        for (uint16_t type : {kBandit, kBunker, kMarker}) types.Add({type, {"Create_TestObject", "", "", "", "", "", ""}});
    }
    PlayerControl* Armed() {
        // The order sets the store indexes used throughout: the bombs become 6 and the missiles 7,
        // after the built-in ones. The gun is at 5.
        return Fly({loadfix::E(kGroundBomb, 2, On({4, 6})), loadfix::E(kAirMissile, 2, On({1, 9}))},
                   20000);
    }
    WorldObject* Other(uint16_t type, int side, bool onGround) {
        WOInit init;
        init.SetType(type);
        init.id.Set(1, side, type, 0);
        init.controllerIndex = -1;
        WorldObject* o = wod->Create(init.type, init.controllerIndex, 0, &init);
        EXPECT_NE(o, nullptr);
        if (o) {
            o->Flags().SetState(WOFlags::kOnGround, onGround);
            // Aircraft here head along +x, so 3000 in y lies to the side. The height is 2000,
            // level with the player, unless the object is on the ground.
            o->Position() = WOPosition{Fint(0.0f), Fint(3000.0f), Fint(onGround ? 0.0f : 2000.0f)};
        }
        return o;
    }
};

}  // namespace

TEST_F(WeaponKeys, WeaponNextAndPrevStepToTheStoresTheModeCanUseAndOtherwiseTheGun) {
    PlayerControl* player = Armed();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(Load().Selected(), 6) << "the bombs";
    // Air to air: forward to the missiles, then the gun, then round again.
    struct Step {
        bool forward;
        int station;
    };
    // The start is in air mode with the bombs chosen, and the bombs are then passed over both
    // ways: 6, 7, 5, 7 forward, then 5 and 7 backward.
    for (const Step s : {Step{true, 7}, Step{true, 5}, Step{true, 7}, Step{false, 5}, Step{false, 7}}) {
        if (s.forward) player->WeaponNext(0);
        else player->WeaponPrev(0);
        EXPECT_EQ(Load().Selected(), s.station) << (s.forward ? "next" : "prev");
    }
    // Air to ground: the mode's other station first, then the bombs.
    player->WeaponModeToggle(0);
    // Each mode remembers its own station, so going to ground mode gives the gun here and coming
    // back at the end gives the missiles.
    EXPECT_EQ(player->WeaponMode(), 1);
    EXPECT_EQ(Load().Selected(), 5);
    player->WeaponNext(0);
    EXPECT_EQ(Load().Selected(), 6);
    player->WeaponNext(0);
    EXPECT_EQ(Load().Selected(), 5);
    player->WeaponPrev(0);
    EXPECT_EQ(Load().Selected(), 6);
    player->WeaponModeToggle(0);
    EXPECT_EQ(Load().Selected(), 7) << "the air mode's station comes back";
}

TEST_F(WeaponKeys, ArmingFollowsTheChosenStation) {
    PlayerControl* player = Armed();
    ASSERT_NE(player, nullptr);
    // SetMasterArm toggles, so it is called only when the arm is off.
    if (!player->MasterArm()) player->SetMasterArm(0);
    player->WeaponNext(0);  // the missiles: they arm again
    // State 1 is not ready yet: a frame later the missiles are at 2, as the lock tone test shows.
    // The gun goes to 2 without that wait.
    EXPECT_EQ(player->ArmingState(), 1);
    player->WeaponNext(0);  // the gun is ready at once
    EXPECT_EQ(player->ArmingState(), 2);
}

TEST_F(WeaponKeys, ADesignatedTargetTheStoreCanEngageBecomesCurrentAtTheFront) {
    PlayerControl* player = Armed();
    ASSERT_NE(player, nullptr);
    player->WeaponNext(0);
    ASSERT_EQ(Load().Selected(), 7);
    WorldObject* bunker = Other(kBunker, 2, true);
    WorldObject* bandit = Other(kBandit, 2, false);
    // Refused by the missile's mask, and a refused target leaves no entry in the list either.
    player->DesignateTarget(bunker);
    EXPECT_EQ(player->CurrentTarget(), nullptr) << "a missile for aircraft cannot take a bunker";
    EXPECT_EQ(player->TargetListCount(), 0);
    player->DesignateTarget(bandit);
    EXPECT_EQ(player->CurrentTarget(), bandit);
    EXPECT_EQ(player->TargetAt(0), bandit);
    // The index counts from 0 and the position from 1, so the first target is 0 and 1.
    EXPECT_EQ(player->TargetIndex(), 0);
    EXPECT_EQ(player->TargetPosition(), 1);
    EXPECT_EQ(player->HUDMode(), 1);
    // Designated again, it stays where it is.
    player->DesignateTarget(bandit);
    EXPECT_EQ(player->TargetListCount(), 1);
    // A store that cannot engage the current target lets it go.
    player->WeaponModeToggle(0);
    EXPECT_EQ(player->CurrentTarget(), nullptr);
    EXPECT_EQ(player->TargetListCount(), 0);
    // With the list empty the index is -1, which no real target can have.
    EXPECT_EQ(player->TargetIndex(), -1);
    EXPECT_EQ(player->HUDMode(), 0);
}

TEST_F(WeaponKeys, DesignatingAPointMakesAMarkerTheTarget) {
    PlayerControl* player = Armed();
    ASSERT_NE(player, nullptr);
    player->WeaponModeToggle(0);
    // Ground mode begins with the gun, so one step more is needed to reach the bombs.
    player->WeaponNext(0);
    ASSERT_EQ(Load().Selected(), 6);
    const WOPosition point{Fint(500.0f), Fint(4000.0f), Fint(0.0f)};
    player->DesignateAt(point);
    const WorldObject* marker = player->CurrentTarget();
    ASSERT_NE(marker, nullptr);
    // The marker belongs to the manager and is the same object as the current target, so it goes
    // through the target list like any other.
    EXPECT_EQ(marker, manager->TargetPoint());
    EXPECT_EQ(player->TargetAt(0), marker);
    EXPECT_EQ(player->HUDMode(), 2) << "a bomb's mode";
}

namespace {

// The approach station's carrier, as the cockpit's stations know it.
class ShipStations : public AvionicsStations {
public:
    // Carrier is the one answer that matters here; the rest return nothing because the approach is
    // set up by hand in the avionics.
    ATC* ById(int) override { return nullptr; }
    ATC* Nearest(int) override { return nullptr; }
    bool RequestApproach(ATC*) override { return false; }
    void Geometry(ATC*, WOPosition[3], float&, float&) override {}
    void Deviations(ATC*, const WOPosition&, float&, float&) override {}
    WorldObject* Carrier(ATC*) override { return ship; }
    WorldObject* ship = nullptr;
};

}  // namespace

// With the automatic landing engaged the autopilot learns where the landing
// ship is, how far and which way it steams; without a ship nothing changes.
TEST_F(PlayerTest, TheAutomaticLandingFollowsTheLandingShip) {
    PlayerControl* player = MakeOnApproach();
    ASSERT_NE(player, nullptr);
    Avionics avionics;
    ShipStations stations;
    avionics.SetStations(&stations);
    g_Avionics = &avionics;
    avionics.approachActive = true;
    avionics.approachStation = &deck;
    player->SetAutopilot(32);
    ASSERT_TRUE(player->ControllerModes() & 32);
    player->UpdateApproachInputs();
    // The station has no carrier yet, so the autopilot's ship position must still be its default.
    EXPECT_EQ(player->AutopilotInput().ShipPosition(), WOPosition()) << "no ship yet";

    // Any object will do as the ship, since its position and orientation are all that is used.
    WorldObject* ship = wotest::World::Make(wotest::kWreck, false, 1);
    ASSERT_NE(ship, nullptr);
    ship->Position() = WOPosition{Fint(300.0f), Fint(4000.0f), Fint(0.0f)};
    Mat3x3 west;
    // Half a turn from +x, which is north, gives a heading of 180 degrees.
    west.PreRotateZ(3.14159265);
    ship->SetOrientation(west);
    stations.ship = ship;
    player->UpdateApproachInputs();
    EXPECT_EQ(player->AutopilotInput().ShipPosition(), ship->Position());
    EXPECT_NEAR(player->AutopilotInput().DME(), WOPositionDistance(ship->Position(), owner->Position()), 0.01f);
    EXPECT_NEAR(player->AutopilotInput().ShipHeading(), 180.0f, 0.01f);
    g_Avionics = nullptr;
}

// The lock tones: with an armed store that has rounds left and a target, the
// seeker's tone when its record asks for it, the second tone while the
// avionics give the shoot cue; neither without a target.
TEST_F(WeaponKeys, LockTonesSoundWithAnArmedStoreAndATarget) {
    PlayerControl* player = Armed();
    ASSERT_NE(player, nullptr);
    if (!player->MasterArm()) player->SetMasterArm(0);
    player->WeaponNext(0);
    ASSERT_EQ(Load().Selected(), 7);
    // The newly chosen missiles need a frame to arm, and no tone sounds before that.
    Frame(player);
    ASSERT_EQ(player->ArmingState(), 2);
    Avionics avionics;
    g_Avionics = &avionics;
    player->UpdateSounds();
    // Store armed and loaded, so the missing target alone keeps the tone silent.
    EXPECT_EQ(player->SlotKey(PlayerControl::kLockToneSlot), 0) << "no target";
    player->DesignateTarget(Other(kBandit, 2, false));
    ASSERT_NE(player->CurrentTarget(), nullptr);
    player->UpdateSounds();
    EXPECT_EQ(player->SlotKey(PlayerControl::kLockToneSlot), PlayerControl::kLockToneKey);
    // The second tone waits for the shoot cue, which the avionics have not given yet.
    EXPECT_EQ(player->SlotKey(PlayerControl::kSecondLockSlot), 0);
    avionics.shootCue = true;
    player->UpdateSounds();
    EXPECT_EQ(player->SlotKey(PlayerControl::kSecondLockSlot), PlayerControl::kSecondLockKey);
    // The bombs have no seeker tone, and the switch lets the target go.
    player->WeaponModeToggle(0);
    player->UpdateSounds();
    EXPECT_EQ(player->SlotKey(PlayerControl::kLockToneSlot), 0);
    EXPECT_EQ(player->SlotKey(PlayerControl::kSecondLockSlot), 0);
    g_Avionics = nullptr;
}

namespace {

// Lists the given flights to every air pass and sees them all.
class SeesFlights : public SensorModel {
public:
    int DetectGroup(const Sensor&, WOGroup*) override { return 5; }
    void AirborneFlightsInRange(const Sensor&, int32_t, BlockList<WOGroup*>& out) override {
        for (WOGroup* g : flights) out.Append(g);
    }
    std::vector<WOGroup*> flights;
};

// Records the one-shots played.
class OneShots : public playersound::Device {
public:
    // Keeps the key and drops the other argument.
    void Play(int key, bool) override { played.push_back(key); }
    std::vector<int> played;
};

}  // namespace

// Automatic target preparation ranks the enemies the radar sees, the nearer
// and the more ahead first, up to the flight's members and the station's
// rounds; the centre select takes the one most on the nose.
TEST_F(WeaponKeys, AutoShootRanksTheSeenEnemiesAndCentreSelectTakesTheOneOnTheNose) {
    PlayerControl* player = Armed();
    ASSERT_NE(player, nullptr);
    player->WeaponNext(0);
    ASSERT_EQ(Load().Selected(), 7);
    SeesFlights sees;
    SetSensorModel(&sees);
    // Made on the stack and not by the fixture, so its members are taken out again before it goes.
    worldtest::TestFlight bandits(WOGroup::kFlight, 2, 5);
    // The aircraft heads north (+x): far ahead, near ahead, near to the side.
    const float at[3][2] = {{20000.0f, 0.0f}, {4000.0f, 0.0f}, {300.0f, 4000.0f}};
    for (const auto& p : at) {
        WorldObject* b = Other(kBandit, 2, false);
        b->Position() = WOPosition{Fint(p[0]), Fint(p[1]), Fint(2000.0f)};
        bandits.AddMember(b);
    }
    sees.flights = {&bandits};
    // The ranking works on the radar's contacts, so a scan has to fill them before any target can
    // be prepared.
    player->RadarScan();
    ASSERT_EQ(player->ContactCount(), 3);

    player->PrepAutoShoot(0);
    // One member and two missiles: three places.
    ASSERT_EQ(player->TargetListCount(), 3);
    // Near and straight ahead beats the others on both counts, so its place is certain.
    EXPECT_EQ(player->TargetAt(0), bandits.Member(1));
    EXPECT_EQ(player->CurrentTarget(), bandits.Member(1));
    EXPECT_EQ(player->TargetIndex(), 0);
    EXPECT_EQ(player->TargetPosition(), 1);
    // For the second place distance and angle pull against each other: one enemy is near but far
    // to the side, the other ahead but far away. The test asks the controller's own score which
    // should win and checks the order against it.
    const float near = PlayerControl::AutoShootScore(
        WOPositionDistance(owner->Position(), bandits.Member(2)->Position()), player->AspectScore(bandits.Member(2)));
    const float far = PlayerControl::AutoShootScore(
        WOPositionDistance(owner->Position(), bandits.Member(0)->Position()), player->AspectScore(bandits.Member(0)));
    EXPECT_EQ(player->TargetAt(1), near > far ? bandits.Member(2) : bandits.Member(0));

    player->HUDCenterSelect(0);
    const WorldObject* centre = player->CurrentTarget();
    // Both of these lie exactly on the nose, so either is right; the third is almost square to the
    // side.
    EXPECT_TRUE(centre == bandits.Member(0) || centre == bandits.Member(1)) << "one straight ahead";
    EXPECT_NE(centre, bandits.Member(2));

    while (bandits.Count()) bandits.RemoveMember(bandits.Member(0));
    // The sensor model is local as well, so it is unhooked before the test ends.
    SetSensorModel(nullptr);
}

TEST_F(WeaponKeys, TheIdentityCheckSoundsOnlyForAFriendlyTarget) {
    PlayerControl* player = Armed();
    ASSERT_NE(player, nullptr);
    OneShots sounds;
    playersound::SetDevice(&sounds);
    player->IFFCheckTarget(0);
    // The first call had no target and this one has an enemy; both must be silent before a
    // friendly target is tried.
    WorldObject* list[] = {Other(kBunker, 2, true)};
    player->SetTargetList(list, 1);
    player->IFFCheckTarget(0);
    EXPECT_TRUE(sounds.played.empty()) << "no target, then an enemy ground force";
    WorldObject* friendly = Other(kMarker, 1, true);
    WorldObject* own[] = {friendly};
    player->SetTargetList(own, 1);
    player->IFFCheckTarget(0);
    EXPECT_EQ(sounds.played, std::vector<int>{PlayerControl::kFriendlyTone});
    // The device is local, so the sound layer must let go of it here.
    playersound::SetDevice(nullptr);
}
