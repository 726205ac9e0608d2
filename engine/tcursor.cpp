// The terrain walk's cell cursor: it moves along one row from sample to
// sample, changes level where the row crosses a level ring (drawing the far
// half of a refined strip as a sub-row) and changes page at page edges. One
// template serves both walking axes: A is the axis the cursor moves along,
// B the axis the rows advance along.
#include "engine/lod.h"
#include "engine/twalkint.h"

namespace {

using twalk::CellSize;
using twalk::PrepareAt;
using twalk::Present;

// Callers pass the axis whose index jumps between 0 and the last sample, so a copy across the row
// line uses the bit of B and a copy across a page change the bit of A.
constexpr uint32_t MirrorBit(int axis) { return axis == 0 ? kMirrorU : kMirrorV; }

int32_t Direction(const TerrainCellCursor* cursor, int axis) {
    return axis == 0 ? cursor->directionX : cursor->directionY;
}

// The cache holds samples entries per row of y: with 17 samples, x = 3 and y = 2 give entry 37.
// Neither index is checked, and the page must already have its heights, because heightData is
// dereferenced here.
TerrainVertexCacheEntry* EntryAt(const TerrainScene* scene, TerrainPage* page, int32_t x, int32_t y) {
    return page->heightData->cache + x + y * scene->samples;
}

// A page beside another one; created and requested when missing, 272 when
// it has no heights after that.
EngineStatus Neighbour(TerrainScene* scene, const TerrainPage* page, int axis, int32_t offset, TerrainPage** out) {
    // Only the coordinate on the given axis moves. It is neither wrapped nor clamped here, so -1
    // or one past the last column goes to TerrainSceneGetPage as it is.
    int32_t column = page->column + (axis == 0 ? offset : 0);
    int32_t row = page->row + (axis == 1 ? offset : 0);
    if (EngineStatus status = TerrainSceneGetPage(scene, out, column, row, kPageCreate)) return status;
    return (*out)->heightData ? kStatusOk : kStatusPageNotLoaded;
}

// Strides, steps and increments at the cursor's level.
template <int A>
void SetLevel(const RenderContext* context, const TerrainScene* scene, TerrainCellCursor* cursor) {
    // Reads the level and both directions from the cursor, so these must be set first, and
    // everything computed here is stale after either changes. Direction -1 at level 2 gives an
    // index step of -4, and along y a cache stride of -4 * samples.
    int32_t level = cursor->level;
    float size = CellSize(scene, level);
    const int32_t d[2] = {cursor->directionX, cursor->directionY};
    for (int k = 0; k < 2; ++k) {
        cursor->indexStep[k] = d[k] * (1 << level);
        cursor->step[k] = float(d[k]) * size;
    }
    cursor->cacheStride[0] = cursor->indexStep[0];
    cursor->cacheStride[1] = cursor->indexStep[1] * scene->samples;
    const Matrix44& m = context->viewProjection;
    // Elements 4 * A to 4 * A + 3 are what axis A adds to each projected component. Adding the
    // increment therefore moves the accumulator by exactly one step along the row without a new
    // matrix product.
    for (int r = 0; r < 4; ++r) cursor->increment[r] = m.m[4 * A + r] * cursor->step[A];
}

// One step of the cursor along its axis, without a vertex.
template <int A>
void Advance(TerrainCellCursor* cursor) {
    // Entry, adjoining entry, position, index and accumulator describe the same sample and have to
    // move together. No page edge is tested here, so a caller on the far edge must run CrossPage
    // first or the entry pointer leaves the page's cache.
    cursor->entry += cursor->cacheStride[A];
    // A null adjoining pointer means that the row line does not lie on a page edge. It must stay
    // null, since the other methods test it to decide whether to share vertices.
    if (cursor->adjoining) cursor->adjoining += cursor->cacheStride[A];
    cursor->position[A] += cursor->step[A];
    cursor->index[A] += cursor->indexStep[A];
    for (int r = 0; r < 4; ++r) cursor->accumulator[r] += cursor->increment[r];
}

// The vertex at the cursor, handed on to the page across the row line.
template <int A>
EngineStatus MakeVertex(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    if (EngineStatus status = TerrainWalkVertex(context, scene, cursor)) return status;
    if (!cursor->adjoining) return kStatusOk;
    return TerrainVertexShare(context, MirrorBit(1 - A), cursor->entry, cursor->adjoining, cursor->adjoiningStamp);
}

// Finds the page under the cursor, snaps the cursor to the nearest sample, and settles which page
// the cursor walks in and which one receives copies. Position and both directions must be set
// before the call; the level is not used.
template <int A>
EngineStatus FindPage(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    constexpr int B = 1 - A;
    const double* c = context->cameraPosition;
    // Positions are relative to the camera, so the camera is added back in double precision before
    // the page lookup and subtracted again after snapping.
    const double world[3] = {cursor->position[0] + c[0], cursor->position[1] + c[1], cursor->position[2] + c[2]};
    TerrainPage* page = nullptr;
    if (EngineStatus status = TerrainPageAt(scene, &page, world, kPageCreate)) return status;
    if (!page->heightData) return kStatusPageNotLoaded;
    int32_t last = scene->samples - 1;
    float size = scene->pageSize;
    for (int k = 0; k < 2; ++k) {
        // Rounds to the nearest sample. With 17 samples, a page size of 160 and an offset of 43,
        // the sum is 4.3 + 0.5, the index 4 and the snapped offset 40.
        auto index = int32_t((world[k] - page->wrappedOrigin[k]) / size * last + 0.5);
        cursor->position[k] = float(double(index) * size / last + page->wrappedOrigin[k] - c[k]);
        // The position above uses the index before this correction, so wrapping or clamping the
        // index does not shift the cursor in the world.
        if (index < 0) index += last;
        cursor->index[k] = index > last ? last : index;
    }
    cursor->adjoining = nullptr;
    int32_t direction = Direction(cursor, B);
    const float x = cursor->position[0], y = cursor->position[1];
    // The cursor keeps to the page holding the strip behind the row line;
    // the page across the line takes copies of the line's vertices.
    bool lower = cursor->index[B] == 0, upper = cursor->index[B] == last;
    if (lower || upper) {
        int32_t across = lower ? -1 : 1;
        // True when the strip behind the row line lies in the page across it. At index 0 with rows
        // advancing towards larger B, that strip belongs to the page at -1, so the cursor moves
        // there and its index on B becomes the last one.
        bool moves = (lower && direction > 0) || (upper && direction < 0);
        TerrainPage* other = nullptr;
        if (EngineStatus status = Neighbour(scene, page, B, across, &other)) return status;
        TerrainPage* held = moves ? page : other;
        // The held page sees the same line from its other side: index 0 in one page is the last
        // index in its neighbour. If the cursor moves, the original page is held and its index
        // stays.
        int32_t heldIndex = moves ? cursor->index[B] : last - cursor->index[B];
        int32_t at[2];
        at[A] = cursor->index[A];
        at[B] = heldIndex;
        PrepareAt(context, scene, held, x, y);
        cursor->adjoining = EntryAt(scene, held, at[0], at[1]);
        // The stamp is taken directly after PrepareAt for the held page, before the calls below
        // prepare other pages.
        cursor->adjoiningStamp = context->terrainStamp;
        if (moves) {
            page = other;
            cursor->index[B] = last - cursor->index[B];
        }
    }
    cursor->page = page;
    TerrainPage* next = nullptr;
    if (EngineStatus status = Neighbour(scene, page, A, Direction(cursor, A), &next)) return status;
    float ahead[2] = {x, y};
    // The page ahead is prepared for a point one full page further along the row, which matches
    // the neighbour fetched above.
    ahead[A] += size * float(Direction(cursor, A));
    PrepareAt(context, scene, next, ahead[0], ahead[1]);
    cursor->nextPage = next;
    // The cursor's own page is prepared last, after the held page and the page ahead, so that the
    // walk continues with this page's state. CrossPage and SubRow end their preparations the same
    // way.
    PrepareAt(context, scene, page, x, y);
    return kStatusOk;
}

// Does nothing unless the cursor stands on the page's far edge in its walking direction. There it
// changes page without moving: the position stays, while the index jumps from last to 0, or from 0
// to last when walking backwards.
template <int A>
EngineStatus CrossPage(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    constexpr int B = 1 - A;
    int32_t last = scene->samples - 1;
    int32_t direction = Direction(cursor, A);
    if (cursor->index[A] != (direction < 0 ? 0 : last)) return kStatusOk;
    // The old entry and its page's stamp are kept because both cursor fields are replaced below,
    // and the edge vertex is still needed as the source of the copies.
    const TerrainVertexCacheEntry* edge = cursor->entry;
    uint32_t edgeStamp = cursor->page->stamp;
    cursor->index[A] = direction < 0 ? last : 0;
    TerrainPage* page = cursor->nextPage;
    if (!page) {
        if (EngineStatus status = Neighbour(scene, cursor->page, A, direction, &page)) return status;
    }
    const float x = cursor->position[0], y = cursor->position[1];
    if (cursor->adjoining) {
        TerrainPage* other = nullptr;
        // The cursor walks in the page behind the row line, so the receiving page is the new
        // page's neighbour in the direction in which rows advance.
        if (EngineStatus status = Neighbour(scene, page, B, Direction(cursor, B), &other)) return status;
        int32_t at[2];
        at[A] = cursor->index[A];
        at[B] = cursor->index[B] == 0 ? last : 0;
        cursor->adjoining = EntryAt(scene, other, at[0], at[1]);
        PrepareAt(context, scene, other, x, y);
        cursor->adjoiningStamp = context->terrainStamp;
    }
    TerrainPage* next = nullptr;
    if (EngineStatus status = Neighbour(scene, page, A, direction, &next)) return status;
    float ahead[2] = {x, y};
    ahead[A] += scene->pageSize * float(direction);
    PrepareAt(context, scene, next, ahead[0], ahead[1]);
    cursor->nextPage = next;
    PrepareAt(context, scene, page, x, y);
    cursor->page = page;
    cursor->entry = EntryAt(scene, page, cursor->index[0], cursor->index[1]);
    // Culled pages are walked without making vertices, so the edge entry may hold nothing for the
    // current stamp. In that case there is nothing to copy.
    if (!Present(edge, edgeStamp)) return kStatusOk;
    if (EngineStatus status = TerrainVertexShare(context, MirrorBit(A), edge, cursor->entry, page->stamp))
        return status;
    if (!cursor->adjoining) return kStatusOk;
    // The receiving page lies diagonally across from the old one. Both indices flip on the way,
    // hence both mirror bits.
    return TerrainVertexShare(context, kMirrorU | kMirrorV, edge, cursor->adjoining, cursor->adjoiningStamp);
}

// Unlike Step, this tests neither the row end nor the page edge, so the caller must know that one
// more step stays inside the page. A vertex that is already present is reused and only shared
// again.
template <int A>
EngineStatus Skip(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    Advance<A>(cursor);
    if (cursor->page->flags & kPageCulled) return kStatusOk;
    if (!Present(cursor->entry, cursor->page->stamp)) {
        if (EngineStatus status = TerrainWalkVertex(context, scene, cursor)) return status;
    }
    if (!cursor->adjoining) return kStatusOk;
    return TerrainVertexShare(context, MirrorBit(1 - A), cursor->entry, cursor->adjoining, cursor->adjoiningStamp);
}

// The end is tested before moving, and a cursor exactly on rowEnd still takes a step. With steps
// of 10 and an end of 30 it goes from 30 to 40, and the next call returns kStatusWalkEnd.
template <int A>
EngineStatus Step(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    int32_t direction = Direction(cursor, A);
    float x = cursor->position[A];
    if (direction < 0 ? x < cursor->rowEnd : x > cursor->rowEnd) return kStatusWalkEnd;
    // Crossing comes before the advance, because the cursor stands on the shared edge sample and
    // its stride is only valid inside the page it is about to enter.
    if (EngineStatus status = CrossPage<A>(context, scene, cursor)) return status;
    Advance<A>(cursor);
    if (cursor->page->flags & kPageCulled) return kStatusOk;
    return MakeVertex<A>(context, scene, cursor);
}

bool Passed(int32_t direction, float x, float mark) { return direction < 0 ? x <= mark : x >= mark; }

// Decides on a level change for the cells ahead. Going finer takes effect at once through
// TerrainCursorFiner; going coarser is only flagged, and DrawRow carries it out after the cell is
// drawn.
template <int A>
EngineStatus ChooseLevel(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    constexpr int B = 1 - A;
    cursor->flags = 0;
    int32_t a = cursor->level;
    int32_t direction = Direction(cursor, A);
    float x = cursor->position[A], s = cursor->step[A];
    if (a > cursor->lowestRing && a <= cursor->highestRing && a < kCursorRings) {
        float entry = cursor->rings[a][0], exit = cursor->rings[a][1];
        // The next cell must overlap the stretch between entry and exit. With x = 20, a step of
        // 10, entry 25 and exit 60, 30 > 25 and 20 < 60 hold, so the level drops by one. Walking
        // backwards mirrors the comparisons.
        if (direction < 0 ? (x + s < entry && x > exit) : (x + s > entry && x < exit)) {
            TerrainCursorFiner(context, scene, cursor);
            cursor->flags |= kCursorFiner;
            return kStatusOk;
        }
    }
    if (a < cursor->highestRing && a + 1 < kCursorRings) {
        // The mask tests for the grid of the next coarser level. At level 1 it is 3: index 6 is
        // off that grid and one step of 2 brings it to 8. The index on B must already be on the
        // grid, since walking along A cannot correct it.
        int32_t coarse = (2 << a) - 1;
        if ((cursor->index[A] & coarse) && !(cursor->index[B] & coarse) &&
            Passed(direction, x, cursor->rings[a + 1][1])) {
            // The alignment step: the next cell closes the finer stretch
            // on the coarser grid.
            cursor->flags |= kCursorCoarser;
            return Skip<A>(context, scene, cursor);
        }
    }
    return kStatusOk;
}

// Fills the cursor from its row, which must be set beforehand. FindPage needs the directions and
// position, the ring intervals use the snapped position, and CrossPage needs the entry, so these
// steps depend on their order.
template <int A>
EngineStatus Start(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    const TerrainRow* row = cursor->row;
    cursor->flags = row->flags;
    cursor->directionX = row->directionX;
    cursor->directionY = row->directionY;
    cursor->octant = row->octant;
    cursor->level = int32_t(row->level);
    for (int k = 0; k < 3; ++k) cursor->position[k] = row->origin[k];
    cursor->alongX = A == 0;
    cursor->adjoining = nullptr;
    cursor->nextPage = nullptr;
    cursor->texture = nullptr;
    bool same = (row->directionX > 0) == (row->directionY > 0);
    // The walking and advancing directions form a left- or right-handed pair. Swapping the axes or
    // negating one direction flips it, so a walk along x with directions 1 and -1 is reversed,
    // while the same directions along y are not.
    bool reversed = A == 0 ? !same : same;
    if (scene->flags & kSceneMirrored) reversed = !reversed;
    cursor->windingReversed = reversed;
    if (EngineStatus status = FindPage<A>(context, scene, cursor)) return status;
    TerrainRowLevelIntervals(context, scene, cursor->position[0], cursor->position[1], row, cursor->rings,
                             &cursor->highestRing, &cursor->lowestRing);
    SetLevel<A>(context, scene, cursor);
    cursor->entry = EntryAt(scene, cursor->page, cursor->index[0], cursor->index[1]);
    if (EngineStatus status = CrossPage<A>(context, scene, cursor)) return status;
    const Matrix44& m = context->viewProjection;
    // The full projection is computed once per row, from the snapped position; after that Advance
    // only adds increments.
    for (int r = 0; r < 4; ++r) cursor->accumulator[r] = twalk::Row(m, r, cursor->position[0], cursor->position[1], 0.0f);
    cursor->rowEnd = A == 0 ? row->spanEndX : row->spanEndY;
    if (!(cursor->page->flags & kPageCulled) && !Present(cursor->entry, cursor->page->stamp)) {
        if (EngineStatus status = TerrainWalkVertex(context, scene, cursor)) return status;
    }
    return ChooseLevel<A>(context, scene, cursor);
}

// Declared ahead because SubRow and DrawRow call each other: a sub-row can meet a finer ring
// itself and draw its own sub-rows.
template <int A>
EngineStatus DrawRow(RenderContext* context, TerrainScene* scene, TerrainRow* row);

// Runs after the level has dropped and the cursor has taken one finer step. The coarse strip
// behind the row line is two finer steps deep; the sub-row draws the far one and the parent row
// goes on with the near one.
template <int A>
EngineStatus SubRow(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    constexpr int B = 1 - A;
    int32_t level = cursor->level;
    TerrainRow sub = *cursor->row;
    sub.flags = 0;
    sub.level = uint32_t(level);
    sub.startLevel = level;
    sub.minLevel = scene->minMeshLevel;
    // One step back along the row returns to where the refined cell began, and one step back
    // across it reaches the middle of the coarse strip. With steps of 10, a cursor at (30, 80)
    // gives (20, 70).
    sub.origin[0] = cursor->position[0] - cursor->step[0];
    sub.origin[1] = cursor->position[1] - cursor->step[1];
    sub.origin[2] = float(-context->cameraPosition[2]);
    sub.directionX = cursor->directionX;
    sub.directionY = cursor->directionY;
    sub.octant = cursor->octant;
    float end = level + 1 < kCursorRings ? cursor->rings[level + 1][1] : cursor->rowEnd;
    const int32_t directions[2] = {sub.directionX, sub.directionY};
    TerrainSnapSubRowStart(context, scene, sub.origin, directions, level, sub.major);
    // Copied after the snap, so that current starts from the corrected origin.
    for (int k = 0; k < 3; ++k) sub.current[k] = sub.origin[k];
    // Stop before the coarse transition cell that closes the finer stretch,
    // and never beyond the parent row.
    end -= 0.9f * cursor->step[A];
    if (Direction(cursor, A) < 0 ? end < cursor->rowEnd : end > cursor->rowEnd) end = cursor->rowEnd;
    (A == 0 ? sub.spanEndX : sub.spanEndY) = end;
    (B == 0 ? sub.spanEndX : sub.spanEndY) = cursor->position[B];
    EngineStatus status = DrawRow<A>(context, scene, &sub);
    // The sub-row has prepared pages of its own, so the parent's page is prepared again before the
    // parent continues, even when the sub-row failed.
    PrepareAt(context, scene, cursor->page, cursor->position[0], cursor->position[1]);
    cursor->flags &= ~kCursorFiner;
    return status;
}

// Each round moves over one cell, draws the far half if it was refined, chooses the next level and
// then hands the cell on. The cell function therefore sees the coming change in the flags: with
// kCursorFiner the step is already halved, with kCursorCoarser it is still the old one.
template <int A>
EngineStatus DrawRow(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    TerrainCellCursor cursor{};
    cursor.row = row;
    EngineStatus status = Start<A>(context, scene, &cursor);
    while (status == kStatusOk) {
        if ((status = Step<A>(context, scene, &cursor))) break;
        if ((cursor.flags & kCursorFiner) && (status = SubRow<A>(context, scene, &cursor))) break;
        if ((status = ChooseLevel<A>(context, scene, &cursor))) break;
        if ((status = context->slots.terrainCell(context, scene, &cursor))) break;
        if ((cursor.flags & kCursorWideCell) && (status = Skip<A>(context, scene, &cursor))) break;
        // Raised last, because the cell function and Skip still work with the finer step.
        if (cursor.flags & kCursorCoarser) TerrainCursorCoarser(context, scene, &cursor);
    }
    // Runs however the loop ended, and its own error takes precedence over the walk's. Reaching
    // the row end counts as success.
    if (EngineStatus nodes = TerrainDrawNodesBehindCell(context, scene, &cursor)) return nodes;
    return status == kStatusWalkEnd ? kStatusOk : status;
}

// The level's strides, steps and increments, halved or doubled.
void Rescale(const RenderContext* context, const TerrainScene* scene, TerrainCellCursor* cursor) {
    // The increment depends on the walking axis, so the axis stored by Start selects the template.
    if (cursor->alongX) SetLevel<0>(context, scene, cursor);
    else SetLevel<1>(context, scene, cursor);
}

}  // namespace

EngineStatus TerrainDrawRowAlongX(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    return DrawRow<0>(context, scene, row);
}
EngineStatus TerrainDrawRowAlongY(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    return DrawRow<1>(context, scene, row);
}
EngineStatus TerrainCursorStartX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return Start<0>(context, scene, cursor);
}
EngineStatus TerrainCursorStartY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return Start<1>(context, scene, cursor);
}
// Depends on alongX, which Start sets; the caller of a cursor that has not been started must set
// it.
EngineStatus TerrainCursorFindPage(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return cursor->alongX ? FindPage<0>(context, scene, cursor) : FindPage<1>(context, scene, cursor);
}
EngineStatus TerrainCursorStepX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return Step<0>(context, scene, cursor);
}
EngineStatus TerrainCursorStepY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return Step<1>(context, scene, cursor);
}
EngineStatus TerrainCursorSkipX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return Skip<0>(context, scene, cursor);
}
EngineStatus TerrainCursorSkipY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return Skip<1>(context, scene, cursor);
}
EngineStatus TerrainCursorCrossPageX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return CrossPage<0>(context, scene, cursor);
}
EngineStatus TerrainCursorCrossPageY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return CrossPage<1>(context, scene, cursor);
}
EngineStatus TerrainCursorChooseLevelX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return ChooseLevel<0>(context, scene, cursor);
}
EngineStatus TerrainCursorChooseLevelY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return ChooseLevel<1>(context, scene, cursor);
}
// No lower bound is tested here; ChooseLevel calls it only above lowestRing. Any sample of the
// coarser grid also lies on the finer one, so the cursor can stay where it is.
EngineStatus TerrainCursorFiner(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    cursor->level -= 1;
    Rescale(context, scene, cursor);
    return kStatusOk;
}
// Valid only when both indices are multiples of the new step, which ChooseLevel ensures with its
// alignment step before raising the flag.
EngineStatus TerrainCursorCoarser(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    cursor->level += 1;
    Rescale(context, scene, cursor);
    return kStatusOk;
}
EngineStatus TerrainDrawSubRowX(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return SubRow<0>(context, scene, cursor);
}
EngineStatus TerrainDrawSubRowY(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    return SubRow<1>(context, scene, cursor);
}
