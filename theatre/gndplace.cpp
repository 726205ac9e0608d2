// Ground placement: every side's legions put on the free 30-metre cells of
// their nodes, from the node-grid file's run-length grids; in a contested
// node each side keeps to the triangles towards its own neighbours.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"
#include "theatre/gndgroup.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

// The factor is a hair above 1/30, so an exact multiple of 30 metres does not truncate to one cell
// too few: 90 metres gives 3.
constexpr float kPerCell = 0.033333335f;
constexpr double kPi = 3.14159265358979323846;

WOPosition Metres(int64_t x, int64_t y) {
    return WOPosition::FromRaw(static_cast<int32_t>(x * 256), static_cast<int32_t>(y * 256), 0);
}

// Radians from the positive x axis towards positive y. acos covers only the half with dy >= 0, so
// a negative dy is mirrored: (0, -1) gives 2 pi - pi/2 = 3 pi/2. A zero vector returns 0 instead
// of dividing by zero.
double AngleOf(int dx, int dy) {
    const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (length == 0.0) return 0.0;
    const double a = std::acos(dx / length);
    return dy < 0 ? 2 * kPi - a : a;
}

// Triangles as ten int32 each: three corners, then min x, max y, max x, min y.
bool InTriangles(int x, int y, const std::vector<int32_t>& tri) {
    for (size_t t = 0; t + 10 <= tri.size(); t += 10) {
        const int32_t* r = &tri[t];
        // The box stored in the record's last four numbers rejects distant cells before any slope
        // is worked out.
        if (x < r[6] || x > r[8] || y < r[9] || y > r[7]) continue;
        auto crossing = [&](int a, int b) {
            const double xa = r[2 * a], ya = r[2 * a + 1], xb = r[2 * b], yb = r[2 * b + 1];
            // Adding 0.001 to both differences of whole numbers keeps the slope finite and
            // non-zero, for vertical and level edges too. With corners (0,0), (10,0), (0,10) and y
            // = 5, the level edge 0-1 crosses at about -49995, far outside the box.
            const double m = (ya - yb + 0.001) / (xa - xb + 0.001);
            return static_cast<int64_t>((y - (ya - m * xa)) / m);
        };
        const int64_t u = crossing(0, 1), h = crossing(1, 2), k = crossing(0, 2);
        // True when x lies on the closed stretch between p and q, whichever of the two is larger.
        auto between = [&](int64_t p, int64_t q) { return std::llabs(p - x) + std::llabs(q - x) == std::llabs(q - p); };
        bool inside;
        // A crossing outside the box rules its edge out, and the other two then bound the row. In
        // the example above u is out, k truncates to 0 and h to 4, so cells 0 to 4 of row 5 are
        // inside.
        if (u < r[6] || u > r[8])
            inside = between(k, h);
        else if (k < r[6] || k > r[8])
            inside = between(u, h);
        else
            inside = between(u, k);
        if (inside) return true;
    }
    return false;
}

}  // namespace

// The differences are taken in 64 bits so that far-apart corners cannot overflow. A part cell at
// the edge is dropped: 3010 metres gives 100 cells.
void TheatreMan::GridSize(const Node& node, int& w, int& h) {
    const Node::Box& box = node.BoundingBox();
    w = static_cast<int>(static_cast<float>(std::llabs(int64_t{box.maxX} - box.minX)) * kPerCell);
    h = static_cast<int>(static_cast<float>(std::llabs(int64_t{box.maxY} - box.minY)) * kPerCell);
}

// The first byte is the starting value, the rest are run lengths of alternating value, and two
// zero runs in a row end the grid: 1,3,2,0,0 gives 1 1 1 0 0. A single zero run only flips the
// value, so 255,0,45 makes one run of 300. On success pos stands at the next grid; false means the
// data ended before the closing pair.
bool TheatreMan::DecodeGrid(const uint8_t* data, size_t size, size_t& pos, uint8_t* cells, int64_t numCells) {
    if (pos >= size) return false;
    uint8_t value = data[pos++] ? 1 : 0;
    int64_t written = 0;
    bool lastZero = false;
    while (pos < size) {
        const uint8_t run = data[pos++];
        if (run == 0 && lastZero) return true;
        lastZero = run == 0;
        // Runs past numCells are consumed but not stored, so a null buffer with a count of 0
        // simply skips a grid.
        for (int i = 0; i < run && written < numCells; ++i) cells[written++] = value;
        value = 1 - value;
    }
    return false;
}

void TheatreMan::PlaceGroundForces(const char* fileName) {
    if (activeNodes_.Count() == 0) return;
    FILE* file = std::fopen(fileName, "rb");
    if (!file) debugFatal("ERROR: NodeGrid file %s not found!\n", fileName);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    PlaceGroundForces(bytes.data(), bytes.size(), fileName);
}

bool TheatreMan::PlaceGroundForces(const uint8_t* bytes, size_t size, const char* name) {
    if (activeNodes_.Count() == 0) return true;
    int32_t length = -1;
    // With fewer than four bytes length stays -1, and the test below rejects it before size - 4
    // could wrap round.
    if (size >= 4) std::memcpy(&length, bytes, 4);
    if (length < 0 || static_cast<size_t>(length) > size - 4) {
        debug("ERROR: node-grid file %s: grid length %d does not fit its %zu bytes; no ground forces placed", name,
              length, size);
        return false;
    }
    int maxW = 0, maxH = 0;
    for (Node* node : nodes_) {
        int w, h;
        GridSize(*node, w, h);
        maxW = std::max(maxW, w);
        maxH = std::max(maxH, h);
    }
    // The widest and the tallest node may differ, so this product is at least as large as each
    // node's own grid. Nodes above kMaxGridCells are skipped below, so capping the buffer still
    // leaves room for each grid that is decoded.
    const int64_t maxCells = int64_t{maxW} * maxH;
    std::vector<uint8_t> cells(static_cast<size_t>(std::min<int64_t>(maxCells, kMaxGridCells)));
    const uint8_t* data = bytes + 4;
    // A file with a grid for every node of the theatre (as the data tool
    // writes it) is read by node id, whichever nodes are active; another is
    // read in the order of the active nodes.
    std::vector<size_t> starts;
    // A trial pass that stores no cells and notes where each grid begins, stopping at the first
    // incomplete grid or once there is one for each node.
    for (size_t at = 0; starts.size() < static_cast<size_t>(nodes_.Count());) {
        const size_t start = at;
        if (!DecodeGrid(data, static_cast<size_t>(length), at, nullptr, 0)) break;
        starts.push_back(start);
    }
    const bool byId = starts.size() == static_cast<size_t>(nodes_.Count());
    size_t pos = 0;
    bool first = true;
    for (Node* node : activeNodes_) {
        // Ids index starts directly, so they must run from 0 to one less than the node count. In
        // the other mode pos carries on from the previous node's grid, and node 0 rewinds to the
        // first one.
        if (byId)
            pos = starts[static_cast<size_t>(node->Id())];
        else if (first || node->Id() == 0)
            pos = 0;
        first = false;
        int w, h;
        GridSize(*node, w, h);
        if (int64_t{w} * h > kMaxGridCells) {
            debug("ERROR: node-grid file %s: node %d's grid of %d x %d cells is too large; not placed", name,
                  node->Id(), w, h);
            // Its runs are passed over, so the next node reads its own grid.
            if (!DecodeGrid(data, static_cast<size_t>(length), pos, nullptr, 0)) pos = static_cast<size_t>(length);
            continue;
        }
        // Cells the runs do not reach must read as blocked, not keep the previous node's values.
        std::fill(cells.begin(), cells.end(), 0);
        if (!DecodeGrid(data, static_cast<size_t>(length), pos, cells.data(), int64_t{w} * h)) {
            debug("ERROR: node-grid file %s: node %d's grid runs past the data; not placed", name, node->Id());
            // With pos at the end, a later node read in sequence fails at once instead of decoding
            // from the middle of a grid.
            pos = static_cast<size_t>(length);
            continue;
        }
        PlaceNode(*node, w, h, cells.data());
    }
    return true;
}

void TheatreMan::BuildLandingTriangles(const Node& node, std::vector<int32_t> (&tri)[3]) {
    const Node::Box& box = node.BoundingBox();
    const int cx = (node.CenterX() - box.minX) / 30, cy = (node.CenterY() - box.minY) / 30;
    const int64_t wm = std::llabs(int64_t{box.maxX} - box.minX), hm = std::llabs(int64_t{box.maxY} - box.minY);
    const auto& links = node.Links();
    const int n = links.Count();
    // Null for a missing neighbour as well as for one that no side holds.
    auto uncontested = [&](int i) {
        Node* m = NodeAt(links[i]);
        return m && m->Side() != kNoSide ? m : nullptr;
    };
    auto cellOf = [&](const Node* m, int& x, int& y) {
        x = (m->CenterX() - box.minX) / 30;
        y = (m->CenterY() - box.minY) / 30;
    };
    for (int i = 0; i < n; ++i) {
        Node* p = uncontested(i);
        if (!p) continue;
        Node* q = p;
        // Finds the next held neighbour in link order, wrapping round. j goes up to n so that the
        // search ends at p itself when it is the only one.
        for (int j = 1; j <= n; ++j) {
            Node* m = uncontested((i + j) % n);
            if (m) {
                q = m;
                break;
            }
        }
        int px, py, qx, qy;
        cellOf(p, px, py);
        cellOf(q, qx, qy);
        // A neighbour whose centre falls in the node's centre cell gives no direction.
        if ((px == cx && py == cy) || (qx == cx && qy == cy)) continue;
        const double a1 = AngleOf(px - cx, py - cy), a2 = AngleOf(qx - cx, qy - cy);
        // Halves the sweep from p to q taken in the direction of falling angle. From 90 to 0
        // degrees the middle is 45; from 0 to 90 the sweep goes the long way round, so 45 becomes
        // 225.
        double a = (a1 + a2) / 2;
        if (a2 > a1) a += kPi;
        // The far corner lies three box widths and heights out along that middle line, well beyond
        // the node: with a 3000-metre box and an angle of 0 it is cx + 300.
        const auto fx = static_cast<int32_t>(std::cos(a) * static_cast<double>(wm) / 30 * 3 + cx);
        const auto fy = static_cast<int32_t>(std::sin(a) * static_cast<double>(hm) / 30 * 3 + cy);
        // The middle line splits the sector in two: p's side gets the half next to p, q's side the
        // half next to q. The number order must match what InTriangles reads.
        auto add = [&](int side, int x, int y) {
            if (side != 1 && side != 2) return;
            const int32_t r[10] = {cx, cy, x, y, fx, fy, std::min<int32_t>({cx, x, fx}), std::max<int32_t>({cy, y, fy}),
                                   std::max<int32_t>({cx, x, fx}), std::min<int32_t>({cy, y, fy})};
            tri[side].insert(tri[side].end(), r, r + 10);
        };
        add(p->Side(), px, py);
        add(q->Side(), qx, qy);
    }
}

void TheatreMan::PlaceNode(Node& node, int w, int h, const uint8_t* cells) {
    if (node.HasFlag(Node::kFebaEnd)) return;
    if (node.NumGroups(1) == 0 && node.NumGroups(2) == 0) return;
    std::vector<int32_t> tri[3];
    // Other nodes leave the lists empty, and an empty list means GrnPlace applies no triangle
    // limit.
    if (node.Side() == kNoSide && node.Links().Count() > 0) BuildLandingTriangles(node, tri);
    GrnPlace(node, 2, w, h, cells, tri[2]);
    GrnPlace(node, 1, w, h, cells, tri[1]);
    // Deletes the placed groups that GrnPlace marked as having no room. Walking down keeps the
    // indices still to be visited valid after a removal, and the group leaves both the theatre's
    // and the node's lists before it is deleted.
    for (int side = 0; side < kSides; ++side)
        for (int i = node.NumGroups(side) - 1; i >= 0; --i) {
            GroundGroup* group = node.GroupAt(side, i);
            auto* placed = dynamic_cast<PlacedGroup*>(group);
            if (!placed) continue;
            const int32_t x = placed->Position().x.Raw();
            if (x < -256 || x > -1) continue;
            RemovePlacedGroup(placed->Id());
            node.RemoveGroup(placed);
            delete placed;
        }
}

// Tries a random cell for each placed group of the side, then steps over the grid until the group
// fits. Groups that find no place are only marked here; PlaceNode deletes them.
void TheatreMan::GrnPlace(Node& node, int side, int w, int h, const uint8_t* cells, const std::vector<int32_t>& tri) {
    const Node::Box& box = node.BoundingBox();
    const bool groundplace = std::getenv("groundplace") != nullptr;
    for (int g = 0; g < node.NumGroups(side); ++g) {
        auto* group = dynamic_cast<PlacedGroup*>(node.GroupAt(side, g));
        if (!group) continue;
        if (w <= 0 || h <= 0) {
            // A node under a cell wide or high has no cells to stand on.
            group->SetPosition(WOPosition::FromRaw(-256, -256, 0));
            continue;
        }
        int l = Random().Random(w), t = Random().Random(h);
        // A provisional position at the cell's centre. Position, heading and formation are set
        // before MemberPositions() is asked, because the cells the members cover are worked out
        // from it.
        const WOPosition at = Metres(int64_t{box.minX} + 30 * l + 15, int64_t{box.minY} + 30 * t + 15);
        group->SetPosition(at);
        WOPosition aim;
        if (!tri.empty()) {
            aim = NearestFebaPoint(at);
        } else {
            const int dx = Random().Random(201) - 100;
            const int dy = Random().Random(201) - 100;
            aim = Metres(int64_t{at.x.Units()} + dx, int64_t{at.y.Units()} + dy);
        }
        group->SetHeading(static_cast<float>(at.HeadingFrom(aim)));
        group->SetFormation(static_cast<uint8_t>(Random().Random(9) + 8));
        // The group's own cell comes first, followed by the members' cells. They are kept as first
        // computed and moved together by dl and dt.
        std::vector<std::pair<int, int>> covered{{l, t}};
        for (const WOPosition& p : group->MemberPositions())
            covered.emplace_back(static_cast<int>(static_cast<float>(p.x.Float() - box.minX) * kPerCell),
                                 static_cast<int>(static_cast<float>(p.y.Float() - box.minY) * kPerCell));
        int dl = 0, dt = 0;  // the shift of every covered cell
        auto blocked = [&]() {
            // The step of two tests the group's own cell and then every other member cell. Leaving
            // the grid counts as blocked, and that is checked before cells is indexed row by row.
            for (size_t i = 0; i < covered.size(); i += 2) {
                const int64_t x = int64_t{covered[i].first} + dl, y = int64_t{covered[i].second} + dt;
                if (x < 0 || x >= w || y < 0 || y >= h || cells[y * w + x] == 0) return true;
            }
            return false;
        };
        int rows = 0;
        bool failed = false;
        while (blocked() || (!tri.empty() && !InTriangles(l, t, tri))) {
            l += 2;
            dl += 2;
            if (l >= w) {
                // Keeps l equal to its starting column plus dl. From column 5 of 10, l reaches 11
                // with dl at 6; dl becomes -5, which puts the group's own cell in column 0 along
                // with l.
                dl -= l;
                l = 0;
                t += 2;
                dt += 2;
                if (t >= h) {
                    dt -= t;
                    t = 0;
                }
                rows += 2;
                // Gives up once the steps down add up to more than the grid's height: with h = 10
                // the sixth wrap makes rows 12 and ends the search.
                if (rows > h) {
                    failed = true;
                    break;
                }
            }
        }
        if (failed) {
            group->SetPosition(WOPosition::FromRaw(-256, -256, 0));
            continue;
        }
        // The final spot is a random metre within the cell found; the members' cells are not
        // tested again for this small shift.
        const int64_t x = int64_t{box.minX} + 30 * l + Random().Random(30);
        const int64_t y = int64_t{box.minY} + 30 * t + Random().Random(30);
        group->SetPosition(Metres(x, y));
        group->SetMission(3);
        group->SetRadarUse(2);
        if (groundplace) debug("GrnPlace: placing legion at %d,%d\n", static_cast<int>(x), static_cast<int>(y));
    }
}
