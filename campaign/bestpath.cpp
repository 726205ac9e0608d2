/*
 * Searches a cost grid for the cheapest way and reduces it to its turning cells. Find() refuses
 * bad input and hands the rest to a PathSearch, which sets a cost bound and then expands the
 * cheapest open entry until none is left. Each cell's record keeps its best cost and its parent,
 * and the parents lead back from the goal once the search ends. Open entries come from a fixed
 * pool and return to it after expansion.
 */
#include "campaign/bestpath.h"

#include <cmath>
#include <cstdlib>

#include "outside/corekit/corekit.h"

namespace {

// Higher than any cost the bound lets through: on a 400 by 400 grid of byte costs the bound stays
// under 120,000.
constexpr float kUnreached = 10000000.0f;

// A parent of -1 marks the start or a cell not reached yet.
struct PathRecord {
    int32_t parentColumn = -1, parentRow = -1;
    float cost = kUnreached;
    float mark = kUnreached;
};

// A column of -1 marks a free pool entry. f is set equal to g throughout, so the order of
// expansion depends on the cost so far and on no estimate of the rest.
struct PathNode {
    int32_t column = -1, row = -1;
    float g = 0.0f, f = 0.0f;
};

// One search's state; freed when the search returns.
class PathSearch {
public:
    PathSearch(const uint8_t* grid, int width, int height, PathCell start, PathCell goal)
        : grid_(grid), width_(width), height_(height), start_(start), goal_(goal),
          records_(size_t(width) * size_t(height)), pool_(BestPath::kPoolSize) {
        open_.reserve(40);
    }

    void Run(std::vector<PathCell>& out, int& skipped, int& expanded);

private:
    PathRecord& Record(int x, int y) { return records_[size_t(x) + size_t(y) * size_t(width_)]; }
    int Cost(int x, int y) const { return grid_[size_t(x) + size_t(y) * size_t(width_)]; }
    void InitialBound();
    void ExpandBest();
    void Insert(PathNode* node);
    PathNode* FreeEntry();
    int TurnCost(const PathNode& r, int cx, int cy);

    const uint8_t* grid_;
    int width_, height_;
    PathCell start_, goal_;
    std::vector<PathRecord> records_;
    // open_ holds pointers into this vector, so it must not be resized during a search.
    std::vector<PathNode> pool_;
    PathNode startEntry_;
    std::vector<PathNode*> open_;
    int bound_ = 0;
    int rotating_ = 0;
    int skipped_ = 0;
    int expanded_ = 0;
};

// For a row of cells costing 10 each, from (0,0) to (4,0), the three between give 30, both ends
// make it 50, and 30 for each of the 4 cells of distance gives 170. The straight way costs 50,
// which leaves 120 for detours and turns. A line sum of 0, as between neighbouring cells, sets the
// bound to 0 and Run() then does not search.
void PathSearch::InitialBound() {
    const int sum = BestPath::LineCost(grid_, width_, start_.column, start_.row, goal_.column, goal_.row);
    if (sum == 0) {
        bound_ = 0;
        return;
    }
    bound_ = sum + Cost(start_.column, start_.row) + Cost(goal_.column, goal_.row);
    const float dx = static_cast<float>(goal_.column - start_.column);
    const float dy = static_cast<float>(goal_.row - start_.row);
    bound_ = static_cast<int>(static_cast<float>(BestPath::kBoundPerCell) * std::sqrt(dx * dx + dy * dy) +
                              static_cast<float>(bound_));
}

// Keeps the list ascending by f, with the cheapest at the front; among equals the earlier entry
// stays first.
void PathSearch::Insert(PathNode* node) {
    auto at = open_.begin();
    while (at != open_.end() && (*at)->f <= node->f) ++at;
    open_.insert(at, node);
}

// Looks onward from the entry given out last. The caller must fill in the column at once, since
// until then the entry still counts as free.
PathNode* PathSearch::FreeEntry() {
    // One full circle at most: with every entry open the successor is skipped.
    for (int step = 1; step <= BestPath::kPoolSize; ++step) {
        const int i = (rotating_ + step) % BestPath::kPoolSize;
        if (pool_[size_t(i)].column < 0) {
            rotating_ = i;
            return &pool_[size_t(i)];
        }
    }
    if (skipped_++ == 0)
        debug("WARNING: BestPath: all %d open entries in use; successors are skipped\n", BestPath::kPoolSize);
    return nullptr;
}

// The first step from the start and a step straight on cost nothing. A turn costs 30, and 50 more
// when fewer than six straight steps led up to it: after five steps east it is 80, after six it is
// 30. The loop follows the parents back over the five steps before the latest one.
int PathSearch::TurnCost(const PathNode& r, int cx, int cy) {
    const PathRecord& rr = Record(r.column, r.row);
    if (rr.parentColumn < 0) return 0;
    const int px = rr.parentColumn, py = rr.parentRow;
    const int sx = r.column - px, sy = r.row - py;
    if (cx - r.column == sx && cy - r.row == sy) return 0;
    int t = BestPath::kTurnCost;
    int qx = px, qy = py;
    for (int k = 1; k < BestPath::kStraightRun; ++k) {
        const PathRecord& q = Record(qx, qy);
        if (q.parentColumn < 0 || qx - q.parentColumn != sx || qy - q.parentRow != sy) {
            t += BestPath::kShortRunExtra;
            break;
        }
        qx = q.parentColumn;
        qy = q.parentRow;
    }
    return t;
}

void PathSearch::ExpandBest() {
    PathNode* r = open_.front();
    open_.erase(open_.begin());
    ++expanded_;
    if (r->column == goal_.column && r->row == goal_.row) {
        // Later successors dearer than this way are dropped, which lets the open list run dry.
        bound_ = std::min(bound_, static_cast<int>(r->g));
    } else {
        const PathRecord& own = Record(r->column, r->row);
        const int rdx = goal_.column - r->column, rdy = goal_.row - r->row;
        const int reach = rdx * rdx + rdy * rdy;
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy) {
                if (ox == 0 && oy == 0) continue;
                const int cx = r->column + ox, cy = r->row + oy;
                const int dx = goal_.column - cx, dy = goal_.row - cy;
                // Squared distances are compared. From a cell 3 columns short of the goal in its
                // row, reach is 9: a diagonal step forward gives 4 + 1 = 5 and is kept, a step
                // sideways gives 9 + 1 = 10 and is dropped.
                if (dx * dx + dy * dy > reach) continue;
                if (cx == own.parentColumn && cy == own.parentRow) continue;
                // Must come before Cost() and Record(), which index without a check.
                if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) continue;
                const float g = r->g + static_cast<float>(Cost(cx, cy) + TurnCost(*r, cx, cy));
                PathRecord& c = Record(cx, cy);
                // A way of equal cost does not replace the earlier one, while one exactly at the
                // bound is still allowed.
                if (!(g < c.cost) || g > static_cast<float>(bound_)) continue;
                PathNode* entry = FreeEntry();
                // Leaves the cell's record untouched, so another way may still reach it later.
                if (!entry) continue;
                *entry = {cx, cy, g, g};
                Insert(entry);
                c.parentColumn = r->column;
                c.parentRow = r->row;
                c.cost = g;
            }
    }
    // Freed after the loop, because FreeEntry() could otherwise give r out while it is still being
    // read. The start entry is not part of the pool.
    if (r != &startEntry_) r->column = -1;
}

void PathSearch::Run(std::vector<PathCell>& out, int& skipped, int& expanded) {
    // No step costs less than 0, so the start never gets a parent and every walk back ends there.
    Record(start_.column, start_.row).cost = 0.0f;
    const float startCost = static_cast<float>(Cost(start_.column, start_.row));
    startEntry_ = {start_.column, start_.row, startCost, startCost};
    Insert(&startEntry_);
    InitialBound();
    if (bound_ != 0) {
        rotating_ = 0;
        while (!open_.empty()) ExpandBest();
        const PathRecord& goal = Record(goal_.column, goal_.row);
        if (goal.parentColumn >= 0) {
            // The way (0,0), (1,0), (2,0), (3,1), (4,1) is walked from its goal: the direction
            // changes at (3,1) and again at (2,0). Each is inserted at the same index u, so the
            // list gets (2,0), (3,1), after whatever it already held.
            int dx = goal.parentColumn - goal_.column, dy = goal.parentRow - goal_.row;
            const size_t u = out.size();
            int nx = goal.parentColumn, ny = goal.parentRow;
            while (!(nx == start_.column && ny == start_.row)) {
                PathRecord& n = Record(nx, ny);
                n.mark = 0.0f;
                const int sx = n.parentColumn - nx, sy = n.parentRow - ny;
                if (sx != dx || sy != dy) {
                    out.insert(out.begin() + static_cast<std::ptrdiff_t>(u), PathCell{nx, ny});
                    dx = sx;
                    dy = sy;
                }
                nx = n.parentColumn;
                ny = n.parentRow;
            }
        }
    }
    skipped = skipped_;
    expanded = expanded_;
}

}  // namespace

// Steps along the longer axis and rounds the other: from (0,0) to (4,2) it adds (1,1), (2,1) and
// (3,2). Both ends must lie inside the grid, as nothing is checked here.
int BestPath::LineCost(const uint8_t* grid, int width, int ax, int ay, int bx, int by) {
    const int dx = bx - ax, dy = by - ay;
    int sum = 0;
    if (std::abs(dx) > std::abs(dy)) {
        const int step = dx >= 0 ? 1 : -1;
        const float slope = static_cast<float>(dy) / static_cast<float>(dx);
        float y = static_cast<float>(ay) + slope * static_cast<float>(step);
        for (int x = ax + step; x != bx; x += step) {
            const int row = static_cast<int>(y + 0.5f);
            sum += grid[size_t(x) + size_t(row) * size_t(width)];
            y += slope * static_cast<float>(step);
        }
    } else if (dy != 0) {
        const int step = dy >= 0 ? 1 : -1;
        const float slope = static_cast<float>(dx) / static_cast<float>(dy);
        float x = static_cast<float>(ax) + slope * static_cast<float>(step);
        for (int y = ay + step; y != by; y += step) {
            const int column = static_cast<int>(x + 0.5f);
            sum += grid[size_t(column) + size_t(y) * size_t(width)];
            x += slope * static_cast<float>(step);
        }
    }
    return sum;
}

void BestPath::Find(const uint8_t* grid, int width, int height, int startColumn, int startRow, int goalColumn,
                    int goalRow, std::vector<PathCell>& out) {
    // Reset before the checks, so a refused call reports 0 for both counts and leaves out as it
    // was.
    skipped_ = expanded_ = 0;
    if (!grid || width > kMaxSize || height > kMaxSize || width <= 0 || height <= 0) return;
    if (startColumn < 0 || startRow < 0 || goalColumn < 0 || goalRow < 0) return;
    if (startColumn >= width || goalColumn >= width || startRow >= height || goalRow >= height) return;
    if (startColumn == goalColumn && startRow == goalRow) return;
    PathSearch search(grid, width, height, {startColumn, startRow}, {goalColumn, goalRow});
    search.Run(out, skipped_, expanded_);
}
