// The theatre file, its single-mission overlays and the node-grid file,
// from a readable source (format in data/theatre/README.md).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/theatre/oolwriter.h"

class Airfield;
class CarrierAirfield;

namespace thtrsrc {

struct NodeSource {
    int id = 0;
    int side = 2;
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> points;
    std::vector<int32_t> links;
    int32_t base = 100;
    uint8_t flags = 0;
    bool outside = false;
};

struct SeaSource {
    std::string name;
    double x = 0, y = 0;
    int level = 1, radius = 0, buffer = 0;
    bool mine = false, harbour = false;
};

struct BridgeSource {
    int type = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int node = -1;
};

// A land airfield of the standard layout: a 3000 m runway north to south
// through its position (landed on from the south), a taxiway 150 m east of
// it, and a parkway east to a ramp, a tree and a pile. A heading turns the
// whole layout about the position (90: landed on toward the east, the
// taxiway to the south).
struct AirfieldSource {
    std::string name;
    double x = 0, y = 0;
    int tacanChannel = 0;
    std::string tacanId;
    double heading = 0;  // degrees clockwise from north
};

// A carrier's deck of the standard layout, in the ship's frame (x forward,
// z down): an angled runway, a taxiway beside it and a pile, a tree and a
// ramp aft.
struct DeckSource {
    std::string name;
    int tacanChannel = 0;
    std::string tacanId;
};

struct Source {
    std::vector<NodeSource> nodes;
    std::vector<SeaSource> seas;
    std::vector<std::pair<int32_t, int32_t>> boundary;
    std::vector<BridgeSource> bridges;
    std::vector<oolwriter::Object> passives;
    std::vector<oolwriter::Cluster> clusters;
    // Clusters a game type's overlay adds.
    std::vector<std::pair<int, oolwriter::Cluster>> overlayClusters;
    std::vector<std::pair<double, double>> utms, latLongs;
    std::vector<AirfieldSource> airfields;
    std::vector<DeckSource> decks;
};

// False with a message naming the line for anything it cannot read.
bool Parse(const std::string& text, Source& source, std::string& error);

std::vector<uint8_t> TheatreFile(const Source& source);
// The carrier airfields' file, cvfields.tag.
std::vector<uint8_t> CarrierAirfieldFile(const Source& source);
// The airfields of the standard layouts, ids their places in their lists.
::Airfield* MakeAirfield(const AirfieldSource& source, int id);
::CarrierAirfield* MakeDeck(const DeckSource& source, int id);
// The overlay of a game type (a file with no records when it adds none).
std::vector<uint8_t> OverlayFile(const Source& source, int gameType);
// Whether the ground at a world position (metres) is water.
using Water = std::function<bool(double x, double y)>;
// Every node in id order, its cells over water blocked.
std::vector<uint8_t> NodeGrid(const Source& source, const Water& water);
// One node's cells (row by row) as the grid file's runs.
void EncodeGrid(const std::vector<uint8_t>& cells, std::vector<uint8_t>& out);

// A generated theatre of n square nodes in a row-major lattice, linked to
// their four neighbours, red west, blue east, a contested column between.
Source Lattice(int n);

}  // namespace thtrsrc
