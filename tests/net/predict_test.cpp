// The predictor controllers of remote objects and the ghosts of local ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/ghost.h"
#include "net/predict.h"
#include "tests/net/predtest.h"
#include "tests/world/thing.h"
#include "world/aircraft.h"
#include "world/combatseam.h"
#include "world/ship.h"
#include "world/wogroup.h"

namespace {

using predtest::At;
using predtest::MetresX;
using predtest::StateMessage;
using predtest::Yaw;

WOID IdOf(int side, int group, int member) {
    WOID id;
    id.Set(1, side, group, member);
    return id;
}

// A group with neither formation nor mission, enough for the radar case, which needs a group with
// a member in it.
class Group : public WOGroup {
public:
    class Formation* Formation() override { return nullptr; }
    int Mission() const override { return 0; }
};

class Predictors : public ::testing::Test {
protected:
    // The object stands at a known place before a predictor is built on it, because the predictor
    // starts from the object's position.
    Predictors() {
        object.SetId(IdOf(1, 3, 0));
        object.Position() = At(1000, 2000, 300);
    }

    // Three states 100 ms apart flying along x at 0.1 m/ms, fed in.
    void Fly(MovingPredictor& p, uint32_t from) {
        // The clock is set one past each stamp because a state leaves the queue only when the
        // clock has passed it. From 10000 the stamps are 10000, 10100 and 10200, x runs 1000,
        // 1010, 1020, and the clock ends at 10201.
        for (uint32_t t = from; t < from + 300; t += 100) {
            p.ReceiveUpdate(StateMessage(object.Id(), t, At(1000 + 0.1 * (t - from), 2000, 300)));
            link.now = t + 1;
            p.Move();
        }
    }

    predtest::Link link;
    wotest::Thing object{1, nullptr, nullptr, nullptr};
};

TEST_F(Predictors, ConstructionMakesTheObjectRemote) {
    ASSERT_TRUE(object.IsLocal());
    AirPredictor p(&object, nullptr);
    // The constructor clears the local flag itself; the check above makes sure that it was set
    // before.
    EXPECT_FALSE(object.IsLocal());
    EXPECT_EQ(p.Kind(), kControlPredictor);
}

TEST_F(Predictors, StatesBeforeTheStartAreIgnored) {
    AirPredictor p(&object, nullptr);
    p.ReceiveUpdate(StateMessage(object.Id(), link.now - 50, At(0, 0, 0)));
    EXPECT_TRUE(p.Queue().Empty());
    // A state dropped before the start must not leave its stamp behind. The same stamp is sent
    // again below, and it would be refused as not rising if the first try had been recorded.
    EXPECT_EQ(p.NewestStamp(), 0u);
    p.PreStartInitialize();
    p.ReceiveUpdate(StateMessage(object.Id(), link.now - 50, At(0, 0, 0)));
    EXPECT_EQ(p.Queue().Count(), 1);
}

TEST_F(Predictors, StampsMustRiseAndStayWithinHalfASecondAhead) {
    AirPredictor p(&object, nullptr);
    p.PreStartInitialize();
    const uint32_t now = link.now;
    struct Step {
        uint32_t stamp;
        // The count and the newest stamp are checked apart, since a state too far ahead raises the
        // stamp without entering the queue.
        int queued;  // after the message
        uint32_t newest;
    };
    const Step steps[] = {
        {now - 100, 1, now - 100},  // taken
        {now - 100, 1, now - 100},  // same stamp: ignored
        {now - 150, 1, now - 100},  // older: ignored
        {now + 600, 1, now + 600},  // too far ahead: not applied, yet the newest stamp
        {now + 100, 1, now + 600},  // smaller than that: ignored
        {now + 700, 1, now + 700},  // still too far ahead
    };
    // The clock stands still and Move is not called, so nothing leaves the queue and the count
    // shows just what was accepted.
    for (const Step& s : steps) {
        p.ReceiveUpdate(StateMessage(object.Id(), s.stamp, At(1, 2, 3)));
        EXPECT_EQ(p.Queue().Count(), s.queued) << s.stamp - now;
        // The difference is unsigned, so a failure at now - 100 prints 4294967196.
        EXPECT_EQ(p.NewestStamp(), s.newest) << s.stamp - now;
    }
}

TEST_F(Predictors, AStateAheadWaitsAndEveryFrameStartsANewWindow) {
    AirPredictor p(&object, nullptr);
    p.PreStartInitialize();
    Fly(p, link.now);  // three samples: the smoother has a window
    ASSERT_EQ(p.Predictor().Samples(), 3);
    // The state lies 401 ms after the first one, and at 0.1 m/ms the line leads to 1040.1, so x =
    // 1040 stays on the path.
    const uint32_t stamp = link.now + 200;
    p.ReceiveUpdate(StateMessage(object.Id(), stamp, At(1040, 2000, 300)));
    ASSERT_EQ(p.Queue().Count(), 1);
    ASSERT_TRUE(p.UpdatePending());
    // Nine frames, from 20 to 180 ms, all before the stamp. In each the state has to stay queued
    // while the smoother starts again at the frame's own time.
    for (uint32_t t = link.now + 20; t < stamp; t += 20) {
        link.now = t;
        p.Move();
        EXPECT_EQ(p.Queue().Count(), 1) << t;
        EXPECT_FLOAT_EQ(p.Smoother().StartTime(), static_cast<float>(t)) << t;
        EXPECT_GT(p.SmoothingEnd(), t) << t;
    }
    // One past the stamp, since a state stamped exactly now would still be queued after the move.
    link.now = stamp + 1;
    p.Move();
    EXPECT_TRUE(p.Queue().Empty());
    EXPECT_EQ(p.Predictor().NewestTime(), static_cast<float>(stamp));
    EXPECT_FALSE(p.UpdatePending());
}

// Each case works out the expected place before Move runs, on copies of the predictor's model or
// smoother. Using the originals would change the very state under test.
TEST_F(Predictors, MoveOverQueueAndWindowStates) {
    struct Case {
        const char* name;
        // Given a flying predictor at link.now; returns what the object
        // should be placed at, or nothing for "not moved".
        std::function<bool(AirPredictor&, predtest::Link&, WOPosition&)> setUp;
    };
    const Case cases[] = {
        {"empty queue after the window: the prediction",
         [](AirPredictor& p, predtest::Link& l, WOPosition& expect) {
             // Past the window there is no curve left to follow, so the object goes straight to
             // the model's place for this time.
             l.now = p.SmoothingEnd() + 50;
             MotionPredictor m = p.Predictor();
             m.Extrapolate(static_cast<float>(l.now));
             expect = m.PredictedPosition();
             return true;
         }},
        {"empty queue inside the window: the smoothed curve",
         [](AirPredictor& p, predtest::Link& l, WOPosition& expect) {
             // Still 10 ms inside the window, so the smoothed curve decides and not the model.
             l.now = p.SmoothingEnd() - 10;
             MotionSmoother s = p.Smoother();
             s.Evaluate(static_cast<float>(l.now));
             expect = s.SmoothedPosition();
             return true;
         }},
        {"a state stamped now: the new model at once, no window",
         [](AirPredictor& p, predtest::Link& l, WOPosition& expect) {
             // The state is received before the model is copied, so that the copy includes
             // whatever receiving it changed. Recompute and Extrapolate then repeat on the copy
             // what Move has to arrive at.
             l.now += 10;
             p.ReceiveUpdate(StateMessage(p.Owner()->Id(), l.now, At(1050, 2000, 300)));
             MotionPredictor m = p.Predictor();
             m.Recompute();
             m.Extrapolate(static_cast<float>(l.now));
             expect = m.PredictedPosition();
             return true;
         }},
        {"a dead object stays",
         [](AirPredictor& p, predtest::Link& l, WOPosition& expect) {
             // The clock still advances by 30 ms, so a predictor that ignored the dead bit would
             // carry the object on.
             p.Owner()->Flags().SetStatusBits(WOFlags::kDead);
             l.now += 30;
             expect = p.Owner()->Position();
             return true;
         }},
        {"a clock behind the last move stays",
         [](AirPredictor& p, predtest::Link& l, WOPosition& expect) {
             // The times are unsigned: the time since the last move, taken by plain subtraction,
             // would come out as 4294967291 and not -5.
             l.now -= 5;
             expect = p.Owner()->Position();
             return true;
         }},
    };
    for (const Case& c : cases) {
        // A new object, a new predictor and the clock set back to 10000 keep the cases independent
        // of each other.
        wotest::Thing thing{1, nullptr, nullptr, nullptr};
        thing.SetId(IdOf(1, 3, 0));
        thing.Position() = At(1000, 2000, 300);
        link.now = 10000;
        AirPredictor p(&thing, nullptr);
        p.PreStartInitialize();
        for (uint32_t t = 10000; t < 10300; t += 100) {
            p.ReceiveUpdate(StateMessage(thing.Id(), t, At(1000 + 0.1 * (t - 10000), 2000, 300)));
            link.now = t + 1;
            p.Move();
        }
        // The cases need a window that is still open here, at 10201; otherwise inside and after it
        // would mean the same.
        ASSERT_GT(p.SmoothingEnd(), link.now) << c.name;
        WOPosition expect;
        c.setUp(p, link, expect);
        p.Move();
        EXPECT_EQ(thing.Position(), expect) << c.name;
        if (std::string(c.name).starts_with("a state stamped now")) {
            // No window was opened, as the end of smoothing is the present. The state itself is
            // still queued, because its stamp equals the clock and has not been passed.
            EXPECT_EQ(p.SmoothingEnd(), link.now) << c.name;
            EXPECT_EQ(p.Queue().Count(), 1) << c.name;
        }
    }
}

TEST_F(Predictors, DrainingStartsAWindowFromWhereTheObjectIsDrawn) {
    AirPredictor p(&object, nullptr);
    p.PreStartInitialize();
    Fly(p, link.now);
    const WOPosition before = object.Position();
    const uint32_t stamp = link.now + 5;
    // The owner's path bends away: the new model jumps.
    p.ReceiveUpdate(StateMessage(object.Id(), stamp, At(1030, 2010, 300)));
    // The state is applied 20 ms late and 25 ms after the last move, which gives the old and the
    // new model time to differ.
    link.now = stamp + 20;
    p.Move();
    EXPECT_GT(p.Smoother().Window(), 0.0f);
    // The window is a float and its end a whole millisecond, so the fraction is cut off.
    EXPECT_EQ(p.SmoothingEnd(), link.now + static_cast<uint32_t>(p.Smoother().Window()));
    // Drawn on the curve's start: the old model's place, not the new one's.
    MotionPredictor fresh = p.Predictor();
    // Extrapolates a copy, as the predictor's own model must keep its state.
    fresh.Extrapolate(static_cast<float>(link.now));
    EXPECT_NE(object.Position(), fresh.PredictedPosition());
    // The curve begins where the old model is now, not where the object was last drawn: in 25 ms
    // at 0.1 m/ms it has gone about 2.5 m on.
    EXPECT_NE(object.Position(), before);
}

TEST_F(Predictors, AResetStateRestartsTheModel) {
    AirPredictor p(&object, nullptr);
    p.PreStartInitialize();
    Fly(p, link.now);
    // Stamped 5 ms ahead, a plain state would wait in the queue. The reset bit has it applied on
    // arrival, and the older samples go, so no curve is drawn between the old place and the new
    // one.
    p.ReceiveUpdate(StateMessage(object.Id(), link.now + 5, At(5000, 0, 0), Mat3x3(), statebits::kReset));
    EXPECT_TRUE(p.Queue().Empty());
    EXPECT_EQ(p.Predictor().Samples(), 1);
    EXPECT_EQ(p.Predictor().PositionSample(0), At(5000, 0, 0));
    // Aux values and velocity go to the object's frame.
    EXPECT_EQ(object.Orient()->GetAuxA(), 120.0f);
    EXPECT_EQ(object.Orient()->GetVelocity().x, 0.1f);
}

TEST_F(Predictors, ResetMotionRestartsFromTheObjectNow) {
    AirPredictor p(&object, nullptr);
    p.PreStartInitialize();
    Fly(p, link.now);
    // Left waiting on purpose: the reset has to throw it away, or the object would later be pulled
    // to (1, 1, 1).
    p.ReceiveUpdate(StateMessage(object.Id(), link.now + 100, At(1, 1, 1)));
    // No state names this place, so finding it in sample 0 proves that the restart reads the
    // object itself.
    object.Position() = At(77, 0, 0);
    link.now += 40;
    EXPECT_EQ(p.ResetMotion(0), 0);
    EXPECT_TRUE(p.Queue().Empty());
    EXPECT_EQ(p.LastMove(), link.now);
    // Smoothing ends at the present, so no part of the old curve outlives the reset.
    EXPECT_EQ(p.SmoothingEnd(), link.now);
    EXPECT_EQ(p.Predictor().Samples(), 1);
    EXPECT_EQ(p.Predictor().PositionSample(0), At(77, 0, 0));
}

TEST_F(Predictors, AStateThatIsNotFiniteIsDropped) {
    AirPredictor p(&object, nullptr);
    p.PreStartInitialize();
    NetMessage bad = StateMessage(object.Id(), link.now - 10, At(1, 2, 3));
    uint8_t record[netwire::kStateLength];
    std::memcpy(record, bad.Payload(), sizeof record);
    const float nan = std::nanf("");
    // The position takes the first 12 bytes as three 4-byte values, so this hits the first element
    // of the matrix.
    std::memcpy(record + 12, &nan, 4);
    bad.SetPayload(record, sizeof record);
    p.ReceiveUpdate(bad);
    EXPECT_TRUE(p.Queue().Empty());
    // A refused record must not count as the newest stamp, or a good state with the same stamp
    // would be turned away after it.
    EXPECT_EQ(p.NewestStamp(), 0u);
    const float zero = 0.0f;
    for (int i = 0; i < 3; ++i) std::memcpy(record + 24 + 4 * i, &zero, 4);  // row B
    bad.SetPayload(record, sizeof record);
    p.ReceiveUpdate(bad);
    EXPECT_TRUE(p.Queue().Empty());
}

TEST_F(Predictors, AGroundPredictorNeverMovesItsObject) {
    GroundPredictor p(&object, nullptr);
    p.PreStartInitialize();
    // The state lies far from the object, so any step towards it would show in the comparison
    // below.
    p.ReceiveUpdate(StateMessage(object.Id(), link.now - 10, At(1, 2, 3)));
    link.now += 100;
    p.Move();
    EXPECT_EQ(object.Position(), At(1000, 2000, 300));
}

TEST_F(Predictors, AWeaponPredictorTakesStatesFromItsFirstFrame) {
    WeaponPredictor p(&object, nullptr);
    // Unlike the air predictor, this one has started once it is built, so no PreStartInitialize is
    // called here.
    EXPECT_TRUE(p.Started());
    // Moves the clock on so that the state, stamped 5 ms back, is still newer than the predictor.
    link.now += 10;
    p.ReceiveUpdate(StateMessage(object.Id(), link.now - 5, At(1010, 2000, 300)));
    EXPECT_EQ(p.Queue().Count(), 1);
    link.now += 16;
    p.Move();
    // One sample the predictor began with and one from the state.
    EXPECT_EQ(p.Predictor().Samples(), 2);
}

TEST_F(Predictors, AnAircraftTakesItsGearAndMirroredStateFromEveryState) {
    NonPlayerAircraft aircraft(1, nullptr, nullptr, nullptr);
    aircraft.SetId(IdOf(2, 4, 0));
    AirPredictor p(&aircraft, nullptr);
    p.PreStartInitialize();
    struct Case {
        uint32_t ahead;  // a state 600 ms ahead is not applied, but counts
        uint8_t flags;
        bool gear, mirrored;
    };
    uint32_t stamp = link.now - 100;
    // Bit 2 is the gear and bit 4 the mirrored state, so 6 sets both. The last two cases are too
    // far ahead to be applied, yet both flags have to follow them.
    for (const Case& c : {Case{0, 0, false, false}, Case{0, 6, true, true}, Case{0, 2, true, false},
                          Case{600, 4, false, true}, Case{700, 0, false, false}}) {
        // Stamps have to rise or the state is ignored: the near ones are 99, 98 and 97 ms in the
        // past, the far ones 600 and 700 ms ahead.
        stamp = c.ahead ? link.now + c.ahead : stamp + 1;
        p.ReceiveUpdate(StateMessage(aircraft.Id(), stamp, At(0, 0, 0), Mat3x3(), c.flags));
        EXPECT_EQ(aircraft.GearDown(), c.gear) << int(c.flags);
        EXPECT_EQ(aircraft.Flags().HasState(WOFlags::kOnGround), c.mirrored) << int(c.flags);
    }
}

// Records what a carrier's traffic control hears of its deck's moves.
class Deck : public CombatServices {
public:
    // Registers itself as the one receiver of combat calls, and the destructor takes it out again.
    // A test declares it before its ships, so it outlives them.
    Deck() { SetCombatServices(this); }
    ~Deck() override { SetCombatServices(nullptr); }
    void CarrierMoved(CATC*, const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading,
                      float pitch, float roll) override {
        // Keeps copies of the positions, not the pointers, because the private frame is moved to
        // the ship after the call and would then show the new place.
        from.push_back(oldFrame->Position());
        to.push_back(newFrame->Position());
        // Stored as x heading, y pitch and z roll; the tests read the turns back in that order.
        turns.push_back({heading, pitch, roll});
    }
    std::vector<WOPosition> from, to;
    std::vector<motion::Vec> turns;
};

TEST_F(Predictors, ShipControlsSteerFromThePrivateFrameThenMoveItToTheShip) {
    Deck deck;
    Ship ship(40, nullptr, nullptr, nullptr);
    ship.SetId(IdOf(1, 9, 0));
    int control = 0;
    // Any address that is not null will do: Deck never looks at the control it is handed.
    ship.SetCarrierControl(reinterpret_cast<CATC*>(&control));
    ship.Position() = At(3000, 4000, 0);
    ShipPredictor p(&ship, nullptr);
    EXPECT_EQ(p.PrivateFrame().Position(), At(3000, 4000, 0));
    // Moves the ship but not the predictor's frame, so the two places reported to the deck differ
    // by 10 m.
    ship.Position() = At(3010, 4000, 0);
    const int32_t values[3] = {0, ShipPredictor::EncodeControl(-0.002f), ShipPredictor::EncodeControl(0.01f)};
    p.ReceiveControls(values);
    ASSERT_EQ(deck.from.size(), 1u);
    EXPECT_EQ(deck.from[0], At(3000, 4000, 0));
    EXPECT_EQ(deck.to[0], At(3010, 4000, 0));
    EXPECT_FLOAT_EQ(deck.turns[0].y, -0.002f);
    EXPECT_FLOAT_EQ(deck.turns[0].z, 0.01f);
    // The frame has caught up with the ship, so the next controls would be measured from here.
    EXPECT_EQ(p.PrivateFrame().Position(), At(3010, 4000, 0));
    // A frame never placed (x below one unit) takes the ship first.
    Ship other(40, nullptr, nullptr, nullptr);
    other.SetCarrierControl(reinterpret_cast<CATC*>(&control));
    ShipPredictor q(&other, nullptr);
    other.Position() = At(500, 0, 0);
    q.ReceiveControls(values);
    // Starting from the unplaced frame would have reported a jump of 500 m to the deck.
    EXPECT_EQ(deck.from[1], At(500, 0, 0));
}

TEST_F(Predictors, AShipsControlsMessageReachesItsPredictorOnlyWhenTheShipIsRemote) {
    Deck deck;
    int control = 0;
    // Built as the database builds them: the controller's room first.
    alignas(std::max_align_t) unsigned char room[sizeof(ShipPredictor)];
    // The ship is given the address before a predictor lives there, so no message may reach it
    // until the placement new below has run.
    Ship ship(40, reinterpret_cast<ControlObject*>(room), nullptr, nullptr);
    ship.SetId(IdOf(2, 9, 0));
    ship.SetCarrierControl(reinterpret_cast<CATC*>(&control));
    ship.Position() = At(3000, 4000, 0);
    // Building the predictor also makes the ship remote, which the first message needs to get
    // through.
    auto* predictor = new (room) ShipPredictor(&ship, nullptr);
    uint8_t payload[12];
    const int32_t values[3] = {0, 0, ShipPredictor::EncodeControl(0.02f)};
    std::memcpy(payload, values, sizeof payload);
    ship.ReceiveMessage(NetMessage(netwire::kShipControls, ship.Id(), link.now, payload, 12, false));
    ASSERT_EQ(deck.turns.size(), 1u);
    EXPECT_FLOAT_EQ(deck.turns[0].z, 0.02f);
    // A payload of another length is dropped before it is read.
    ship.ReceiveMessage(NetMessage(netwire::kShipControls, ship.Id(), link.now, payload, 8, false));
    EXPECT_EQ(deck.turns.size(), 1u);
    // A ship simulated here steers itself.
    ship.Flags().SetState(WOFlags::kLocal, true);
    // The same message that was obeyed above, so only the local flag can be the reason that it is
    // dropped now.
    ship.ReceiveMessage(NetMessage(netwire::kShipControls, ship.Id(), link.now, payload, 12, false));
    EXPECT_EQ(deck.turns.size(), 1u);
    // Built in place, so it is destroyed by hand and not deleted, while the ship it refers to
    // still exists.
    predictor->~ShipPredictor();
}

TEST_F(Predictors, DetectionsAndRadarGoOutOnlyForAHumanPlayersAircraftOfAnotherSide) {
    struct Case {
        bool player;
        int otherSide;
        bool sends;
    };
    // The object is on side 1. The second case fails on the side alone and the third on the player
    // flag alone, so each condition is tested by itself.
    for (const Case& c : {Case{true, 2, true}, Case{true, 1, false}, Case{false, 2, false}}) {
        link.sent.clear();
        object.Flags().SetState(WOFlags::kPlayer, c.player);
        AirPredictor p(&object, nullptr);
        wotest::Thing detector{1, nullptr, nullptr, nullptr};
        detector.SetId(IdOf(c.otherSide, 8, 1));
        Group group;
        group.SetId(IdOf(c.otherSide, 8, WOID::kGroupMember));
        group.AddMember(&detector);
        p.DetectedBy(&detector, 5);
        // Null detectors and groups are passed over in silence, so four calls give two messages at
        // most.
        p.DetectedBy(nullptr, 5);
        p.RadarSignal(&group);
        p.RadarSignal(nullptr);
        // Takes the member out while both the group and the detector still exist.
        group.RemoveMember(&detector);
        ASSERT_EQ(link.sent.size(), c.sends ? 2u : 0u) << c.player << c.otherSide;
        if (!c.sends) continue;
        EXPECT_EQ(link.sent[0].type, netwire::kDetected);
        // The message is addressed to the aircraft that was seen; who saw it stands in the
        // payload.
        EXPECT_EQ(link.sent[0].object, object.Id());
        EXPECT_EQ(link.sent[0].time, link.now);
        EXPECT_EQ(netwire::Get<uint32_t>(link.sent[0].payload.data()), detector.Id().Word());
        EXPECT_EQ(netwire::Get<int32_t>(link.sent[0].payload.data() + 4), 5);
        EXPECT_EQ(link.sent[1].type, netwire::kRadarSignal);
        // The radar message names the group's member, not the group whose signal was passed in.
        EXPECT_EQ(netwire::Get<uint32_t>(link.sent[1].payload.data()), detector.Id().Word());
    }
}

TEST(PredictorFactories, ASizeQueryBuildsNothingAndMemoryBuildsAPredictor) {
    const ControllerFactory factories[] = {&Create_PredictorBase, &Create_AirPredictor, &Create_ShipPredictor,
                                           &Create_GroundPredictor, &Create_WeaponPredictor};
    predtest::Link link;
    for (ControllerFactory f : factories) {
        int size = 0;
        alignas(std::max_align_t) unsigned char memory[1024];
        // A size pointer makes the call a query: the size is written and nothing is built, even
        // though memory was given.
        EXPECT_EQ(f(1, &size, memory, nullptr, nullptr), nullptr);
        ASSERT_GT(size, 0);
        ASSERT_LE(size, static_cast<int>(sizeof memory));
        EXPECT_EQ(f(1, nullptr, nullptr, nullptr, nullptr), nullptr);
        wotest::Thing owner{1, nullptr, nullptr, nullptr};
        ControlObject* c = f(1, nullptr, memory, &owner, nullptr);
        // The controller has to begin exactly at the memory it was given, since the ship is handed
        // that address as its controller.
        ASSERT_EQ(static_cast<void*>(c), static_cast<void*>(memory));
        EXPECT_EQ(c->Kind(), kControlPredictor);
        EXPECT_FALSE(owner.IsLocal());
        // The memory is a local array, so the controller is ended by hand before its owner goes
        // out of scope.
        c->~ControlObject();
    }
}

// ---- ghosts

class Ghosts : public ::testing::Test {
protected:
    Ghosts() {
        object.SetId(IdOf(1, 2, 0));
        object.Position() = At(100, 200, 300);
        object.SetOrientation(Yaw(0));
    }

    // Flies the object along row A at speed (m/ms), updating the ghost each
    // frame; the stamps of the states sent.
    std::vector<uint32_t> Fly(Ghost& ghost, uint32_t from, uint32_t to, double speed, uint32_t frame = 20) {
        std::vector<uint32_t> stamps;
        const WOPosition start = object.Position();
        // The end is included: 1000 to 1100 in steps of 20 makes six updates.
        for (uint32_t t = from; t <= to; t += frame) {
            // Computed from the start each time, so the rounding to 1/256 does not add up over a
            // long flight.
            object.Position() = At(MetresX(start) + speed * (t - from), start.y.Raw() / 256.0, start.z.Raw() / 256.0);
            // A send is noticed by the growth of the link's list; the ghost takes its time from
            // the argument, so the link's clock is left alone.
            const size_t before = link.sent.size();
            ghost.Update(t);
            if (link.sent.size() > before) stamps.push_back(t);
        }
        return stamps;
    }

    predtest::Link link;
    wotest::Thing object{1, nullptr, nullptr, nullptr};
};

TEST_F(Ghosts, ANewGhostSendsOnItsFirstTwoUpdates) {
    Ghost ghost(&object);
    const std::vector<uint32_t> stamps = Fly(ghost, 1000, 1100, 0.0);
    // Without Start the ghost has nothing to compare with, so it sends although the object stands
    // still. From the third update on it is quiet.
    EXPECT_EQ(stamps, (std::vector<uint32_t>{1000, 1020}));
}

TEST_F(Ghosts, FlyingStraightSendsAboutEveryFiveSeconds) {
    Ghost ghost(&object);
    ghost.Start(1000);
    const std::vector<uint32_t> stamps = Fly(ghost, 1000, 21000, 0.2);
    ASSERT_GE(stamps.size(), 4u);
    ASSERT_LE(stamps.size(), 6u);
    // The first state once the object drifts 3 m from its start.
    EXPECT_EQ(stamps[0], 1020u);
    // Starts with the second gap, because the first comes while the ghost's model is still
    // learning the speed.
    for (size_t i = 2; i < stamps.size(); ++i) {
        EXPECT_GT(stamps[i] - stamps[i - 1], Ghost::kLongestInterval);
        // The limit has to be exceeded, not just reached, and is only looked at once a frame. With
        // 20 ms frames a state follows after 5020 ms, not 5000.
        EXPECT_LE(stamps[i] - stamps[i - 1], Ghost::kLongestInterval + 20);
    }
}

TEST_F(Ghosts, ATurnOfOneAndAHalfDegreesSendsAndHalfADegreeDoesNot) {
    // Both directions are tried, as a turn to the left must count like one to the right.
    for (double degrees : {0.5, 1.5, -1.5}) {
        link.sent.clear();
        object.SetOrientation(Yaw(0));
        object.Position() = At(100, 200, 300);
        Ghost ghost(&object);
        ghost.Start(1000);
        Fly(ghost, 1000, 1100, 0.0);
        // Six quiet frames show that standing still sends nothing, so a state sent after this
        // comes from the turn.
        ASSERT_TRUE(link.sent.empty());
        object.SetOrientation(Yaw(degrees));
        ghost.Update(1120);
        EXPECT_EQ(link.sent.size(), std::fabs(degrees) > 1 ? 1u : 0u) << degrees;
    }
}

TEST_F(Ghosts, ASecondUpdateInTheMillisecondOfASendSendsNothing) {
    Ghost ghost(&object);
    ghost.Start(1000);
    ghost.Update(1050);
    EXPECT_TRUE(link.sent.empty());
    // Five seconds without a state: one goes out though nothing moved.
    ghost.Update(6000);
    EXPECT_TRUE(link.sent.empty());
    ghost.Update(6001);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_TRUE(ghost.SentThisFrame());
    ghost.Update(6001);
    EXPECT_EQ(link.sent.size(), 1u);
    // Not even when the object jumps within that millisecond; the next
    // one sends.
    object.Position() = At(110, 200, 300);
    ghost.Update(6001);
    EXPECT_EQ(link.sent.size(), 1u);
    // The jump was held back, not forgotten: the ghost compares again in the next millisecond and
    // finds the object 10 m away.
    ghost.Update(6002);
    EXPECT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(ghost.LastSent(), 6002u);
}

TEST_F(Ghosts, WithoutAConnectionNothingHappens) {
    link.connected = false;
    Ghost ghost(&object);
    // At 0.5 m/ms the object moves 10 m a frame, far enough to send if there were a connection.
    Fly(ghost, 1000, 1100, 0.5);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(ghost.LastSent(), 0u);
    // The ghost's model stays empty as well, since it may only hold states that were really sent.
    EXPECT_EQ(ghost.Predictor().Samples(), 0);
}

TEST_F(Ghosts, TheExpertThresholdsAllowSixMetresAndTwoDegrees) {
    Ghost ghost(&object);
    ghost.SetPositionThreshold(6);
    ghost.SetAngleThreshold(2);
    // Kept squared, 6 * 6 = 36, so distances can be compared without a root. The angle is kept as
    // its cosine, cos 2 degrees = 0.99939, so a smaller value means a larger turn.
    EXPECT_FLOAT_EQ(ghost.PositionThreshold(), 36.0f);
    EXPECT_NEAR(ghost.AngleThreshold(), 0.99939083, 1e-7);
    ghost.Start(1000);
    struct Step {
        double x, degrees;
        bool sends;
    };
    uint32_t t = 1000;
    // The object starts at x = 100: 5 m off and a turn of 1.5 degrees would both send with the
    // default limits but stay inside these, while 7 m is outside.
    for (const Step& s : {Step{105, 0, false}, Step{100, 1.5, false}, Step{107, 0, true}}) {
        object.Position() = At(s.x, 200, 300);
        object.SetOrientation(Yaw(s.degrees));
        const size_t before = link.sent.size();
        ghost.Update(t += 20);
        EXPECT_EQ(link.sent.size() > before, s.sends) << s.x << " " << s.degrees;
    }
}

TEST_F(Ghosts, TheStateSentIsTheObjectsAndFeedsTheGhostsOwnModel) {
    NonPlayerAircraft aircraft(1, nullptr, nullptr, nullptr);
    aircraft.SetId(IdOf(2, 5, 1));
    aircraft.Position() = At(-50, 60, 700);
    aircraft.SetOrientation(Yaw(45));
    aircraft.Orient()->SetAuxA(3.5f);
    aircraft.SetGearDown(true);
    // Cleared so that the gear is the only bit set and the flags can be compared as a whole.
    aircraft.Flags().SetState(WOFlags::kOnGround, false);
    Ghost ghost(&aircraft);
    ghost.Update(2000);
    ASSERT_EQ(link.sent.size(), 1u);
    const auto& sent = link.sent[0];
    EXPECT_EQ(sent.type, netwire::kObjectState);
    EXPECT_EQ(sent.object, aircraft.Id());
    EXPECT_EQ(sent.time, 2000u);
    netwire::ObjectState state;
    ASSERT_TRUE(netwire::ReadState(sent.payload.data(), static_cast<int>(sent.payload.size()), &state));
    EXPECT_EQ(state.position[0], At(-50, 60, 700).x.Raw());
    EXPECT_EQ(state.position[2], At(-50, 60, 700).z.Raw());
    EXPECT_FLOAT_EQ(state.matrix[1], Yaw(45).m[0][1]);
    EXPECT_EQ(state.auxA, 3.5f);
    EXPECT_EQ(state.flags, statebits::kGearDown);
    EXPECT_EQ(ghost.LastSent(), 2000u);
    EXPECT_EQ(ghost.Predictor().Samples(), 1);
    // The ghost has put the state it sent into its own model, so it extrapolates from the same
    // sample as the receiver.
    EXPECT_EQ(ghost.Predictor().PositionSample(0), aircraft.Position());
}

// The receiving end's predictor, fed the ghost's states, draws the object
// where the ghost believes it is.
TEST_F(Ghosts, TheReceiverFollowsTheGhostsBelief) {
    Ghost ghost(&object);
    ghost.Start(1000);
    wotest::Thing remote{1, nullptr, nullptr, nullptr};
    remote.SetId(object.Id());
    remote.Position() = object.Position();
    remote.SetOrientation(Yaw(0));
    AirPredictor receiver(&remote, nullptr);
    link.now = 1000;
    // Both ends start at 1000 from the same place, so that later differences come from the flight
    // alone.
    receiver.PreStartInitialize();
    double worst = 0;
    for (uint32_t t = 1000; t <= 12000; t += 20) {
        // A level turn of 3 degrees a second at 0.2 m/ms.
        const double heading = 3.0 * (t - 1000) / 1000.0;
        object.SetOrientation(Yaw(heading));
        // Radius is speed over turn rate: 200 m/s divided by 0.05236 rad/s gives about 3820 m.
        const double r = 0.2 * 1000 / (3.0 * 3.14159265 / 180);
        const double a = heading * 3.14159265 / 180;
        object.Position() = At(100 + r * std::sin(a), 200 + r * (1 - std::cos(a)), 300);
        const size_t before = link.sent.size();
        link.now = t;
        ghost.Update(t);
        // Passes on only what this frame added to the list; older states would be refused for
        // their stamps.
        for (size_t i = before; i < link.sent.size(); ++i) {
            const auto& s = link.sent[i];
            receiver.ReceiveUpdate(NetMessage(s.type, s.object, s.time, s.payload.data(),
                                              static_cast<int>(s.payload.size()), false));
        }
        // The move comes a frame after the stamp, because a state received now is not taken from
        // the queue until the clock has passed it.
        link.now = t + 20;  // the next frame on the other machine
        receiver.Move();
        // The first half second is left out, while the models have too few samples to follow a
        // turn.
        if (t > 1500) {
            const motion::Vec d = motion::Metres(remote.Position(), object.Position());
            worst = std::fmax(worst, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
    }
    // Within the ghost's 3 m plus a frame's flight (4 m).
    EXPECT_LT(worst, 3.0 + 0.2 * 20 + 0.5);
    // The flight has 551 frames, so the ghost must stay silent in most of them.
    EXPECT_LT(link.sent.size(), 120u);
}

}  // namespace
