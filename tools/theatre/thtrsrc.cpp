/*
 * Reads a line-based text description of a theatre into a Source and turns a Source into binary
 * data. Parse fills the Source, or Lattice generates a regular one; TheatreFile,
 * CarrierAirfieldFile and OverlayFile each save a different part of it through a Fieldbook, and
 * NodeGrid packs a land and water grid for its nodes. Most records are made by building the
 * theatre's own objects, such as Node or Airfield, and letting them save themselves. A node's id
 * has to equal its place in Source::nodes, because links are checked as such indexes.
 */
#include "tools/theatre/thtrsrc.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "outside/fieldbook/fieldbook.h"
#include "theatre/airfield.h"
#include "theatre/bridge.h"
#include "theatre/cvfields.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "theatre/utmdesc.h"
#include "theatre/zone.h"
#include "tools/lib/vextools.h"
#include "tools/theatre/tmerc.h"

namespace thtrsrc {
namespace {

using vextools::Words;

// Accepts a word only if strtod uses it up to its end, so "12x" and the empty word fail. Infinite
// and NaN results are refused too, which leaves NaN free as Parse's mark for a word that is not a
// number.
bool Number(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && end && *end == 0 && std::isfinite(value);
}

struct Flag {
    const char* word;
    uint8_t flag;
};
constexpr Flag kFlags[] = {{"objective", Node::kObjective}, {"airdefense", Node::kExtraAirDefense},
                           {"empty", Node::kEmpty},         {"febaend", Node::kFebaEnd},
                           {"border", Node::kBorder},       {"landing", Node::kLandingZone}};

WOPosition Metres(double x, double y) { return WOPosition(Fint(x), Fint(y), Fint(0.0)); }

void PutClusterTag(Fieldbook& file, const oolwriter::Cluster& cluster) {
    file.PutTag(11);
    oolwriter::WriteCluster(file, cluster);
}

std::vector<uint8_t> Finish(Fieldbook& file) {
    std::vector<uint8_t> bytes = file.Bytes();
    file.Close();
    return bytes;
}

// A UTM structure of the map frame at a world position, grid north up.
UTMDesc UtmAt(double x, double y) {
    // Grid coordinates are world coordinates plus a fixed offset. The zone letters take them
    // whole, the coordinates below keep only the part within a 100 km square: an easting of 534567
    // leaves 34567.
    const double easting = x + tmerc::kWorldEastOffset, northing = y + tmerc::kWorldNorthOffset;
    UTMDesc utm;
    utm.anchor = Metres(x, y);
    utm.direction = Metres(x, y + 10000.0);
    utm.zoneX = tmerc::ColumnLetter(easting);
    utm.zoneY = tmerc::RowLetter(northing);
    utm.xCoordinate = static_cast<int32_t>(std::fmod(easting, 100000.0));
    utm.yCoordinate = static_cast<int32_t>(std::fmod(northing, 100000.0));
    return utm;
}

// A LatLong structure on whole seconds near a world position, at the
// position those seconds project to.
LatLong LatLongAt(double x, double y) {
    const tmerc::Projection p = tmerc::Utm33();
    double lat, lon;
    tmerc::Inverse(p, x + tmerc::kWorldEastOffset, y + tmerc::kWorldNorthOffset, lat, lon);
    // Rounding the whole angle to seconds before splitting it lets a round-up carry into minutes
    // and degrees, so 60 seconds cannot appear. A latitude of 45.5125 degrees is 163845 seconds,
    // which splits into 45, 30 and 45. The sign goes into the direction codes instead.
    const long latSeconds = std::lround(std::fabs(lat) * 3600.0), lonSeconds = std::lround(std::fabs(lon) * 3600.0);
    LatLong ll;
    ll.degreesLatitude = static_cast<int32_t>(latSeconds / 3600);
    ll.minutesLatitude = static_cast<int32_t>(latSeconds / 60 % 60);
    ll.secondsLatitude = static_cast<int32_t>(latSeconds % 60);
    ll.degreesLongitude = static_cast<int32_t>(lonSeconds / 3600);
    ll.minutesLongitude = static_cast<int32_t>(lonSeconds / 60 % 60);
    ll.secondsLongitude = static_cast<int32_t>(lonSeconds % 60);
    ll.latitudeDirection = lat < 0 ? 1 : 0;
    ll.longitudeDirection = lon < 0 ? 3 : 2;
    double e, n;
    // Projects the rounded angle with its sign put back, not the given x and y, so the stored
    // position agrees with the stored seconds to the nearest metre.
    tmerc::Forward(p, (lat < 0 ? -1 : 1) * latSeconds / 3600.0, (lon < 0 ? -1 : 1) * lonSeconds / 3600.0, e, n);
    ll.position = Metres(std::round(e - tmerc::kWorldEastOffset), std::round(n - tmerc::kWorldNorthOffset));
    return ll;
}

}  // namespace

// Reads one record per line, its kind given by the first word, and appends it to source. The first
// bad line ends the read with its number and the reason in error; what earlier lines added stays.
// Nothing is cleared at the start, so source has to come in without nodes for ids to begin at 0.
bool Parse(const std::string& text, Source& source, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto bad = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        int overlay = 0;
        // Dropping the overlay word and its game type leaves a plain cluster line, so the cluster
        // branch reads both forms with the same indexes.
        if (w[0] == "overlay") {
            double type;
            if (w.size() < 3 || !Number(w[1], type) || w[2] != "cluster") return bad("overlay <game type> cluster ...");
            overlay = static_cast<int>(type);
            w.erase(w.begin(), w.begin() + 2);
        }
        // v[i] belongs to w[i + 1], since the key has no entry. On a sea line v[0] is the name,
        // normally NaN, and x is v[1].
        std::vector<double> v;  // the numbers after the key (NaN for a word)
        for (size_t i = 1; i < w.size(); ++i) {
            double d;
            v.push_back(Number(w[i], d) ? d : NAN);
        }
        // Tested before v is indexed, this keeps a short line from being read past its end and a
        // NaN from reaching an integer cast.
        auto numbers = [&](size_t from, size_t count) {
            if (v.size() < from + count) return false;
            for (size_t i = from; i < from + count; ++i)
                if (std::isnan(v[i])) return false;
            return true;
        };
        const std::string& key = w[0];
        // Looked up afresh for each line, because adding a node can move the vector's storage.
        // Lines that describe a node apply to the one added last.
        NodeSource* node = source.nodes.empty() ? nullptr : &source.nodes.back();
        if (key == "node") {
            if (w.size() < 4 || !numbers(0, 1)) return bad("node <id> red|blue|contested \"name\"");
            NodeSource n;
            n.id = static_cast<int>(v[0]);
            if (n.id != static_cast<int>(source.nodes.size())) return bad("nodes come in id order from 0");
            n.side = w[2] == "red" ? 1 : w[2] == "blue" ? 2 : w[2] == "contested" ? 4 : 0;
            if (!n.side) return bad("a node is red, blue or contested");
            n.name = w[3];
            source.nodes.push_back(n);
        } else if (key == "points" || key == "links" || key == "base" || key == "flags") {
            if (!node) return bad(key + " before any node");
            if (key == "flags") {
                for (size_t i = 1; i < w.size(); ++i) {
                    bool known = w[i] == "outside";
                    if (known) node->outside = true;
                    for (const Flag& f : kFlags)
                        if (w[i] == f.word) node->flags |= f.flag, known = true;
                    if (!known) return bad("unknown node flag " + w[i]);
                }
            } else if (!numbers(0, v.size()) || v.empty()) {
                return bad(key + " takes numbers");
            } else if (key == "points") {
                if (v.size() % 2) return bad("points come in x y pairs");
                // Pairs append, so an outline can be split over several points lines. The casts
                // drop fractions.
                for (size_t i = 0; i < v.size(); i += 2)
                    node->points.emplace_back(static_cast<int32_t>(v[i]), static_cast<int32_t>(v[i + 1]));
            } else if (key == "links") {
                for (double d : v) node->links.push_back(static_cast<int32_t>(d));
            } else {
                node->base = static_cast<int32_t>(v[0]);
            }
        } else if (key == "sea") {
            if (w.size() < 7 || !numbers(1, 5)) return bad("sea \"name\" x y level radius buffer [mine] [harbour]");
            SeaSource s;
            s.name = w[1];
            s.x = v[1], s.y = v[2];
            s.level = static_cast<int>(v[3]), s.radius = static_cast<int>(v[4]), s.buffer = static_cast<int>(v[5]);
            for (size_t i = 7; i < w.size(); ++i) {
                if (w[i] == "mine") s.mine = true;
                else if (w[i] == "harbour") s.harbour = true;
                else return bad("unknown sea zone word " + w[i]);
            }
            source.seas.push_back(s);
        } else if (key == "boundary") {
            if (v.empty() || v.size() % 2 || !numbers(0, v.size())) return bad("boundary x y x y ...");
            for (size_t i = 0; i < v.size(); i += 2)
                source.boundary.emplace_back(static_cast<int32_t>(v[i]), static_cast<int32_t>(v[i + 1]));
        } else if (key == "bridge") {
            if (!numbers(0, 6)) return bad("bridge type x1 y1 x2 y2 node");
            source.bridges.push_back({static_cast<int>(v[0]), v[1], v[2], v[3], v[4], static_cast<int>(v[5])});
        } else if (key == "passive") {
            if (!numbers(0, 4)) return bad("passive type x y heading");
            oolwriter::Object o;
            o.type = static_cast<uint16_t>(v[0]);
            o.position = {static_cast<float>(v[1]), static_cast<float>(v[2]), 0.0f};
            o.heading = static_cast<float>(v[3]);
            source.passives.push_back(o);
        } else if (key == "cluster") {
            // Key, node and name take three words and each member three more: one member makes 6
            // words, two make 9. The minimum of 6 is tested first, which keeps v.size() - 2 from
            // wrapping below zero.
            if (w.size() < 6 || !numbers(0, 1) || (w.size() - 3) % 3 || !numbers(2, v.size() - 2))
                return bad("cluster node \"name\" type x y [type x y ...]");
            oolwriter::Cluster c;
            c.node = static_cast<uint16_t>(v[0]);
            c.name = w[2];
            for (size_t i = 2; i + 2 < v.size(); i += 3) {
                oolwriter::Object o;
                o.type = static_cast<uint16_t>(v[i]);
                o.position = {static_cast<float>(v[i + 1]), static_cast<float>(v[i + 2]), 0.0f};
                c.members.push_back(o);
            }
            if (overlay)
                source.overlayClusters.emplace_back(overlay, c);
            else
                source.clusters.push_back(c);
        } else if (key == "airfield") {
            if (w.size() < 4 || !numbers(1, 2)) return bad("airfield \"name\" x y [tacan channel id]");
            AirfieldSource a;
            a.name = w[1];
            a.x = v[1], a.y = v[2];
            // With a tacan part the line has seven words: the channel is w[5], thus v[4], and the
            // id is w[6].
            if (w.size() >= 7 && w[4] == "tacan" && numbers(4, 1)) a.tacanChannel = static_cast<int>(v[4]), a.tacanId = w[6];
            source.airfields.push_back(a);
        } else if (key == "deck") {
            if (w.size() < 2) return bad("deck \"name\" [tacan channel id]");
            DeckSource d;
            d.name = w[1];
            if (w.size() >= 5 && w[2] == "tacan" && numbers(2, 1)) d.tacanChannel = static_cast<int>(v[2]), d.tacanId = w[4];
            source.decks.push_back(d);
        } else if (key == "utm" || key == "latlong") {
            if (!numbers(0, 2)) return bad(key + " x y");
            (key == "utm" ? source.utms : source.latLongs).emplace_back(v[0], v[1]);
        } else {
            return bad("unknown line " + key);
        }
    }
    // Links are checked only after the last line, since a node may link to one defined further
    // down.
    for (const NodeSource& n : source.nodes)
        for (int32_t link : n.links)
            if (link < 0 || link >= static_cast<int32_t>(source.nodes.size()))
                return bad("node " + std::to_string(n.id) + " links to missing node " + std::to_string(link));
    return true;
}

// Writes one TheatreMan scope in which each item follows its tag, the tag repeating for each item
// of a kind. Decks and overlay clusters are left to CarrierAirfieldFile and OverlayFile.
std::vector<uint8_t> TheatreFile(const Source& source) {
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(TheatreMan::Scope());
    for (const NodeSource& n : source.nodes) {
        Node node;
        node.SetId(n.id);
        node.SetName(n.name.c_str());
        node.SetSide(n.side);
        node.SetBaseValue(n.base);
        node.SetInside(!n.outside);
        node.SetFlag(n.flags);
        std::vector<Node::Point> points;
        for (auto [x, y] : n.points) points.push_back({x, y});
        node.SetPoints(points.data(), static_cast<int>(points.size()));
        for (int32_t link : n.links) node.AddLink(link);
        file.PutTag(8);
        node.SaveWithinScope(file);
    }
    // The sea zones are built and saved while this local seed is installed as the campaign's. The
    // pointer refers to a stack object, so it has to be taken out again before the function
    // returns.
    RandSeed seed;
    RandSeed::SetCampaign(&seed);
    for (size_t i = 0; i < source.seas.size(); ++i) {
        const SeaSource& s = source.seas[i];
        TactSeaZone zone;
        zone.SetId(static_cast<int32_t>(TheatreMan::kFirstSeaZone + i));
        zone.SetName(s.name.c_str());
        zone.SetPosition(Metres(s.x, s.y));
        zone.SetZoneLevel(s.level);
        zone.SetRadii(s.radius, s.buffer);
        zone.SetFlags(static_cast<uint8_t>((s.mine ? TactSeaZone::kMine : 0) | (s.harbour ? TactSeaZone::kHarbour : 0)));
        file.PutTag(18);
        zone.SaveWithinScope(file);
    }
    RandSeed::SetCampaign(nullptr);
    // An empty boundary writes no tag at all. Otherwise the point count comes first, then an outer
    // list holding one two-number list per point.
    if (!source.boundary.empty()) {
        file.PutTag(14);
        file.PutInt32(static_cast<int32_t>(source.boundary.size()));
        file.StartList();
        for (auto [x, y] : source.boundary) {
            file.StartList();
            file.PutInt32(x);
            file.PutInt32(y);
            file.EndList();
        }
        file.EndList();
    }
    for (const BridgeSource& b : source.bridges) {
        Bridge bridge;
        bridge.objectType = static_cast<int16_t>(b.type);
        bridge.end1 = Metres(b.x1, b.y1);
        bridge.end2 = Metres(b.x2, b.y2);
        bridge.node = b.node;
        file.PutTag(13);
        bridge.SaveWithinScope(file);
    }
    for (const oolwriter::Object& o : source.passives) {
        file.PutTag(10);
        oolwriter::WriteObject(file, o);
    }
    for (const oolwriter::Cluster& c : source.clusters) PutClusterTag(file, c);
    for (size_t i = 0; i < source.airfields.size(); ++i) {
        std::unique_ptr<Airfield> airfield(MakeAirfield(source.airfields[i], static_cast<int>(i)));
        file.PutTag(12);
        airfield->SaveWithinScope(file);
    }
    for (auto [x, y] : source.utms) {
        file.PutTag(16);
        UtmAt(x, y).SaveWithinScope(file);
    }
    for (auto [x, y] : source.latLongs) {
        file.PutTag(17);
        LatLongAt(x, y).SaveWithinScope(file);
    }
    file.CloseScope();
    return Finish(file);
}

namespace {

// The last two arguments say what a junction joins: a component's index and a roadpoint's place in
// it. On a lot junction the last one holds the lot's id instead.
Roadpoint Road(double x, double y, double z, int kind, int component = 0, int roadpoint = 0) {
    Roadpoint p;
    p.kind = kind;
    p.position = WOPosition(Fint(x), Fint(y), Fint(z));
    p.componentConnection = component;
    p.roadpointConnection = roadpoint;
    return p;
}

template <class Lot>
Lot* NewLot(int id, const Roadpoint& end1, const Roadpoint& end2) {
    auto* lot = new Lot;
    lot->SetId(id);
    lot->Endpoint1() = end1;
    lot->Endpoint2() = end2;
    return lot;
}

// One runway, a taxiway of the given points (the first joins the runway),
// a parkway from taxiway roadpoint `join` through the lot junctions, and
// a ramp, a tree and a pile on it (ids their places in their lists).
struct Layout {
    WOPosition end1, end2;
    std::vector<Roadpoint> taxiway, parkway;
    Roadpoint ramp[2], tree[2], pile;
    int rampSide, rampRows, rampSpaces, treePads, treeSides, pileSpots;
};

// Builds the parts with the numbers the layout's junctions rely on: ramp, tree and pile get lot
// ids 0, 1 and 2, and the single taxiway and parkway are the component 0 the junctions name. Land
// fields and carrier decks both go through here.
void Fill(Airfield& field, const Layout& l) {
    Runway* runway = field.NewRunway();
    runway->SetEnds(l.end1, l.end2);
    field.AddRunway(runway);
    auto* taxiway = new Taxiway;
    for (const Roadpoint& p : l.taxiway) taxiway->AddRoadpoint(p);
    field.AddTaxiway(taxiway);
    auto* parkway = new Parkway;
    for (const Roadpoint& p : l.parkway) parkway->AddRoadpoint(p);
    field.AddParkway(parkway);
    auto* ramp = NewLot<ParkingRamp>(0, l.ramp[0], l.ramp[1]);
    ramp->SetSide(l.rampSide);
    ramp->SetRows(l.rampRows, l.rampSpaces);
    field.AddLot(ramp);
    auto* tree = NewLot<ParkingTree>(1, l.tree[0], l.tree[1]);
    tree->SetPads(l.treePads, l.treeSides);
    field.AddLot(tree);
    auto* pile = NewLot<ParkingPile>(2, l.pile, l.pile);
    pile->SetSpots(l.pileSpots);
    field.AddLot(pile);
}

}  // namespace

// Lays out a fixed pattern around the given position: a 3000 m runway, a taxiway, a parkway and
// three lots. The caller owns the result.
Airfield* MakeAirfield(const AirfieldSource& a, int id) {
    auto* field = new Airfield;
    field->SetId(id);
    field->SetName(a.name.c_str());
    field->SetTacan(a.tacanChannel, a.tacanId.c_str());
    field->SetPosition(Metres(a.x, a.y));
    // The layout turned to its heading: `right` metres to the right of the
    // runway's direction and `along` metres along it from the position.
    const double h = a.heading * 3.14159265358979323846 / 180.0;
    // The unit vector of the runway's direction, with the heading clockwise from +y. The
    // right-hand side is then (uy, -ux): at heading 90 the runway runs toward +x, and a point 200
    // to the right lies 200 lower in y.
    const double ux = a.heading == 0.0 ? 0.0 : std::sin(h), uy = a.heading == 0.0 ? 1.0 : std::cos(h);
    const auto at = [&](double right, double along, int kind, int component = 0, int roadpoint = 0) {
        return Road(a.x + right * uy + along * ux, a.y - right * ux + along * uy, 0, kind, component, roadpoint);
    };
    Layout l;
    l.end1 = at(0, -1500, 0).position;
    l.end2 = at(0, 1500, 0).position;
    // From the far end back to the threshold; the parkway branches at 4.
    for (int i = 0; i < 8; ++i) {
        // The points lie 3000 / 7, about 429 m, apart, from 1500 down to -1500. Point 4 would fall
        // near -214 but is set to 0, level with the parkway's first point.
        const int kind = i == 0 ? Roadpoint::kRunwayJunction : i == 4 ? Roadpoint::kParkwayJunction : Roadpoint::kNavigation;
        l.taxiway.push_back(at(150, i == 4 ? 0.0 : 1500 - 3000.0 * i / 7, kind));
    }
    // Connections go both ways and have to change together. The first point names taxiway point 4;
    // points 2, 3 and 4 name lots 0, 1 and 2, whose ends below name parkway points 2, 3 and 4 in
    // return.
    l.parkway = {at(200, 0, Roadpoint::kTaxiwayJunction, 0, 4), at(400, 0, Roadpoint::kNavigation),
                 at(600, 0, Roadpoint::kLotJunction, 0, 0), at(800, 0, Roadpoint::kLotJunction, 0, 1),
                 at(1000, 0, Roadpoint::kLotJunction, 0, 2)};
    // The ramp ahead of the parkway (along the runway's direction), left
    // through its end by the parkway; the tree behind it; the pile at the
    // parkway's end.
    l.ramp[0] = at(600, 50, Roadpoint::kParkwayJunction, 0, 2);
    l.ramp[1] = at(600, 450, Roadpoint::kParkwayJunction, 0, 2);
    l.tree[0] = at(800, -50, Roadpoint::kParkwayJunction, 0, 3);
    l.tree[1] = at(800, -450, Roadpoint::kParkwayJunction, 0, 3);
    l.pile = at(1050, 0, Roadpoint::kParkwayJunction, 0, 4);
    l.rampSide = 1, l.rampRows = 2, l.rampSpaces = 4, l.treePads = 6, l.treeSides = 2, l.pileSpots = 4;
    Fill(*field, l);
    return field;
}

// Works like MakeAirfield, but the coordinates are constants in the deck's own frame, with no
// world position or heading applied. The caller owns the result.
CarrierAirfield* MakeDeck(const DeckSource& d, int id) {
    auto* deck = new CarrierAirfield;
    deck->SetId(id);
    deck->SetName(d.name.c_str());
    deck->SetTacan(d.tacanChannel, d.tacanId.c_str());
    deck->SetBoundingBox({-135.0f, 135.0f, -22.0f, 22.0f});
    constexpr double z = -18;  // the flight deck above the waterline
    Layout l;
    l.end1 = Metres(-110, -4) + WOPosition(Fint(), Fint(), Fint(z));
    l.end2 = Metres(100, 4) + WOPosition(Fint(), Fint(), Fint(z));
    l.taxiway = {Road(95, 12, z, Roadpoint::kRunwayJunction), Road(40, 14, z, Roadpoint::kParkwayJunction),
                 Road(-20, 14, z, Roadpoint::kNavigation), Road(-100, 12, z, Roadpoint::kNavigation)};
    // The lots are met in reverse order of their ids: point 1 names the pile (2), point 2 the tree
    // (1) and point 3 the ramp (0). The lots' own roadpoints name points 1, 2 and 3 in return.
    l.parkway = {Road(40, 16, z, Roadpoint::kTaxiwayJunction, 0, 1), Road(20, 18, z, Roadpoint::kLotJunction, 0, 2),
                 Road(0, 18, z, Roadpoint::kLotJunction, 0, 1), Road(-20, 18, z, Roadpoint::kLotJunction, 0, 0)};
    // The ramp's row runs along the port side, its spaces toward the bow's
    // centre line; it is left by its forward end.
    l.ramp[0] = Road(-120, -48, z, Roadpoint::kParkwayJunction, 0, 3);
    l.ramp[1] = Road(100, -48, z, Roadpoint::kParkwayJunction, 0, 3);
    l.tree[0] = Road(0, 19, z, Roadpoint::kParkwayJunction, 0, 2);
    l.tree[1] = Road(-100, 19, z, Roadpoint::kParkwayJunction, 0, 2);
    l.pile = Road(20, 19, z, Roadpoint::kParkwayJunction, 0, 1);
    l.rampSide = 0, l.rampRows = 1, l.rampSpaces = 3, l.treePads = 2, l.treeSides = 1, l.pileSpots = 4;
    Fill(*deck, l);
    return deck;
}

// The decks vector owns the objects while list holds the plain pointers Save takes, so decks has
// to live until Save returns.
std::vector<uint8_t> CarrierAirfieldFile(const Source& source) {
    std::vector<std::unique_ptr<CarrierAirfield>> decks;
    std::vector<const CarrierAirfield*> list;
    for (size_t i = 0; i < source.decks.size(); ++i) {
        decks.emplace_back(MakeDeck(source.decks[i], static_cast<int>(i)));
        list.push_back(decks.back().get());
    }
    Fieldbook file;
    file.OpenForWrite();
    cvfields::Save(file, list.data(), static_cast<int>(list.size()));
    return Finish(file);
}

// Writes the clusters of one game type in the same scope and under the same tag as TheatreFile.
// With no match the scope is still written, empty.
std::vector<uint8_t> OverlayFile(const Source& source, int gameType) {
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(TheatreMan::Scope());
    for (const auto& [type, cluster] : source.overlayClusters)
        if (type == gameType) PutClusterTag(file, cluster);
    file.CloseScope();
    return Finish(file);
}

// Appends one grid as run lengths: the first cell's value, the lengths of alternating runs, then
// two 0 bytes as the end. Cells 0 0 1 1 1 become 0, 2, 3, 0, 0. Any non-zero cell counts as 1, and
// an empty grid gives three 0 bytes.
void EncodeGrid(const std::vector<uint8_t>& cells, std::vector<uint8_t>& out) {
    out.push_back(cells.empty() ? 0 : (cells[0] ? 1 : 0));
    size_t i = 0;
    while (i < cells.size()) {
        const uint8_t value = cells[i] ? 1 : 0;
        size_t run = 0;
        while (i < cells.size() && (cells[i] ? 1 : 0) == value) ++run, ++i;
        // A run of more than 255 goes on after a 0 byte that only switches back.
        while (run > 255) {
            // A run of 300 becomes 255, 0, 45. The loop stops at 255 or less, so the count after
            // the 0 is at least 1, and two 0 bytes in a row cannot occur among the runs and be
            // taken for the end.
            out.push_back(255);
            out.push_back(0);
            run -= 255;
        }
        out.push_back(static_cast<uint8_t>(run));
    }
    out.push_back(0);
    out.push_back(0);
}

// Packs the nodes' grids one after another behind a 4-byte length. No id or size goes with a grid,
// so a reader has to take the same nodes in the same order and work out each size itself.
std::vector<uint8_t> NodeGrid(const Source& source, const Water& water) {
    std::vector<uint8_t> data;
    for (const NodeSource& n : source.nodes) {
        Node node;
        std::vector<Node::Point> points;
        for (auto [x, y] : n.points) points.push_back({x, y});
        node.SetPoints(points.data(), static_cast<int>(points.size()));
        int w, h;
        TheatreMan::GridSize(node, w, h);
        const Node::Box& box = node.BoundingBox();
        std::vector<uint8_t> cells(static_cast<size_t>(w) * static_cast<size_t>(h));
        // Cells are 30 m squares stored row by row from the box's lowest y and sampled at their
        // centres, hence the 15. Land is 1 and water 0.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                cells[static_cast<size_t>(j) * w + i] = water(box.minX + 30.0 * i + 15, box.minY + 30.0 * j + 15) ? 0 : 1;
        EncodeGrid(cells, data);
    }
    // Taken before the four bytes go in front, so the length does not count itself. The memcpy
    // stores it in the machine's own byte order.
    const auto length = static_cast<int32_t>(data.size());
    data.insert(data.begin(), 4, 0);
    std::memcpy(data.data(), &length, 4);
    return data;
}

// Makes square nodes in rows, with as many columns as the whole part of n's square root: 9 nodes
// give 3 by 3. Sides go by column, 1 below the middle, 4 in it and 2 above it, so a contested
// column parts red from blue.
Source Lattice(int n) {
    Source source;
    const int columns = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    const int size = 4000;
    for (int id = 0; id < n; ++id) {
        const int c = id % columns, r = id / columns;
        NodeSource node;
        node.id = id;
        node.name = "Lattice " + std::to_string(id);
        node.side = c < columns / 2 ? 1 : c == columns / 2 ? 4 : 2;
        const int x0 = c * size, y0 = r * size;
        node.points = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
        // Links counter-clockwise from east, as the walk of the front expects.
        if (c + 1 < columns) node.links.push_back(id + 1);
        // Ids one row apart differ by columns. In a 3 by 3 lattice node 4 links to 5, 7, 3 and 1,
        // in that order.
        if (id + columns < n) node.links.push_back(id + columns);
        if (c > 0) node.links.push_back(id - 1);
        if (id >= columns) node.links.push_back(id - columns);
        // Marks every fifth row of the middle column, starting at row 0.
        if (c == columns / 2 && r % 5 == 0) node.flags |= Node::kObjective;
        source.nodes.push_back(node);
    }
    return source;
}

}  // namespace thtrsrc
