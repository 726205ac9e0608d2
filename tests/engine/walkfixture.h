// The data-set world drawn through a 640 x 480 software context with test
// terrain slots: the cell slot keeps the front ends' contract (skip culled
// pages and fans, clip or select the texture, mirror order when reversed)
// and records every fan; the triangle slot records every triangle.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/lod.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/search.h"
#include "engine/system.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "engine/twalk.h"
#include "tests/engine/pagedouble.h"
#include "tests/engine/rcfixture.h"
#include "tests/support/testsupport.h"
#include "tools/terrain/terrworld.h"

namespace enginetest {

// One call of RecordingCell. The scalar fields are copies taken at that moment, but vertices and
// row are pointers into the engine's data, so what they point at may differ once the walk has
// moved on.
struct RecordedFan {
    int32_t count;
    // The fan's flags are taken as built, before any drawing; cursorFlags come from the cursor
    // itself.
    uint32_t flags, cursorFlags;
    ClipVertex* vertices[kFanMax];
    float x, y;     // the cursor
    float cell;     // cell size at the cursor's level
    int32_t level;
    int32_t octant;
    const TerrainRow* row;
};

// Unlike a recorded fan, this copies the coordinates by value, so they stay valid for Coverage and
// Area2 after the frame. The flags are the three vertices' flags ORed together.
struct RecordedTriangle {
    ClipVertex* vertices[3];
    float screen[3][2];
    float ground[3][2];
    uint32_t flags;
};

struct WalkRecorder {
    std::vector<RecordedFan> fans;
    std::vector<RecordedTriangle> triangles;
    // When false, only the texture selection is skipped; fans are still recorded and drawn.
    bool selectTexture = true;
    // Any other value makes RecordingCell return it at once, before anything is recorded.
    EngineStatus cellStatus = kStatusOk;

    // Leaves selectTexture and cellStatus alone, so a test can set them before Frame.
    void Clear() {
        fans.clear();
        triangles.clear();
    }
};

// The slots are plain functions with no parameter for a recorder, so they find it here. It returns
// a reference so that SetUp and TearDown can assign it; it must be set before a slot runs.
inline WalkRecorder*& CurrentRecorder() {
    static WalkRecorder* recorder = nullptr;
    return recorder;
}

inline EngineStatus RecordingCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    WalkRecorder* r = CurrentRecorder();
    if (r->cellStatus) return r->cellStatus;
    // A culled page leaves no record at all, whereas a culled fan is recorded below.
    if (cursor->page->flags & kPageCulled) return kStatusOk;
    TerrainCellFan fan{};
    if (EngineStatus status = TerrainBuildCellFan(context, scene, cursor, &fan)) return status;
    RecordedFan rec{};
    rec.count = fan.count;
    rec.flags = fan.flags;
    rec.cursorFlags = cursor->flags;
    for (int32_t i = 0; i < fan.count; ++i) rec.vertices[i] = fan.vertices[i];
    rec.x = cursor->position[0];
    rec.y = cursor->position[1];
    // The step can be negative when the walk runs in reverse; the size drops the sign.
    rec.cell = std::fabs(cursor->step[0]);
    rec.level = cursor->level;
    rec.octant = cursor->octant;
    rec.row = cursor->row;
    // Recorded before the cull test and the draw, so culled fans and those whose drawing fails are
    // also in the list.
    r->fans.push_back(rec);
    if (fan.flags & kFanCulled) return kStatusOk;
    if (!(fan.flags & kOutViewPlanes) && r->selectTexture) {
        if (EngineStatus status = TerrainSelectPageTexture(context, scene, cursor)) return status;
    }
    // Without outcodes nothing is clipped: the same order as drawn directly.
    return TerrainDrawCellFan(context, scene, cursor, &fan);
}

// Keeps the vertices in the order given, so the sign of Area2 on the result shows the winding.
inline EngineStatus RecordingTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex** v) {
    RecordedTriangle t{};
    for (int i = 0; i < 3; ++i) {
        t.vertices[i] = v[i];
        t.screen[i][0] = v[i]->screenX;
        t.screen[i][1] = v[i]->screenY;
        t.ground[i][0] = v[i]->x;
        t.ground[i][1] = v[i]->y;
        t.flags |= v[i]->flags;
    }
    CurrentRecorder()->triangles.push_back(t);
    return kStatusOk;
}

// Twice the signed area of a triangle.
inline double Area2(const float p[3][2]) {
    // The points (0,0), (1,0), (0,1) give 1 * 1 - 0 * 0 = 1, twice the area of 0.5; swapping two
    // points gives -1. Widening before subtracting avoids float rounding.
    return (double(p[1][0]) - p[0][0]) * (double(p[2][1]) - p[0][1]) -
           (double(p[2][0]) - p[0][0]) * (double(p[1][1]) - p[0][1]);
}

// How many triangles cover each pixel centre (screen units of 1/32 pixel,
// pixel i centred at 32 i), by a top-left rule so that shared edges count
// once.
inline std::vector<int> Coverage(const std::vector<RecordedTriangle>& triangles, int width, int height) {
    std::vector<int> count(size_t(width) * height, 0);
    for (const RecordedTriangle& t : triangles) {
        double p[3][2];
        // Dividing by 32 puts pixel centres on whole numbers (64 becomes 2.0), so the loops below
        // can test integer x and y directly.
        for (int i = 0; i < 3; ++i) p[i][0] = t.screen[i][0] / 32.0, p[i][1] = t.screen[i][1] / 32.0;
        double area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (area == 0.0) continue;
        // Makes every area positive, so that inside means w > 0 for all three edges. Both windings
        // therefore count alike.
        if (area < 0.0) std::swap(p[1], p[2]);
        double minX = std::min({p[0][0], p[1][0], p[2][0]}), maxX = std::max({p[0][0], p[1][0], p[2][0]});
        double minY = std::min({p[0][1], p[1][1], p[2][1]}), maxY = std::max({p[0][1], p[1][1], p[2][1]});
        // Only whole numbers within the bounds are visited: 1.25 to 3.75 gives 2 to 3. A triangle
        // wholly off the buffer ends with x0 > x1 and the loop does not run.
        int x0 = std::max(0, int(std::ceil(minX))), x1 = std::min(width - 1, int(std::floor(maxX)));
        int y0 = std::max(0, int(std::ceil(minY))), y1 = std::min(height - 1, int(std::floor(maxY)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                bool inside = true;
                for (int e = 0; e < 3 && inside; ++e) {
                    const double* a = p[e];
                    const double* b = p[(e + 1) % 3];
                    double w = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
                    // Top-left: an edge going up, or a horizontal edge going left, owns its points.
                    bool owns = (b[1] < a[1]) || (b[1] == a[1] && b[0] < a[0]);
                    // After the swap, neighbours on either side of a shared edge run along it in
                    // opposite directions, so just one owns it. For (0,0), (4,0), (0,4) and (4,0),
                    // (4,4), (0,4), pixel (2,2) has w = 0 on the diagonal of both; only the second
                    // goes up it, from (0,4) to (4,0), so the count is 1.
                    inside = w > 0.0 || (w == 0.0 && owns);
                }
                if (inside) ++count[size_t(y) * width + x];
            }
    }
    return count;
}

// Builds the world files in a temporary directory, opens them through the engine and installs the
// recording slots. A test calls Place, then Frame, and reads recorder_.
class WalkWorld : public ::testing::Test {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        std::ifstream in(VEX_SOURCE_DIR "/data/terrain/world.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        ASSERT_TRUE(terrwriter::ParseWorld(text.str(), spec_, error)) << error;
        // The files must be on disk before TerrainSceneOpen looks for world.ter through the search
        // path.
        for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(spec_))
            ASSERT_TRUE(terrwriter::SaveFile(dir_.file(f.name), f.bytes));
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        device_ = std::make_unique<MemoryDevice>(engine_, kPixelTrueColour, kWidth, kHeight);
        ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
        ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        ASSERT_EQ(SearchPathCreate(engine_, (dir_.path() + "/").c_str(), 0, &path_), kStatusOk);
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
        ASSERT_EQ(TerrainSceneOpen(scene_, path_, "world.ter"), kStatusOk);
        pages_.scene = scene_;
        // The page double answers from the same spec_ that the files were built from. The lambdas
        // read it when called, so spec_ must outlive their use.
        pages_.heightId = [this](int32_t c, int32_t r) { return terrwriter::WorldHeightId(spec_, c, r); };
        pages_.textureId = [this](int32_t c, int32_t r) { return terrwriter::WorldTextureId(spec_, c, r); };
        pages_.defaultHeightId = terrwriter::WorldHeightId(spec_, 0, 0);
        pages_.textureLevels = 3;
        pages_.Install();
        ASSERT_EQ(NodeCreate(kNodeCamera, &camera_), kStatusOk);
        CameraSetProjection(camera_, 60.0f, 4.0f / 3.0f, 1.0f, 6000.0f);
        // Set after the device and software primitives are in place, so these two slots replace
        // whatever that setup put there.
        context_->slots.terrainCell = &RecordingCell;
        context_->slots.terrainTriangle = &RecordingTriangle;
        CurrentRecorder() = &recorder_;
    }
    // Runs even when an ASSERT in SetUp failed, so some of the pointers may still be null.
    void TearDown() override {
        CurrentRecorder() = nullptr;
        // A camera attached to a scene is not destroyed here; the test is made before the scene
        // goes away.
        if (camera_ && !camera_->scene) NodeDestroy(camera_);
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        // Reset by hand because the device was made with engine_; left to the destructor, it would
        // go after the engine.
        device_.reset();
        SearchPathDestroy(path_);
        EngineSystemDestroy(engine_);
    }

    // The camera at a world point looking along a heading (degrees from +x
    // toward +y) and a pitch (degrees, negative down).
    void Place(double x, double y, double z, float heading, float pitch) {
        const double at[3] = {x, y, z};
        NodeSetPosition(camera_, at);
        float h = heading * float(M_PI) / 180.0f, p = pitch * float(M_PI) / 180.0f;
        // A unit vector: heading 90 with pitch 0 gives about (0, 1, 0), and a negative pitch makes
        // z negative.
        const float forward[3] = {std::cos(h) * std::cos(p), std::sin(h) * std::cos(p), std::sin(p)};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        NodeSetDirection(camera_, forward, up);
        // Comes last so that the transform takes in both the new position and the new direction.
        NodeUpdateTransform(camera_);
    }
    // Clearing first means the recorder holds one frame only, with no vertex pointers left from
    // the last one.
    EngineStatus Frame() {
        recorder_.Clear();
        return TerrainSceneRender(context_, scene_, camera_);
    }

    vextest::TempDir dir_;
    terrwriter::WorldSpec spec_;
    std::unique_ptr<MemoryDevice> device_;
    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    SearchPath* path_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
    PageManagerDouble pages_;
    // Each test gets a new fixture object, so the recorder's switches start from their defaults.
    WalkRecorder recorder_;
};

}  // namespace enginetest
