// The terrain walk's frame and rows: the ground footprint of the view, rows
// far to near with their level, culling and the nodes released between them.
#include <cmath>

#include "engine/lod.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/sceneseam.h"
#include "engine/twalkint.h"
#include "platform/user.h"

namespace {

using twalk::CellSize;

// Draws the terrain as rows of cells from the far end of the view towards the camera, releasing
// scene nodes in between once the walk has passed them. TerrainDraw drives it: the footprint has
// to be built before the walk starts, because the ground lines it leaves in the context bound the
// span of a row. One TerrainRow carries position, level and directions from row to row, and the
// walk only lowers its level, towards finer cells. The scene's bucket cursor is the other shared
// state, moving down through the depth buckets as nodes are released.
constexpr float kUnbounded = 1e33f;
// A coefficient this small means the ground line runs nearly parallel to the row; dividing by it
// would throw the span end far out.
constexpr float kFlat = 0.01f;

// The axis the cells of a row advance along, and the axis the rows advance
// along.
int CellAxis(const TerrainRow* row) { return row->major ? 0 : 1; }

// Returned by reference, so TerrainRowSpan can store the end through it.
float& SpanEnd(TerrainRow* row, int axis) { return axis == 0 ? row->spanEndX : row->spanEndY; }

int Direction(const TerrainRow* row, int axis) { return axis == 0 ? row->directionX : row->directionY; }

// The scene's loaded height range, or the descriptor's while nothing is
// loaded.
void HeightRange(const TerrainScene* scene, float* top, float* bottom) {
    // Highest below lowest stands for an empty range; equal heights still count as loaded, flat
    // ground.
    if (scene->currentHighest >= scene->currentLowest) {
        *top = scene->currentHighest;
        *bottom = scene->currentLowest;
    } else {
        *top = scene->heightTop;
        *bottom = scene->heightBottom;
    }
}

enum class Rounding { kCeiling, kFloor, kNearest };

// A point already on the grid, give or take the float error of its
// camera-relative coordinate, stays where it is.
constexpr double kOnGrid = 1.0 / 1024;

// With the tolerance, 5.0005 has a ceiling of 5 rather than 6, while 5.25 still goes to 6. Without
// it, float noise could move a point by a whole cell.
double RoundBy(double value, Rounding rounding) {
    switch (rounding) {
        case Rounding::kCeiling: return std::ceil(value - kOnGrid);
        case Rounding::kFloor: return std::floor(value + kOnGrid);
        case Rounding::kNearest: break;
    }
    return std::round(value);  // halves away from zero
}

// Snaps one axis of a camera-relative point to the grid of a level.
void SnapAxis(const RenderContext* context, const TerrainScene* scene, float* point, int axis, int32_t level,
              Rounding rounding) {
    double cells = double((scene->samples - 1) >> level);
    // The grid is fixed in the world, not to the camera, so the camera position is added for the
    // rounding and taken off again afterwards, in doubles to keep precision far from the origin.
    double world = double(point[axis]) + context->cameraPosition[axis];
    // With 129 samples, level 2 and a page size of 1600 there are 32 cells of 50: world 1210 is
    // cell 24.2, whose ceiling 25 puts the point at 1250.
    double c = RoundBy(world / scene->pageSize * cells, rounding);
    point[axis] = float(c * double(CellSize(scene, level)) - context->cameraPosition[axis]);
}

// With ceilingWalkingMinus set the point moves back against the walking direction, so that nothing
// at the start is skipped; without it the point moves forward.
Rounding Toward(int32_t direction, bool ceilingWalkingMinus) {
    if (direction < 0) return ceilingWalkingMinus ? Rounding::kCeiling : Rounding::kFloor;
    return ceilingWalkingMinus ? Rounding::kFloor : Rounding::kCeiling;
}

// The walking axis of the row's cells takes its own rounding; the other
// axis the given one.
void Snap(RenderContext* context, TerrainScene* scene, float* point, const int32_t* directions, int32_t level,
          int32_t major, bool ceilingWalkingMinus, bool nearestAcross) {
    int cellAxis = major ? 0 : 1;
    int rowAxis = 1 - cellAxis;
    SnapAxis(context, scene, point, cellAxis, level, Toward(directions[cellAxis], ceilingWalkingMinus));
    SnapAxis(context, scene, point, rowAxis, level,
             nearestAcross ? Rounding::kNearest : Toward(directions[rowAxis], ceilingWalkingMinus));
}

// True once the walk has reached or gone beyond the mark: walking in minus, a row at 300 has
// passed a corner at 320.
bool Passed(int32_t direction, float coordinate, float mark) {
    return direction > 0 ? coordinate >= mark : coordinate <= mark;
}

// Releases the nodes of the bucket cursor's buckets that the test lets
// through, far to near.
template <typename PassedFn>
EngineStatus ReleaseNodes(RenderContext* context, TerrainScene* scene, int32_t octant, PassedFn passed) {
    if (!scene->depthBuckets) return kStatusOk;
    // The fog swap is undone at the one exit below, so a failing node leaves the context as it was
    // found.
    bool swap = context->flags & kContextAlternateFog;
    if (swap) RenderContextSwapFog(context);
    EngineStatus status = kStatusOk;
    int32_t cursor = scene->bucketCursor;
    while (cursor >= 0 && cursor < scene->bucketCount) {
        SceneNode* node = scene->depthBuckets[cursor];
        if (!node) {
            --cursor;
            // An empty bucket is left for good; the cursor only moves down within a call.
            continue;
        }
        if (!(node->state & kNodeSortCornerSet)) TerrainNodeSortCorner(context, octant, node);
        // The first node that has not been passed holds back everything after it, which keeps the
        // bucket order even if a later node would pass the test.
        if (!passed(node)) break;
        status = NodeRender(context, scene, node);
        // The node is unlinked even when its rendering failed, so a later call does not meet it
        // again.
        scene->depthBuckets[cursor] = node->depthLink.next;
        if (status) break;
    }
    // Stored for the next call, which resumes at the same bucket.
    scene->bucketCursor = cursor;
    if (swap) RenderContextSwapFog(context);
    return status;
}

// Empties the remaining buckets after the walk, unless the rendering flag has been cleared.
EngineStatus DrawLeftNodes(RenderContext* context, TerrainScene* scene, int32_t octant) {
    if (!(scene->flags & kSceneRendering)) return kStatusOk;
    return ReleaseNodes(context, scene, octant, [](const SceneNode*) { return true; });
}

}  // namespace

// Dispatches the thread's pending window messages; false when a handler
// cancelled the render. A quit message stays queued for the program's own
// loop: taken here, it would be lost.
bool TerrainScenePumpMessages(const TerrainScene* scene) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
        // Looking and taking are two calls; when the second finds nothing, the loop ends instead
        // of dispatching the first call's copy.
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Read after the dispatching, since a handler may have cleared the flag.
    return scene->flags & kSceneRendering;
}

// Projects the view onto the ground as five lines a*x + b*y <= c, relative to the camera, and
// pulls the frustum corners in to the terrain's height range.
void TerrainBuildFootprint(RenderContext* context, TerrainScene* scene) {
    float top = 0.0f, bottom = 0.0f;
    HeightRange(scene, &top, &bottom);
    auto cameraZ = float(context->cameraPosition[2]);
    top -= cameraZ;
    bottom -= cameraZ;
    // The range is widened to take in the camera's own height, 0 here, so the footprint also holds
    // when the camera is outside the terrain's heights.
    if (top < 0.0f) top = 0.0f;
    if (bottom > 0.0f) bottom = 0.0f;
    const int planes[5] = {2, 3, 4, 5, 1};
    for (int i = 0; i < 5; ++i) {
        const float* p = context->planes[planes[i]];
        // Picks the height that gives the loosest limit, so no visible ground is cut: p[2] = 0.5,
        // p[3] = 10 and bottom = -40 give 30.
        float z = p[2] >= 0.0f ? bottom : top;
        context->groundLines[i][0] = p[0];
        context->groundLines[i][1] = p[1];
        context->groundLines[i][2] = p[3] - p[2] * z;
    }
    float (*corners)[3] = context->frustumCorners;
    auto allBeyond = [&](float z, bool below) {
        for (int k = 0; k < 4; ++k)
            if (below ? corners[k][2] > z : corners[k][2] < z) return false;
        return true;
    };
    float pull = 0.0f;
    // Corners are pulled in only if all four lie beyond the same limit; then none has a z of zero
    // and the division below is sound.
    if (bottom < 0.0f && allBeyond(bottom, true)) pull = bottom;
    else if (top > 0.0f && allBeyond(top, false)) pull = top;
    if (pull == 0.0f) return;
    for (int k = 0; k < 4; ++k) {
        // Scaling moves a corner along its ray from the camera: z = -400 with a pull of -100
        // scales all three coordinates by 0.25.
        float scale = pull / corners[k][2];
        for (int i = 0; i < 3; ++i) corners[k][i] *= scale;
    }
}

// Steps the row one cell towards the camera and cuts its strip against the ground lines. The step
// stays in row->current even when kStatusWalkEnd is returned, which both callers' loops depend on.
EngineStatus TerrainRowSpan(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    int a = CellAxis(row), r = 1 - a;
    int32_t dirA = Direction(row, a), dirR = Direction(row, r);
    float l = CellSize(scene, int32_t(row->level));
    row->current[r] += l * float(dirR);
    float y = row->current[r];
    // The strip lies between the new row line and the one just left, whichever way the rows
    // advance.
    float lower = dirR < 0 ? y : y - l;
    float upper = dirR < 0 ? y + l : y;
    float upperBound = kUnbounded, lowerBound = -kUnbounded;
    for (const float* line : context->groundLines) {
        float ca = line[a], cb = line[r], c = line[2];
        // The strip edge where the line is loosest, so the span covers the full depth of the row:
        // ca = cb = 0.5, c = 100 and lower = 40 give a bound of 160.
        float edge = cb > 0.0f ? lower : upper;
        if (ca > kFlat) {
            float bound = (c - cb * edge) / ca;
            if (bound < upperBound) upperBound = bound;
        } else if (ca < -kFlat) {
            float bound = (c - cb * edge) / ca;
            if (bound > lowerBound) lowerBound = bound;
        } else if (dirR > 0 ? (cb > kFlat && c / cb < lower) : (cb < -kFlat && c / cb > upper)) {
            // The whole strip is past a line that faces the walk, so later rows could only be
            // further out.
            return kStatusWalkEnd;
        }
    }
    // A line too flat to bound the row leaves it no longer than the view
    // reaches.
    if (const CameraData* camera = context->cameraData) {
        float reach = 2.0f * camera->farDistance;
        upperBound = std::fmin(upperBound, reach);
        lowerBound = std::fmax(lowerBound, -reach);
    }
    float start = dirA < 0 ? upperBound : lowerBound;
    float end = dirA < 0 ? lowerBound : upperBound;
    // The bounds have crossed: no part of this strip is in the footprint.
    if (dirA < 0 ? start < end : start > end) return kStatusWalkEnd;
    row->current[a] = start;
    SpanEnd(row, a) = end;
    return kStatusOk;
}

// Moves to the next row and settles its level, going finer one level at a time until the row suits
// the ground at its starting point or minLevel is reached.
EngineStatus TerrainWalkNextRow(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    int a = CellAxis(row), r = 1 - a;
    const int32_t directions[2] = {row->directionX, row->directionY};
    for (;;) {
        if (EngineStatus status = TerrainRowSpan(context, scene, row)) return status;
        int32_t level = 0;
        float point[2];
        point[a] = row->current[a];
        point[r] = row->current[r];
        TerrainMeshLevelAt(context, scene, point[0], point[1], &level, nullptr);
        if (level >= int32_t(row->level) || int32_t(row->level) <= row->minLevel) {
            row->origin[0] = row->current[0];
            row->origin[1] = row->current[1];
            row->origin[2] = row->current[2];
            // Only origin is snapped; current keeps the exact span start.
            TerrainSnapRowStart(context, scene, row->origin, directions, int32_t(row->level), row->major);
            return kStatusOk;
        }
        // The step is taken back at the old cell size before the level drops. A row stepped from
        // 1000 to 800 returns to 1000 and is tried again at 900.
        row->current[r] -= CellSize(scene, int32_t(row->level)) * float(Direction(row, r));
        row->level -= 1;
    }
}

EngineStatus TerrainWalkStart(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    float vx = context->viewDirection[0], vy = context->viewDirection[1];
    *row = TerrainRow{};
    row->directionX = vx > 0.0f ? -1 : 1;
    row->directionY = vy > 0.0f ? -1 : 1;
    // Rows lie across the dominant view axis; a tie goes to rows of constant y.
    row->major = std::fabs(vx) <= std::fabs(vy) ? 1 : 0;
    row->flags = kRowNew;
    row->level = uint32_t(scene->levels);
    row->startLevel = scene->levels;
    row->minLevel = scene->minMeshLevel;
    // A view of (0.3, 0.8) walks minus on both axes with major 1, giving octant 4.
    row->octant = row->major * 4 + (row->directionY > 0) * 2 + (row->directionX > 0);
    int a = CellAxis(row), r = 1 - a;
    int32_t dirR = Direction(row, r);
    float start = dirR < 0 ? -kUnbounded : kUnbounded;
    for (const float* corner : context->frustumCorners)
        start = dirR < 0 ? std::fmax(start, corner[r]) : std::fmin(start, corner[r]);
    // Never begin behind the camera.
    start = dirR < 0 ? std::fmax(start, 0.0f) : std::fmin(start, 0.0f);
    row->current[a] = 0.0f;
    row->current[r] = start;
    row->current[2] = float(-context->cameraPosition[2]);
    int32_t level = 0;
    TerrainMeshLevelAt(context, scene, row->current[0], row->current[1], &level, nullptr);
    // The rows keep to the grid of their level.
    if (level < scene->levels) row->level = uint32_t(level < scene->minMeshLevel ? scene->minMeshLevel : level);
    const int32_t directions[2] = {row->directionX, row->directionY};
    // Both axes snap backwards, so the first step, taken inside TerrainRowSpan, still covers the
    // starting point.
    TerrainSnapWalkStart(context, scene, row->current, directions, int32_t(row->level), row->major);
    for (;;) {
        EngineStatus status = TerrainWalkNextRow(context, scene, row);
        if (status != kStatusWalkEnd) return status;
        float c = row->current[r];
        // Empty rows at the far end are stepped over until the walk reaches the camera's own
        // coordinate, 0.
        if (dirR < 0 ? c <= 0.0f : c >= 0.0f) return kStatusWalkEnd;
    }
}

// Tests the box around the row, over the full height range, against all six planes. Being wholly
// beyond a single plane is enough to drop the row.
void TerrainRowClassify(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    row->flags &= ~(kRowPartlyOutside | kRowOutside);
    int a = CellAxis(row), r = 1 - a;
    float top = 0.0f, bottom = 0.0f;
    HeightRange(scene, &top, &bottom);
    auto cameraZ = float(context->cameraPosition[2]);
    float box[2][3];
    box[0][a] = row->origin[a];
    box[1][a] = SpanEnd(row, a);
    box[0][r] = row->origin[r];
    // Back against the walking direction, to the row line before this one.
    box[1][r] = row->origin[r] - CellSize(scene, int32_t(row->level)) * float(Direction(row, r));
    box[0][2] = bottom - cameraZ;
    box[1][2] = top - cameraZ;
    bool anyOutside = false;
    for (int k = 0; k < 6; ++k) {
        const float* p = context->planes[k];
        int outside = 0;
        for (int c = 0; c < 8; ++c) {
            // The bits of c choose the x, y and z sides; c = 5 takes side 1 in x, side 0 in y and
            // the top.
            float x = box[c & 1][0], y = box[c >> 1 & 1][1], z = box[c >> 2 & 1][2];
            if (p[3] < p[0] * x + p[1] * y + p[2] * z) ++outside;
        }
        if (outside == 8) {
            row->flags |= kRowOutside;
            return;
        }
        if (outside) anyOutside = true;
    }
    if (anyOutside) row->flags |= kRowPartlyOutside;
}

// Takes the box corner the walk reaches last, so passing it means the whole node is behind.
void TerrainNodeSortCorner(RenderContext* context, int32_t octant, SceneNode* node) {
    const double* c = context->cameraPosition;
    bool plusX = octant & 1, plusY = octant & 2;
    node->sortCorner[0] = float(double(plusX ? node->worldBox[3] : node->worldBox[0]) - c[0]);
    node->sortCorner[1] = float(double(plusY ? node->worldBox[4] : node->worldBox[1]) - c[1]);
    node->state |= kNodeSortCornerSet;
}

EngineStatus TerrainDrawNodesBehindRow(RenderContext* context, TerrainScene* scene, TerrainRow* row) {
    int r = 1 - CellAxis(row);
    int32_t direction = Direction(row, r);
    float coordinate = row->current[r];
    return ReleaseNodes(context, scene, row->octant, [&](const SceneNode* node) {
        return Passed(direction, coordinate, node->sortCorner[r]);
    });
}

EngineStatus TerrainDrawNodesBehindCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    // Nothing is released right after a step to a finer level; the bucket cursor keeps its place
    // for a later call.
    if (cursor->flags & kCursorFiner) return kStatusOk;
    const TerrainCellCursor& k = *cursor;
    return ReleaseNodes(context, scene, k.octant, [&](const SceneNode* node) {
        return Passed(k.directionX, k.position[0], node->sortCorner[0]) &&
               Passed(k.directionY, k.position[1], node->sortCorner[1]);
    });
}

void TerrainSnapWalkStart(RenderContext* context, TerrainScene* scene, float* point, const int32_t* directions,
                          int32_t level, int32_t major) {
    Snap(context, scene, point, directions, level, major, true, false);
}

// The row coordinate advances by whole cells from a snapped start, so rounding it to nearest only
// removes float drift.
void TerrainSnapRowStart(RenderContext* context, TerrainScene* scene, float* point, const int32_t* directions,
                         int32_t level, int32_t major) {
    Snap(context, scene, point, directions, level, major, true, true);
}

// Unlike a row start, the cell axis snaps forward in the walking direction.
void TerrainSnapSubRowStart(RenderContext* context, TerrainScene* scene, float* point, const int32_t* directions,
                            int32_t level, int32_t major) {
    Snap(context, scene, point, directions, level, major, false, true);
}

EngineStatus TerrainDraw(RenderContext* context, TerrainScene* scene) {
    TerrainBuildFootprint(context, scene);
    TerrainRow row{};
    EngineStatus status = TerrainWalkStart(context, scene, &row);
    // No row meets the footprint, but nodes may still have to be drawn.
    if (status == kStatusWalkEnd) return TerrainSceneDrawNodesOnly(context, scene);
    if (status) return status;
    // Needs the started row, so it cannot move ahead of TerrainWalkStart.
    if (EngineStatus sorted = TerrainSceneSortNodes(context, scene, &row)) return sorted;
    for (;;) {
        TerrainRowClassify(context, scene, &row);
        // Occluders are asked only about rows still in view; a hidden row takes the same flag, so
        // one test below skips both. Its nodes are still released.
        if (!(row.flags & kRowOutside) && scene->occluderRoot &&
            OccluderClassifyRow(scene->occluderRoot, scene, &row) == kOccludeHidden)
            row.flags |= kRowOutside;
        if (!(row.flags & kRowOutside)) {
            status = row.major ? TerrainDrawRowAlongX(context, scene, &row) : TerrainDrawRowAlongY(context, scene, &row);
            if (status) break;
        }
        // A cancelled render leaves at once, without drawing the nodes that remain.
        if ((context->flags & kContextPumpMessages) && !TerrainScenePumpMessages(scene)) return kStatusRenderCancelled;
        if ((status = TerrainDrawNodesBehindRow(context, scene, &row))) break;
        if ((status = TerrainWalkNextRow(context, scene, &row))) break;
    }
    // Reached after a failed row as well as at the normal end; an error here takes precedence over
    // the walk's.
    if (EngineStatus left = DrawLeftNodes(context, scene, row.octant)) return left;
    return status == kStatusWalkEnd ? kStatusOk : status;
}
