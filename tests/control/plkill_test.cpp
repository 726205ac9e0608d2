// A hit of the player's weapon: a dead target leaves the target list, and a
// wingman of the player's flight hears the hit or the kill called to him.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "control/playerctl.h"
#include "tests/control/playertest.h"
#include "campaign/campaign.h"
#include "cockpit/avionics.h"
#include "shell/weapprop.h"
#include "world/factory.h"
#include "world/radio.h"
#include "world/weapon.h"

namespace {

// Reports weapon hits to the player's controller and checks what follows: the call a listening
// wingman gets and the change to the target list. The fixture builds the wingman through the type
// table, whose row names the factory that makes the listener, and puts him in the player's flight.
// For the call, WeaponLockedOn weighs the weapon's own target as well as the object passed in, so
// the tests for it aim the weapon first. The avionics tests further down fill the inputs by hand,
// except the last, which lets the avionics read the live player.
constexpr uint16_t kWingman = 95, kShip = 96;

// A wingman's controller that notes the calls it is given.
class ListeningWingman : public AIBase {
public:
    ListeningWingman(WorldObject*, WOInit*) {}
    void ReceiveRadioCall(WorldObject* speaker, int messageId, float channel) override {
        heard.emplace_back(speaker, messageId, channel);
    }
    // Static because the factory builds the listener and the tests hold no typed pointer to it.
    // The log outlives each wingman, so it has to be emptied before a new count.
    static inline std::vector<std::tuple<WorldObject*, int, float>> heard;
};

}  // namespace

// Reached by name: the wingman's row in AddTypes holds this function's name as text, so the two
// have to change together. It stands outside the unnamed namespace, which would give it internal
// linkage.
extern "C" ControlObject* Create_KillCallWingman(uint16_t, int* sizeOut, void* memory, WorldObject* owner, WOInit* init) {
    return controldetail::Make<ListeningWingman>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_KillCallWingman);

namespace {

class KillCall : public playertest::PlayerTest {
protected:
    void AddProperties(objprop::Database& db) override {
        objprop::Record& wingman = db.Add(3, kWingman);
        wingman.SetNames("wingman");
        wingman.SetClass(WOFlags::kAircraft, 1, 0, false);
        wingman.base().hitPoints = 100;
        objprop::Record& ship = db.Add(5, kShip);
        ship.SetNames("ship");
        ship.SetClass(WOFlags::kNaval, 1, 0, false);
        ship.base().hitPoints = 100;
    }
    void AddTypes(wodtable::Table& types) override {
        types.Add({kWingman, {"Create_TestObject", "", "", "", "Create_KillCallWingman", "", ""}});
        types.Add({kShip, {"Create_TestObject", "", "", "", "", "", ""}});
    }
    void SetUp() override {
        PlayerTest::SetUp();
        ListeningWingman::heard.clear();
        player = Make(0, 0, 2000, 150, true);
        ASSERT_NE(player, nullptr);
        wingman = World::Make(kWingman, true, 1);
        ASSERT_NE(wingman, nullptr);
        ASSERT_NE(wingman->Controller(), nullptr);
        flight.AddMember(wingman);
        // The weapon is built in the fixture's own buffer, so it must fit in those 512 bytes and
        // must not be deleted.
        weapon = static_cast<Weapon*>(Create_Weapon(wotest::kWeapon, nullptr, memory, nullptr, nullptr, nullptr));
        ASSERT_NE(weapon, nullptr);
    }
    void TearDown() override {
        // A direct destructor call, as the storage is a fixture member. The check is needed
        // because googletest runs TearDown even after a failed ASSERT in SetUp, when there may be
        // no weapon yet.
        if (weapon) weapon->~Weapon();
        PlayerTest::TearDown();
    }
    // Makes an object of side 2, against side 1 of the wingman. Death is just the status bit: no
    // damage is dealt, so the hit is judged by the flag alone.
    WorldObject* Enemy(uint16_t type, bool dead) {
        WorldObject* o = World::Make(type, false, 2);
        EXPECT_NE(o, nullptr);
        if (o && dead) o->Flags().SetStatusBits(WOFlags::kDead);
        return o;
    }
    // Returns the message numbers in the order they came and checks speaker and channel of each on
    // the way. An empty log passes those checks, so callers compare the returned list too.
    std::vector<int> Heard() const {
        std::vector<int> ids;
        for (const auto& [speaker, id, channel] : ListeningWingman::heard) {
            EXPECT_EQ(speaker, owner) << "the player calls it";
            EXPECT_EQ(channel, player->Com1Frequency());
            ids.push_back(id);
        }
        return ids;
    }

    PlayerControl* player = nullptr;
    WorldObject* wingman = nullptr;
    alignas(16) unsigned char memory[512];
    Weapon* weapon = nullptr;
};

TEST_F(KillCall, TheWingmanCallsTheKillByItsKindOrTheHit) {
    // The two aircraft rows differ in the dead flag alone, which turns the hit's 24708 into the
    // kill's 24707. Among the dead, the wreck gives 24705, the ship 24706, and the passive object
    // shares the aircraft's number.
    const struct {
        uint16_t type;
        bool dead;
        int call;
    } cases[] = {{wotest::kAircraft, true, 24707}, {wotest::kWreck, true, 24705}, {kShip, true, 24706},
                 {wotest::kPassive, true, 24707}, {wotest::kAircraft, false, 24708}};
    for (const auto& c : cases) {
        ListeningWingman::heard.clear();
        WorldObject* target = Enemy(c.type, c.dead);
        weapon->SetTarget(target);
        player->WeaponLockedOn(weapon, target);
        EXPECT_EQ(Heard(), std::vector<int>{c.call}) << c.type << (c.dead ? " dead" : " alive");
    }
}

TEST_F(KillCall, NoCallForAFriendAStrayWeaponOrAFlightOfOne) {
    WorldObject* friendly = World::Make(wotest::kAircraft, false, 1);
    // Dead and aimed at, the friendly differs from a called kill by its side alone. The log is not
    // emptied between the steps of this test, so a stray call would fail the later checks too.
    friendly->Flags().SetStatusBits(WOFlags::kDead);
    weapon->SetTarget(friendly);
    player->WeaponLockedOn(weapon, friendly);
    EXPECT_TRUE(Heard().empty()) << "a target of the player's side";

    WorldObject* enemy = Enemy(wotest::kAircraft, true);
    WorldObject* other = Enemy(wotest::kAircraft, false);
    weapon->SetTarget(other);
    player->WeaponLockedOn(weapon, enemy);
    EXPECT_TRUE(Heard().empty()) << "the weapon was aimed at another";
    player->WeaponLockedOn(nullptr, enemy);
    EXPECT_TRUE(Heard().empty()) << "no weapon";
    player->WeaponLockedOn(weapon, nullptr);
    EXPECT_TRUE(Heard().empty()) << "no target";

    // The aim is put right in the next step, which leaves the missing wingman as the reason for
    // silence.
    flight.RemoveMember(wingman);
    weapon->SetTarget(enemy);
    player->WeaponLockedOn(weapon, enemy);
    EXPECT_TRUE(Heard().empty()) << "nobody to call it";
}

// The dead target leaves the list and the entry after it becomes current;
// a kill elsewhere in the list keeps the current target.
TEST_F(KillCall, ADeadTargetLeavesTheListAndTheNextBecomesCurrent) {
    WorldObject* a = Enemy(wotest::kAircraft, false);
    WorldObject* b = Enemy(wotest::kAircraft, false);
    WorldObject* c = Enemy(wotest::kAircraft, false);
    WorldObject* list[] = {a, b, c};
    player->SetTargetList(list, 3);
    player->TargetSelect(1);
    ASSERT_EQ(player->CurrentTarget(), b);

    b->Flags().SetStatusBits(WOFlags::kDead);
    weapon->SetTarget(b);
    player->WeaponLockedOn(weapon, b);
    // From {a, b, c} at index 1 the list becomes {a, c}. The index stays 1, which now means c, and
    // the position is the index plus one.
    EXPECT_EQ(player->TargetListCount(), 2);
    EXPECT_EQ(player->CurrentTarget(), c) << "the next one";
    EXPECT_EQ(player->TargetPosition(), 2);

    a->Flags().SetStatusBits(WOFlags::kDead);
    // The weapon is still aimed at b, yet a leaves the list: removal follows the object passed in,
    // while the radio call also needs the aim to match. With a gone, c moves from index 1 to 0.
    player->WeaponLockedOn(weapon, a);
    EXPECT_EQ(player->TargetListCount(), 1);
    EXPECT_EQ(player->CurrentTarget(), c) << "an earlier kill keeps the current target";
    EXPECT_EQ(player->TargetAt(player->TargetIndex()), c);
    EXPECT_EQ(player->TargetPosition(), 1);

    c->Flags().SetStatusBits(WOFlags::kDead);
    player->WeaponLockedOn(weapon, c);
    EXPECT_EQ(player->TargetListCount(), 0);
    EXPECT_EQ(player->CurrentTarget(), nullptr);
    EXPECT_EQ(player->TargetIndex(), -1);

    // A living target hit stays.
    WorldObject* d = Enemy(wotest::kAircraft, false);
    player->SetTargetList(&d, 1);
    player->WeaponLockedOn(weapon, d);
    EXPECT_EQ(player->CurrentTarget(), d);
}

}  // namespace

// The avionics over the player's world: a bomb's reach from its record's
// reach speed and the fall time, kept for an unguided store only while
// attacking; the flight's traffic control as the approach station.
namespace {

constexpr uint16_t kGuidedBomb = 97, kDumbBomb = 98;

class WorldAvionics : public playertest::PlayerTest {
protected:
    void AddProperties(objprop::Database& db) override {
        // The bombs get property records but no rows in the type table, since the test reads flags
        // and guidance from the record and never creates a bomb object.
        auto bomb = [&](uint16_t type, int function, uint8_t guidance) {
            objprop::Record& r = db.Add(11, type);
            r.SetNames("bomb");
            r.SetClass(WOFlags::kWeapon, Weapon::kBomb, function, false);
            r.Set(WeaponProperty::kReachSpeed, int32_t{5});
            r.Set(WeaponProperty::kGuidance, guidance);
        };
        bomb(kGuidedBomb, 4, 4);
        bomb(kDumbBomb, 2, 1);
    }
};

TEST_F(WorldAvionics, ABombReachesByItsFallTime) {
    // Reach is the record's reach speed 5, times 400 guided or 33 unguided, times the fall time.
    // Over 14.28 that makes about 28560 and 2356, both beyond the 1128 between impact and target.
    // The unguided bomb outside an attack reaches 0 and gives no cue.
    const struct {
        uint16_t type;
        bool attack;
        float perSecond;  // reach per second of fall
    } cases[] = {{kGuidedBomb, false, 5 * 400.0f}, {kDumbBomb, true, 5 * 33.0f}, {kDumbBomb, false, 0.0f}};
    for (const auto& c : cases) {
        Avionics a;
        AvionicsObject target;
        target.object = owner;  // identity only
        target.position = WOPosition{Fint(300.0f), Fint(0.0f), Fint(0.0f)};
        AvionicsInputs in;
        in.gameTime = 1.0f;
        in.haveAircraft = true;
        in.speed = 100.0f;
        in.ownPosition = WOPosition{Fint(0.0f), Fint(0.0f), Fint(1000.0f)};
        in.currentTarget = &target;
        in.attack = c.attack;
        in.store.type = c.type;
        in.store.count = 2;
        in.store.flags = PropertyManager::Instance()->Get(c.type)->Flags();
        in.store.guidance = WeaponProperty(*PropertyManager::Instance()->Get(c.type)).Guidance();
        a.Update(in, nullptr);
        // Falling 1000 takes sqrt(2 * 1000 / 9.81), about 14.28. The expectations below are
        // computed from this value, hence the ASSERT.
        ASSERT_NEAR(a.fallValue, 14.28f, 0.01f);
        EXPECT_NEAR(a.reachValue, c.perSecond * a.fallValue, 0.5f) << c.type << " attack " << c.attack;
        // The impact lies 1428 ahead, the target 300: within reach or not.
        EXPECT_EQ(a.shootCue, c.perSecond * a.fallValue > 1128.0f) << c.type;
        EXPECT_EQ(a.inEnvelopeCue, a.shootCue);
    }
}

// Without a campaign, or a side table for the player's side, no kind is
// rated: the release radius stays 0.
TEST_F(WorldAvionics, NoCampaignRatesNothing) {
    const WOFlags bunker = WOFlags::FromObjectType(WOFlags::kGroundForce, 1, 0, false);
    EXPECT_EQ(Avionics::SideRating(bunker), 0.0f);
    Campaign::Create();
    EXPECT_EQ(Avionics::SideRating(bunker), 0.0f);
    // The campaign is global, and the callsign test at the end counts on there being none.
    Campaign::Destroy();
}

TEST_F(WorldAvionics, TheFlightsTrafficControlIsTheApproachStation) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    services.atc = &deck;
    WorldStations stations;
    EXPECT_EQ(stations.Nearest(0), &deck);
    EXPECT_EQ(stations.ById(7), &deck);
    EXPECT_EQ(stations.Nearest(1), nullptr) << "no base of its own: nothing nearer after it";
    EXPECT_FALSE(stations.RequestApproach(&deck)) << "a control without a base takes nobody";
    EXPECT_FALSE(stations.RequestApproach(nullptr));
    EXPECT_EQ(stations.Carrier(&deck), nullptr);
    EXPECT_EQ(stations.Carrier(nullptr), nullptr);
    // Both start at 1, so the zeros below prove that Deviations writes its outputs even without a
    // station.
    float glide = 1.0f, lineUp = 1.0f;
    stations.Deviations(nullptr, owner->Position(), glide, lineUp);
    EXPECT_EQ(glide, 0.0f);
    EXPECT_EQ(lineUp, 0.0f);

    // Approach steering asks it every update and never takes it.
    Avionics a;
    a.SetStations(&stations);
    AvionicsInputs in;
    in.haveAircraft = true;
    in.alternateSteering = true;
    for (int i = 1; i <= 4; ++i) {
        in.gameTime = 0.06f * float(i);
        a.Update(in, &stations);
    }
    // The deck turns each request down, so four updates later the steering is still in state 1 and
    // not active.
    EXPECT_EQ(a.approachState, 1);
    EXPECT_FALSE(a.approachActive);
    EXPECT_EQ(a.LandingShip(), nullptr);
}

}  // namespace

namespace {

// What the avionics read of the player's world: a wingman as the target is
// named by his callsign.
TEST_F(KillCall, TheAvionicsNameAWingmanTargetByHisCallsign) {
    // Update without arguments gathers its inputs from the world's globals, so the player under
    // test has to be the global one.
    ASSERT_EQ(g_PlayerControl, player);
    RadioDirector::AddCallsign(wingman, "Viper 2");
    ASSERT_STREQ(RadioDirector::CallsignOf(wingman), "VIPER 2");
    WorldObject* list[] = {wingman};
    player->SetTargetList(list, 1);
    Avionics a;
    a.Update();
    EXPECT_STREQ(a.targetName, "VIPER 2");
    EXPECT_TRUE(std::string(a.targetText).ends_with(" TGT1")) << a.targetText << ": the first of the list";
    EXPECT_EQ(a.releaseRadius, 0.0f) << "no campaign rates it";
    RadioDirector::FreeCallsigns();
}

}  // namespace
