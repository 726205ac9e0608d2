// The player's radar scan: what goes into the contacts, the groups it keeps
// and how the target list follows what is still seen.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cockpit/radarscan.h"
#include "control/sensor.h"
#include "tests/control/playertest.h"
#include "tests/world/armed.h"
#include "tests/world/worldtest.h"
#include "world/gridmgr.h"
#include "world/objman.h"
#include "campaign/theatdesc.h"

namespace {

// Runs the player's radar scan against a sensor model that detects whatever it is asked about, so
// a test decides what can be seen. Aircraft reach the scan through the model's flight list, ground
// groups through the object manager's grid. The scan turns both into contacts, sorts the ground
// groups and then trims the target list. Several tests scan repeatedly with one controller,
// because what is carried over from one scan to the next matters as much as the contacts. The last
// test passes the result on to the cockpit's picture.
constexpr uint16_t kSite = 201;    // a hostile ground site
constexpr uint16_t kBridge = 202;  // a fixed ground target
constexpr uint16_t kBandit = 203;  // an aircraft

const TheatreDesc kTheatre(1, 16383, 16383);

// Sees every group and lists the given flights to the air pass; remembers
// whether the radar channel was asked for.
class Sees : public SensorModel {
public:
    int DetectGroup(const Sensor& sensor, WOGroup*) override {
        radar.push_back(sensor.ChannelEnabled(Sensor::kRadar));
        // The same answer for every group, so a contact that is missing was left out by the scan
        // and not by the sensor.
        return 5;
    }
    void AirborneFlightsInRange(const Sensor&, int32_t, BlockList<WOGroup*>& out) override {
        // Range is ignored and repeats are passed on as given, which lets a test check that the
        // scan itself removes duplicates.
        for (WOGroup* g : flights) out.Append(g);
    }
    std::vector<WOGroup*> flights;
    std::vector<bool> radar;
};

class RadarScanTest : public playertest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        SetSensorModel(&sees);
    }
    void TearDown() override {
        SetSensorModel(nullptr);
        // The order matters: members leave their groups while the objects still exist, then the
        // base fixture takes the world down, and the emptied groups are freed last. Removing entry
        // 0 until none is left avoids stepping through a list that shrinks.
        for (auto& g : groups)
            while (g->Count()) g->RemoveMember(g->Member(0));
        PlayerTest::TearDown();
        groups.clear();
    }
    void AddProperties(objprop::Database& db) override {
        auto add = [&](int kind, uint16_t type, int category, int subcategory) {
            objprop::Record& r = db.Add(kind, type);
            r.SetNames("thing");
            r.SetClass(category, subcategory, 0, category == WOFlags::kAircraft);
            r.base().hitPoints = 100;
        };
        add(5, kSite, WOFlags::kGroundForce, 1);
        // Apart from its type number the bridge's record differs from the site's in the
        // subcategory alone, 0x10 against 1. The scan does not count it as a hostile site, and the
        // target list treats it as fixed.
        add(5, kBridge, WOFlags::kGroundForce, 0x10);
        add(3, kBandit, WOFlags::kAircraft, 1);
    }
    void AddTypes(wodtable::Table& types) override {
        for (uint16_t type : {kSite, kBridge, kBandit})
            types.Add({type, {"Create_ArmedObject", "", "", "", "", "", ""}});
    }
    WorldObject* Object(uint16_t type, int side, float x, float y) {
        armed::nextStores = {};
        WOInit init;
        init.SetType(type);
        init.id.Set(1, side, type, 0);
        init.controllerIndex = -1;
        WorldObject* o = wod->Create(init.type, init.controllerIndex, 0, &init);
        EXPECT_NE(o, nullptr);
        // Height 10 is the altitude the cockpit test reads back. The float coordinates are cut to
        // whole units.
        if (o) o->Position() = worldtest::At(int32_t(x), int32_t(y), 10);
        return o;
    }
    // A group of the kind and side with one member of the type per x.
    WOGroup* Group(int kind, int side, uint16_t type, std::vector<float> xs) {
        const int number = int(groups.size()) + 1;
        if (kind == WOGroup::kFlight) groups.push_back(std::make_unique<worldtest::TestFlight>(kind, side, number));
        else groups.push_back(std::make_unique<worldtest::TestGroup>(kind, side, number));
        for (float x : xs) groups.back()->AddMember(Object(type, side, x, 2000.0f));
        return groups.back().get();
    }
    // The ground groups go on the grid the ground pass reads.
    void PlaceOnGrid(std::vector<WOGroup*> legions) {
        GroupList none, list;
        for (WOGroup* g : legions) list.Append(g);
        // Each call replaces what the grid showed before, so an empty list clears the ground
        // picture. The ground groups go in as the second of the four lists.
        manager->Grid().Build(&kTheatre, none, list, none, none);
    }
    std::vector<WorldObject*> Contacts(PlayerControl* p) const {
        std::vector<WorldObject*> out;
        for (int i = 0; i < p->ContactCount(); ++i) out.push_back(p->Contact(i));
        return out;
    }

    Sees sees;
    std::vector<std::unique_ptr<WOGroup>> groups;
};

TEST_F(RadarScanTest, TheAirPassListsEveryOtherLivingAircraftOnce) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WOGroup* bandits = Group(WOGroup::kFlight, 2, kBandit, {5000, 5100});
    // The player's own flight and a repeated one are listed on purpose: the owner must be skipped
    // and each bandit must still appear once.
    sees.flights = {&flight, bandits, bandits};
    p->RadarScan();
    ASSERT_EQ(p->AirContactCount(), 2) << "not the owner, and each member once";
    EXPECT_EQ(p->AirContact(0), bandits->Member(0));
    EXPECT_EQ(p->AirContact(1), bandits->Member(1));
    EXPECT_EQ(Contacts(p), (std::vector<WorldObject*>{bandits->Member(0), bandits->Member(1)}));

    // A member that died since is left out of the next picture.
    bandits->Member(0)->Flags().SetStatusBits(WOFlags::kDead);
    p->RadarScan();
    EXPECT_EQ(Contacts(p), (std::vector<WorldObject*>{bandits->Member(1)}));
    // An index past the end or below zero gives null, so callers may probe without checking the
    // count first.
    EXPECT_EQ(p->AirContact(5), nullptr);
    EXPECT_EQ(p->Contact(-1), nullptr);
}

TEST_F(RadarScanTest, TheRadarChannelIsAskedForOnlyWhileTheRadarEmits) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    sees.flights = {Group(WOGroup::kFlight, 2, kBandit, {5000})};
    for (bool on : {true, false}) {
        // The toggle flips whatever state the switch is in, so it is used only when that state is
        // not the wanted one.
        if (p->SwitchOn(PlayerControl::kRadarEmitting) != on) p->ActiveRadarToggle(0);
        sees.radar.clear();
        p->RadarScan();
        // An ASSERT, since front() on an empty vector is undefined.
        ASSERT_FALSE(sees.radar.empty());
        EXPECT_EQ(sees.radar.front(), on);
    }
}

TEST_F(RadarScanTest, HostileSitesAreKeptByTheirGroupAndOtherGroundGroupsByScan) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WOGroup* sites = Group(WOGroup::kLegion, 2, kSite, {3000, 3100});
    WOGroup* bridges = Group(WOGroup::kLegion, 2, kBridge, {4000});
    // Same type as the hostile sites but on the player's side, so it shows that side and kind
    // together make a hostile group.
    WOGroup* friends = Group(WOGroup::kLegion, 1, kSite, {4500});
    PlaceOnGrid({sites, bridges, friends});
    p->RadarScan();
    ASSERT_EQ(p->HostileGroupCount(), 1);
    EXPECT_EQ(p->HostileGroup(0), sites);
    std::vector<WOGroup*> others;
    for (int i = 0; i < p->OtherGroupCount(); ++i) others.push_back(p->OtherGroup(i));
    EXPECT_EQ(others.size(), 2u) << "the bridges and the own side's sites";
    EXPECT_NE(std::find(others.begin(), others.end(), bridges), others.end());
    const std::vector<WorldObject*> seen = Contacts(p);
    for (WorldObject* o : {sites->Member(0), sites->Member(1), bridges->Member(0), friends->Member(0)})
        EXPECT_EQ(std::count(seen.begin(), seen.end(), o), 1);
    EXPECT_EQ(p->AirContactCount(), 0);

    // The sites' group stays known when the grid no longer shows it.
    PlaceOnGrid({});
    // The hostile group comes from the controller's own memory here, and its living members still
    // become contacts. The other groups are found afresh by each scan, so they vanish with the
    // grid.
    p->RadarScan();
    EXPECT_EQ(p->HostileGroupCount(), 1);
    EXPECT_EQ(p->OtherGroupCount(), 0);
    EXPECT_EQ(Contacts(p), (std::vector<WorldObject*>{sites->Member(0), sites->Member(1)}));

    // Once its sites are dead the group is gone.
    for (int i = 0; i < sites->Count(); ++i) sites->Member(i)->Flags().SetStatusBits(WOFlags::kDead);
    p->RadarScan();
    EXPECT_EQ(p->HostileGroupCount(), 0);
    EXPECT_EQ(p->ContactCount(), 0);
}

TEST_F(RadarScanTest, TheTargetListKeepsWhatIsSeenAndFixedTargets) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WOGroup* bandits = Group(WOGroup::kFlight, 2, kBandit, {5000, 5100, 5200});
    // In no group and never put on the grid, the bridge cannot become a contact in this test. It
    // stays in the list purely as a fixed target.
    WorldObject* bridge = Object(kBridge, 2, 4000, 0);
    WorldObject* a = bandits->Member(0);
    WorldObject* b = bandits->Member(1);
    WorldObject* c = bandits->Member(2);
    WorldObject* list[] = {a, bridge, b, c};
    p->SetTargetList(list, 4);
    p->TargetSelect(1);
    p->TargetSelect(1);
    ASSERT_EQ(p->CurrentTarget(), b);

    // a is no longer seen: it goes, b stays current at its new place.
    sees.flights = {bandits};
    a->Flags().SetStatusBits(WOFlags::kDead);
    p->RadarScan();
    // From {a, bridge, b, c} at index 2 the list becomes {bridge, b, c}. The current target is
    // followed by object and not by index, so b is now at index 1 and position 2.
    ASSERT_EQ(p->TargetListCount(), 3);
    EXPECT_EQ(p->TargetAt(0), bridge) << "a fixed target stays unseen";
    EXPECT_EQ(p->CurrentTarget(), b);
    EXPECT_EQ(p->TargetAt(p->TargetIndex()), b);
    EXPECT_EQ(p->TargetPosition(), p->TargetIndex() + 1);
    EXPECT_EQ(p->TargetsKept(), 3);

    // The current target leaves the picture: the first entry takes over.
    sees.flights.clear();
    // With no flight listed, b and c both leave the list although they are alive. This differs
    // from a weapon's kill, where the entry after the lost target takes over.
    p->RadarScan();
    EXPECT_EQ(p->TargetListCount(), 1);
    EXPECT_EQ(p->CurrentTarget(), bridge);
    EXPECT_EQ(p->TargetIndex(), 0);
    EXPECT_EQ(p->TargetPosition(), 1);
    (void)c;
}

// The cockpit's picture: every contact with its form, the air ones marked,
// and the current target among them even when the radar lost it.
TEST_F(RadarScanTest, TheCockpitsPictureShowsTheContactsAndTheTarget) {
    PlayerControl* p = Make(1000, 1000, 3000, 200, true);
    ASSERT_NE(p, nullptr);
    WOGroup* bandits = Group(WOGroup::kFlight, 2, kBandit, {5000, 5100});
    WOGroup* sites = Group(WOGroup::kLegion, 2, kSite, {3000});
    PlaceOnGrid({sites});
    sees.flights = {bandits};
    // This sets the second bandit's speed, which comes back below as the length of its velocity
    // (vx, vy).
    bandits->Member(1)->Orient()->SetAuxA(150.0f);
    p->RadarScan();
    // Made after the scan, so the bridge is no contact and can enter the picture only as the
    // current target.
    WorldObject* bridge = Object(kBridge, 2, 4000, 0);
    WorldObject* list[] = {bridge};
    p->SetTargetList(list, 1);

    RadarPicture picture;
    picture.Gather(nullptr);
    EXPECT_EQ(picture.Count(), 0);
    EXPECT_EQ(picture.TargetIndex(), -1);
    picture.Gather(p);
    ASSERT_EQ(picture.Count(), 4) << "two aircraft, a site and the kept target";
    // The picture's order is fixed: the aircraft at 0 and 1, then the site at 2, and last, at 3,
    // the target that no contact covers.
    EXPECT_EQ(picture.Contacts()[0].object, bandits->Member(0));
    EXPECT_TRUE(picture.Contacts()[0].air);
    EXPECT_FALSE(picture.Contacts()[2].air);
    EXPECT_EQ(picture.Contacts()[2].object, sites->Member(0));
    ASSERT_EQ(picture.TargetIndex(), 3);
    EXPECT_EQ(picture.Contacts()[3].object, bridge);
    EXPECT_TRUE(picture.Contacts()[3].target);
    EXPECT_EQ(picture.Targets().size(), 1u);
    EXPECT_EQ(picture.SurfaceGroups().size(), 1u);

    const MFDContact& c = picture.Contacts()[1].contact;
    EXPECT_EQ(c.side, 2);
    EXPECT_FALSE(c.ownGroup);
    EXPECT_FLOAT_EQ(c.altitude, 10.0f);
    EXPECT_NEAR(std::hypot(c.vx, c.vy), 150.0f, 0.01f) << "along its nose";
    EXPECT_EQ(c.flags, bandits->Member(1)->Flags());
    // The player's own flight is its own group.
    EXPECT_TRUE(RadarPicture::Describe(*owner, owner).ownGroup);
}

}  // namespace
