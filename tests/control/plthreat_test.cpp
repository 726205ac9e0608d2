// The player's threat intake: the three radar-warning lists, their expiry,
// the groups and contacts they feed and the threat tones they start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "control/pldamage.h"
#include "tests/control/aitest.h"
#include "tests/control/playertest.h"
#include "tests/world/armed.h"
#include "tests/world/worldtest.h"
#include "tools/damage/dmgwriter.h"
#include "world/flight.h"
#include "world/creation.h"
#include "world/weapon.h"

namespace {

constexpr uint16_t kSearchSite = 211;  // a hostile ground site with a short radar
constexpr uint16_t kBandit = 213;      // an aircraft
constexpr uint16_t kMissile = 214;     // a homing missile

// SetArc takes an array of four angles, and both radar types use the same one, so the two differ
// in range and not in coverage.
constexpr float kDegrees[4] = {30, 30, 30, 30};

class ThreatTest : public playertest::PlayerTest {
protected:
    void TearDown() override {
        // Member 0 is removed until none is left because the list shortens with each removal. The
        // groups are emptied before the base fixture goes down, and freed only after it, so
        // nothing in that teardown meets a freed group or one that still lists objects.
        for (auto& g : groups)
            while (g->Count()) g->RemoveMember(g->Member(0));
        PlayerTest::TearDown();
        groups.clear();
    }
    void AddProperties(objprop::Database& db) override {
        // The range goes into the type's first arc, which is what makes the site and the bandit
        // able to detect. The missile below gets no arc.
        auto add = [&](int kind, uint16_t type, int category, int subcategory, int32_t range) {
            objprop::Record& r = db.Add(kind, type);
            r.SetNames("thing");
            r.SetClass(category, subcategory, 0, true);
            r.base().hitPoints = 100;
            EXPECT_TRUE(r.SetArc(0, range, 0, kDegrees)) << type;
        };
        add(5, kSearchSite, WOFlags::kGroundForce, 1, 40000);
        add(3, kBandit, WOFlags::kAircraft, 1, 60000);
        objprop::Record& m = db.Add(10, kMissile);
        m.SetNames("missile");
        m.SetClass(WOFlags::kWeapon, 2, 1, false);
    }
    void AddTypes(wodtable::Table& types) override {
        for (uint16_t type : {kSearchSite, kBandit})
            types.Add({type, {"Create_ArmedObject", "", "", "", "", "", ""}});
        types.Add({kMissile, {"Create_Weapon", "", "", "", "", "", ""}});
    }
    WorldObject* Object(uint16_t type, int side, float x) {
        // This is a variable shared with the armed object helper. Clearing it keeps stores set up
        // for an earlier object from ending up on this one.
        armed::nextStores = {};
        WOInit init;
        init.SetType(type);
        init.id.Set(1, side, type, 0);
        init.controllerIndex = -1;
        WorldObject* o = wod->Create(init.type, init.controllerIndex, 0, &init);
        // A failed creation is reported here and null is returned. The position is then skipped so
        // that the test fails and does not crash on this line.
        EXPECT_NE(o, nullptr);
        if (o) o->Position() = worldtest::At(int32_t(x), 2000, 10);
        return o;
    }
    // The fixture keeps ownership, and the returned pointer is good until TearDown. Numbers follow
    // the count of groups made so far, so no two groups of a test share one. Flights need a class
    // of their own; other kinds use the plain test group.
    WOGroup* Group(int kind, int side, uint16_t type, std::vector<float> xs) {
        const int number = int(groups.size()) + 1;
        if (kind == WOGroup::kFlight) groups.push_back(std::make_unique<worldtest::TestFlight>(kind, side, number));
        else groups.push_back(std::make_unique<worldtest::TestGroup>(kind, side, number));
        for (float x : xs) groups.back()->AddMember(Object(type, side, x));
        return groups.back().get();
    }
    static std::vector<WorldObject*> List(const PlayerControl* p, int list) {
        std::vector<WorldObject*> out;
        // Entries are copied as Threat reports them, nulls included, so a comparison also checks
        // the places of dead emitters.
        for (int i = 0; i < p->ThreatCount(list); ++i) out.push_back(p->Threat(list, i));
        return out;
    }
    static bool Has(std::vector<WorldObject*> v, const WorldObject* o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    }
    static std::vector<WorldObject*> Contacts(const PlayerControl* p) {
        std::vector<WorldObject*> out;
        for (int i = 0; i < p->ContactCount(); ++i) out.push_back(p->Contact(i));
        return out;
    }
    // The tone times are compared as signed integers, so the clock's value is converted once here.
    static int Now() { return static_cast<int>(GameClock::GameTime()); }

    std::vector<std::unique_ptr<WOGroup>> groups;
};

TEST_F(ThreatTest, AHostileDetectorIsListedOnceAndStartsItsSearchTone) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WOGroup* sites = Group(WOGroup::kLegion, 2, kSearchSite, {3000});
    WOGroup* bandits = Group(WOGroup::kFlight, 2, kBandit, {5000});
    WOGroup* friends = Group(WOGroup::kLegion, 1, kSearchSite, {4000});
    WorldObject* site = sites->Member(0);
    WorldObject* bandit = bandits->Member(0);
    // The time is read before any signal arrives, because the tone times are checked to the
    // millisecond against it.
    const int now = Now();

    p->DetectedBy(site, 7);
    // A radar reports its contact again and again. The second report must refresh the entry and
    // not take another place in the list.
    p->DetectedBy(site, 7);
    EXPECT_EQ(List(p, PlayerControl::kSearchList), (std::vector<WorldObject*>{site})) << "once";
    // Entries 0 to 2 are the air tones for search, lock and launch, and 3 to 5 the ground tones in
    // the same order. A ground site therefore sets entry 3 and leaves entry 0 untouched.
    EXPECT_EQ(p->threatToneTime_[3], now + 3000) << "the ground search tone";
    EXPECT_EQ(p->threatToneTime_[0], 0);
    // One detected member brings its whole group into the hostile list. The bandits are not in it
    // yet, since nobody of theirs has detected the player.
    ASSERT_EQ(p->HostileGroupCount(), 1);
    EXPECT_EQ(p->HostileGroup(0), sites);
    EXPECT_EQ(Contacts(p), (std::vector<WorldObject*>{site}));

    p->DetectedBy(bandit, 7);
    EXPECT_EQ(p->threatToneTime_[0], now + 3000) << "the air search tone";
    ASSERT_EQ(p->AirContactCount(), 1);
    EXPECT_EQ(p->AirContact(0), bandit);

    // The own side's radars are no threat.
    p->DetectedBy(friends->Member(0), 7);
    // The count stays at 2, the site and the bandit: a detector of the player's own side is turned
    // away before it can become a threat or a contact.
    EXPECT_EQ(p->ThreatCount(PlayerControl::kSearchList), 2);
    EXPECT_FALSE(Has(Contacts(p), friends->Member(0)));
    EXPECT_EQ(p->ThreatCount(PlayerControl::kTrackList), 0);
    EXPECT_EQ(p->ThreatCount(PlayerControl::kLaunchList), 0);
}

TEST_F(ThreatTest, AFlightsRadarLockReachesThePlayerAsItsFirstMember) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WOGroup* bandits = Group(WOGroup::kFlight, 2, kBandit, {5000, 5200});
    WOGroup* sites = Group(WOGroup::kLegion, 2, kSearchSite, {3000});
    const int now = Now();
    // What an attacking flight does: the target's flight relays it.
    flight.RelayRadarSignal(bandits, owner);
    // The flight has two aircraft, yet only its first member stands for the lock in the list.
    EXPECT_EQ(List(p, PlayerControl::kTrackList), (std::vector<WorldObject*>{bandits->Member(0)}));
    EXPECT_EQ(p->threatToneTime_[1], now + 3000) << "the air lock tone";
    p->RadarSignal(sites);
    EXPECT_EQ(p->threatToneTime_[4], now + 3000) << "the ground lock tone";
    EXPECT_EQ(p->ThreatCount(PlayerControl::kTrackList), 2);
    // A lock goes to the track list alone. It does not imply an entry in the search list.
    EXPECT_EQ(p->ThreatCount(PlayerControl::kSearchList), 0);
    // The own flight's group, or none, illuminates nothing.
    p->RadarSignal(&flight);
    p->RadarSignal(nullptr);
    EXPECT_EQ(p->ThreatCount(PlayerControl::kTrackList), 2);
}

TEST_F(ThreatTest, ALauncherIsListedWhileItsMissileFliesAtThePlayer) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WorldObject* site = Group(WOGroup::kLegion, 2, kSearchSite, {3000})->Member(0);
    // The site is passed as the launcher and the player's aircraft as the target. The intake needs
    // both: the target tells it that the missile matters, the launcher is what it lists.
    auto* missile = dynamic_cast<Weapon*>(CreateWeapon(kMissile, worldtest::At(3000, 2000, 100),
                                                       aitest::LevelNorth(), site, owner, {}, WOID(), 1));
    ASSERT_NE(missile, nullptr);
    ASSERT_EQ(missile->Launcher(), site);
    const int now = Now();
    // The call is given no missile; it has to find the one in flight by itself.
    p->TrackIncomingWeapons();
    EXPECT_EQ(List(p, PlayerControl::kLaunchList), (std::vector<WorldObject*>{site}));
    EXPECT_EQ(p->threatToneTime_[5], now + 3000) << "the ground launch tone";
    EXPECT_TRUE(Has(Contacts(p), site));

    // A launch stays listed 3 s after its missile last flew at the player.
    missile->SetTarget(nullptr);
    p->TrackIncomingWeapons();
    // ExpireThreats is given the time, so the limit can be tested to the millisecond without
    // moving the clock: 2999 ms keeps the entry, 3000 ms drops it.
    p->ExpireThreats(now + 2999);
    EXPECT_EQ(p->ThreatCount(PlayerControl::kLaunchList), 1);
    p->ExpireThreats(now + 3000);
    EXPECT_EQ(p->ThreatCount(PlayerControl::kLaunchList), 0);
}

TEST_F(ThreatTest, ListsForgetAfterFifteenSecondsAndDeadEmittersReadNull) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WOGroup* sites = Group(WOGroup::kLegion, 2, kSearchSite, {3000, 3200});
    const int now = Now();
    p->DetectedBy(sites->Member(0), 7);
    p->DetectedBy(sites->Member(1), 7);
    sites->Member(1)->Flags().SetStatusBits(WOFlags::kDead);
    // A dead emitter keeps its place and its share of the count until it expires, but reads as
    // null. Anyone who walks the list has to check each entry.
    EXPECT_EQ(List(p, PlayerControl::kSearchList), (std::vector<WorldObject*>{sites->Member(0), nullptr}));
    // An index equal to the count reads as null, as does a list number out of range, and a bad
    // list number counts as empty. Callers need no range check of their own.
    EXPECT_EQ(p->Threat(PlayerControl::kSearchList, 2), nullptr);
    EXPECT_EQ(p->Threat(7, 0), nullptr);
    EXPECT_EQ(p->ThreatCount(-1), 0);
    // Search entries last five times as long as launches: 14999 ms still keeps both, the dead one
    // included, and 15000 ms drops both.
    p->ExpireThreats(now + 14999);
    EXPECT_EQ(p->ThreatCount(PlayerControl::kSearchList), 2);
    p->ExpireThreats(now + 15000);
    EXPECT_EQ(p->ThreatCount(PlayerControl::kSearchList), 0);
}

// The warning receiver's table: every system takes 4 points.
class DamagedReceiverTest : public ThreatTest {
protected:
    void SetUp() override {
        ThreatTest::SetUp();
        // Into the data folder the world's fixture searches.
        const char* data = std::getenv("VEXDATA");
        // The base SetUp has to run first, since the folder is looked up through this variable.
        // The table must be written before a test calls Make, so that the player can find it.
        ASSERT_NE(data, nullptr);
        dmgwriter::Table table;
        for (auto& system : table) system = {4, {2.5, 2.5, 2.5}};
        std::string error;
        ASSERT_TRUE(dmgwriter::TableArchive(table).Write(std::string(data) + "/dmgtbl.nob", &error)) << error;
    }
};

TEST_F(DamagedReceiverTest, ADestroyedReceiverHearsNothing) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    // Without a loaded table the hits below would prove nothing, so the test stops here if the
    // file was not picked up.
    ASSERT_TRUE(p->Damage().HasTable());
    // Hits are aimed at the receiver until it is fully destroyed, at most 8 of them. The assertion
    // after the loop stops the test if that was not enough.
    for (int i = 0; i < 8 && p->Damage().SystemPercent(PlayerDamage::kWarningReceiver) < 100; ++i)
        p->Damage().RandomHit(4, 100000, PlayerDamage::kWarningReceiver);
    ASSERT_EQ(p->Damage().SystemPercent(PlayerDamage::kWarningReceiver), 100);
    WOGroup* sites = Group(WOGroup::kLegion, 2, kSearchSite, {3000});
    WorldObject* site = sites->Member(0);
    CreateWeapon(kMissile, worldtest::At(3000, 2000, 100), aitest::LevelNorth(), site, owner, {}, WOID(), 1);
    // All three ways in are tried: a detection, a group's lock and a missile in flight. Each would
    // fill a list and start a tone with a working receiver, as the tests above show.
    p->DetectedBy(site, 7);
    p->RadarSignal(sites);
    p->TrackIncomingWeapons();
    for (int list = 0; list < PlayerControl::kThreatLists; ++list) EXPECT_EQ(p->ThreatCount(list), 0) << list;
    for (int tone : p->threatToneTime_) EXPECT_EQ(tone, 0);
    // The contacts stay empty too, so a deaf receiver also keeps its emitters off the player's
    // contact list.
    EXPECT_EQ(p->ContactCount(), 0);
}

}  // namespace
