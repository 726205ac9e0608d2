/*
 * Checks how TheatreMan fills itself from tagged files, saves and restores its state, and answers
 * queries about nodes, sea zones and landings. The small tests write a file tag by tag and load it
 * through LoadTags; the larger ones compile the repository's theatre text in memory with
 * DefaultTheatre and load the resulting bytes. The query and landing tests call ApplyZoneRequests
 * after loading, because that call settles which zones are active. Landings are observed through a
 * recorder callback that leaves its result in a global of this test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fieldbooktest.h"
#include "theatre/gndgroup.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "theatre/utmdesc.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace {

using vextest::WrittenFile;

// Writes a whole node record: tag 8 opens it, 10 carries the id and 11 a position of three floats.
// The side is a bare tag with no value after it; by the tests below, 17 gives side 1 and 19 gives
// side 4.
void PutNode(Fieldbook& f, int id, int sideTag, float x = 0.0f) {
    f.PutTag(8);
    f.OpenScope(Node::Scope());
    f.PutTag(10);
    f.PutInt32(id);
    f.PutTag(11);
    f.StartList();
    f.PutFloat(x), f.PutFloat(0.0f), f.PutFloat(0.0f);
    f.EndList();
    f.PutTag(sideTag);
    f.CloseScope();
}

// Wraps the tags in the theatre's own scope and loads the file with the front switched off, so a
// test may supply one node or none without having to form a forward edge.
void LoadTags(TheatreMan& theatre, const std::function<void(Fieldbook&)>& tags, const char* overlay = nullptr) {
    WrittenFile file("theatre.thr", [&](Fieldbook& f) {
        f.OpenScope(TheatreMan::Scope());
        tags(f);
        f.CloseScope();
    });
    theatre.LoadTheatre(file.in, overlay, false);
}

// A file that cannot be opened gives an empty string here and raises no error, so the failure
// shows first in what the caller does with the text.
std::string SourceText() {
    std::ifstream in(VEX_SOURCE_DIR "/data/theatre/theatre.txt");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the parsed source beside the compiled bytes, so that a test can compare the loaded theatre
// with the counts it was made from. The constructor uses EXPECT, as gtest's ASSERT macros return
// from the function and cannot be used in a constructor.
struct DefaultTheatre {
    thtrsrc::Source source;
    std::vector<uint8_t> bytes;
    DefaultTheatre() {
        std::string error;
        EXPECT_TRUE(thtrsrc::Parse(SourceText(), source, error)) << error;
        bytes = thtrsrc::TheatreFile(source);
    }
    // Reads straight from the bytes in memory, with no file on disk. A failed ASSERT leaves just
    // this method: the calling test goes on with a theatre that was not loaded.
    void Load(TheatreMan& theatre, bool buildFront = true) const {
        Fieldbook in;
        in.SetFileName("theatre.thr");
        ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        theatre.LoadTheatre(in, nullptr, buildFront);
    }
};

// The bytes are taken before Close, so the result does not depend on what closing does to the
// buffer.
std::vector<uint8_t> StateBytes(const TheatreMan& theatre) {
    Fieldbook out;
    out.OpenForWrite();
    theatre.SaveState(out);
    std::vector<uint8_t> bytes = out.Bytes();
    out.Close();
    return bytes;
}

TEST(TheatreLoad, BoundaryCountUsesItsLowByteAndStoresThePointsReversed) {
    TheatreMan theatre;
    LoadTags(theatre, [](Fieldbook& f) {
        f.PutTag(14);
        // 300 is 0x12C, whose low byte is 0x2C, or 44. The list still holds 300 points, but those
        // numbered 0 to 43 are kept, last first: place 0 holds point 43, place 1 holds point 42
        // with y = -42, and place 43 holds point 0.
        f.PutInt32(300);
        f.StartList();
        for (int i = 0; i < 300; ++i) {
            f.StartList();
            f.PutInt32(i), f.PutInt32(-i);
            f.EndList();
        }
        f.EndList();
    });
    ASSERT_EQ(theatre.BoundaryPointCount(), 44);
    EXPECT_EQ(theatre.BoundaryPoint(0).x.Units(), 43);
    EXPECT_EQ(theatre.BoundaryPoint(43).x.Units(), 0);
    EXPECT_EQ(theatre.BoundaryPoint(1).y.Units(), -42);
}

TEST(TheatreLoad, SeaZonesTakeIdsFromTheirPlaceAndUnknownTagsAreSkipped) {
    TheatreMan theatre;
    LoadTags(theatre, [](Fieldbook& f) {
        // The ids 7 and 9 in the records are overridden: the first zone read becomes 500 and the
        // second 501.
        for (int id : {7, 9}) {
            f.PutTag(18);
            f.OpenScope(TactSeaZone::Scope());
            f.PutTag(10);
            f.PutInt32(id);
            f.CloseScope();
        }
        f.PutTag(15);  // "Damage Record": reported, skipped
        f.PutInt32(1);
        f.PutTag(30);  // no such tag
        // A node after the skipped tags shows that reading picks up again at the right place.
        PutNode(f, 0, 17);
    });
    ASSERT_EQ(theatre.SeaZoneCount(), 2);
    EXPECT_EQ(theatre.SeaZoneAt(0)->Id(), 500);
    EXPECT_EQ(theatre.SeaZoneAt(1)->Id(), 501);
    EXPECT_EQ(theatre.Zone(500), theatre.SeaZoneAt(0));
    EXPECT_EQ(theatre.Zone(502), nullptr);
    EXPECT_EQ(theatre.LastSeaZoneId(), 501);
    ASSERT_EQ(theatre.NodeCount(), 1);
    EXPECT_EQ(theatre.NodeAt(0)->Side(), 1);
}

TEST(TheatreLoad, AnOverlayAppendsItsNodes) {
    // The overlay has to be a real file, since LoadTheatre takes it by path and not as an open
    // Fieldbook.
    const std::string overlay = ::testing::TempDir() + "overlay.thr";
    {
        Fieldbook out;
        out.SetFileName(overlay.c_str());
        out.OpenForWrite();
        out.OpenScope(TheatreMan::Scope());
        PutNode(out, 2, 19);
        out.CloseScope();
        ASSERT_TRUE(out.Close());
    }
    TheatreMan theatre;
    LoadTags(theatre, [](Fieldbook& f) { PutNode(f, 0, 17), PutNode(f, 1, 18); }, overlay.c_str());
    // Removed before the assertions, so that a failing ASSERT does not leave the file behind.
    std::remove(overlay.c_str());
    ASSERT_EQ(theatre.NodeCount(), 3);
    // The base file's nodes keep places 0 and 1 and the overlay's follows at 2; its tag 19 gives
    // side 4.
    EXPECT_EQ(theatre.NodeAt(2)->Side(), 4);
}

TEST(TheatreLoad, AFileThatDoesNotOpenLeavesAnEmptyTheatre) {
    TheatreMan theatre;
    // A full theatre is loaded first: the zero counts below then prove that a failed load clears
    // the old contents, which a fresh object could not show.
    DefaultTheatre().Load(theatre);
    ASSERT_GT(theatre.NodeCount(), 0);
    theatre.LoadTheatreFile("/nonexistent/theatre.thr", nullptr, true);
    EXPECT_EQ(theatre.NodeCount(), 0);
    EXPECT_EQ(theatre.StaticGroupCount(), 0);
    EXPECT_EQ(theatre.NumFebaLines(), 0);
}

TEST(TheatreLoad, StateIndicesNamingNoObjectSkipTheirRecord) {
    TheatreMan theatre;
    LoadTags(theatre, [](Fieldbook& f) {
        PutNode(f, 0, 18);
        // Each of these tags is followed by an index and then a scoped record. The index matches
        // no object, so the reader must step over the whole record to find the next tag.
        for (int tag : {9, 21, 22, 20}) {
            f.PutTag(tag);
            f.PutUInt16(tag == 22 ? 0 : 7);  // no sea zones, one node, no static groups
            f.OpenScope(Node::Scope());
            f.PutTag(17);
            f.CloseScope();
        }
        f.PutTag(21);  // this one names the node
        f.PutUInt16(0);
        f.OpenScope(Node::Scope());
        f.PutTag(19);
        f.CloseScope();
    });
    ASSERT_EQ(theatre.NodeCount(), 1);
    // Side 4 comes from the last record, which is reached only if the four before it were skipped
    // at their full length.
    EXPECT_EQ(theatre.NodeAt(0)->Side(), 4);
}

TEST(TheatreLoad, PositionsRoundOnTheFirstLoad) {
    TheatreMan theatre;
    LoadTags(theatre, [](Fieldbook& f) { PutNode(f, 0, 18, -0.3f); });
    // -0.3 * 256 is -76.8, which rounds to -77; cutting off the fraction would give -76.
    EXPECT_EQ(theatre.NodeAt(0)->Position().x.Raw(), -77);
}

TEST(TheatreLoad, TheDefaultTheatreHasItsSourcesCounts) {
    DefaultTheatre data;
    TheatreMan theatre;
    data.Load(theatre);
    EXPECT_EQ(theatre.NodeCount(), static_cast<int>(data.source.nodes.size()));
    EXPECT_EQ(theatre.SeaZoneCount(), static_cast<int>(data.source.seas.size()));
    EXPECT_EQ(theatre.BoundaryPointCount(), static_cast<int>(data.source.boundary.size()));
    // Bridges, passives and clusters each turn into static groups, one for each source entry, so
    // the three sizes add up.
    EXPECT_EQ(theatre.StaticGroupCount(), static_cast<int>(data.source.bridges.size() + data.source.passives.size() +
                                                           data.source.clusters.size()));
    EXPECT_EQ(theatre.UTMCount(), 1);
    EXPECT_EQ(theatre.LatLongCount(), 9);
    // The bridge becomes a static group in its node, of that node's side.
    const thtrsrc::BridgeSource& bridge = data.source.bridges[0];
    Node* node = theatre.NodeAt(bridge.node);
    bool found = false;
    for (StaticGroup* group : node->StaticGroups())
        found = found || (group->NumMembers() == 1 && group->MemberType(0) == bridge.type &&
                          group->Id().Side() == node->Side());
    EXPECT_TRUE(found);
    // One forward edge through the contested column, its two ends the end nodes.
    EXPECT_EQ(theatre.NumFebaLines(), 1);
    // Four points: the two end nodes and two more between them.
    EXPECT_EQ(theatre.NumFebaPoints(0), 4);
}

TEST(TheatreState, SaveLoadSaveIsByteIdentical) {
    DefaultTheatre data;
    std::vector<uint8_t> first;
    {
        // The changes cover four kinds of state: a node's side, its persistence, its chosen
        // landing zone and a member's damage. The block ends this theatre's life before the second
        // one is made.
        TheatreMan theatre;
        data.Load(theatre);
        theatre.NodeAt(3)->SetSide(1);
        theatre.NodeAt(4)->SetPersistence(60);
        theatre.NodeAt(15)->SetChosenLandingZone(2, true);
        theatre.StaticGroupAt(1)->SetMemberDamage(0, 40);
        first = StateBytes(theatre);
    }
    TheatreMan fresh;
    // The same base data goes in first, and the state is then laid over it.
    data.Load(fresh);
    Fieldbook in;
    in.SetFileName("state.tag");
    ASSERT_TRUE(in.OpenForRead(first.data(), first.size()));
    ASSERT_TRUE(fresh.LoadState(in));
    EXPECT_EQ(fresh.NodeAt(3)->Side(), 1);
    EXPECT_EQ(fresh.NodeAt(4)->Persistence(), 60);
    EXPECT_TRUE(fresh.NodeAt(15)->IsChosenLandingZone(2));
    EXPECT_EQ(fresh.StaticGroupAt(1)->MemberDamage(0), 40);
    // Saving again compares the whole state, including what the checks above do not look at one by
    // one.
    EXPECT_EQ(StateBytes(fresh), first);
}

TEST(TheatreMan, QueriesOverTheNodes) {
    DefaultTheatre data;
    TheatreMan theatre;
    data.Load(theatre);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    // The end nodes of the forward edge are not active and never nearest.
    EXPECT_EQ(theatre.ActiveNodes().Count(), theatre.NodeCount() - 2);
    const Node* end = theatre.NodeAt(2);
    ASSERT_TRUE(end->HasFlag(Node::kFebaEnd));
    EXPECT_NE(theatre.NearestNode(end->Position()), end);
    EXPECT_EQ(theatre.SideAtPosition(theatre.NodeAt(0)->Position()), 1);
    EXPECT_EQ(theatre.SideAtPosition(theatre.NodeAt(4)->Position()), 2);
    // A range of 0 finds nothing, not even the node standing at the very point asked about.
    EXPECT_EQ(theatre.NodesWithinRange(0, theatre.NodeAt(0)->Position(), 7).Count(), 0);
    // Node 6's centres west and east are 16384 m off, north and south farther.
    EXPECT_EQ(theatre.NodesWithinRange(17000, theatre.NodeAt(6)->Position(), 7).Count(), 3);
    // Within 17000 m lie node 6 itself and its neighbours at 16384 m. The last argument narrows
    // the choice: 7 lets in all three, 1 just two of them.
    EXPECT_EQ(theatre.NodesWithinRange(17000, theatre.NodeAt(6)->Position(), 1).Count(), 2);
    // 16000 m falls short of the neighbours' 16384 m, which leaves node 6 alone.
    EXPECT_EQ(theatre.NodesWithinRange(16000, theatre.NodeAt(6)->Position(), 7).Count(), 1);
    EXPECT_EQ(theatre.CountNodesOfSide(4), 4);

    // Deactivating a node and activating a sea zone by request; a bad id is ignored.
    ZoneSettings off{0, false, true}, sea{500, false, true}, bad{900, false, true};
    // Id 0 is the first node, 500 the first sea zone, and 900 names nothing. The active nodes
    // therefore drop from two below their count to three below, and the active sea zones to one
    // below theirs.
    ZoneSettings requests[] = {off, sea, bad};
    theatre.ApplyZoneRequests(ZoneSettings{}, requests, 3, nullptr, 0);
    EXPECT_EQ(theatre.ActiveNodes().Count(), theatre.NodeCount() - 3);
    EXPECT_EQ(theatre.ActiveSeaZones().Count(), theatre.SeaZoneCount() - 1);
    // Here the defaults themselves switch everything off, and the single request brings back zone
    // 500 alone.
    ZoneSettings none{0, false, false}, on{500, true, true};
    theatre.ApplyZoneRequests(none, &on, 1, nullptr, 0);
    EXPECT_EQ(theatre.ActiveNodes().Count(), 0);
    ASSERT_EQ(theatre.ActiveSeaZones().Count(), 1);
    EXPECT_EQ(theatre.ActiveSeaZones()[0]->Id(), 500);
}

TEST(TheatreMan, SeaZonesLinkByTheirGapInMiles) {
    struct Case {
        int r1, b1, r2, b2;
        bool mine, neighbours, mined;
    } cases[] = {{2, 1, 3, 0, false, true, false}, {5, 2, 4, 0, true, true, true}, {5, 2, 4, 0, false, true, false},
                 {1, 0, 1, 0, false, false, false}};
    for (const Case& c : cases) {
        TheatreMan theatre;
        LoadTags(theatre, [&](Fieldbook& f) {
            for (int i = 0; i < 2; ++i) {
                f.PutTag(18);
                f.OpenScope(TactSeaZone::Scope());
                f.PutTag(11);
                f.StartList();
                // The two positions are 16100 m apart on x, about 10 miles at 1609 m to the mile.
                f.PutFloat(i * 16100.0f), f.PutFloat(0.0f), f.PutFloat(0.0f);
                f.EndList();
                f.PutTag(16);
                f.PutInt32(i ? c.r2 : c.r1);
                f.PutTag(17);
                f.PutInt32(i ? c.b2 : c.b1);
                // Tag 19 is a bare flag and goes on the first zone alone. The second and third
                // cases share their four numbers and differ in this flag, so it alone decides
                // whether the neighbour also counts as mined.
                if (i == 0 && c.mine) f.PutTag(19);
                f.CloseScope();
            }
        });
        theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        TactSeaZone* p = theatre.SeaZoneAt(0);
        EXPECT_EQ(p->Neighbours().Count(), c.neighbours ? 1 : 0) << c.r1 << c.b1 << c.r2 << c.b2;
        EXPECT_EQ(p->MinedNeighbours().Count(), c.mined ? 1 : 0) << c.r1 << c.b1 << c.r2 << c.b2;
    }
}

TEST(TheatreMan, LandingZoneSeaZonesAreTheTwoNearestOfLevelThree) {
    TheatreMan theatre;
    LoadTags(theatre, [](Fieldbook& f) {
        PutNode(f, 0, 17);
        // The node stands at x = 0 and the zones at 10, 5 and 7, out of order on purpose: the two
        // nearest are places 1 and 2, not the first two read.
        for (float x : {10.0f, 5.0f, 7.0f}) {
            f.PutTag(18);
            f.OpenScope(TactSeaZone::Scope());
            f.PutTag(11);
            f.StartList();
            f.PutFloat(x), f.PutFloat(0.0f), f.PutFloat(0.0f);
            f.EndList();
            // Tags mean different things by scope: 18 opens a sea zone at the theatre's level, but
            // inside the zone it carries the level as a byte.
            f.PutTag(18);
            f.PutByte(3);
            f.CloseScope();
        }
    });
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    theatre.NodeAt(0)->SetChosenLandingZone(2, true);
    // The node must be chosen for side 2 before this call. The zones at 5 and 7 then drop from
    // level 3 to 2, while the one at 10 stays at 3.
    theatre.SelectLandingSeaZones(2);
    EXPECT_EQ(theatre.SeaZoneAt(0)->ZoneLevel(), 3);
    EXPECT_EQ(theatre.SeaZoneAt(1)->ZoneLevel(), 2);
    EXPECT_EQ(theatre.SeaZoneAt(2)->ZoneLevel(), 2);
}

// Holds the pointer it was given and not a copy of the text, so it must be read while the name's
// owner is alive.
const char* g_landed = nullptr;
void RecordLanding(const char* name) { g_landed = name; }

TEST(TheatreMan, TroopsLandOnTheChosenZone) {
    DefaultTheatre data;
    TheatreMan theatre;
    data.Load(theatre);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    // The recorder belongs to the class and not to one theatre, so it outlasts this test unless it
    // is taken off again.
    TheatreMan::SetLandingRecorder(RecordLanding);
    g_landed = nullptr;
    theatre.LandTroops(2);  // no zone chosen: nothing
    EXPECT_EQ(g_landed, nullptr);
    Node* landing = theatre.NodeAt(15);
    ASSERT_TRUE(landing->HasFlag(Node::kLandingZone));
    landing->SetChosenLandingZone(2, true);
    theatre.LandTroops(2);
    EXPECT_EQ(landing->Side(), 2);
    // A landing changes the current side, while the sequence side still reads 1.
    EXPECT_EQ(landing->SequenceSide(), 1);
    TheatreMan::SetLandingRecorder(nullptr);
    ASSERT_NE(g_landed, nullptr);
    EXPECT_STREQ(g_landed, landing->Name());
}

}  // namespace
