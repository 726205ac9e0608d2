/*
 * Tests how the render context draws the sky, the ground band and scene layers behind a scene, on
 * an indexed and a 16-bit memory device. Plain fills land in the device's pixels and are compared
 * there, while triangles and the 8-bit ramp fans go to recording routines that put them in two
 * global lists and draw nothing. Areas covered by those therefore stay 0 in the frame. A
 * background needs an attached device, and an indexed device needs its palette before the
 * background is set. The last tests compare whole frames with constructed images and with kept BMP
 * files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/material.h"
#include "engine/skyseam.h"
#include "platform/bmp.h"
#include "tests/engine/rcfixture.h"
#include "tests/support/testsupport.h"

namespace {

using enginetest::ContextTest;
using enginetest::MemoryDevice;
using enginetest::TestCamera;

// One recorded triangle. The vertices are copied so that they can be examined after drawing, and
// the fog table is the one in force at the call, since the context clears it again afterwards.
struct Drawn {
    const Material* material;
    const uint8_t* fogTable;
    ClipVertex vertices[3];
};

// One recorded fan, with the ramp it asked for: the ground's when groundRamp is true, otherwise
// the sky's.
struct Fanned {
    bool groundRamp;
    std::vector<ClipVertex> vertices;
};

// Global because the drawing routines are plain functions with nowhere else to put their results.
// They outlive a test, so the fixture empties them in SetUp.
std::vector<Drawn> g_triangles;
std::vector<Fanned> g_fans;

EngineStatus RecordTriangle(RenderContext* context, TerrainScene*, const Material* material, ClipVertex** list) {
    // Returns success without touching the target, so the caller carries on as if the triangle had
    // been drawn.
    g_triangles.push_back({material, context->fogTable, {*list[0], *list[1], *list[2]}});
    return kStatusOk;
}

}  // namespace

// The 8-bit ramp fan of this test program: it records what it is asked to
// draw instead.
EngineStatus SoftwareSkyFan(RenderContext* context, const ClipFan* fan) {
    // The flag has to be read now: it is set only around the call and is clear again once the
    // background is finished.
    Fanned f{bool(context->background.flags & kBackgroundGroundRamp), {}};
    for (int i = 0; i < fan->count; ++i) f.vertices.push_back(*fan->vertices[i]);
    g_fans.push_back(f);
    return kStatusOk;
}

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

const EngineColour kSky{0, 200, 120, 40};      // index, blue, green, red
// The index stays 0 in these constants; a test that needs a particular palette entry sets it in
// its own copy.
const EngineColour kHorizon{0, 230, 200, 170};
const EngineColour kHaze{0, 160, 170, 180};
const EngineColour kFog{0, 150, 150, 150};

// 16 greys and the background colours.
std::vector<uint8_t> TestPalette() {
    std::vector<uint8_t> rgb;
    // Greys run in steps of 17, from 0 to 15 x 17 = 255, and take entries 0 to 15.
    for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17)});
    // The order fixes the entries: sky 16, horizon 17, haze 18 and fog 19. The constants below and
    // the bare 17 and 19 in later tests depend on it.
    for (const EngineColour& c : {kSky, kHorizon, kHaze, kFog}) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    return rgb;
}
constexpr int kSkyIndex = 16;
constexpr int kHazeIndex = 18;

// Keeps the top 5, 6 and 5 bits of red, green and blue. The sky colour gives 5 << 11 | 30 << 5 |
// 25, which is 0x2BD9.
uint16_t Pack565(const EngineColour& c) {
    return uint16_t((c.red >> 3) << 11 | (c.green >> 2) << 5 | (c.blue >> 3));
}

class Backgrounds : public ContextTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        g_triangles.clear();
        g_fans.clear();
        device_ = std::make_unique<MemoryDevice>(engine_, GetParam(), kWidth, kHeight);
        // The palette has to be there before RenderContextSetBackground, which refuses an indexed
        // device without one.
        device_->SetPalette(TestPalette());
        ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
        ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        // Installed after the software primitives are chosen, so that the choice cannot replace
        // the recorder.
        context_->slots.triangle = RecordTriangle;
        camera_.data.viewAngle = 60.0f;
        camera_.data.aspect = float(kWidth) / float(kHeight);
        camera_.data.nearDistance = 1.0f;
        camera_.data.farDistance = 1000.0f;
        Look(0, 1, 0);
        scene_.heightUnit = 1.0f / 256.0f;
        EngineColour sky = kSky, horizon = kHorizon, fog = kFog, haze = kHaze;
        // The sky's index is used as given, so it is filled in here. The horizon, haze and fog
        // entries of the ramps are found by colour.
        sky.index = kSkyIndex;
        ASSERT_EQ(RenderContextSetHazeColours(context_, &fog, &haze), kStatusOk);
        ASSERT_EQ(RenderContextSetBackground(context_, &sky, &horizon), kStatusOk);
    }

    void TearDown() override {
        // The device was made on the fixture's engine, so it goes while the engine still exists.
        device_.reset();
        ContextTest::TearDown();
    }

    bool eight() const { return GetParam() == kPixelIndexed; }

    // Looks along a horizontal direction (up z) or straight up.
    void Look(float x, float y, float z) {
        // The direction must have length 1, as it is copied into the matrix without normalizing.
        Matrix44& m = camera_.node.matrix;
        Matrix44Identity(&m);
        // Row 2 is the node's z axis, opposite to where it looks.
        m(2, 0) = -x, m(2, 1) = -y, m(2, 2) = -z;
        // For a vertical view the cross product with the up axis would be zero, so the right and
        // up rows are fixed instead.
        if (z != 0.0f) {
            m(0, 0) = 1, m(0, 1) = 0, m(0, 2) = 0;
            m(1, 0) = 0, m(1, 1) = 1, m(1, 2) = 0;
        } else {
            // For (0, 1, 0) this gives right (1, 0, 0) and up (0, 0, 1).
            m(1, 0) = 0, m(1, 1) = 0, m(1, 2) = 1;        // up
            m(0, 0) = y, m(0, 1) = -x, m(0, 2) = 0;        // right = up x z
        }
    }

    // Starting and ending are checked without stopping the test, so the scene is closed even when
    // the background fails. The caller gets the background's own status.
    EngineStatus Draw() {
        EXPECT_EQ(RenderContextStartScene(context_, &scene_, &camera_.node), kStatusOk);
        EngineStatus status = RenderContextDrawBackground(context_, &scene_);
        EXPECT_EQ(RenderContextEndScene(context_), kStatusOk);
        return status;
    }

    // The pixel at a place, as a palette index or a 16-bit pixel.
    uint32_t Pixel(int x, int y) const {
        // Rows are a pitch apart, counted in bytes, and the pitch belongs to the surface rather
        // than following from the width.
        const uint8_t* row = device_->pixels.data() + y * device_->device.target.pitch;
        if (eight()) return row[x];
        uint16_t p;
        // Copied bytewise, because reading a uint16_t through a byte pointer would break the
        // aliasing rules.
        std::memcpy(&p, row + 2 * x, 2);
        return p;
    }
    uint32_t SkyPixel() const { return eight() ? kSkyIndex : Pack565(kSky); }

    // Rows [top, bottom) of the whole width hold value; the rest is 0.
    void ExpectRows(int top, int bottom, uint32_t value) {
        // Mismatches are counted and reported once, as a check for each of the 307200 pixels could
        // flood the log. An empty range such as (0, 0) demands a completely blank frame.
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) wrong += Pixel(x, y) != (y >= top && y < bottom ? value : 0u);
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<MemoryDevice> device_;
    TestCamera camera_;
    TerrainScene scene_{};
};

TEST_P(Backgrounds, ALevelViewAtHeightZeroHasItsHorizonOnTheMiddleRow) {
    ASSERT_EQ(Draw(), kStatusOk);
    // The sky's box: from the top to the row of the horizon, the whole width.
    ExpectRows(0, kHeight / 2, SkyPixel());
    // The ground band starts at the horizon, fading from the haze colour.
    if (eight()) {
        // No band angle has been set, so the ground's fan is the only one.
        ASSERT_EQ(g_fans.size(), 1u);
        EXPECT_TRUE(g_fans[0].groundRamp);
        EXPECT_FALSE(context_->background.flags & kBackgroundGroundRamp);
        EXPECT_GE(g_fans[0].vertices.size(), 3u);
        float top = 1e9f;
        for (const ClipVertex& v : g_fans[0].vertices) top = std::min(top, v.screenY);
        // screenY counts in 1/32 pixel: 16 x 480 - 16 = 7664 is 239.5 pixels, the boundary between
        // the sky's last row, 239, and row 240.
        EXPECT_NEAR(top, 16.0f * kHeight - 16.0f, 1.0f);
    } else {
        ASSERT_FALSE(g_triangles.empty());
        // At 16 bits the ground comes as fogged triangles in the haze material, with the ground
        // ramp standing in as the fog table.
        for (const Drawn& d : g_triangles) {
            EXPECT_EQ(d.material, context_->background.hazeMaterial);
            EXPECT_EQ(d.fogTable, context_->background.groundRamp);
            for (const ClipVertex& v : d.vertices) {
                EXPECT_TRUE(v.flags & kClipFogged);
                // No view plane bits may be left, which means the vertices were already clipped to
                // the view.
                EXPECT_EQ(v.flags & kOutViewPlanes, 0u);
                EXPECT_EQ(v.light, 1.0f);
                // At the horizon (t = 1) no fog; at the far edge of the ground
                // (t = 0) all of it.
                if (std::fabs(v.screenY - (16.0f * kHeight - 16.0f)) < 1.0f) {
                    EXPECT_NEAR(v.fog, 0.0f, 1e-4f);
                }
            }
        }
        // The ramp was lent to the context only for the drawing; left behind, it would fog
        // whatever is drawn next.
        EXPECT_EQ(context_->fogTable, nullptr);
    }
}

TEST_P(Backgrounds, ABandAngleOfZeroLeavesNoBand) {
    // This first drawing, with a real band, gives the count that the second one has to stay below.
    RenderContextSetBandAngle(context_, 0.1f, -1.0f);
    ASSERT_EQ(Draw(), kStatusOk);
    size_t withBand = eight() ? g_fans.size() : g_triangles.size();
    g_triangles.clear();
    g_fans.clear();
    // Wiped so that the final row check sees only the second drawing.
    device_->pixels.assign(device_->pixels.size(), 0);
    RenderContextSetBandAngle(context_, 0.0f, -1.0f);
    // An angle of 0 leaves the band flag set; the band is merely not drawn.
    EXPECT_TRUE(context_->background.flags & kBackgroundBand);
    ASSERT_EQ(Draw(), kStatusOk);
    size_t without = eight() ? g_fans.size() : g_triangles.size();
    EXPECT_LT(without, withBand);
    if (eight()) {
        ASSERT_EQ(g_fans.size(), 1u);
        EXPECT_TRUE(g_fans[0].groundRamp);
    } else {
        for (const Drawn& d : g_triangles) EXPECT_EQ(d.material, context_->background.hazeMaterial);
    }
    ExpectRows(0, kHeight / 2, SkyPixel());
}

TEST_P(Backgrounds, TheBandFadesUpToTheSky) {
    float angle = 0.1f;
    RenderContextSetBandAngle(context_, angle, -1.0f);
    float got = 0, distance = 0;
    RenderContextGetBandAngle(context_, &got, &distance);
    EXPECT_NEAR(got, angle, 1e-6f);
    EXPECT_EQ(distance, -1.0f);
    ASSERT_EQ(Draw(), kStatusOk);
    // The sky's box now ends where the band's top meets the screen.
    float t = std::tan(30.0f * 3.14159265f / 180.0f);
    float yTop = std::tan(angle) / t;  // up from the centre, in -1..1
    // Turns the height into screen units as above, then into a row by dividing by 32. For 0.1
    // radians yTop is about 0.174, which gives 6329 and so row 197.
    int lastRow = int(-16.0f + 16.0f * kHeight * (1.0f - yTop)) >> 5;
    EXPECT_EQ(Pixel(10, lastRow), SkyPixel());
    // Two rows further down, to allow for rounding at the edge. The band is there, but it was
    // recorded instead of drawn, so the pixel is still 0.
    EXPECT_EQ(Pixel(10, lastRow + 2), 0u);
    if (eight()) {
        // The ground's fan comes first and the sky band's second.
        ASSERT_EQ(g_fans.size(), 2u);
        EXPECT_FALSE(g_fans[1].groundRamp);
        for (const ClipVertex& v : g_fans[1].vertices) EXPECT_TRUE(v.light >= -1e-5f && v.light <= 1.0f + 1e-5f);
    } else {
        bool band = false;
        for (const Drawn& d : g_triangles) {
            // Ground and band triangles share one list; the sky ramp as fog table is what tells
            // the band's apart.
            if (d.fogTable != context_->background.skyRamp) continue;
            band = true;
            EXPECT_EQ(d.material, context_->background.skyMaterial);
            for (const ClipVertex& v : d.vertices) EXPECT_TRUE(v.flags & kClipFogged);
        }
        EXPECT_TRUE(band);
    }
}

TEST_P(Backgrounds, ASuppliedGroundMaterialTexturesTheBand) {
    // Its contents do not matter. The context uses the caller's pointer, so the triangles are
    // recognised by this address.
    Material ground{};
    RenderContextSetGroundMaterial(context_, &ground);
    RenderContextSetBandAngle(context_, 0.2f, -1.0f);
    ASSERT_EQ(Draw(), kStatusOk);
    // With a ground material the band goes through the triangle slot on the indexed device too, so
    // one count serves both depths.
    int onGround = 0;
    for (const Drawn& d : g_triangles) {
        if (d.material != &ground) continue;
        ++onGround;
        for (const ClipVertex& v : d.vertices) {
            // v runs from 0 to 1 over the depth of the band; the small margins are for rounding.
            EXPECT_GE(v.v, -1e-5f);
            EXPECT_LE(v.v, 1.0f + 1e-5f);
            // Looking along +y the band lies around atan2 = pi / 2: u near 8 x 0.75.
            EXPECT_NEAR(v.u, 6.0f, 1.0f);
        }
    }
    EXPECT_GT(onGround, 0);
    // Not ours: a new background leaves it alone.
    EngineColour sky = kSky, horizon = kHorizon;
    // The local material is about to go out of scope, and this also takes its address out of the
    // context.
    ASSERT_EQ(RenderContextSetBackground(context_, &sky, &horizon), kStatusOk);
    EXPECT_NE(context_->background.groundMaterial, &ground);
    EXPECT_FALSE(context_->background.flags & kBackgroundGroundMaterial);
}

TEST_P(Backgrounds, LookingStraightUpIsOneFill) {
    // The horizon is far outside the view, so there is neither ground nor band to record and the
    // sky fills the whole frame.
    Look(0, 0, 1);
    ASSERT_EQ(Draw(), kStatusOk);
    EXPECT_TRUE(g_triangles.empty());
    EXPECT_TRUE(g_fans.empty());
    ExpectRows(0, kHeight, SkyPixel());
}

TEST_P(Backgrounds, AboveALayerTheGroundIsTheLayer) {
    scene_.flags = kSceneHasLayer;
    // The camera stands at height 0, so the layer lies 5 below it.
    scene_.layerHeight = -5.0f;
    // Red is in the top byte, then green, then blue: 0xB4AAA000 for the haze colour. The low byte,
    // left at 0 here, is for a palette index.
    scene_.layerColour = uint32_t(kHaze.red) << 24 | uint32_t(kHaze.green) << 16 | uint32_t(kHaze.blue) << 8;
    ASSERT_EQ(Draw(), kStatusOk);
    ASSERT_NE(context_->background.layerMaterial, nullptr);
    EXPECT_EQ(context_->background.layerMaterial->colour.red, kHaze.red);
    if (eight()) {
        // The index in the colour was 0, so entry 18 was found by matching the colour with the
        // palette.
        EXPECT_EQ(context_->background.layerMaterial->colour.index, kHazeIndex);
    }
    // The layer reaches the horizon, so its box meets the sky's: drawn as a
    // fan through the triangle slot on both depths.
    ASSERT_FALSE(g_triangles.empty());
    // No triangle uses the haze material: the layer takes the place of the ground band instead of
    // being added to it.
    for (const Drawn& d : g_triangles) EXPECT_EQ(d.material, context_->background.layerMaterial);
    EXPECT_TRUE(g_fans.empty());

    // Below the layer there is no background at all.
    g_triangles.clear();
    device_->pixels.assign(device_->pixels.size(), 0);
    // Now the layer is above the camera, and even the sky fill is left out.
    scene_.layerHeight = 5.0f;
    ASSERT_EQ(Draw(), kStatusOk);
    EXPECT_TRUE(g_triangles.empty());
    ExpectRows(0, 0, 0);
}

TEST_P(Backgrounds, UnderItsParentALayerSceneShowsTheLayerAsSky) {
    TerrainScene parent{};
    parent.layerHeight = 50.0f;
    parent.heightUnit = 1.0f / 256.0f;
    // Unlike the test above, the index is packed into the low byte at 8 bits, and the expected
    // pixel is that entry.
    parent.layerColour = uint32_t(kHaze.red) << 24 | uint32_t(kHaze.green) << 16 | uint32_t(kHaze.blue) << 8 |
                         (eight() ? kHazeIndex : 0);
    scene_.flags = kSceneIsLayer;
    // The colour is set only in the parent, so a frame in the haze colour shows that it was read
    // through this pointer.
    scene_.parentScene = &parent;
    // A position below zero is the case in which a layer scene draws its background.
    camera_.node.position[2] = -60.0;
    ASSERT_EQ(Draw(), kStatusOk);
    uint32_t layer = eight() ? kHazeIndex : Pack565(kHaze);
    EXPECT_EQ(Pixel(5, 5), layer);
    // Above zero a layer scene draws nothing.
    device_->pixels.assign(device_->pixels.size(), 0);
    g_triangles.clear();
    g_fans.clear();
    camera_.node.position[2] = 1.0;
    ASSERT_EQ(Draw(), kStatusOk);
    ExpectRows(0, 0, 0);
    EXPECT_TRUE(g_triangles.empty() && g_fans.empty());
}

TEST_P(Backgrounds, NothingInAnExplicitFrame) {
    ASSERT_EQ(RenderContextSetCamera(context_, &camera_.node), kStatusOk);
    EngineColour fog = kFog;
    // The last argument is 0, so the frame is not cleared to the fog colour and stays blank. The
    // golden test passes 1 and gets the fill.
    ASSERT_EQ(RenderContextBeginFrame(context_, &scene_, &fog, nullptr, 1000.0f, 500.0f, 0), kStatusOk);
    ASSERT_EQ(Draw(), kStatusOk);
    EXPECT_TRUE(g_triangles.empty() && g_fans.empty());
    ExpectRows(0, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, Backgrounds, ::testing::Values(kPixelIndexed, kPixelTrueColour),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // These names become part of the test names, which may hold only
                             // letters, digits and underscores.
                             return info.param == kPixelIndexed ? "Indexed" : "SixteenBit";
                         });

TEST_F(ContextTest, TheEightBitSkyRampEndsOnTheSkysOwnIndex) {
    // A device of 8 x 8 is enough, since only the tables are examined and nothing is drawn.
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    device.SetPalette(TestPalette());
    ASSERT_EQ(RenderContextAttachDevice(context_, &device.device), kStatusOk);
    EngineColour sky = kSky, horizon = kHorizon, fog = kFog, haze = kHaze;
    sky.index = 3;  // not the nearest entry: the ramp keeps it anyway
    // Both colours go in with index 0, yet the ramps below hold 18 and 19, found by colour. They
    // are set first because the ramps are built from them.
    RenderContextSetHazeColours(context_, &fog, &haze);
    ASSERT_EQ(RenderContextSetBackground(context_, &sky, &horizon), kStatusOk);
    const RenderBackground& b = context_->background;
    ASSERT_EQ(b.skyRampLength, 16);
    // t = 1 takes entry (16 - 1) x 1, and the copy beyond it agrees.
    EXPECT_EQ(b.skyRamp[15], 3);
    EXPECT_EQ(b.skyRamp[16], 3);
    EXPECT_EQ(b.skyRamp[0], 17);  // the horizon colour itself
    EXPECT_EQ(b.groundRamp[15], kHazeIndex);
    EXPECT_EQ(b.groundRamp[0], 19);  // from the band's fog colour
}

TEST_F(ContextTest, BackgroundNeedsADeviceAndAPalette) {
    EngineColour sky = kSky, horizon = kHorizon, out{};
    // The checks go through the requirements in order: first no device, then a device without a
    // palette. In between, the calls that need a background report that there is none.
    EXPECT_EQ(RenderContextSetBackground(context_, &sky, &horizon), kStatusNoDevice);
    EXPECT_EQ(RenderContextToggleBackground(context_), kStatusNoBackground);
    EXPECT_EQ(RenderContextGetBackgroundColours(context_, &out, &out), kStatusNoBackground);
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    ASSERT_EQ(RenderContextAttachDevice(context_, &device.device), kStatusOk);
    EXPECT_EQ(RenderContextSetBackground(context_, &sky, &horizon), kStatusNoPalette);
    // A refused background leaves no trace: the context is not marked as having one, and no
    // material was made.
    EXPECT_FALSE(context_->flags & kContextBackgroundDefined);
    EXPECT_EQ(context_->background.skyMaterial, nullptr);
}

TEST_F(ContextTest, TogglingTwiceRestoresTheBackground) {
    MemoryDevice device(engine_, kPixelTrueColour, 8, 8);
    device.SetPalette(TestPalette());
    ASSERT_EQ(RenderContextAttachDevice(context_, &device.device), kStatusOk);
    EngineColour sky = kSky, horizon = kHorizon;
    ASSERT_EQ(RenderContextSetBackground(context_, &sky, &horizon), kStatusOk);
    // At this depth the ramp is 65536 long, against 16 on the indexed device.
    EXPECT_EQ(context_->background.skyRampLength, 65536);
    EXPECT_EQ(RenderContextIsBackgroundShown(context_), 1);
    // Toggling only hides the background; its colours are kept and can still be read at the end.
    EXPECT_EQ(RenderContextToggleBackground(context_), kStatusOk);
    EXPECT_EQ(RenderContextIsBackgroundShown(context_), 0);
    EXPECT_EQ(RenderContextToggleBackground(context_), kStatusOk);
    EXPECT_EQ(RenderContextIsBackgroundShown(context_), 1);
    EngineColour a{}, b{};
    ASSERT_EQ(RenderContextGetBackgroundColours(context_, &a, &b), kStatusOk);
    EXPECT_EQ(a.blue, kSky.blue);
    EXPECT_EQ(b.red, kHorizon.red);
}

TEST_F(ContextTest, RampsAreCopiedWithTheirLastByteOnceMore) {
    const uint8_t ramp[] = {4, 5, 6};
    ASSERT_EQ(RenderContextSetSkyRamp(context_, ramp, 3), kStatusOk);
    // The length does not count the extra byte. A lookup that blends entry 2 with its neighbour
    // can thus read entry 3 without leaving the table.
    EXPECT_EQ(context_->background.skyRampLength, 3);
    EXPECT_EQ(context_->background.skyRamp[3], 6);
    // A ramp of length 0 has no last byte to repeat; it is refused and the pointer stays null.
    EXPECT_EQ(RenderContextSetGroundRamp(context_, ramp, 0), kStatusUnsupported);
    EXPECT_EQ(context_->background.groundRamp, nullptr);
}

// The frame as a BMP file, against the one kept in tests/engine/golden/
// (VEX_UPDATE_GOLDEN=1 writes it anew).
void ExpectKeptFrame(IDirectDrawSurface* surface, const std::string& name) {
    std::vector<uint8_t> frame = platform::EncodeBmp(platform::ImageOf(surface));
    ASSERT_FALSE(frame.empty());
    std::string path = vextest::SourceDir() + "/tests/engine/golden/" + name;
    // Only a value beginning with 1 rewrites the file. The comparison below then reads back what
    // was just written, so such a run proves nothing about the frame.
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
        vextest::WriteFile(path, std::string(frame.begin(), frame.end()));
    // Compared inside EXPECT_TRUE so that a difference prints the path and not the bytes of two
    // images.
    EXPECT_TRUE(vextest::ReadFile(path) == std::string(frame.begin(), frame.end())) << "differs from " << path;
}

// The frames a player sees, built from the rectangles they must hold.
class Goldens : public ::testing::TestWithParam<int> {};

TEST_P(Goldens, FogClearThroughACameraWindowAndTheSkyOfALevelView) {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    ASSERT_EQ(EngineSystemCreate(&engine), kStatusOk);
    ASSERT_EQ(RenderContextCreate(engine, &context), kStatusOk);
    // Held by pointer so that it can be destroyed between the context and the engine at the end.
    auto owned = std::make_unique<MemoryDevice>(engine, GetParam(), kWidth, kHeight);
    MemoryDevice& device = *owned;
    device.SetPalette(TestPalette());
    ASSERT_EQ(RenderContextAttachDevice(context, &device.device), kStatusOk);
    ASSERT_EQ(RenderContextUseSoftwarePrimitives(context, 1), kStatusOk);
    context->slots.triangle = RecordTriangle;
    bool eight = GetParam() == kPixelIndexed;
    auto colour = [&](const EngineColour& c, int index) -> uint32_t { return eight ? uint32_t(index) : Pack565(c); };
    // Builds the whole expected frame: value inside the half-open rectangle, 0 elsewhere. Rows are
    // packed without padding, so comparing it with device.pixels requires a pitch of exactly the
    // width times the pixel size.
    auto golden = [&](int x0, int y0, int x1, int y1, uint32_t value) {
        std::vector<uint8_t> image(device.pixels.size(), 0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (eight) {
                    image[y * kWidth + x] = uint8_t(value);
                } else {
                    auto p = uint16_t(value);
                    std::memcpy(&image[2 * (y * kWidth + x)], &p, 2);
                }
            }
        return image;
    };

    TestCamera camera;
    camera.data.viewAngle = 60.0f;
    camera.data.aspect = float(kWidth) / kHeight;
    camera.data.nearDistance = 1.0f;
    camera.data.farDistance = 1000.0f;
    Matrix44& m = camera.node.matrix;
    // The same view as Look(0, 1, 0) in the fixture above, writing only the elements that matter
    // for it.
    m(0, 0) = 1, m(1, 1) = 0, m(1, 2) = 1, m(2, 1) = -1, m(2, 2) = 0;  // looking along +y, up z
    camera.data.flags = kCameraViewportSet | kCameraWindow;
    camera.data.width = kWidth, camera.data.height = kHeight;
    // The middle half across, the top half down.
    camera.data.windowX0 = -0.5f, camera.data.windowX1 = 0.5f;
    camera.data.windowY0 = -1.0f, camera.data.windowY1 = 0.0f;
    TerrainScene scene{};
    EngineColour fog = kFog;
    // The 8-bit clear writes this index, so it has to name the fog's own palette entry.
    fog.index = 19;
    ASSERT_EQ(RenderContextSetCamera(context, &camera.node), kStatusOk);
    ASSERT_EQ(RenderContextBeginFrame(context, &scene, &fog, nullptr, 1000.0f, 500.0f, 1), kStatusOk);
    EXPECT_EQ(device.pixels, golden(160, 0, 480, 240, colour(kFog, 19)));
    ExpectKeptFrame(device.surface, eight ? "fogclear8.bmp" : "fogclear16.bmp");

    // A level camera at height 0 with no explicit frame: the sky's box.
    RenderContextEndScene(context);
    device.pixels.assign(device.pixels.size(), 0);
    // Without the window flag the camera covers the whole frame again, though the window's edges
    // are still stored.
    camera.data.flags = kCameraViewportSet;
    EngineColour sky = kSky, horizon = kHorizon;
    sky.index = kSkyIndex;
    ASSERT_EQ(RenderContextSetBackground(context, &sky, &horizon), kStatusOk);
    ASSERT_EQ(RenderContextStartScene(context, &scene, &camera.node), kStatusOk);
    g_fans.clear();
    ASSERT_EQ(RenderContextDrawBackground(context, &scene), kStatusOk);
    ASSERT_EQ(RenderContextEndScene(context), kStatusOk);
    // The lower half is expected to be 0 because the ground was recorded, not drawn.
    EXPECT_EQ(device.pixels, golden(0, 0, kWidth, kHeight / 2, colour(kSky, kSkyIndex)));
    ExpectKeptFrame(device.surface, eight ? "sky8.bmp" : "sky16.bmp");

    // The context goes first, as the device is attached to it, then the device, and last the
    // engine both were made on.
    RenderContextDestroy(context);
    owned.reset();
    EngineSystemDestroy(engine);
}

INSTANTIATE_TEST_SUITE_P(Depths, Goldens, ::testing::Values(kPixelIndexed, kPixelTrueColour));

}  // namespace
