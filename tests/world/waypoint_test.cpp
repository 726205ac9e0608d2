/*
 * Checks how waypoints and strike packages are saved and loaded, and how a route adds up its
 * length and threats. A Written runs a callback that fills a tagged file, then offers it for
 * reading as in. Tests either load that file into a second object and compare, or pass it to
 * TagsOf, which has the file call Record for each tag in a scope. Some callbacks write tags by
 * hand, to imitate older or faulty files. Reading moves through the file, so a record that is to
 * be read twice has to be saved twice.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "outside/fieldbook/fieldbook.h"
#include "tests/support/fieldbooktest.h"
#include "tests/support/testsupport.h"
#include "world/strike.h"
#include "world/waypoint.h"

namespace {

// A file written by the library's writer, open for reading.
struct Written : vextest::WrittenFile {
    explicit Written(const std::function<void(Fieldbook&)>& write) : WrittenFile("route.tag", write) {}
};

// The tag numbers of the record at the file's position, and the values of
// one tag as int32 (a list's entries in order).
struct Seen {
    std::vector<int> tags;
    // With -1 no tag is watched, so only the tag numbers are collected.
    int watch = -1;
    std::vector<int32_t> values;
};
// LoadWithinScope hands back the Seen pointer it was given as object, so the cast is right only
// for calls made through TagsOf.
void Record(void* object, Fieldbook& file, Tag& tag) {
    auto& seen = *static_cast<Seen*>(object);
    seen.tags.push_back(tag.Number());
    // The value of an unwatched tag is left unread here; the following tags are still found, as
    // the full lists expected below require.
    if (tag.Number() != seen.watch) return;
    if (!file.StartList()) return;
    // Exactly three entries are read, enough for a position's x, y and z, so watch only a tag that
    // holds such a list.
    for (int i = 0; i < 3; ++i) seen.values.push_back(file.GetInt32());
    file.ReadEndList();
}
Seen TagsOf(Fieldbook& file, TagScope& scope, int watch = -1) {
    Seen seen;
    seen.watch = watch;
    EXPECT_TRUE(file.LoadWithinScope(scope, &seen, Record));
    return seen;
}

// Order and count are compared too, so a tag added to the default save, or a changed save order,
// fails here.
TEST(Waypoint, DefaultSavesItsTagsWithoutTheOppositionId) {
    Waypoint w;
    Written f([&](Fieldbook& out) { w.Save(out); });
    EXPECT_EQ(TagsOf(f.in, Waypoint::Scope()).tags, (std::vector<int>{8, 9, 10, 11, 12, 13, 15, 18}));
}

TEST(Waypoint, PositionsSaveWholeUnitsShiftedDown) {
    Waypoint w;
    w.position = WOPosition::FromRaw(-384, 384, 1000);  // -1.5, 1.5, 3.9 units
    Written f([&](Fieldbook& out) {
        // Two records are needed: TagsOf uses up the first and Load reads the second.
        w.Save(out);
        w.Save(out);
    });
    EXPECT_EQ(TagsOf(f.in, Waypoint::Scope(), 9).values, (std::vector<int32_t>{-2, 1, 3}));
    Waypoint loaded;
    ASSERT_TRUE(loaded.Load(f.in));
    EXPECT_EQ(loaded.position, WOPosition::FromRaw(-512, 256, 768));
}

TEST(Waypoint, RoundTripKeepsEveryFieldAndTheBytes) {
    Waypoint w;
    w.formation = 3;
    // Whole units only, since a fraction would not survive the save.
    w.position = WOPosition::FromRaw(256 * 1000, -256 * 20, 256 * 5000);
    w.opposition.Set(4, 2, 1234, 3);
    w.opposition.SetSideIndependent(true);
    w.reactionRange = 9000;
    w.timeAtWaypoint = 3600;
    w.type = 9;
    w.radarUsage = 1;
    w.speed = 220;
    // Every entry differs from its neighbours (1, 11, 21 and so on), so a shifted or swapped
    // threat shows up.
    for (int i = 0; i < Waypoint::kLegThreats; ++i) w.legThreats[i] = uint8_t(10 * i + 1);
    Written f([&](Fieldbook& out) { w.Save(out); });
    Waypoint loaded;
    ASSERT_TRUE(loaded.Load(f.in));
    EXPECT_TRUE(loaded == w);
    EXPECT_EQ(loaded.opposition.Word(), w.opposition.Word());
    EXPECT_STREQ(loaded.TypeName(), "IP");
    // Saving the loaded copy must give the same bytes, which also covers the order and form of the
    // tags.
    Written again([&](Fieldbook& out) { loaded.Save(out); });
    EXPECT_EQ(again.bytes, f.bytes);
}

// Tag 14 carries only a group number, and loading fills in the rest of the id: type 1, side 7,
// member 255. Tag 16 carries four threats, which go to entries 1 to 4; entries 0 and 5 keep the 5
// and 6 set before the load.
TEST(Waypoint, OlderFilesTagsFillWhatTheyHeld) {
    Written f([](Fieldbook& out) {
        out.OpenScope(Waypoint::Scope());
        out.PutTag(14);
        out.PutUInt16(77);
        out.PutTag(16);
        out.StartList();
        for (uint16_t t : {11, 12, 13, 14}) out.PutUInt16(t);
        out.EndList();
        out.CloseScope();
    });
    Waypoint w;
    w.legThreats[0] = 5;
    w.legThreats[5] = 6;
    ASSERT_TRUE(w.Load(f.in));
    EXPECT_EQ(std::vector<int>(w.legThreats, w.legThreats + 6), (std::vector<int>{5, 11, 12, 13, 14, 6}));
    EXPECT_EQ(w.opposition.GroupType(), 1);
    EXPECT_EQ(w.opposition.Side(), 7);
    EXPECT_EQ(w.opposition.GroupNumber(), 77);
    EXPECT_EQ(w.opposition.Member(), 255);
}

// The loader must step over the unknown tag's value to find tag 10 behind it. Load still succeeds,
// and the speed of 99 proves that reading went on.
TEST(Waypoint, AnUnknownTagIsReportedAndSkipped) {
    Written f([](Fieldbook& out) {
        out.OpenScope(Waypoint::Scope());
        out.PutTag(30);
        out.PutInt32(1);
        out.PutTag(10);
        out.PutUInt16(99);
        out.CloseScope();
    });
    vextest::LogCapture log;
    Waypoint w;
    ASSERT_TRUE(w.Load(f.in));
    EXPECT_EQ(w.speed, 99);
    EXPECT_TRUE(log.Has("Unrecognised tag in Document Load")) << log.All();
}

TEST(Waypoint, CopiesAreCountedAndEqual) {
    // Counts are taken relative to this value, so waypoints alive elsewhere do not matter.
    const int before = Waypoint::LiveCount();
    {
        Waypoint a;
        a.speed = 1;
        Waypoint b(a);
        EXPECT_EQ(Waypoint::LiveCount(), before + 2);
        EXPECT_TRUE(a == b);
        // Changing one threat in the copy alone shows that the threats take part in the comparison
        // and are not shared with the original.
        b.legThreats[4] = 1;
        EXPECT_FALSE(a == b);
    }
    EXPECT_EQ(Waypoint::LiveCount(), before);
}

// Builds a route along x from raw values, 256 to the unit, with y and z at 0.
WayList Route(std::initializer_list<int32_t> xs) {
    WayList route;
    for (int32_t x : xs) {
        Waypoint w;
        w.position = WOPosition::FromRaw(x, 0, 0);
        route.Append(w);
    }
    return route;
}

TEST(WayList, LengthTruncatesAfterEveryLeg) {
    EXPECT_EQ(Route({}).Length(), 0);
    EXPECT_EQ(Route({256 * 50}).Length(), 0);
    // 0.6 + 0.6 units: each leg's total is truncated before the next.
    const int32_t sixTenths = 154;  // 0.6015625 units
    // Truncating only at the end would give 1, because the two legs add up to about 1.2 units.
    EXPECT_EQ(Route({0, sixTenths, 2 * sixTenths}).Length(), 0);
    EXPECT_EQ(Route({0, 256 * 3, 256 * 10}).Length(), 10);
}

TEST(WayList, TotalLegThreatAddsOneThreatOverTheRoute) {
    WayList route = Route({0, 1, 2});
    for (int i = 0; i < 3; ++i) route[i].legThreats[2] = uint8_t(100 + i);
    // 100 + 101 + 102, one value from each waypoint.
    EXPECT_EQ(route.TotalLegThreat(2), 303);
    EXPECT_EQ(route.TotalLegThreat(0), 0);
    EXPECT_EQ(route.TotalLegThreat(6), 0);
}

// Elements that are null write no tag at all.
TEST(StrikePackage, EmptyPackageSavesItsIdOnly) {
    StrikePackage p;
    Written f([&](Fieldbook& out) { p.Save(out); });
    EXPECT_EQ(TagsOf(f.in, StrikePackage::Scope()).tags, std::vector<int>{8});
}

// SetId supplies only the number; type 5 and side 7 come from the package. Elements 1 and 5 must
// return to their own places, with the gap at 0 still null.
TEST(StrikePackage, RoundTripKeepsIdsAndTheSideIndependentFlag) {
    StrikePackage p;
    p.SetId(17);
    WOID a, b;
    a.Set(1, 2, 40, 255);
    a.SetSideIndependent(true);
    b.Set(4, 1, 3, 255);
    p.SetElement(1, a);
    p.SetElement(5, b);
    Written f([&](Fieldbook& out) { p.Save(out); });
    StrikePackage loaded;
    ASSERT_TRUE(loaded.Load(f.in));
    EXPECT_EQ(loaded.Id().Word(), p.Id().Word());
    EXPECT_EQ(loaded.Id().GroupType(), 5);
    EXPECT_EQ(loaded.Id().Side(), 7);
    EXPECT_EQ(loaded.Element(1)->Word(), a.Word());
    EXPECT_TRUE(loaded.Element(1)->SideIndependent());
    EXPECT_EQ(loaded.Element(5)->Word(), b.Word());
    EXPECT_TRUE(loaded.Element(0)->IsNull());
}

// Element tags written in any order, one with an index a loader must refuse,
// one tag the package does not know.
TEST(StrikePackage, ElementTagsLoadInAnyOrderAndBadIndexesAreRefused) {
    WOID ids[3];
    for (int i = 0; i < 3; ++i) ids[i].Set(1, 1, 10 + i, 255);
    Written f([&](Fieldbook& out) {
        out.OpenScope(StrikePackage::Scope());
        // Here ids[0] goes to element 4, ids[1] to element 0 and ids[2] to element 2, so an
        // element must be placed by its index byte and not by its turn in the file.
        const int order[] = {4, 0, 2};
        for (int k = 0; k < 3; ++k) {
            out.PutTag(9);
            out.PutByte(uint8_t(order[k]));
            WOID id = ids[k];
            out.StartList();
            out.PutByte(uint8_t(id.GroupType()));
            out.PutByte(uint8_t(id.Side()));
            out.PutUInt16(uint16_t(id.GroupNumber()));
            out.PutByte(uint8_t(id.Member()));
            out.PutByte(0);
            out.EndList();
        }
        out.PutTag(9);
        // The elements checked below are 0 to 5, so 6 is the first index past them.
        out.PutByte(6);
        out.StartList();
        out.EndList();
        out.PutTag(12);
        out.CloseScope();
    });
    vextest::LogCapture log;
    StrikePackage p;
    ASSERT_TRUE(p.Load(f.in));
    EXPECT_EQ(p.Element(4)->Word(), ids[0].Word());
    EXPECT_EQ(p.Element(0)->Word(), ids[1].Word());
    EXPECT_EQ(p.Element(2)->Word(), ids[2].Word());
    for (int i : {1, 3, 5}) EXPECT_TRUE(p.Element(i)->IsNull());
    // Exactly two warnings, one for index 6 and one for tag 12; the three good elements must add
    // none.
    ASSERT_EQ(log.With("WARNING:").size(), 2u) << log.All();
    EXPECT_TRUE(log.Has("element 6")) << log.All();
    EXPECT_TRUE(log.Has("Strike Package doesn't understand")) << log.All();
}

}  // namespace
