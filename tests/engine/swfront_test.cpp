/*
 * Tests the stage between clipped vertices and the triangle fillers. Object triangles go through
 * SoftwareTriangle, which rejects or counts them, converts their vertices, selects a filler and
 * may split them; terrain vertices and fans have their own entry points. Some tests look at pixels
 * in a memory device. Others put the Record filler in place and inspect the triangles collected in
 * g_recorded, which is shared by the whole file and so has to be cleared between measurements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/swprim.h"
#include "engine/tscene.h"
#include "engine/twalk.h"
#include "raster/fillers.h"
#include "tests/engine/frontfixture.h"
#include "tests/engine/rcfixture.h"

namespace enginetest {
namespace {

// Every triangle a filler was called with.
struct Recorded {
    // Held by value, so a record stays as it was at the call even if the caller's vertices change
    // or go away later.
    RasterVertex a, b, c;
};
std::vector<Recorded> g_recorded;

// Has the signature of a filler, so it can stand wherever one is selected. It ignores the target
// and the three table pointers and touches no pixel.
int32_t Record(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c, const RasterTarget*, const void*,
               const void*, const void*) {
    g_recorded.push_back({*a, *b, *c});
    return 0;
}

// Twice the signed area, in squared raster units of 1/32 pixel. Swapping two corners flips the
// sign. The operands are widened before subtracting, so large coordinates cannot overflow 32 bits.
int64_t Area2(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    return (int64_t{b.x} - a.x) * (int64_t{c.y} - a.y) - (int64_t{b.y} - a.y) * (int64_t{c.x} - a.x);
}

// Adds the recording helpers to the fixture. A recording test calls RecordFrom first, clears
// g_recorded, then calls Triangle with the same material and vertices.
class Front : public FrontTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it provides the context; the global list would
        // otherwise still hold triangles from an earlier test.
        FrontTest::SetUp();
        g_recorded.clear();
    }
    // Draws through the recorder instead of the selected member, keeping the
    // selection so that it is not made again.
    EngineStatus Triangle(const Material* m, ClipVertex* a, ClipVertex* b, ClipVertex* c) {
        ClipVertex* list[3] = {a, b, c};
        EngineStatus status = SoftwareTriangle(context_, nullptr, m, list);
        return status;
    }
    // Runs the preparation for this material and these vertices, which selects a filler, then
    // replaces that filler with Record. A later draw with another material or other flags may
    // select anew and so lose the recorder. Nothing is drawn here, but the vertices may already be
    // converted afterwards.
    void RecordFrom(const Material* m, ClipVertex* a, ClipVertex* b, ClipVertex* c) {
        ClipVertex* list[3] = {a, b, c};
        int32_t indices[3];
        // The flags are combined with OR, so one lit or fogged vertex decides for the whole
        // triangle.
        uint32_t flags = a->flags | b->flags | c->flags;
        ASSERT_EQ(context_->device->pixelClass == kPixelTrueColour
                      ? PrepareTriangle16(context_, nullptr, m, list, indices, flags)
                      : PrepareTriangle8(context_, nullptr, m, list, indices, flags),
                  kStatusOk);
        context_->currentFiller.filler = Record;
    }
};

TEST_F(Front, SharedOutcodeAndBehindTheEyeDrawNothing) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial m(1);
    // A triangle is dropped when its three outcodes share a bit: in the second row they have
    // kOutAbove in common. Left, right, left share none, so that one is drawn. kOutNear is
    // stricter, and a single vertex carrying it is enough to drop the triangle.
    struct Row {
        uint32_t f0, f1, f2;
        bool drawn;
    } rows[] = {
        {kOutLeft, kOutLeft, kOutLeft, false},
        {kOutLeft | kOutAbove, kOutAbove, kOutAbove | kOutRight, false},
        {kOutLeft, kOutRight, kOutLeft, true},
        {0, kOutNear, 0, false},
        {0, 0, 0, true},
    };
    for (const Row& r : rows) {
        ClipVertex a = ScreenVertex(10, 10, 0, 0, 1, r.f0), b = ScreenVertex(10, 40, 0, 0, 1, r.f1),
                   c = ScreenVertex(40, 10, 0, 0, 1, r.f2);
        RecordFrom(m.get(), &a, &b, &c);
        g_recorded.clear();
        // The counter runs on over the rows, so the difference is compared and not the total.
        uint32_t before = context_->objectTriangles;
        EXPECT_EQ(Triangle(m.get(), &a, &b, &c), kStatusOk);
        EXPECT_EQ(g_recorded.size(), r.drawn ? 1u : 0u) << r.f0 << " " << r.f1 << " " << r.f2;
        EXPECT_EQ(context_->objectTriangles - before, r.drawn ? 1u : 0u);
    }
}

TEST_F(Front, ObjectTrianglesFillCounterClockwiseAndAreHandedOverReversed) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial m(1, 0, 0, 99);
    d.memory.Fill(0);
    // Counter-clockwise on the screen (y downwards): filled.
    ClipVertex a = ScreenVertex(10, 10), b = ScreenVertex(10, 40), c = ScreenVertex(40, 10);
    // The pixel (15, 15) lies inside: the slanted edge runs along x + y = 50, and 15 + 15 is 30.
    ASSERT_EQ(Triangle(m.get(), &a, &b, &c), kStatusOk);
    EXPECT_EQ(d.memory.At(15, 15), 99u);
    // Clockwise: not filled.
    d.memory.Fill(0);
    ClipVertex e = ScreenVertex(10, 10), f = ScreenVertex(40, 10), g = ScreenVertex(10, 40);
    ASSERT_EQ(Triangle(m.get(), &e, &f, &g), kStatusOk);
    EXPECT_EQ(d.memory.At(15, 15), 0u);
    EXPECT_TRUE(d.memory.GuardsIntact());

    RecordFrom(m.get(), &a, &b, &c);
    g_recorded.clear();
    ASSERT_EQ(Triangle(m.get(), &a, &b, &c), kStatusOk);
    ASSERT_EQ(g_recorded.size(), 1u);
    // The recorded first corner is c, with x = 40 * 32 = 1280, where a and b have 320. The
    // recorded last corner is a, with y = 320, where b has 1280. Together the two checks rule out
    // the order as passed.
    EXPECT_EQ(g_recorded[0].a.x, int32_t(c.screenX));
    EXPECT_EQ(g_recorded[0].c.y, int32_t(a.screenY));
}

TEST_F(Front, WireFrameDrawsNothingButCounts) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial m(1, 0, 0, 99);
    d.memory.Fill(0);
    engine_->debugFlags |= kEngineDebugWireFrame;
    ClipVertex a = ScreenVertex(10, 10), b = ScreenVertex(10, 40), c = ScreenVertex(40, 10);
    ASSERT_EQ(Triangle(m.get(), &a, &b, &c), kStatusOk);
    EXPECT_EQ(d.memory.At(15, 15), 0u);
    // The triangle is counted although no pixel changed, so the counter does not measure what was
    // filled.
    EXPECT_EQ(context_->objectTriangles, 1u);
}

TEST_F(Front, PerspectiveOffOrUntexturedNeverSplits) {
    FrontDevice d(1024, 768, true);
    Use(d);
    TestMaterial textured(3, 64, 64), flat(1);
    for (bool perspective : {false, true}) {
        for (const Material* m : {textured.get(), flat.get()}) {
            // Perspective together with a texture is the one combination that splits; it is
            // checked after the loop.
            if (perspective && m == textured.get()) continue;
            if (perspective) {
                context_->renderOptions |= kOptionPerspective;
            } else {
                context_->renderOptions &= ~kOptionPerspective;
            }
            // Starts the raster vertices over for this case. That is possible because the clip
            // vertices below are new and hold no index from the round before.
            context_->rasterCount = 0;
            // The last argument is the depth value q. It falls from 1.0 to 0.01 over a 700 pixel
            // edge, steep enough to split once perspective and a texture come together.
            ClipVertex a = ScreenVertex(0, 0, 0, 0, 1, 0, 1.0f), b = ScreenVertex(0, 700, 0, 1, 1, 0, 0.01f),
                       c = ScreenVertex(1000, 0, 1, 0, 1, 0, 0.5f);
            RecordFrom(m, &a, &b, &c);
            g_recorded.clear();
            ASSERT_EQ(Triangle(m, &a, &b, &c), kStatusOk);
            EXPECT_EQ(g_recorded.size(), 1u) << perspective;
        }
    }
    // With both, the same triangle splits.
    context_->renderOptions |= kOptionPerspective;
    ClipVertex a = ScreenVertex(0, 0, 0, 0, 1, 0, 1.0f), b = ScreenVertex(0, 700, 0, 1, 1, 0, 0.01f),
               c = ScreenVertex(1000, 0, 1, 0, 1, 0, 0.5f);
    RecordFrom(textured.get(), &a, &b, &c);
    g_recorded.clear();
    ASSERT_EQ(Triangle(textured.get(), &a, &b, &c), kStatusOk);
    EXPECT_GT(g_recorded.size(), 1u);
}

TEST_F(Front, LongEqualDepthEdgeSplitsToSixtyPixelsKeepingWindingAndArea) {
    FrontDevice d(64, 64, false);
    Use(d);
    // Calls the subdivision directly with Record as its filler, so no material or selection takes
    // part.
    FillerArgs args{Record, nullptr, nullptr, nullptr};
    // 2000 pixels wide and 40 high, in 1/32 pixel, with the same q at the corners. Splitting is
    // then a matter of length alone and not of perspective.
    RasterVertex a{0, 0, 1, 0, 0, 0, 0}, b{2000 * 32, 0, 1, 0, 0, 0, 0}, c{0, 40 * 32, 1, 0, 0, 0, 0};
    // Counter-clockwise as passed on, and clockwise: both keep their sense.
    for (bool flip : {false, true}) {
        g_recorded.clear();
        if (flip) {
            RasterSubdivideTriangle(&a, &c, &b, context_, &args, 0, 0, 0);
        } else {
            RasterSubdivideTriangle(&a, &b, &c, context_, &args, 0, 0, 0);
        }
        // The long edge is 2000 pixels and a piece covers at most 60 of them, so at least 34
        // pieces are needed along it.
        ASSERT_GT(g_recorded.size(), 33u);
        int64_t parent = flip ? Area2(a, c, b) : Area2(a, b, c);
        int64_t sum = 0;
        for (const Recorded& r : g_recorded) {
            // The limit 3686400 is (60 * 32) squared, that is 60 pixels in raster units.
            for (auto [p, q] : {std::pair{&r.a, &r.b}, std::pair{&r.b, &r.c}, std::pair{&r.c, &r.a}})
                EXPECT_LE(RasterDistanceSquared(p, q), 3686400);
            int64_t area = Area2(r.a, r.b, r.c);
            // A piece must turn the same way as its parent, or a filler that tests the winding
            // would drop it. Rounded midpoints can flatten a sliver to zero area, which is
            // allowed.
            EXPECT_TRUE((area > 0) == (parent > 0) || area == 0);
            sum += area;
        }
        // The pieces tile the parent up to the midpoints' half-unit rounding.
        EXPECT_NEAR(double(sum), double(parent), std::abs(double(parent)) * 0.001);
    }
}

TEST_F(Front, ShortEdgeAtTenToOneDepthStaysWhole) {
    FrontDevice d(64, 64, false);
    Use(d);
    FillerArgs args{Record, nullptr, nullptr, nullptr};
    // The long edge is 320 / 32 = 10 pixels, short enough to stay whole despite q falling from 1.0
    // to 0.1.
    RasterVertex a{0, 0, 1.0f, 0, 0, 0, 0}, b{320, 0, 0.1f, 0, 0, 0, 0}, c{0, 160, 1.0f, 0, 0, 0, 0};
    RasterSubdivideTriangle(&a, &b, &c, context_, &args, 0, 0, 0);
    EXPECT_EQ(g_recorded.size(), 1u);
    // The same ratio over 40 pixels splits, carrying perspective-correct
    // attributes to the screen midpoint.
    g_recorded.clear();
    RasterVertex far{40 * 32, 0, 0.1f, 3200, 0, 0, 0}, near{0, 0, 1.0f, 0, 0, 0, 0}, side{0, 8 * 32, 1.0f, 0, 0, 0, 0};
    RasterSubdivideTriangle(&near, &far, &side, context_, &args, 0, 0, 0);
    ASSERT_GT(g_recorded.size(), 1u);
    // Guards against passing without a check: if no piece had a corner at the midpoint, the
    // comparisons below would not run.
    bool found = false;
    for (const Recorded& r : g_recorded)
        for (const RasterVertex* v : {&r.a, &r.b, &r.c})
            if (v->x == 20 * 32 && v->y == 0) {
                // The midpoint is weighted by q: (0 * 1.0 + 3200 * 0.1) / (1.0 + 0.1), about
                // 290.9. A plain average would give 1600. q itself is averaged, (1.0 + 0.1) / 2 =
                // 0.55.
                EXPECT_FLOAT_EQ(v->u, 3200.0f * 0.1f / 1.1f);
                EXPECT_FLOAT_EQ(v->q, 0.55f);
                found = true;
            }
    EXPECT_TRUE(found);
}

TEST_F(Front, HostileSplitsStopAtTheDepthCap) {
    FrontDevice d(64, 64, false);
    Use(d);
    FillerArgs args{Record, nullptr, nullptr, nullptr};
    // Depths of opposite signs never settle into a ratio; lengths of 12
    // pixels or less count as affine, and the depth cap ends the rest.
    RasterVertex a{0, 0, -1.0f, 0, 0, 0, 0}, b{1000 * 32, 0, 1.0001f, 0, 0, 0, 0}, c{0, 1000 * 32, 1.0f, 0, 0, 0, 0};
    RasterSubdivideTriangle(&a, &b, &c, context_, &args, 0, 0, 0);
    EXPECT_GT(g_recorded.size(), 1u);
    // One triangle halved 20 times over gives at most 2 to the power 20, or 1,048,576, pieces.
    EXPECT_LE(g_recorded.size(), size_t(1) << 20);
}

// Checks the number formats a filler receives. Positions and texture coordinates are scaled by 32.
// Shade runs to 480 on the 8-bit path and to 8160 on the 16-bit path, plus 16 for half a level.
// Fog gives (1 - fog) of the range whatever the light: 0.75 * 480 = 360 and 0.25 * 8160 = 2040.
TEST_F(Front, ObjectVertexConversion) {
    FrontDevice d8(64, 64, false), d16(64, 64, true);
    TestMaterial m(4, 64, 32);
    struct Row {
        bool sixteen;
        uint32_t flags;
        float light, fog, shade;
    } rows[] = {
        {false, kClipLit, 0.5f, 1, 240 + 16},
        {false, 0, 0.5f, 1, 240 + 16},          // 8-bit: the light whether lit or not
        {false, kClipLit, 2.0f, 1, 480 + 16},   // limited to the range, then half a level
        {false, kClipFogged, 0.5f, 0.25f, 360 + 16},
        {true, kClipLit, 0.5f, 1, (0.5f * 0.5f + 0.25f) * 8160 + 16},
        {true, 0, 0.2f, 1, 8160 + 16},          // neither: the colour unchanged
        {true, kClipFogged, 0.2f, 0.75f, 2040 + 16},
    };
    for (const Row& r : rows) {
        Use(r.sixteen ? d16 : d8);
        ClipVertex v = ScreenVertex(10.5f, 20.25f, 0.5f, 0.25f, r.light, r.flags, 0.5f, r.fog);
        v.alpha = 3;
        int32_t i = r.sixteen ? ObjectVertexToRaster16(context_, m.get(), &v, r.flags)
                              : ObjectVertexToRaster8(context_, m.get(), &v, r.flags);
        ASSERT_GE(i, 0);
        const RasterVertex& rv = context_->rasterVertices[i];
        EXPECT_FLOAT_EQ(rv.shade, r.shade) << r.sixteen << " " << r.flags;
        EXPECT_EQ(rv.x, 336);
        EXPECT_EQ(rv.y, 648);
        EXPECT_FLOAT_EQ(rv.q, 0.5f);
        // Coordinates run from the centre of the first texel to the centre of the last: for width
        // 64 and 0.5 this is (31.5 + 0.5) * 32 = 1024.
        EXPECT_FLOAT_EQ(rv.u, (63 * 0.5f + 0.5f) * 32);
        EXPECT_FLOAT_EQ(rv.v, (31 * 0.25f + 0.5f) * 32);
        // Object vertices scale alpha by 32, so 3 becomes 96.
        EXPECT_FLOAT_EQ(rv.opacity, 96.0f);
        EXPECT_EQ(v.convertedMark, 1u);
        // The clip vertex keeps the index of its raster vertex, which lets a neighbouring triangle
        // reuse the conversion.
        EXPECT_EQ(v.rasterIndex, uint16_t(i));
    }
    // Without a texture u = v = 0.5.
    TestMaterial flat(1);
    ClipVertex v = ScreenVertex(1, 1, 0.7f, 0.7f);
    const RasterVertex& rv = context_->rasterVertices[ObjectVertexToRaster16(context_, flat.get(), &v, 0)];
    EXPECT_FLOAT_EQ(rv.u, 0.5f);
    EXPECT_FLOAT_EQ(rv.v, 0.5f);
}

TEST_F(Front, SharedVertexKeepsOneRasterVertexAcrossTextures) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial first(3, 32, 32), second(3, 128, 64), flat(1);
    ClipVertex a = ScreenVertex(10, 10, 1, 1, 0.5f), b = ScreenVertex(10, 40), c = ScreenVertex(40, 10);
    ClipVertex e = ScreenVertex(50, 50);
    ASSERT_EQ(Triangle(first.get(), &a, &b, &c), kStatusOk);
    ASSERT_EQ(context_->rasterCount, 3);
    // Copied as a number, because the raster vertex itself is updated in place by the next draw.
    float shade = context_->rasterVertices[a.rasterIndex].shade;
    ASSERT_EQ(Triangle(second.get(), &a, &c, &e), kStatusOk);
    // Of the second triangle's corners a and c are reused and e alone is new, hence 4 and not 6.
    EXPECT_EQ(context_->rasterCount, 4);
    const RasterVertex& r = context_->rasterVertices[a.rasterIndex];
    // The coordinates are worked out again for the 128 x 64 image: (127 + 0.5) * 32 = 4080 across
    // and (63 + 0.5) * 32 = 2032 down. The shade does not depend on the image and is kept.
    EXPECT_FLOAT_EQ(r.u, (127 + 0.5f) * 32);
    EXPECT_FLOAT_EQ(r.v, (63 + 0.5f) * 32);
    EXPECT_FLOAT_EQ(r.shade, shade);
    EXPECT_EQ(a.rasterTexture, second.image());
    // An untextured material takes the cached vertex as it is.
    ASSERT_EQ(Triangle(flat.get(), &a, &b, &e), kStatusOk);
    EXPECT_EQ(context_->rasterCount, 4);
    EXPECT_FLOAT_EQ(context_->rasterVertices[a.rasterIndex].u, (127 + 0.5f) * 32);
}

TEST_F(Front, SelectionFollowsMaterialAndFlags) {
    FrontDevice d(64, 64, true);
    Use(d);
    TestMaterial m(4, 32, 32);
    // Mode 4 without lit or fogged vertices takes the unlit member.
    ClipVertex a = ScreenVertex(10, 10), b = ScreenVertex(10, 40), c = ScreenVertex(40, 10);
    ASSERT_EQ(Triangle(m.get(), &a, &b, &c), kStatusOk);
    EXPECT_EQ(context_->currentFiller.filler, TexTri16UnlitOpaque32x32);
    // Fog on and off reselects every time.
    for (int i = 0; i < 3; ++i) {
        ClipVertex f = ScreenVertex(10, 10, 0, 0, 1, kClipFogged), g = ScreenVertex(10, 40), h = ScreenVertex(40, 10);
        ASSERT_EQ(Triangle(m.get(), &f, &g, &h), kStatusOk);
        EXPECT_EQ(context_->currentFiller.table, context_->fogTable);
        // The material's mode 4 with bit 16 added for fog, so fogged and unfogged selections
        // compare as different.
        EXPECT_EQ(context_->fillerState.mode, 0x10004u);
        ClipVertex p = ScreenVertex(10, 10, 0, 0, 1, kClipLit), q = ScreenVertex(10, 40), r = ScreenVertex(40, 10);
        ASSERT_EQ(Triangle(m.get(), &p, &q, &r), kStatusOk);
        EXPECT_EQ(context_->currentFiller.table, context_->lightTable);
        EXPECT_EQ(context_->currentFiller.filler, TexTri16LitOpaque32x32);
    }
}

TEST_F(Front, RefusedSelectionDrawsNothing) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial good(1, 0, 0, 99), tall(3, 32, 64);
    d.memory.Fill(0);
    ClipVertex a = ScreenVertex(10, 10), b = ScreenVertex(10, 40), c = ScreenVertex(40, 10);
    // A good draw first leaves a working filler in the context. The refused material after it must
    // not be drawn with that leftover.
    ASSERT_EQ(Triangle(good.get(), &a, &b, &c), kStatusOk);
    d.memory.Fill(0);
    ClipVertex e = ScreenVertex(10, 10), f = ScreenVertex(10, 40), g = ScreenVertex(40, 10);
    EXPECT_EQ(Triangle(tall.get(), &e, &f, &g), kStatusOk);
    EXPECT_EQ(d.memory.At(15, 15), 0u);
    // The refused triangle is counted as well: one for the good draw and one for this.
    EXPECT_EQ(context_->objectTriangles, 2u);
}

TEST_F(Front, TranslucentUntexturedReadsThePaletteIndexEvenWithStaleCoordinates) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial big(3, 256, 256), glass(kModeTranslucent | 1, 0, 0, 200);
    // Converted first for a 256 x 256 texture: u, v far beyond one texel.
    ClipVertex a = ScreenVertex(10, 10, 1, 1), b = ScreenVertex(10, 40, 1, 0), c = ScreenVertex(40, 10, 0, 1);
    // This draw leaves u and v in the cached raster vertices, up to (255 + 0.5) * 32 = 8176. The
    // untextured draw below takes them over unchanged.
    ASSERT_EQ(Triangle(big.get(), &a, &b, &c), kStatusOk);
    // The background differs from both 0 and 200, so a blend with it or a skipped draw would show.
    d.memory.Fill(5);
    ASSERT_EQ(Triangle(glass.get(), &a, &b, &c), kStatusOk);
    EXPECT_EQ(context_->currentFiller.filler, TexTri8Translucent16x16);
    // Opaque vertices: the material's colour.
    EXPECT_EQ(d.memory.At(15, 15), 200u);
    EXPECT_TRUE(d.memory.GuardsIntact());
}

TEST_F(Front, NoRasterVertexEndsWithStatusOne) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial m(1);
    ClipVertex a = ScreenVertex(10, 10), b = ScreenVertex(10, 40), c = ScreenVertex(40, 10);
    {
        // Allocation is refused within this block alone, so the second half of the test fails for
        // its own reason and not for lack of memory.
        RefuseAll refuse;
        EXPECT_EQ(Triangle(m.get(), &a, &b, &c), kStatusNoMemory);
    }
    EXPECT_EQ(context_->objectTriangles, 0u);
    // The 16-bit index used up.
    context_->rasterCount = context_->rasterCapacity = 65536;
    // New vertices are needed, since one that already had a raster vertex would not ask for
    // another. Indices are 16 bits wide, so 65535 is the last and the next would wrap to 0.
    ClipVertex e = ScreenVertex(10, 10), f = ScreenVertex(10, 40), g = ScreenVertex(40, 10);
    EXPECT_EQ(Triangle(m.get(), &e, &f, &g), kStatusNoMemory);
    // Both numbers were set by hand with no array of that size behind them, so they are put back
    // before the context is torn down.
    context_->rasterCount = context_->rasterCapacity = 0;
}

TEST_F(Front, BadScreenPositionsDrawNothing) {
    FrontDevice d(64, 64, false);
    Use(d);
    TestMaterial m(1, 0, 0, 99);
    d.memory.Fill(0);
    // In pixels, scaled by 32 at the assignment. The two finite values near the screen are one
    // past three widths to the right, 193, and one past a full width to the left, -65. 3e9 is too
    // large for a 32-bit integer.
    float bad[] = {NAN, INFINITY, -INFINITY, 64 * 3 + 1, -65, 3e9f};
    for (float x : bad) {
        ClipVertex a = ScreenVertex(10, 10), b = ScreenVertex(10, 40), c = ScreenVertex(40, 10);
        c.screenX = x * 32.0f;
        ASSERT_EQ(Triangle(m.get(), &a, &b, &c), kStatusOk);
        b.screenY = x * 32.0f;
        ASSERT_EQ(Triangle(m.get(), &a, &b, &c), kStatusOk);
    }
    EXPECT_EQ(d.memory.At(12, 12), 0u);
    // Unlike wire-frame or refused triangles, these are rejected before they are counted.
    EXPECT_EQ(context_->objectTriangles, 0u);
    EXPECT_TRUE(d.memory.GuardsIntact());
}

TEST_F(Front, TerrainVertexConversionAndFans) {
    FrontDevice d(64, 64, true);
    Use(d);
    TerrainScene scene{};
    scene.lightLevel2 = 0.5f;
    TestMaterial m(3, 64, 64);
    // The terrain conversion is given no material, so the image it scales by has to be set in the
    // context.
    context_->currentTexture = m.image();
    ClipVertex v = ScreenVertex(3, 4, 0.5f, 1.0f, 0.5f);
    v.alpha = 7;
    int32_t i = TerrainVertexToRaster(context_, &scene, &v, kClipLit);
    ASSERT_GE(i, 0);
    const RasterVertex& r = context_->rasterVertices[i];
    // The page spans the whole image, its far edge 1/32 texel inside.
    EXPECT_FLOAT_EQ(r.u, (64 * 32 - 1) * 0.5f);
    EXPECT_FLOAT_EQ(r.v, 64 * 32 - 1.0f);
    // Half the range is fixed and half is scaled by the vertex light times the scene's
    // lightLevel2: 4080 + 0.25 * 4080 + 16 = 5116.
    EXPECT_FLOAT_EQ(r.shade, 8160 / 2.0f + 0.5f * 0.5f * 8160 / 2.0f + 16);
    // Terrain passes alpha on unscaled, where object vertices multiply it by 32.
    EXPECT_FLOAT_EQ(r.opacity, 7.0f);
    ClipVertex w = ScreenVertex(3, 4, 0.5f, 1.0f, 0.5f, kClipFogged, 1, 0.5f);
    EXPECT_FLOAT_EQ(context_->rasterVertices[TerrainVertexToRaster(context_, &scene, &w, kClipFogged)].shade,
                    4080 + 16);

    // A fan of five draws (centre, k - 1, k) through the terrain's unlit
    // member and counts three triangles.
    context_->unlitFiller = Record;
    // Without a lit filler, the recorded triangles can come from the unlit one alone.
    context_->litFiller = nullptr;
    g_recorded.clear();
    ClipVertex fan[5] = {ScreenVertex(20, 20), ScreenVertex(10, 10), ScreenVertex(30, 10), ScreenVertex(30, 30),
                         ScreenVertex(10, 30)};
    int32_t indices[5];
    for (int k = 0; k < 5; ++k) indices[k] = TerrainVertexToRaster(context_, &scene, &fan[k], 0);
    ASSERT_EQ(RasterDrawFan(context_, &scene, 0, indices, 5), kStatusOk);
    // Five indices give 5 - 2 = 3 triangles. The fan is not closed from the last corner back to
    // the first.
    ASSERT_EQ(g_recorded.size(), 3u);
    EXPECT_EQ(context_->terrainTriangles, 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(g_recorded[k].a.x, 20 * 32);
        EXPECT_EQ(g_recorded[k].b.x, int32_t(fan[k + 1].screenX));
        EXPECT_EQ(g_recorded[k].c.y, int32_t(fan[k + 2].screenY));
    }
    // A lit fan without its table, and wire-frame, draw nothing.
    g_recorded.clear();
    // A lit filler is present now, so the missing light table is what stops the lit fan.
    context_->litFiller = Record;
    EngineFree(context_->lightTable);
    // The context must not keep a pointer to the freed table, which it could otherwise use or free
    // again.
    context_->lightTable = nullptr;
    ASSERT_EQ(RasterDrawFan(context_, &scene, kClipLit, indices, 5), kStatusOk);
    engine_->debugFlags |= kEngineDebugWireFrame;
    ASSERT_EQ(RasterDrawFan(context_, &scene, 0, indices, 5), kStatusOk);
    EXPECT_TRUE(g_recorded.empty());
    // Cleared because the material is local to this test and is gone before the fixture's
    // tear-down.
    context_->currentTexture = nullptr;
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Terrain faces the viewer when it runs clockwise on the screen, the opposite of object triangles,
// which fill counter-clockwise. The vertices are built by hand and no context is needed.
TEST(TerrainFacing, ClockwiseTrianglesAndFansFaceTheViewer) {
    ClipVertex a = ScreenVertex(0, 0), b = ScreenVertex(10, 0), c = ScreenVertex(0, 10), d = ScreenVertex(10, 10);
    ClipVertex* clockwise[3] = {&a, &b, &c};
    ClipVertex* counter[3] = {&a, &c, &b};
    EXPECT_TRUE(TerrainTriangleFacesViewer(clockwise));
    EXPECT_FALSE(TerrainTriangleFacesViewer(counter));
    // Centre d, then c, a, b: (d, c, a) and (d, a, b) both run clockwise.
    TerrainCellFan fan{};
    // The count includes the centre, so four vertices make two triangles.
    fan.count = 4;
    fan.vertices[0] = &d, fan.vertices[1] = &c, fan.vertices[2] = &a, fan.vertices[3] = &b;
    EXPECT_TRUE(TerrainFanFacesViewer(&fan, false));
    // Mirror order walks (d, b, a) and (d, a, c): both counter-clockwise.
    EXPECT_FALSE(TerrainFanFacesViewer(&fan, true));
}

}  // namespace
}  // namespace enginetest
