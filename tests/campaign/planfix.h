// What the planning tests and benchmarks share: a theatre of 3 x 3 nodes of
// 80 km (west column Red, middle contested, east column Blue) inside a
// boundary, an air base each side, the two sides with squadrons of jets,
// threat grids over the theatre and a waypoint table from the data tool.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaign/manager.h"
#include "campaign/side.h"
#include "campaign/threatgrid.h"
#include "campaign/waypgen.h"
#include "outside/fieldbook/fieldbook.h"
#include "tests/campaign/jetfix.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/campaign/waypwriter.h"
#include "tools/theatre/thtrsrc.h"

namespace planfix {

// Sets up a small campaign in memory that planning code can run on. World seeds the random
// numbers, registers flat terrain and simple aircraft types, writes the theatre to bytes and loads
// it back, then bases both sides and hands the threat grids and waypoint table to the generator;
// Flight adds missions to it afterwards. Types and terrain are registered through static setters
// and cleared by the destructor, so keep one World alive at a time.
constexpr int kNode = 80000;

class Types : public RouteTypes {
public:
    int CruiseSpeed(int) const override { return 250; }
    int Ceiling(int) const override { return ceiling; }
    // Asking count before at keeps an unlisted type from throwing; it gets default flags.
    WOFlags Flags(int type) const override { return flags.count(type) ? flags.at(type) : WOFlags(); }
    int ceiling = 12000;
    std::map<int, WOFlags> flags;
};

// Flat ground unless a height is given for the whole theatre.
class Terrain : public RouteTerrain {
public:
    int TheatreMaxHeight() const override { return height; }
    int HighestPageOnLine(const WOPosition&, const WOPosition&) const override { return height; }
    // Scaled by 256, unlike the two heights above: 11500 comes back as 2944000.
    int32_t PageMaxHeight(const WOPosition&) const override { return height * 256; }
    int height = 0;
};

// The data set's kind of table: own territory slower, chances over the
// four aircraft formations.
inline std::vector<waypwriter::Entry> TableEntries() {
    std::vector<waypwriter::Entry> entries(waypwriter::kEntries);
    for (int i = 0; i < waypwriter::kEntries; ++i) {
        waypwriter::Entry& e = entries[size_t(i)];
        e.speedPercent = i < 14 ? 90 + i : 100 + i;
        e.speedVariation = i % 3 == 0 ? 0 : 5;
        e.radar = i < 14 ? 3 : 1;
        e.reactionFactor = 100.0f + float(i);
        // The shares have to add up to 100 or the writer refuses the table. Entry 3 gets formation
        // 3 at 60 and, wrapped round, formation 0 at 40.
        e.formations = {{i % 4, 60}, {(i + 1) % 4, 40}};
    }
    return entries;
}

inline std::string TableBytes(const std::vector<waypwriter::Entry>& entries) {
    nob::Blob blob;
    std::string error;
    // A refused table comes back as an empty string and the error text is dropped. With 6 passed
    // here, formation number 6 is already refused.
    if (!waypwriter::Write(entries, 6, blob, &error)) return {};
    return blob.bytes();
}

inline WOPosition At(int x, int y, int z = 0) { return WOPosition(Fint::FromUnits(x), Fint::FromUnits(y), Fint::FromUnits(z)); }

struct World {
    CampaignManager manager{3};
    TheatreMan theatre;
    SidePlan table;
    jetfix::JetTypes jets;
    Types types;
    Terrain terrain;
    // Declared after the manager, theatre, table and jets that the sides are built on, so the
    // sides are destroyed before them.
    std::unique_ptr<SideManager> sides[2];
    ThreatGridManager grids;
    WaypointTable waypoints;
    WaypointGenerator generator;
    std::string bytes;

    explicit World(uint16_t seed = 7, bool boundary = true) {
        manager.SetTheatreMan(&theatre);
        // Seeded before the theatre is loaded and the squadrons are made. The theatre and the
        // grids are given this same generator, so one seed drives their draws.
        manager.Seed().SetSeed(seed);
        manager.StartClock();
        theatre.SetRandom(&manager.Seed());
        RouteTypes::SetDatabase(&types);
        RouteTerrain::Set(&terrain);
        table.playerAircraftType = table.playerSquadronAircraftType = jetfix::kFighter;
        table.stock.records = {jetfix::Stock(jetfix::kFighter, 8, 4)};
        thtrsrc::Source source;
        for (int id = 0; id < 9; ++id) {
            thtrsrc::NodeSource node;
            // Nodes run row by row from the west. Id 5 is column 2, row 1, with its first corner
            // at (160000, 80000) and links to 8, 4 and 2; each link is entered from both ends.
            const int c = id % 3, r = id / 3;
            node.id = id;
            node.name = "Square " + std::to_string(id);
            node.side = c == 0 ? 1 : c == 1 ? 4 : 2;
            const int x0 = c * kNode, y0 = r * kNode;
            node.points = {{x0, y0}, {x0 + kNode, y0}, {x0 + kNode, y0 + kNode}, {x0, y0 + kNode}};
            if (c < 2) node.links.push_back(id + 1);
            if (r < 2) node.links.push_back(id + 3);
            if (c > 0) node.links.push_back(id - 1);
            if (r > 0) node.links.push_back(id - 3);
            source.nodes.push_back(node);
        }
        if (boundary) source.boundary = {{0, 0}, {3 * kNode, 0}, {3 * kNode, 3 * kNode}, {0, 3 * kNode}};
        source.airfields = {{"Red Field", 40000, 120000, 0, ""}, {"Blue Field", 200000, 120000, 0, ""}};
        const std::vector<uint8_t> file = thtrsrc::TheatreFile(source);
        Fieldbook in;
        in.SetFileName("squares.thr");
        if (in.OpenForRead(file.data(), file.size())) theatre.LoadTheatre(in, nullptr, false);
        theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        theatre.CreateLandAirBases();
        for (int s = 0; s < 2; ++s) {
            sides[s] = std::make_unique<SideManager>(manager, theatre, table, s + 1, jets);
            sides[s]->CreateSquadrons();
            sides[s]->BaseSquadrons();
        }
        // Needs both sides to exist, so it waits until the loop is done.
        sides[0]->SetOpponent(sides[1].get());
        sides[1]->SetOpponent(sides[0].get());
        grids.BuildEmpty(ThreatGridManager::PlanningExtents(theatre), {0, 2000, 4000, 8000, 16000}, &manager.Seed());
        grids.MarkOffMap(theatre);
        bytes = TableBytes(TableEntries());
        waypoints.Read(bytes.data(), bytes.size(), false);
        generator.Construct(&manager);
        generator.Initialise(&grids, 1, waypoints);
    }
    ~World() {
        RouteTypes::SetDatabase(nullptr);
        RouteTerrain::Set(nullptr);
    }

    // A flight of two of the side's first squadron against a point.
    AirTaskingOrderElement* Flight(int side, int mission, const WOPosition& target) {
        SideManager& s = *sides[side - 1];
        auto* point = new PointTarget(target, 1.0f, mission, -1);
        // The side keeps the target and, below, the flight; callers use the returned pointer and
        // don't delete it.
        s.KeepTarget(point);
        auto* flight = new AirTaskingOrderElement(mission, s.SquadronAt(0), point);
        flight->SetSquadron(s.SquadronAt(0));
        flight->AssignAircraft(2, false);
        s.AddMission(flight);
        return flight;
    }
};

}  // namespace planfix
