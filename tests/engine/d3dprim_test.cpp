// The Direct3D slot set against a recording device: this program defines
// the binding and emit operations itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/d3dprim.h"
#include "engine/d3dseam.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/twalk.h"
#include "tests/engine/walkfixture.h"

namespace {

// One recorded operation. A bind leaves the vertex list empty, and an emit leaves material null
// and options 0. Vertices are kept by address, not copied, so a test that reads screenX later sees
// whatever that storage holds by then.
struct Call {
    std::string what;
    const void* material;
    uint32_t options;
    std::vector<const ClipVertex*> vertices;
};

std::vector<Call> g_calls;
// What Direct3DBoundMaterial reports to the slots, which is how a second draw of the same material
// gets by without another bind.
const Material* g_bound = nullptr;
EngineStatus g_bindStatus = kStatusOk;

}  // namespace

const Material* Direct3DBoundMaterial(const RenderContext*) { return g_bound; }
EngineStatus Direct3DBindTexture(RenderContext*, const Material* material, uint32_t options) {
    g_calls.push_back({"bind", material, options, {}});
    // A refused bind leaves the earlier material in place, so the next draw of the refused one has
    // to ask again.
    if (g_bindStatus == kStatusOk) g_bound = material;
    return g_bindStatus;
}
EngineStatus Direct3DEmitTriangle(RenderContext*, ClipVertex* v0, ClipVertex* v1, ClipVertex* v2) {
    g_calls.push_back({"triangle", nullptr, 0, {v0, v1, v2}});
    return kStatusOk;
}
EngineStatus Direct3DEmitPoint(RenderContext*, ClipVertex* v) {
    g_calls.push_back({"point", nullptr, 0, {v}});
    return kStatusOk;
}
EngineStatus Direct3DEmitLine(RenderContext*, ClipVertex* v0, ClipVertex* v1) {
    g_calls.push_back({"line", nullptr, 0, {v0, v1}});
    return kStatusOk;
}
EngineStatus Direct3DEmitFan(RenderContext*, const TerrainCellFan* fan, int reverse) {
    // Both names begin with "fan", so a search by prefix finds a fan in either direction.
    g_calls.push_back({reverse ? "fan reversed" : "fan", nullptr, 0, {fan->vertices, fan->vertices + fan->count}});
    return kStatusOk;
}

namespace {

// Runs the slots on a real engine and context. The recorder's globals outlive a test, so SetUp
// puts them back before anything is drawn.
class Direct3DSlots : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_bound = nullptr;
        g_bindStatus = kStatusOk;
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        // Bits 1 and 4 are set and bit 3 is clear, so an added 0x8 shows up as 0x1A.
        context_->renderOptions = 0x12;
    }
    void TearDown() override {
        RenderContextDestroy(context_);
        EngineSystemDestroy(engine_);
    }
    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    // The slots never look into the material; only its address matters.
    const Material* first_ = reinterpret_cast<const Material*>(0x1000);
    const Material* second_ = reinterpret_cast<const Material*>(0x2000);
    ClipVertex v_[3]{};
    // Points into v_, so flags set on v_ reach the slots through this list, and the recorded
    // addresses can be compared with &v_[i].
    ClipVertex* list_[3] = {&v_[0], &v_[1], &v_[2]};
};

// The expected sequence is bind, triangle, triangle, bind, triangle: five calls for three draws,
// since the second draw finds its material already bound.
TEST_F(Direct3DSlots, TwoTrianglesOfOneMaterialBindOnceAndKeepTheirOrder) {
    ASSERT_EQ(Direct3DTriangle(context_, nullptr, first_, list_), kStatusOk);
    ASSERT_EQ(Direct3DTriangle(context_, nullptr, first_, list_), kStatusOk);
    ASSERT_EQ(Direct3DTriangle(context_, nullptr, second_, list_), kStatusOk);
    ASSERT_EQ(g_calls.size(), 5u);
    EXPECT_EQ(g_calls[0].what, "bind");
    EXPECT_EQ(g_calls[0].options, 0x12u);
    EXPECT_EQ(g_calls[1].what, "triangle");
    EXPECT_EQ(g_calls[1].vertices, (std::vector<const ClipVertex*>{&v_[0], &v_[1], &v_[2]}));
    EXPECT_EQ(g_calls[2].what, "triangle");
    EXPECT_EQ(g_calls[3].what, "bind");
    EXPECT_EQ(g_calls[3].material, second_);
    EXPECT_EQ(context_->objectTriangles, 3u);
}

// The materials alternate, so each draw binds and the calls come in pairs. The point binds with
// 0x12 | 0x8 = 0x1A, and the line after it is back to 0x12, so the extra bit does not stick. Only
// the triangle raises objectTriangles.
TEST_F(Direct3DSlots, OnlyPointsBindWithOptionEight) {
    ASSERT_EQ(Direct3DPoint(context_, nullptr, first_, list_), kStatusOk);
    ASSERT_EQ(Direct3DLine(context_, nullptr, second_, list_), kStatusOk);
    ASSERT_EQ(Direct3DTriangle(context_, nullptr, first_, list_), kStatusOk);
    ASSERT_EQ(g_calls.size(), 6u);
    EXPECT_EQ(g_calls[0].options, 0x12u | 0x8u);
    EXPECT_EQ(g_calls[1].what, "point");
    EXPECT_EQ(g_calls[2].options, 0x12u);
    EXPECT_EQ(g_calls[3].what, "line");
    EXPECT_EQ(g_calls[3].vertices, (std::vector<const ClipVertex*>{&v_[0], &v_[1]}));
    EXPECT_EQ(g_calls[4].options, 0x12u);
    EXPECT_EQ(context_->objectTriangles, 1u);
}

TEST_F(Direct3DSlots, BehindTheEyeIsDroppedAndAFailedBindEmitsNothing) {
    // One flagged vertex is enough to drop both the triangle and the line. The slots still return
    // kStatusOk, and not even a bind is recorded.
    v_[1].flags = kOutNear;
    ASSERT_EQ(Direct3DTriangle(context_, nullptr, first_, list_), kStatusOk);
    ASSERT_EQ(Direct3DLine(context_, nullptr, first_, list_), kStatusOk);
    EXPECT_TRUE(g_calls.empty());
    // Outside one screen edge is left to the emit operation.
    v_[0].flags = v_[1].flags = v_[2].flags = kOutLeft;
    // All three vertices lie outside the same edge, yet the bind and the triangle are both
    // recorded.
    ASSERT_EQ(Direct3DTriangle(context_, nullptr, first_, list_), kStatusOk);
    EXPECT_EQ(g_calls.size(), 2u);
    g_calls.clear();
    g_bindStatus = kStatusNoMemory;
    // first_ is bound by now, so drawing second_ has to bind. Each failed draw records its bind
    // alone and passes the bind's status on.
    EXPECT_EQ(Direct3DTriangle(context_, nullptr, second_, list_), kStatusNoMemory);
    EXPECT_EQ(Direct3DPoint(context_, nullptr, second_, list_), kStatusNoMemory);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].what, "bind");
    // Still 1 from the triangle accepted above: neither the dropped nor the failed one is counted.
    EXPECT_EQ(context_->objectTriangles, 1u);
}

}  // namespace

// The data-set world through the Direct3D terrain slots.
namespace enginetest {
namespace {

class Direct3DWorld : public WalkWorld {
protected:
    void SetUp() override {
        WalkWorld::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // lines below could use a context that was not set up.
        if (HasFatalFailure()) return;
        context_->slots.terrainCell = Direct3DTerrainCell;
        context_->slots.terrainTriangle = Direct3DTerrainTriangle;
        // The list is shared with the other tests in this program, and their calls would be
        // counted here.
        g_calls.clear();
    }
    size_t Count(const char* what) const {
        size_t n = 0;
        // rfind with position 0 can match only at the start, so this is a prefix test. "fan" also
        // counts "fan reversed".
        for (const Call& c : g_calls) n += c.what.rfind(what, 0) == 0;
        return n;
    }
};

TEST_F(Direct3DWorld, FansSeenFromBelowAreCulledBeforeAnyClipping) {
    Place(6500.0, 6500.0, -400.0, 30.0f, 45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    // Shows that the walk did reach cells, so the zero counts below do not come from an empty
    // view.
    EXPECT_GT(context_->cellStatistics, 0u);
    EXPECT_EQ(Count("fan"), 0u);
    EXPECT_EQ(Count("triangle"), 0u);
    EXPECT_EQ(context_->terrainTriangles, 0u);
}

TEST_F(Direct3DWorld, FansAndClippedTrianglesGoOutCountedAndCounterClockwise) {
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_GT(Count("fan"), 0u);
    ASSERT_GT(Count("triangle"), 0u);
    uint32_t triangles = 0;
    for (const Call& c : g_calls) {
        // A fan of n vertices makes n - 2 triangles, so six vertices add 4.
        if (c.what.rfind("fan", 0) == 0) triangles += uint32_t(c.vertices.size() - 2);
        if (c.what != "triangle") continue;
        ++triangles;
        const ClipVertex *a = c.vertices[0], *b = c.vertices[1], *d = c.vertices[2];
        // Cross product of the edges a-b and a-d. With screenY growing downward, a negative value
        // means counter-clockwise: a (0,0), b (0,10), d (10,0) gives 0 * 0 - 10 * 10 = -100. The
        // strict comparison also rejects triangles with no area.
        double area = (double(b->screenX) - a->screenX) * (double(d->screenY) - a->screenY) -
                      (double(b->screenY) - a->screenY) * (double(d->screenX) - a->screenX);
        EXPECT_LT(area, 0.0);
    }
    EXPECT_EQ(context_->terrainTriangles, triangles);
}

}  // namespace
}  // namespace enginetest
