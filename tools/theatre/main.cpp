// theatretool: builds the default theatre's files from data/theatre/ and
// shows what the theatre manager loads from them (with the carrier
// airfields of the cvfields.tag beside the theatre file).
//   theatretool build <source folder> <output folder>
//   theatretool show <theatre file> <overlay file or ""> <node-grid file> [x y]
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/cvfields.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/terrain/terrworld.h"
#include "tools/theatre/descwriter.h"
#include "tools/theatre/thtrsrc.h"

namespace {

// Leaves the text alone when the file cannot be opened. An empty file counts as read and gives an
// empty text.
bool Read(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// A file that could not be opened also gives false here, since writing to a failed stream does
// nothing but keep it failed.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Reads and parses all three sources before writing anything, so a malformed source leaves the
// output folder untouched. The result is the exit code of the program.
int Build(const std::string& source, const std::string& output) {
    std::string text, terrain, error;
    thtrsrc::Source theatre;
    if (!Read(source + "/theatre/theatre.txt", text) || !thtrsrc::Parse(text, theatre, error)) {
        // Read sets no error text, so an empty one is reported as a file that cannot be read; a
        // parser's own message is shown as it is.
        std::fprintf(stderr, "theatretool: theatre/theatre.txt: %s\n", error.empty() ? "cannot be read" : error.c_str());
        return 1;
    }
    std::string descText;
    descwriter::Description description;
    if (!Read(source + "/theatre/theatdesc.txt", descText) || !descwriter::Parse(descText, description, &error)) {
        std::fprintf(stderr, "theatretool: theatre/theatdesc.txt: %s\n", error.empty() ? "cannot be read" : error.c_str());
        return 1;
    }
    terrwriter::WorldSpec spec;
    if (!Read(source + "/terrain/flight.txt", terrain) || !terrwriter::ParseWorld(terrain, spec, error)) {
        std::fprintf(stderr, "theatretool: terrain/flight.txt: %s\n", error.empty() ? "cannot be read" : error.c_str());
        return 1;
    }
    // Ground forces keep out of the theatre's sea zones (each its radius and
    // buffer, statute miles, round its centre). The flight terrain's height
    // 0 is no guide: the airfields and the mission's legions stand on it.
    auto water = [&](double x, double y) {
        for (const thtrsrc::SeaSource& sea : theatre.seas) {
            // A radius of 10 and a buffer of 5 miles make 15 * 1609.344 = 24140.16 m. Squares are
            // compared to spare the root, and a point exactly on the rim is land.
            const double r = (sea.radius + sea.buffer) * 1609.344;
            if ((x - sea.x) * (x - sea.x) + (y - sea.y) * (y - sea.y) < r * r) return true;
        }
        return false;
    };
    // The ground map's images from the flight terrain's heights.
    if (description.groundMapFromTerrain) {
        // It captures nothing, because FillGroundMap takes a plain function pointer; the world
        // reaches it through `user` instead.
        auto height = [](double x, double y, void* user) {
            const auto& s = *static_cast<const terrwriter::WorldSpec*>(user);
            const double extentX = double(s.columns) * s.pageSize, extentY = double(s.rows) * s.pageSize;
            // WorldHeight repeats the world without end, so points beyond its one true extent are
            // cut off here and count as sea.
            if (x < 0 || y < 0 || x >= extentX || y >= extentY) return 0;
            // 33 samples span 32 steps, so with pages of 1000 m the point x = 1500 falls on global
            // sample 1.5 * 32 = 48. The cast drops the fraction and takes the sample at or before
            // the point.
            const int samples = s.samples - 1;
            return terrwriter::WorldHeight(s, static_cast<int>(x / s.pageSize * samples),
                                           static_cast<int>(y / s.pageSize * samples));
        };
        // Has to come before BuildArchive, which stores the images made here.
        descwriter::FillGroundMap(description, height, &spec);
    }
    // Stops at the first file that fails; the ones written before it stay in the folder.
    if (!Write(output + "/theatre.thr", thtrsrc::TheatreFile(theatre)) ||
        !Write(output + "/theatre2.thr", thtrsrc::OverlayFile(theatre, 2)) ||
        !Write(output + "/nodegrid.bin", thtrsrc::NodeGrid(theatre, water)) ||
        !Write(output + "/" + cvfields::kFileName, thtrsrc::CarrierAirfieldFile(theatre))) {
        std::fprintf(stderr, "theatretool: cannot write into %s\n", output.c_str());
        return 1;
    }
    if (!descwriter::BuildArchive(description).Write(output + "/theatdsc.nob", &error)) {
        std::fprintf(stderr, "theatretool: theatdsc.nob: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Declared apart from its body because GCC takes no such attribute on a definition. It lets the
// compiler check the arguments against the format.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
}

// The air bases the theatre manager makes on the airfields, the carrier
// airfields, and the points an AI flight taxies out along at the first base.
void ShowAirBases(TheatreMan& theatre, const std::string& theatreFile) {
    // The carrier file is looked for beside the theatre file: "out/theatre.thr" gives "out", and a
    // bare name gives the current folder.
    const size_t slash = theatreFile.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : theatreFile.substr(0, slash);
    cvfields::LoadFile((folder + "/" + cvfields::kFileName).c_str(), theatre);
    theatre.CreateLandAirBases();
    theatre.CreateCATCs();
    for (const std::string& line : theatre.AirBaseLines()) PrintLine("%s", line.c_str());
    for (int i = 0; i < theatre.CarrierAirfieldCount(); ++i) {
        CarrierAirfield* deck = theatre.CarrierAirfieldAt(i);
        deck->CountParking();
        // The spaces printed are the smaller of the take-off and landing capacities.
        PrintLine("Theatre: carrier airfield %d %s: %d runway(s), %d parking spaces, deck %.1f m above the water", i,
                  deck->Name(), deck->RunwayCount(), std::min(deck->TakeoffCapacity(), deck->LandingCapacity()),
                  deck->Position().z.Float());
    }
    // With no control, or no runway given below, there is no route to show; the lines above stand,
    // and it is no error.
    if (theatre.CATCCount() == 0) return;
    theatre::CATC& control = *theatre.CATCAt(0);
    ParkID id = control.AssignRunway(true, false);
    if (id.IsNull()) return;
    std::string route;
    WOPosition at;
    // Sets the first point; NextTaxiOutPoint then moves `at` on for the same parking id, so the
    // two share that id throughout.
    control.StartTaxiOut(at, id);
    // The limit of 40 points ends the loop even if the flight never gets into the air. The test
    // for that comes after the point is added, so the last point is part of the route.
    for (int step = 0; step < 40; ++step) {
        char point[48];
        std::snprintf(point, sizeof point, "%s(%.0f, %.0f)", route.empty() ? "" : " ", at.x.Float(), at.y.Float());
        route += point;
        if (control.IsAirborne(id)) break;
        control.NextTaxiOutPoint(at, id);
    }
    PrintLine("Theatre: an AI flight taxies out at %s from parking lot %d space %d: %s, then in the air", control.Name(),
              id.Lot(), id.Space(), route.c_str());
}

// main lets this run only with at least five arguments, so argv[2] to argv[4] exist. The theatre
// is loaded, its zones applied and its front rebuilt before anything is counted, because the
// printed figures are read from that state.
int Show(int argc, char** argv) {
    TheatreMan theatre;
    theatre.LoadTheatreFile(argv[2], argv[3], false);
    ZoneSettings all;
    theatre.ApplyZoneRequests(all, nullptr, 0, nullptr, 0);
    theatre.RebuildFront();
    int points = 0;
    // Sums the points over all lines; an edge of no lines gives 0.
    for (int i = 0; i < theatre.NumFebaLines(); ++i) points += theatre.NumFebaPoints(i);
    PrintLine("Theatre: %d nodes, %d active, %d contested, %d sea zones, %d static groups, %d boundary points",
              theatre.NodeCount(), theatre.ActiveNodes().Count(), theatre.Contested().Count(), theatre.SeaZoneCount(),
              theatre.StaticGroupCount(), theatre.BoundaryPointCount());
    PrintLine("Theatre: the forward edge: %d line(s), %d point(s); front nodes: red %d, blue %d", theatre.NumFebaLines(),
              points, theatre.FrontNodes(1).Count(), theatre.FrontNodes(2).Count());
    // The start point needs both numbers; with x alone this part is skipped.
    if (argc >= 7) {
        const double x = std::atof(argv[5]), y = std::atof(argv[6]);
        const WOPosition at(Fint(x), Fint(y), Fint(0.0));
        char zx = '?', zy = '?';
        int32_t easting = 0, northing = 0;
        double lat = 0, lon = 0;
        theatre.GetUTMFromXY(at, zx, zy, easting, northing);
        theatre.GetLatLongFromXY(at, lat, lon);
        // The result may be null, which the line below prints as "none".
        const Node* node = theatre.NearestNode(at);
        PrintLine("Theatre: the player starts at %.0f %.0f: UTM %c%c %05d %05d, %.6f %.6f, node %s (side %d), %s the boundary",
                  x, y, zx, zy, easting, northing, lat, lon, node ? node->Name() : "none", theatre.SideAtPosition(at),
                  theatre.InsideCampaignBoundary(at) ? "inside" : "outside");
    }
    ShowAirBases(theatre, argv[2]);
    std::string grid;
    // The decoding starts after the first 4 bytes, and the size test also keeps grid.size() - 4
    // from wrapping. A missing or shorter file only drops the grid line, and the exit code stays
    // 0.
    if (Read(argv[4], grid) && grid.size() >= 4) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(grid.data());
        size_t pos = 0;
        int64_t cells = 0, free = 0;
        bool whole = true;
        // The grids lie one after another in node order, so `pos` is carried from node to node and
        // none can be skipped. A grid that fails to decode ends the loop.
        for (int i = 0; i < theatre.NodeCount() && whole; ++i) {
            int w, h;
            TheatreMan::GridSize(*theatre.NodeAt(i), w, h);
            // Starts as zeros, so cells the decoder does not reach are not counted as land.
            std::vector<uint8_t> node(static_cast<size_t>(w) * static_cast<size_t>(h));
            whole = TheatreMan::DecodeGrid(bytes + 4, grid.size() - 4, pos, node.data(), int64_t{w} * h);
            // A node whose grid breaks off is still counted in full here, before the loop ends.
            cells += static_cast<int64_t>(node.size());
            for (uint8_t c : node) free += c != 0;
        }
        PrintLine("Theatre: the node grid holds %lld cells of 30 m, %lld of them on land%s", static_cast<long long>(cells),
                  static_cast<long long>(free), whole ? "" : " (it ends early)");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // build takes exactly two folders, while show lets further words pass. Wrong usage gives 2, to
    // tell it from the 1 of a failed build.
    if (argc == 4 && std::string(argv[1]) == "build") return Build(argv[2], argv[3]);
    if (argc >= 5 && std::string(argv[1]) == "show") return Show(argc, argv);
    std::fprintf(stderr, "usage: theatretool build <source folder> <output folder>\n"
                         "       theatretool show <theatre file> <overlay or \"\"> <node-grid file> [x y]\n");
    return 2;
}
