/*
 * Feeds camera-space triangles, lines and polygons to the clipper and checks what reaches the
 * drawing slots. The fixture starts a scene, builds the frustum and then swaps the context's
 * triangle and line slots for recorders that append to vectors. Test vertices come from the
 * context's own clip pool and are projected at once, so they carry the outcodes the clipper reads.
 * Tests then compare the recorded corners by pointer, where an untouched vertex must pass straight
 * through, or by position and area, where a new one was cut. A changed camera takes effect after
 * Frame runs again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/clipper.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "tests/engine/rcfixture.h"

namespace {

using enginetest::MemoryDevice;
using enginetest::RefuseAll;

constexpr int kWidth = 640, kHeight = 480;
constexpr float kNear = 1.0f, kFar = 1000.0f;

// Triangles the slot was handed, as their three screen positions in pixels.
struct Recorded {
    // Borrowed from the context's pool and not owned; kept so that tests can tell an original
    // corner from a newly cut one.
    ClipVertex* corners[3];
    float x[3], y[3];
};
// The slots are plain function pointers with no user argument, so the recorders reach the running
// test's vectors through globals that SetUp points at them.
std::vector<Recorded>* g_recorded = nullptr;

EngineStatus Record(RenderContext*, TerrainScene*, const Material*, ClipVertex** t) {
    Recorded r{};
    for (int i = 0; i < 3; ++i) {
        r.corners[i] = t[i];
        // Screen positions are stored in 1/32 pixel, so 320 means pixel 10.
        r.x[i] = t[i]->screenX / 32.0f;
        r.y[i] = t[i]->screenY / 32.0f;
    }
    g_recorded->push_back(r);
    return kStatusOk;
}

std::vector<std::pair<ClipVertex*, ClipVertex*>>* g_lines = nullptr;
EngineStatus RecordLine(RenderContext*, TerrainScene*, const Material*, ClipVertex** line) {
    g_lines->push_back({line[0], line[1]});
    return kStatusOk;
}

// Sums the cross products of neighbouring corners, wrapping from the last to the first. The sign
// gives the winding: (0,0), (1,0), (1,1) yields +0.5, which is clockwise when y runs down the
// screen.
float SignedArea(const float* x, const float* y, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += x[i] * y[(i + 1) % n] - x[(i + 1) % n] * y[i];
    return 0.5f * sum;
}

// A 90-degree camera at the origin looking down minus z, framed on a
// 640 x 480 software device, with the frustum built and a recording slot.
class Clipper : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorded = &recorded_;
        g_lines = &lines_;
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        device_ = std::make_unique<MemoryDevice>(engine_, kPixelTrueColour, kWidth, kHeight);
        ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
        ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
        ASSERT_EQ(NodeCreate(kNodeCamera, &camera_), kStatusOk);
        // The tangent of 45 degrees is 1, so at depth 10 the view reaches 10 units to either side
        // in the direction the angle is measured; the coordinates in the tests are picked around
        // that.
        ASSERT_EQ(CameraSetProjection(camera_, 90.0f, float(kWidth) / kHeight, kNear, kFar), kStatusOk);
        Frame();
        context_->slots.triangle = Record;
        context_->slots.line = RecordLine;
        material_.image.set(nullptr);
    }
    void TearDown() override {
        // Taken down from the users to what they use: the scene ends first, the device goes after
        // the context it is attached to, and the engine goes last.
        RenderContextEndScene(context_);
        NodeDestroy(camera_);
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        device_.reset();
        EngineSystemDestroy(engine_);
    }
    // Has to run again after a change to the camera, since the planes are built from the camera as
    // it was when the scene started.
    void Frame() {
        ASSERT_EQ(RenderContextStartScene(context_, scene_, camera_), kStatusOk);
        ASSERT_EQ(RenderContextBuildFrustum(context_), kStatusOk);
    }

    ClipVertex* Vertex(float x, float y, float z) {
        ClipVertex* v = nullptr;
        EXPECT_EQ(RenderContextAllocClipVertex(context_, &v), kStatusOk);
        v->x = x, v->y = y, v->z = z;
        // Plain assignment drops whatever flags the pooled vertex held, and marks it as still to
        // be projected. The projection then fills in the screen position and the outcodes, so the
        // position must be set first.
        v->flags = kClipUnprojected;
        ClipVertexProject(context_, v);
        return v;
    }
    // Where a camera-relative point lands on the screen, in pixels.
    void Screen(float x, float y, float z, float* sx, float* sy) {
        ClipVertex* v = Vertex(x, y, z);
        *sx = v->screenX / 32.0f;
        *sy = v->screenY / 32.0f;
    }

    std::unique_ptr<MemoryDevice> device_;
    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
    Material material_{};
    std::vector<Recorded> recorded_;
    std::vector<std::pair<ClipVertex*, ClipVertex*>> lines_;
};

TEST_F(Clipper, FrustumPlanesHoldTheViewVolume) {
    auto outside = [&](int plane, float x, float y, float z) {
        const float* p = context_->planes[plane];
        // Each plane is a normal and a distance; a point is outside when its dot product with the
        // normal exceeds the distance. Plane 0 is the near one and plane 1 the far one, as the
        // four checks along the z axis show.
        return p[0] * x + p[1] * y + p[2] * z > p[3];
    };
    EXPECT_FALSE(outside(0, 0, 0, -2));
    EXPECT_TRUE(outside(0, 0, 0, -0.5f));
    EXPECT_TRUE(outside(1, 0, 0, -1001));
    EXPECT_FALSE(outside(1, 0, 0, -999));
    // The side planes agree with the projection's outcodes, which is what
    // lets the clipper cut by plane and test by outcode.
    for (float x : {-30.0f, -13.0f, -10.0f, 0.0f, 12.0f, 14.0f, 30.0f}) {
        for (float y : {-20.0f, -9.0f, 0.0f, 9.5f, 10.5f, 20.0f}) {
            ClipVertex* v = Vertex(x, y, -10);
            for (int plane = 2; plane <= kPlaneAbove; ++plane)
                EXPECT_EQ(outside(plane, x, y, -10), (v->flags & PlaneOutcode(plane)) != 0)
                    << x << ", " << y << " plane " << plane;
        }
    }
}

TEST_F(Clipper, ATriangleOutsideOnePlaneDrawsNothing) {
    ClipVertex* t[3] = {Vertex(-50, 0, -10), Vertex(-60, 1, -10), Vertex(-55, -1, -12)};
    // The AND of the three outcodes keeps a bit only if all corners are beyond the same plane,
    // which is what allows the triangle to be dropped without cutting.
    ASSERT_TRUE(t[0]->flags & t[1]->flags & t[2]->flags & kOutLeft);
    EXPECT_EQ(ClipPolygonAndDraw(context_, scene_, nullptr, &material_, t), kStatusOk);
    EXPECT_EQ(ClipTriangle(context_, scene_, &material_, t, 0), kStatusOk);
    EXPECT_TRUE(recorded_.empty());
}

TEST_F(Clipper, ANearPlaneClipGivesTwoTrianglesOfTheAnalyticArea) {
    // Two corners in front, one behind the eye.
    const float a[3] = {-2, -1, -4}, b[3] = {2, -1, -4}, c[3] = {0, 1, 2};
    ClipVertex* t[3] = {Vertex(a[0], a[1], a[2]), Vertex(b[0], b[1], b[2]), Vertex(c[0], c[1], c[2])};
    ASSERT_TRUE(t[2]->flags & kOutNear);
    ASSERT_EQ(ClipPolygonAndDraw(context_, scene_, nullptr, &material_, t), kStatusOk);
    // Cutting off one corner turns the triangle into a quadrilateral, which is drawn as two
    // triangles.
    ASSERT_EQ(recorded_.size(), 2u);
    float area = 0.0f;
    for (const Recorded& r : recorded_) area += SignedArea(r.x, r.y, 3);
    // The same quadrilateral by hand: the edges to c cut at z = -near.
    auto cut = [](const float* p, const float* q, float* out) {
        // For both edges t = (-1 + 4) / (2 + 4) = 0.5, so b to c is cut at (1, 0, -1) and a to c
        // at (-1, 0, -1).
        float t = (-kNear - p[2]) / (q[2] - p[2]);
        for (int i = 0; i < 3; ++i) out[i] = p[i] + (q[i] - p[i]) * t;
    };
    float bc[3], ca[3];
    cut(b, c, bc);
    cut(a, c, ca);
    float x[4], y[4];
    Screen(a[0], a[1], a[2], &x[0], &y[0]);
    Screen(b[0], b[1], b[2], &x[1], &y[1]);
    Screen(bc[0], bc[1], bc[2], &x[2], &y[2]);
    Screen(ca[0], ca[1], ca[2], &x[3], &y[3]);
    // The areas are signed, so a result of the right size but the opposite winding fails as well.
    // The tolerance of one square pixel allows for positions stored in 1/32 pixel.
    EXPECT_NEAR(area, SignedArea(x, y, 4), 1.0f);
    // Guards against two empty shapes agreeing with each other.
    EXPECT_GT(std::fabs(area), 1000.0f);
}

TEST_F(Clipper, TwoPlanesMakeAFanFromTheFirstCorner) {
    // Across the left and the top edges of the view.
    ClipVertex* t[3] = {Vertex(0, 0, -10), Vertex(-30, 0, -10), Vertex(0, 30, -10)};
    ASSERT_EQ(ClipPolygonAndDraw(context_, scene_, nullptr, &material_, t), kStatusOk);
    // A fan over n corners has n - 2 triangles, so this allows polygons of four or five corners.
    ASSERT_GE(recorded_.size(), 2u);
    ASSERT_LE(recorded_.size(), 3u);
    for (const Recorded& r : recorded_) {
        EXPECT_EQ(r.corners[0], t[0]);
        // The product of two areas is negative only if the windings differ; zero is let through
        // for a degenerate sliver.
        EXPECT_GE(SignedArea(r.x, r.y, 3) * SignedArea(recorded_[0].x, recorded_[0].y, 3), 0.0f);
        for (int i = 0; i < 3; ++i) {
            // Pixel centres: the view's edges lie half a pixel out.
            EXPECT_GE(r.x[i], -0.51f);
            EXPECT_GE(r.y[i], -0.51f);
        }
    }
}

TEST_F(Clipper, RecursiveTriangleClipKeepsTheWinding) {
    ClipVertex* t[3] = {Vertex(0, 0, -10), Vertex(-30, -1, -10), Vertex(-1, 2, -10)};
    float x[3], y[3];
    // Left in 1/32 pixel units, as only the sign of this area is used.
    for (int i = 0; i < 3; ++i) x[i] = t[i]->screenX, y[i] = t[i]->screenY;
    float winding = SignedArea(x, y, 3);
    ASSERT_EQ(ClipTriangle(context_, scene_, &material_, t, 0), kStatusOk);
    ASSERT_EQ(recorded_.size(), 2u);  // one corner outside the left plane
    for (const Recorded& r : recorded_) EXPECT_GT(SignedArea(r.x, r.y, 3) * winding, 0.0f);
}

TEST_F(Clipper, AHiddenMaterialDrawsNothing) {
    // Material words hold low-arena addresses, where engine blocks live.
    auto* image = static_cast<TextureImage*>(EngineMallocZeroed(1, sizeof(TextureImage)));
    image->format = kImageHidden;
    material_.image.set(image);
    // Wholly inside the view, so nothing but the material can keep it from being drawn. A null
    // material gets the same quiet success.
    ClipVertex* t[3] = {Vertex(0, 0, -10), Vertex(1, 0, -10), Vertex(0, 1, -10)};
    EXPECT_EQ(ClipPolygonAndDraw(context_, scene_, nullptr, &material_, t), kStatusOk);
    EXPECT_EQ(ClipPolygonAndDraw(context_, scene_, nullptr, nullptr, t), kStatusOk);
    EXPECT_TRUE(recorded_.empty());
    EngineFree(image);
}

TEST_F(Clipper, AVertexOnTheFarPlaneIsFullyFogged) {
    ClipVertex* in = Vertex(0, 0, -500);
    ClipVertex* out = Vertex(0, 0, -1500);
    in->flags |= kClipFogged;
    in->fog = 0.5f;
    ClipVertex* made = nullptr;
    ASSERT_EQ(ClipVertexOnPlane(context_, kPlaneFar, in, out, &made), kStatusOk);
    EXPECT_NEAR(made->z, -kFar, 1e-2f);
    // The cut lies halfway, (1000 - 500) / (1500 - 500) = 0.5. Blending 0.5 with an unfogged end
    // of 1 would give 0.75, so the 0 shows that the far plane sets full fog instead of
    // interpolating.
    EXPECT_EQ(made->fog, 0.0f);
    EXPECT_EQ(made->flags & kOutViewPlanes, 0u);
    // On another plane the fog is interpolated, an unfogged end counting 1.
    ClipVertex* left = Vertex(-20, 0, -10);
    ASSERT_EQ(ClipVertexOnPlane(context_, 2, Vertex(0, 0, -10), left, &made), kStatusOk);
    // Neither end is fogged, so the new vertex is not marked as fogged either.
    EXPECT_FALSE(made->flags & kClipFogged);
}

TEST_F(Clipper, OutcodesOfANewVertexFollowTheCameraWindow) {
    ASSERT_EQ(CameraSetWindow(camera_, 0.25f, 0.75f, 0.0f, 1.0f), kStatusOk);
    Frame();
    // On the near plane, in the left quarter of the view.
    ClipVertex* in = Vertex(-0.8f, 0, -2);
    ClipVertex* out = Vertex(-0.8f, 0, 2);
    ClipVertex* made = nullptr;
    ASSERT_EQ(ClipVertexOnPlane(context_, kPlaneNear, in, out, &made), kStatusOk);
    // The cut keeps x = -0.8 at depth 1. Half of the window reaches at most 4/3 x 0.5 = 0.67 to
    // the left there, so the new vertex is inside the near plane but still needs the left one.
    EXPECT_TRUE(made->flags & kOutLeft);
    // Made on the left plane itself, only the later planes are tested.
    ASSERT_EQ(ClipVertexOnPlane(context_, 4, in, out, &made), kStatusOk);
    EXPECT_FALSE(made->flags & kOutLeft);
}

TEST_F(Clipper, AnEdgeAlongThePlaneTakesTheInsideEnd) {
    ClipVertex* in = Vertex(0, 0, -5);
    ClipVertex* out = Vertex(3, 0, -5);
    ClipVertex* made = nullptr;
    // Both ends have the same depth, so the distance to the plane does not change along the edge
    // and the usual division would be by zero. The inside end's position is taken as the answer.
    ASSERT_EQ(ClipVertexOnPlane(context_, kPlaneNear, in, out, &made), kStatusOk);
    EXPECT_EQ(made->x, 0.0f);
    EXPECT_EQ(made->z, -5.0f);
}

TEST_F(Clipper, ALineIsCutAtTheFarPlane) {
    ClipVertex* line[2] = {Vertex(0, 0, -10), Vertex(0, 0, -2000)};
    ASSERT_EQ(ClipLine(context_, scene_, &material_, line, 0), kStatusOk);
    ASSERT_EQ(lines_.size(), 1u);
    // The visible end is handed on as the same vertex; only the far end is replaced by a new one.
    EXPECT_EQ(lines_[0].first, line[0]);
    EXPECT_NEAR(lines_[0].second->z, -kFar, 1e-2f);
    ClipVertex* away[2] = {Vertex(0, 0, 5), Vertex(0, 0, 10)};
    ASSERT_EQ(ClipLine(context_, scene_, &material_, away, 0), kStatusOk);
    // Both ends lie behind the eye, so success is returned and the count stays at the one line
    // from before.
    EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(Clipper, ANodeWithoutFarClipKeepsWhatLiesBeyondTheFarPlane) {
    auto deepest = [&]() {
        // The camera looks down minus z, so the deepest corner is the one with the smallest z.
        float z = 0.0f;
        for (const Recorded& r : recorded_)
            for (ClipVertex* v : r.corners) z = std::min(z, v->z);
        return z;
    };
    ClipVertex* t[3] = {Vertex(-1, -1, -10), Vertex(1, -1, -10), Vertex(0, 1, -2000)};
    ASSERT_TRUE(t[2]->flags & kOutFar);
    SceneNode* node = nullptr;
    ASSERT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
    ASSERT_EQ(ClipPolygonAndDraw(context_, scene_, node, &material_, t), kStatusOk);
    EXPECT_NEAR(deepest(), -kFar, 1e-2f);
    recorded_.clear();
    node->options |= kNodeNoFarClip;
    ASSERT_EQ(ClipPolygonAndDraw(context_, scene_, node, &material_, t), kStatusOk);
    ASSERT_EQ(recorded_.size(), 1u);
    // The same pointer, and a single triangle, prove that the corner at -2000 was not cut.
    EXPECT_EQ(recorded_[0].corners[2], t[2]);
    NodeDestroy(node);
}

TEST_F(Clipper, AnEmptyPoolStopsTheClip) {
    ClipVertex* t[3] = {Vertex(-2, -1, -4), Vertex(2, -1, -4), Vertex(0, 1, 2)};
    // Uses up the current block, so that the next vertex needs a further block and with it an
    // allocation. The triangle's own vertices have to be taken before this.
    while (context_->nextClipVertex != context_->clipBlocks[context_->clipBlockIndex] + context_->clipBlockSize) {
        ClipVertex* spare = nullptr;
        RenderContextAllocClipVertex(context_, &spare);
    }
    RefuseAll refuse;
    EXPECT_EQ(ClipPolygonAndDraw(context_, scene_, nullptr, &material_, t), kStatusNoMemory);
    // The vertices are made before anything is drawn, so running out leaves no half-drawn polygon.
    EXPECT_TRUE(recorded_.empty());
}

TEST_F(Clipper, APolygonLosesItsOutsideRunAndKeepsItsOrder) {
    ClipPolygon polygon{4, {Vertex(-1, -1, -5), Vertex(1, -1, -5), Vertex(1, 1, 5), Vertex(-1, 1, 5)}};
    // The polygon is rewritten in place, so the surviving corners are noted before the call.
    ClipVertex* first = polygon.vertices[0];
    ClipVertex* second = polygon.vertices[1];
    ASSERT_EQ(ClipPolygonPlane(context_, &polygon, kPlaneNear), kStatusOk);
    // Two neighbouring corners go and two cuts take their place. Each edge crosses at t = (-1 + 5)
    // / 10 = 0.4; the cut on the edge leaving corner 1 comes third and the one on the edge
    // returning to corner 0 fourth, which keeps the order round the polygon.
    ASSERT_EQ(polygon.count, 4);
    EXPECT_EQ(polygon.vertices[0], first);
    EXPECT_EQ(polygon.vertices[1], second);
    EXPECT_NEAR(polygon.vertices[2]->z, -kNear, 1e-5f);
    EXPECT_NEAR(polygon.vertices[3]->z, -kNear, 1e-5f);
    EXPECT_EQ(polygon.vertices[2]->x, 1.0f);
    EXPECT_EQ(polygon.vertices[3]->x, -1.0f);
}

}  // namespace
