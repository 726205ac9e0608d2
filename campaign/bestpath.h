// The cheapest way across a cost grid (one byte a cell, the cost of flying
// through it): a uniform-cost search that never steps away from the goal,
// charges for turns (more for turning again soon), and drops every partial
// way dearer than a bound taken from the straight line. Only the cells
// where the way turns come back: they become a route's navigation points.
#pragma once

#include <cstdint>
#include <vector>

struct PathCell {
    int32_t column = 0, row = 0;
    friend bool operator==(const PathCell&, const PathCell&) = default;
};

class BestPath {
public:
    static constexpr int kMaxSize = 400;
    static constexpr int kPoolSize = 500;
    static constexpr int kTurnCost = 30;
    static constexpr int kShortRunExtra = 50;
    static constexpr int kStraightRun = 6;
    static constexpr int kBoundPerCell = 30;

    // Inserts the turning cells of the cheapest way from start to goal
    // (start side first, neither end included) at the list's count before
    // the call; nothing for a refused grid, an unreachable goal or a way
    // with no turn.
    void Find(const uint8_t* grid, int width, int height, int startColumn, int startRow, int goalColumn, int goalRow,
              std::vector<PathCell>& out);

    // The sum of the grid costs strictly between a and b on a straight
    // digital line.
    static int LineCost(const uint8_t* grid, int width, int ax, int ay, int bx, int by);

    // The successors the last search skipped because every pool entry was
    // open (it said so once).
    int SkippedLastSearch() const { return skipped_; }
    // Entries expanded by the last search.
    int ExpandedLastSearch() const { return expanded_; }

private:
    int skipped_ = 0;
    int expanded_ = 0;
};
