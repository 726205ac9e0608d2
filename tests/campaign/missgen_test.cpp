// The mission target generator over a lattice theatre: which zones give
// targets, their values and order, the limits, and the kind ranks.
#include "campaign/missgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/camptabl.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/tessel/tessel.h"
#include "platform/arena.h"
#include "shell/woflags.h"
#include "tests/support/testsupport.h"
#include "theatre/misstarg.h"
#include "theatre/randseed.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace {

// Air ratings of 100, one draw each, as a side table's; every kind rated 1.
class Ratings : public TargetRatings {
public:
    float RatingFor(const WOFlags&) const override { return 1.0f; }
    // One draw per call keeps the seed moving while the rating itself stays fixed, so any spread
    // in a target's value comes from the generator's own draw.
    float RandomAirRating(RandSeed& seed) const override {
        seed.Next();
        return air;
    }
    float air = 100.0f;
};

// A description in the low arena, as the tables' loader leaves it: its
// kind list beside it.
class Description {
public:
    // The default list is the single entry Entry(0x01, 0xFF, 7), written out as a number because
    // Entry is defined further down.
    explicit Description(int missionType, std::vector<uint32_t> kinds = {0x0007FF01}) {
        record_ = static_cast<MissionDescription*>(platform::LowAllocZeroed(sizeof(MissionDescription)));
        // One word more than the list needs, so an empty list still gets a block and the entries
        // are followed by a zero.
        kinds_ = static_cast<uint32_t*>(platform::LowAllocZeroed(sizeof(uint32_t) * (kinds.size() + 1)));
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // a length of zero.
        if (!kinds.empty()) std::memcpy(kinds_, kinds.data(), sizeof(uint32_t) * kinds.size());
        record_->missionType = missionType;
        // Stays 0x01 whatever list is passed in, so a test that changes the list changes nothing
        // else in the record.
        record_->targetKind[0] = 0x01;
        record_->targetKinds.set(kinds_);
        record_->targetKindCount = static_cast<int32_t>(kinds.size());
        // The band from 0 to 100 km takes in every node of the fixture, which lie at 0 to 80 km;
        // tests narrow it as they need.
        record_->febaNear = 0;
        record_->febaFar = 100000;
        record_->maximumPerZone = 5;
    }
    ~Description() {
        platform::LowFree(kinds_);
        platform::LowFree(record_);
    }
    MissionDescription& operator*() { return *record_; }
    MissionDescription* operator->() { return record_; }

private:
    MissionDescription* record_;
    uint32_t* kinds_;
};

// An entry of the kind list: category, subcategory, function bits.
constexpr uint32_t Entry(uint8_t category, uint8_t sub, uint8_t function) {
    return uint32_t(category) | uint32_t(sub) << 8 | uint32_t(function) << 16;
}

// The function bits go in the upper half of their byte here, unlike in Entry: function 7 becomes
// 0x70.
WOFlags Kind(uint8_t category, uint8_t sub, int function) {
    return WOFlags::FromBytes(0, static_cast<uint8_t>(function << 4), category, sub);
}

class MissionGeneratorTest : public testing::Test {
protected:
    void SetUp() override {
        seed_.SetSeed(11);
        theatre_.SetRandom(&seed_);
        thtrsrc::Source source = thtrsrc::Lattice(9);
        // Cleared so that the only node flags in play are those a test sets itself, such as
        // kFebaEnd.
        for (auto& node : source.nodes) node.flags = 0;
        const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
        Fieldbook in;
        in.SetFileName("lattice.thr");
        ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        theatre_.LoadTheatre(in, nullptr, false);
        // Default settings and empty request lists, so no request shapes the zones before a test
        // begins.
        theatre_.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        // Node i lies i x 10 km from side 1's forward edge and is worth i + 1.
        for (Node* node : theatre_.ActiveNodes()) {
            // Node 4, for example, lies at 40 km and is worth 5. Expected zones and values in the
            // tests below are worked out from these two rules.
            node->SetFebaDistance(1, node->Id() * 10000);
            node->SetValue(1, node->Id() + 1);
        }
    }
    // Each call builds a new generator, so only the seed, the theatre and the ratings carry over
    // between calls. The caller owns the targets returned and hands them to Delete.
    std::vector<MissionTarget*> Find(Description& d, int limit, float weight = 1.0f) {
        MissionGenerator generator(ratings_, theatre_, 1, seed_);
        std::vector<MissionTarget*> out;
        generator.FindTargets(*d, out, limit, weight);
        return out;
    }
    static void Delete(std::vector<MissionTarget*>& list) {
        for (MissionTarget* target : list) delete target;
        list.clear();
    }

    // Declared before theatre_, which is given its address in SetUp, so that it is destroyed after
    // it.
    RandSeed seed_;
    TheatreMan theatre_;
    Ratings ratings_;
};

// The rank is the length of the list less the index of the first entry that covers the kind: with
// three entries, index 0 gives 3 and index 1 gives 2. A kind that no entry covers gives -1, as
// does an empty list.
TEST(TargetKindRankTest, TheFirstCoveringEntryRanksHighest) {
    // Categories match by bits, so 0x03 in the second entry covers 0x01 and 0x02 alike;
    // subcategory 0xFF accepts any. The third entry is thus wholly hidden by the second, and rank
    // 1 can't come up.
    Description d(9, {Entry(0x02, 0x01, 0), Entry(0x03, 0xFF, 7), Entry(0x01, 0xFF, 7)});
    struct Case {
        WOFlags kind;
        int rank;
    };
    const Case cases[] = {
        {Kind(0x02, 0x01, 0), 3},  // the first entry
        {Kind(0x02, 0x02, 0), 2},  // subcategory outside the first
        {Kind(0x02, 0x01, 1), 2},  // a function bit the first lacks
        {Kind(0x01, 0x10, 3), 2},  // aircraft: the second covers it first
        {Kind(0x20, 0x01, 0), -1},
        {Kind(0x03, 0x00, 0), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(TargetKindRank(*d, c.kind), c.rank) << c.kind.Word();
    Description none(9, {});
    EXPECT_EQ(TargetKindRank(*none, Kind(0x01, 0, 0)), -1);
}

TEST_F(MissionGeneratorTest, EveryNodeOfTheBandGetsAnAirTargetInValueOrder) {
    Description d(9);
    // Both ends of the band count: nodes 2 and 6 lie exactly on 20 and 60 km and are expected in
    // the result.
    d->febaNear = 20000;
    d->febaFar = 60000;
    theatre_.Zone(4)->AsNode()->SetFlag(Node::kFebaEnd);
    std::vector<MissionTarget*> out = Find(d, 50);
    std::vector<int> zones;
    for (size_t i = 0; i < out.size(); ++i) {
        zones.push_back(out[i]->ZoneId());
        EXPECT_EQ(out[i]->MissionType(), 9);
        // Air rating times zone value, at weight 1. The generator's draw scales this by up to a
        // tenth either way, so node 2 with a base of 300 may come out between 270 and 330.
        const float base = 100.0f * static_cast<float>(out[i]->ZoneId() + 1);
        EXPECT_GE(out[i]->Value(), 0.9f * base);
        EXPECT_LE(out[i]->Value(), 1.1f * base);
        if (i) {
            EXPECT_LE(out[i - 1]->Value(), out[i]->Value());
        }
    }
    // The list is in value order, and neighbouring ranges overlap: zone 5 can reach 660 while zone
    // 6 can fall to about 631. Sorting by id makes the comparison independent of the draws.
    std::sort(zones.begin(), zones.end());
    EXPECT_EQ(zones, (std::vector<int>{2, 3, 5, 6}));  // 4 ends the forward edge
    Delete(out);
}

TEST_F(MissionGeneratorTest, ALimitKeepsTheLowestValuedTargets) {
    Description d(9);
    std::vector<MissionTarget*> all = Find(d, 50);
    ASSERT_EQ(all.size(), 9u);
    // Back to the seed SetUp used, so the limited search makes the same draws and its values can
    // be compared exactly.
    seed_.SetSeed(11);
    std::vector<MissionTarget*> two = Find(d, 2);
    ASSERT_EQ(two.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(two[i]->ZoneId(), all[i]->ZoneId());
        EXPECT_EQ(two[i]->Value(), all[i]->Value());
    }
    Delete(all);
    Delete(two);
}

TEST_F(MissionGeneratorTest, NoPerZoneLimitOrNoLimitGivesNothing) {
    Description d(9);
    d->maximumPerZone = 0;
    // Taken before both searches: a limit of zero must end the search before anything is drawn, or
    // later results from the same seed would shift.
    const uint16_t before = seed_.Seed();
    EXPECT_TRUE(Find(d, 50).empty());
    Description e(9);
    EXPECT_TRUE(Find(e, 0).empty());
    EXPECT_EQ(seed_.Seed(), before);
}

TEST_F(MissionGeneratorTest, TheSameSeedGivesTheSameListTwice) {
    ratings_.air = 300.0f;
    // Every base is now 300 x 1, so the order rests on the draws alone, where an unstable ordering
    // would show most easily.
    for (Node* node : theatre_.ActiveNodes()) node->SetValue(1, 1);  // many close values
    Description d(9);
    std::vector<MissionTarget*> runs[2];
    for (auto& run : runs) {
        seed_.SetSeed(5);
        run = Find(d, 50);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i]->ZoneId(), runs[1][i]->ZoneId());
        EXPECT_EQ(runs[0][i]->Value(), runs[1][i]->Value());
    }
    Delete(runs[0]);
    Delete(runs[1]);
}

TEST_F(MissionGeneratorTest, SpreadingKeepsTargetsTheSeparationApart) {
    // Five targets of equal value along a line, `spacing` metres apart.
    auto line = [](int spacing) {
        std::vector<MissionTarget*> list;
        for (int i = 0; i < 5; ++i)
            list.push_back(new PointTarget(WOPosition(Fint(double(i * spacing)), Fint(0.0), Fint(0.0)), 10.0f, 2, 0));
        return list;
    };
    // The generator draws from the fixture's seed, so setting seed_ between calls steers this same
    // generator.
    MissionGenerator generator(ratings_, theatre_, 1, seed_);
    std::vector<MissionTarget*> wide = line(10000);
    // Neighbours lie exactly at the separation, which is not counted as too near.
    generator.SpreadTargets(wide, 10000);
    EXPECT_EQ(wide.size(), 5u);  // 10 km apart: every one stays
    Delete(wide);
    for (int seed : {1, 2, 3, 4, 5, 6}) {
        seed_.SetSeed(uint16_t(seed));
        std::vector<MissionTarget*> close = line(5000);
        // The targets stand at 0, 5, 10, 15 and 20 km. Keeping 0, 10 and 20 gives three; keeping 5
        // and 15 rules out all the others and gives two. One alone can't be the end result, since
        // a target 10 km or more away would still fit.
        generator.SpreadTargets(close, 10000);
        // 5 km apart: no two kept nearer than 10 km, and between two and
        // three kept, as the random choices fall.
        EXPECT_GE(close.size(), 2u) << seed;
        EXPECT_LE(close.size(), 3u) << seed;
        for (size_t a = 0; a < close.size(); ++a)
            for (size_t b = a + 1; b < close.size(); ++b)
                EXPECT_GE(close[a]->Position().Distance(close[b]->Position()), 10000.0f) << seed;
        Delete(close);
    }
    // The same seed chooses the same targets in the same order.
    std::vector<double> picks[2];
    for (auto& pick : picks) {
        seed_.SetSeed(9);
        std::vector<MissionTarget*> close = line(5000);
        generator.SpreadTargets(close, 10000);
        // x alone identifies a target, as y and z are zero along the line; the picks are stored
        // unsorted so that order is compared too.
        for (const MissionTarget* target : close) pick.push_back(double(target->Position().x));
        Delete(close);
    }
    EXPECT_EQ(picks[0], picks[1]);
}

TEST_F(MissionGeneratorTest, FarAirSuperiorityIsWorthMoreNearTheFront) {
    Description d(14);
    d->febaNear = d->febaFar = 20000;  // node 2 only
    std::vector<MissionTarget*> out = Find(d, 50);
    ASSERT_EQ(out.size(), 1u);
    // That is 100 / 0.2 x 3 = 1500, so the value must fall between 1350 and 1650.
    const float base = 100.0f / 0.2f * 3.0f;  // rating / (20 km / 100 km), zone value 3
    EXPECT_GE(out[0]->Value(), 0.9f * base);
    EXPECT_LE(out[0]->Value(), 1.1f * base);
    Delete(out);
    // The divisor would be 0.8 but is held at 0.5, giving 100 / 0.5 x 9 = 1800. Without that bound
    // the base would be 1125 and at most about 1238, well under the 1620 checked for below.
    d->febaNear = d->febaFar = 80000;  // node 8: held at / 0.5
    out = Find(d, 50);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_GE(out[0]->Value(), 0.9f * 100.0f / 0.5f * 9.0f);
    EXPECT_LE(out[0]->Value(), 1.1f * 100.0f / 0.5f * 9.0f);
    Delete(out);
}

TEST_F(MissionGeneratorTest, ADescriptionWithoutAircraftInItsKindsMakesNoAirTargets) {
    // The band and limits still admit every node, so the empty result comes from the kind list
    // alone.
    Description d(9, {Entry(0x02, 0xFF, 7)});
    EXPECT_TRUE(Find(d, 50).empty());
}

TEST_F(MissionGeneratorTest, SkippedChecksTakeTheValueAsItIsWithoutADraw) {
    MissionGenerator generator(ratings_, theatre_, 1, seed_);
    // A weight other than 1 shows that the skipped path leaves out the weight as well as the zone
    // value and the draw.
    generator.SetWeight(2.0f);
    const uint16_t before = seed_.Seed();
    generator.SetSkipValueChecks(true);
    EXPECT_EQ(generator.TargetValue(42.0f, theatre_.Zone(3)), 42.0f);
    EXPECT_EQ(seed_.Seed(), before);
    generator.SetSkipValueChecks(false);
    // A second seed started from the same state foretells the generator's next draw without
    // disturbing seed_.
    RandSeed copy(before);
    const int r = copy.Next() % 200;
    // The product is weight 2 x value 42 x zone value 4 = 336. A draw of 0 scales it by 1.1 to
    // 369.6, 100 leaves it at 336, and 199 scales it by 0.901.
    EXPECT_FLOAT_EQ(generator.TargetValue(42.0f, theatre_.Zone(3)), float(1100 - r) * (2.0f * 42.0f * 4.0f) / 1000.0f);
}



// ---- requested targets --------------------------------------------------------

class RequestedTargetsTest : public MissionGeneratorTest {
protected:
    // Unlike Find, this passes no limit: the count comes from the description's maximumTargets,
    // which a test must set because the record starts zeroed. The caller deletes the targets.
    std::vector<MissionTarget*> Requested(Description& d) {
        MissionGenerator generator(ratings_, theatre_, 1, seed_);
        std::vector<MissionTarget*> out;
        generator.FindRequestedTargets(*d, out, 1.0f, request_);
        return out;
    }
    // Sorted by id because the lists come back in value order, which depends on the draws.
    static std::vector<int> Zones(const std::vector<MissionTarget*>& list) {
        std::vector<int> zones;
        for (const MissionTarget* t : list) zones.push_back(t->ZoneId());
        std::sort(zones.begin(), zones.end());
        return zones;
    }
    // Requests added during a test pile up over its calls to Requested; each test starts with a
    // new one.
    GenerationRequest request_;
};

TEST_F(RequestedTargetsTest, ZoneAndTargetRequestsSwitchZonesOnAndOff) {
    Description d(9);
    // Far above the nine active nodes, so the limit cuts nothing and only the requests decide
    // which zones appear.
    d->maximumTargets = 50;
    std::vector<MissionTarget*> all = Requested(d);
    EXPECT_EQ(Zones(all), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));  // every active node
    Delete(all);

    // The zones off by default; a target request for zone 3 forces it on
    // (with a WARNING), a zone request then turns zone 5 off again after a
    // target request turned it on; a target request of another mission
    // type changes nothing.
    request_.DefaultZoneSettings().SetAllowTargets(false);
    SideRequest& side = *request_.SideDetails(1);
    side.AddTargetRequest().SetZoneId(3);
    side.AddTargetRequest().SetZoneId(5);
    TargetRequest& other = side.AddTargetRequest();
    other.SetZoneId(6);
    // The description is of type 9, so this request doesn't match and zone 6 stays off. The
    // requests for 3 and 5 name no mission and do apply.
    other.SetMission(7);
    ZoneRequest& off = request_.AddZoneRequest();
    off.SetZoneId(5);
    off.SetAllowTargets(false);
    vextest::LogCapture log;
    std::vector<MissionTarget*> some = Requested(d);
    EXPECT_EQ(Zones(some), (std::vector<int>{3}));
    EXPECT_EQ(log.With("WARNING: Target request for zone 3, which has disallowed targets.").size(), 1u) << log.All();
    Delete(some);

    // A target request that makes no air targets leaves zone 3 without one.
    side.AddTargetRequest().SetZoneId(3);
    // The earlier requests still force zone 3 on and allow air targets there; this later one for
    // the same zone must win over them.
    TargetRequest& noAir = side.AddTargetRequest();
    noAir.SetZoneId(3);
    noAir.SetGenerate(3, false);
    std::vector<MissionTarget*> none = Requested(d);
    EXPECT_TRUE(none.empty());
    Delete(none);
}

TEST_F(RequestedTargetsTest, RequestsForZonesBeyondTheLastSeaZoneAreIgnored) {
    Description d(9);
    d->maximumTargets = 50;
    // The first id past the valid range; the zone request below tries the other side with a
    // negative id.
    const int beyond = theatre_.LastSeaZoneId() + 1;
    TargetRequest& far = request_.SideDetails(1)->AddTargetRequest();
    far.SetZoneId(beyond);
    // Both bad requests try to take targets away, so if either were applied to a real zone the
    // count would drop below nine.
    far.SetGenerate(3, false);
    ZoneRequest& zone = request_.AddZoneRequest();
    zone.SetZoneId(-4);
    zone.SetAllowTargets(false);
    vextest::LogCapture log;
    std::vector<MissionTarget*> all = Requested(d);
    EXPECT_EQ(all.size(), 9u);
    EXPECT_TRUE(log.Has("ERROR: Target request for zone " + std::to_string(beyond))) << log.All();
    EXPECT_TRUE(log.Has("ERROR: Zone request for zone -4")) << log.All();
    Delete(all);
}

TEST_F(RequestedTargetsTest, LimitsHoldUnlessTheDefaultsLiftThem) {
    Description d(9);
    d->maximumTargets = 3;
    std::vector<MissionTarget*> three = Requested(d);
    ASSERT_EQ(three.size(), 3u);
    for (size_t i = 1; i < three.size(); ++i) EXPECT_LE(three[i - 1]->Value(), three[i]->Value());
    Delete(three);
    d->maximumPerZone = 0;
    EXPECT_TRUE(Requested(d).empty());  // a per-zone limit of 0 gives nothing
    // Lifts both limits at once: maximumTargets is still 3 and maximumPerZone still 0, yet all
    // nine nodes give a target.
    request_.SideDetails(1)->DefaultTargetDetails().SetImposeTargetLimits(false);
    std::vector<MissionTarget*> all = Requested(d);
    EXPECT_EQ(all.size(), 9u);
    Delete(all);
}

}  // namespace
