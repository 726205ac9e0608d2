// The Direct3D device: creation and its fallbacks, the texture format
// choice, vertex conversion and the emitters, textures and their residency,
// the batch and the render states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/d3ddev.h"
#include "engine/system.h"
#include "engine/twalk.h"
#include "engine/rcseam.h"
#include "tests/engine/d3dfixture.h"
#include "tests/support/testsupport.h"

namespace {

using d3dtest::Direct3DEngineTest;

// ---- creation ---------------------------------------------------------------------------

TEST_F(Direct3DEngineTest, HardwareWithoutPerspectiveTexturesFallsBackToSoftwareOfPixelClassFour) {
    platform::Direct3DConfig c = platform::DefaultDirect3DConfig();
    // Takes away a single capability from an otherwise default device. The configuration has to be
    // in place before the display is opened.
    c.halCaps.dpcTriCaps.dwTextureCaps &= ~DWORD(D3DPTEXTURECAPS_PERSPECTIVE);
    platform::SetDirect3DConfig(c);
    DisplayDevice* d = nullptr;
    ASSERT_EQ(Open(Params(), &d), kStatusOk);
    ASSERT_EQ(d->pixelClass, kPixelTrueColour3D);
    RenderContext* context = nullptr;
    ASSERT_EQ(RenderContextCreate(engine, &context), kStatusOk);
    contexts.push_back(context);
    // Assigned directly instead of attached, so that creation can be called by hand and its status
    // seen; attaching reports success even when creation fails, as the failing-step tests show.
    context->device = d;
    EXPECT_EQ(Direct3DDeviceCreate(context, d), kStatusNoDirect3DDevice);
    EXPECT_EQ(context->direct3D, nullptr);
    EXPECT_EQ(engine->direct3D, nullptr);
    // The display starts as a 3D class and must be demoted in both places that hold the class, or
    // later code would still take it for a 3D display.
    EXPECT_EQ(d->pixelClass, kPixelTrueColour);
    EXPECT_EQ(d->state->pixelClass, kPixelTrueColour);
    EXPECT_TRUE(d->flags & kDisplayNo3D);
    // The refusal comes after some objects may have been made, so the count checks that the
    // fallback released them.
    EXPECT_EQ(platform::Direct3DObjectsAlive(), 0);
}

TEST_F(Direct3DEngineTest, WithoutOpenGlTheContextDrawsInSoftwareAndTheLogSaysWhy) {
    platform::Direct3DConfig c = platform::DefaultDirect3DConfig();
    c.drawing = false;
    platform::SetDirect3DConfig(c);
    // Has to exist before the context does, as the message is logged during creation.
    vextest::LogCapture log;
    RenderContext* context = Context(Params());
    EXPECT_EQ(context->direct3D, nullptr);
    EXPECT_EQ(context->device->pixelClass, kPixelTrueColour);
    // Exactly one error line: the fallback is reported, but not once for each step.
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
}

TEST_F(Direct3DEngineTest, AlphaShadingIsRefusedWithQxnv3AndWithoutADevice) {
    // With no device yet, both queries report failure instead of touching a null device.
    EXPECT_EQ(Direct3DDeviceHasAlphaShading(engine), kStatusDirect3DFailed);
    EXPECT_EQ(Direct3DDeviceHasBlendCaps(engine), kStatusDirect3DFailed);
    {
        RenderContext* context = Context3D();
        EXPECT_EQ(Direct3DDeviceHasAlphaShading(engine), kStatusOk);
        EXPECT_EQ(Direct3DDeviceHasBlendCaps(engine), kStatusOk);
        // The device goes with its last context, so the next Context3D has to create a new one,
        // under the changed environment. The list is emptied as well, because it must not keep a
        // pointer to a destroyed context.
        RenderContextDestroy(context);
        contexts.clear();
    }
    vextest::ScopedEnv env("qxnv3", "");
    Context3D();
    EXPECT_EQ(Direct3DDeviceHasAlphaShading(engine), kStatusDirect3DFailed);
    // The shade bits are removed from the stored description itself, so other readers of the
    // description find them missing too.
    EXPECT_EQ(engine->direct3D->description.dpcTriCaps.dwShadeCaps & 0x3C000u, 0u);
}

// One list of formats offered by the device, in order, and the format expected to win, named by
// its red mask.
struct FormatCase {
    const char* name;
    std::vector<DDPIXELFORMAT> formats;
    DWORD chosenRed;  // 0: no format, device flag 1
};

class TextureFormatChoice : public Direct3DEngineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TextureFormatChoice, EqualMasksWinElseTheFirstUnlikeFormat) {
    platform::Direct3DConfig c = platform::DefaultDirect3DConfig();
    c.textureFormats = GetParam().formats;
    platform::SetDirect3DConfig(c);
    DisplayDevice* display = nullptr;
    RenderContext* context = Context3D(&display);
    Direct3DDevice* d = context->direct3D;
    ASSERT_NE(d, nullptr);
    // Finding no format does not stop the device from being created; it is only flagged, and the
    // display keeps conversion kind 0. There is no format to inspect after that.
    if (GetParam().chosenRed == 0) {
        EXPECT_TRUE(d->flags & kDirect3DNoTextureFormat);
        EXPECT_EQ(display->state->conversionKind, 0);
        return;
    }
    ASSERT_NE(d->textureFormat, nullptr);
    EXPECT_EQ(d->textureFormat->ddpfPixelFormat.dwRBitMask, GetParam().chosenRed);
    EXPECT_EQ(display->state->conversionKind, 1);
    // Entry 0 is the number of red bits and entry 2 the position of the lowest: 0xF800 covers bits
    // 11 to 15, giving 5 and 11, while 0x7C00 covers bits 10 to 14, giving 5 and 10.
    EXPECT_EQ(display->textureTriples[0], GetParam().chosenRed == 0xF800 ? 5 : GetParam().chosenRed == 0x7C00 ? 5 : 4);
    EXPECT_EQ(display->textureTriples[2], GetParam().chosenRed == 0xF800 ? 11 : GetParam().chosenRed == 0x7C00 ? 10 : 8);
}

// Several cases hold the same formats in both orders to show that position in the list does not
// decide: 565 beats 1555 either way, and 1555 beats 4444 either way. An indexed format is passed
// over even when it comes first, and alone it leaves no choice.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextureFormatChoice,
    ::testing::Values(FormatCase{"EqualAfterOther", {platform::TextureFormat1555(), platform::TextureFormat565()}, 0xF800},
                      FormatCase{"EqualBeforeOther", {platform::TextureFormat565(), platform::TextureFormat1555()}, 0xF800},
                      FormatCase{"OnlyOther", {platform::TextureFormatIndexed8(), platform::TextureFormat1555()}, 0x7C00},
                      FormatCase{"UnlikeReplacedBySharing", {platform::TextureFormat4444(), platform::TextureFormat1555()},
                                 0x7C00},
                      FormatCase{"SharingKept", {platform::TextureFormat1555(), platform::TextureFormat4444()}, 0x7C00},
                      FormatCase{"None", {platform::TextureFormatIndexed8()}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Direct3DEngineTest, EmulationTriesTheMmxDeviceThenTheRgbDevice) {
    RenderContext* first = Context(Params(kOpenEmulation));
    ASSERT_NE(first->direct3D, nullptr);
    EXPECT_EQ(platform::Direct3DCalls("CreateDevice"), 1);
    EXPECT_EQ(first->direct3D->description.dpcTriCaps.dwTextureCaps, 0u) << "an emulated device keeps no description";
    RenderContextDestroy(first);
    contexts.clear();
    platform::Direct3DConfig c = platform::DefaultDirect3DConfig();
    c.mmx = false;
    platform::SetDirect3DConfig(c);
    RenderContext* second = Context(Params(kOpenEmulation));
    EXPECT_NE(second->direct3D, nullptr);
    // The call counter runs on from the first context: one call there, then two here, the refused
    // MMX device and the RGB device that follows it.
    EXPECT_EQ(platform::Direct3DCalls("CreateDevice"), 3);
}

class FailingCreationStep : public Direct3DEngineTest, public ::testing::WithParamInterface<const char*> {};

// Runs once for each creation step. Whatever step fails, attaching must succeed with a software
// context, and neither the engine nor the context may keep a pointer to the abandoned device.
TEST_P(FailingCreationStep, ReleasesWhatItMadeAndLeavesASoftwareContext) {
    DisplayDevice* display = nullptr;
    ASSERT_EQ(Open(Params(), &display), kStatusOk);
    // The display is opened before the failure is armed, so that the failure hits the making of
    // the 3D device and not the opening.
    int before = platform::DirectDrawCalls(GetParam());
    platform::FailDirectDrawCall(GetParam(), DDERR_GENERIC);
    RenderContext* context = nullptr;
    ASSERT_EQ(RenderContextCreate(engine, &context), kStatusOk);
    contexts.push_back(context);
    ASSERT_EQ(RenderContextAttachDevice(context, display), kStatusOk);
    // Proves that the step was really reached; a misspelt or skipped call name would otherwise
    // pass without testing anything.
    EXPECT_GT(platform::DirectDrawCalls(GetParam()), before);
    EXPECT_EQ(context->direct3D, nullptr);
    EXPECT_EQ(engine->direct3D, nullptr);
    EXPECT_EQ(platform::Direct3DObjectsAlive(), 0);
    EXPECT_TRUE(context->device->flags & kDisplayNo3D);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingCreationStep,
                         ::testing::Values("CreateDevice", "GetCaps", "CreateViewport", "AddViewport", "GetSurfaceDesc",
                                           "SetViewport2", "CreateMaterial", "GetMaterialHandle", "SetTransform"));

TEST_F(Direct3DEngineTest, TheSharedDeviceLivesUntilItsLastContextGoes) {
    DisplayDevice* display = nullptr;
    RenderContext* a = Context3D(&display);
    RenderContext* b = nullptr;
    ASSERT_EQ(RenderContextCreate(engine, &b), kStatusOk);
    ASSERT_EQ(RenderContextAttachDevice(b, display), kStatusOk);
    // The second context on the same engine joins the existing device instead of making its own.
    EXPECT_EQ(b->direct3D, a->direct3D);
    RenderContextDestroy(a);
    contexts.clear();
    // Destroying the first context must only give up its share, since b still points at the
    // device. The engine's pointer is cleared when the second one goes.
    ASSERT_NE(engine->direct3D, nullptr);
    EXPECT_EQ(engine->direct3D, b->direct3D);
    EXPECT_GT(platform::Direct3DObjectsAlive(), 0);
    RenderContextDestroy(b);
    EXPECT_EQ(engine->direct3D, nullptr);
    EXPECT_EQ(platform::Direct3DObjectsAlive(), 0);
}

TEST_F(Direct3DEngineTest, TheSizeProbeFindsTheLargestTextureAndReleasesEveryProbe) {
    // Measured before the display is opened, so the final check covers everything allocated since.
    DWORD before = platform::VideoMemoryFree();
    RenderContext* context = Context3D();
    Direct3DDevice* d = context->direct3D;
    EXPECT_EQ(d->maxTextureWidth, 512);
    EXPECT_EQ(d->maxTextureHeight, 512);
    EXPECT_GE(platform::DirectDrawCalls("CreateSurface"), 12);
    // What is left is the display's own surfaces.
    EXPECT_EQ(platform::VideoMemoryFree(), before - 2u * 640 * 480 * 2);
}

// ---- conversion and emitters ------------------------------------------------------------

class EmitterTest : public Direct3DEngineTest {
protected:
    void SetUp() override {
        Direct3DEngineTest::SetUp();
        // After a skip in the base class there is nothing to build on. Returning leaves d null,
        // and TearDown tests for that before it ends the scene.
        if (IsSkipped()) return;
        context = Context3D();
        d = context->direct3D;
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(Direct3DBeginScene(context), kStatusOk);
        white = MakeMaterial(255, 255, 255);
        // Gives the emitters a bound material to take colours from; tests that need another one
        // bind it or set it themselves.
        ASSERT_EQ(Direct3DBindTexture(context, white, context->renderOptions), kStatusOk);
    }
    void TearDown() override {
        // The scene ends while the context still exists, so the base class's teardown has to come
        // second.
        if (d) Direct3DEndScene(context);
        Direct3DEngineTest::TearDown();
    }
    // The signed area of batch triangle i on the screen: positive clockwise.
    float Area(int i) const {
        const D3DTLVERTEX& a = d->vertices[d->indices[3 * i]];
        const D3DTLVERTEX& b = d->vertices[d->indices[3 * i + 1]];
        const D3DTLVERTEX& c = d->vertices[d->indices[3 * i + 2]];
        // The cross product of two edges, which is twice the area; the tests use its sign. For
        // (1,1), (9,1), (9,9) it is 8 x 8 - 8 x 0 = 64, positive and so clockwise with y running
        // down.
        return (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
    }
    void ExpectAllClockwise() {
        // An empty batch would pass the loop without a single check, so it is ruled out first.
        ASSERT_GT(d->indexCount, 0);
        for (int i = 0; i < d->indexCount / 3; ++i) EXPECT_GT(Area(i), 0.0f) << "triangle " << i;
    }

    RenderContext* context = nullptr;
    Direct3DDevice* d = nullptr;
    Material* white = nullptr;
};

TEST_F(EmitterTest, AVertexSharedInABatchIsConvertedOnceAndAgainAfterAFlush) {
    ClipVertex *a = Vertex(10, 10), *b = Vertex(20, 20), *c = Vertex(10, 20), *e = Vertex(20, 10);
    Direct3DEmitTriangle(context, a, c, b);
    Direct3DEmitTriangle(context, a, b, e);
    // The second triangle adds one new corner, e; a and b are found again in the batch, so six
    // indices share four vertices.
    EXPECT_EQ(d->vertexCount, 4);
    EXPECT_EQ(d->indexCount, 6);
    uint16_t stamp = d->flushStamp;
    Direct3DBatchFlush(d);
    // The stamp tells whether a vertex's place in the batch still holds. A flush moves it on, so
    // the old places are void and all three corners are converted again.
    EXPECT_EQ(d->flushStamp, stamp + 1);
    Direct3DEmitTriangle(context, a, b, e);
    EXPECT_EQ(d->vertexCount, 3);
    // Another material in the same batch: a copy with its own colour.
    Material* red = MakeMaterial(255, 0, 0);
    // Set directly, because binding through Direct3DBindTexture would flush the batch and the two
    // materials would not meet in it.
    d->boundMaterial = red;
    Direct3DEmitTriangle(context, a, b, e);
    // Three converted for white plus three for red. A place in the batch is reused for the same
    // material only, as the colour is part of the converted vertex.
    EXPECT_EQ(d->vertexCount, 6);
    EXPECT_EQ(d->vertices[3].color, 0xFFFF0000u);
    EXPECT_EQ(d->vertices[3].sx, d->vertices[d->indices[0]].sx);
}

TEST_F(EmitterTest, TrianglesAreAppendedV0V2V1AndThoseSharingAnOutcodeAreDropped) {
    ClipVertex *a = Vertex(1, 1), *b = Vertex(9, 1), *c = Vertex(9, 9);
    Direct3DEmitTriangle(context, a, c, b);
    ASSERT_EQ(d->indexCount, 3);
    // The corners were passed as a, c, b, and the second index names b at (9, 1). The emitter
    // therefore swaps the last two, turning the order it is given into a clockwise one.
    EXPECT_EQ(d->vertices[d->indices[1]].sx, 9.0f);
    EXPECT_EQ(d->vertices[d->indices[1]].sy, 1.0f) << "v2 second";
    ExpectAllClockwise();
    ClipVertex *p = Vertex(1, 1), *q = Vertex(2, 2), *r = Vertex(3, 1);
    p->flags = q->flags = r->flags = kOutLeft;
    // One corner has a second bit, but all three still share the left one, and a single shared bit
    // is enough to drop the triangle.
    q->flags |= kOutAbove;
    Direct3DEmitTriangle(context, p, q, r);
    EXPECT_EQ(d->indexCount, 3);
}

TEST_F(EmitterTest, APointAtXOneIsNotDrawnAndOthersAreClockwise) {
    // 1.7 is cut down to 1 before the test, so it is refused like the y of exactly 1 on the next
    // line.
    Direct3DEmitPoint(context, Vertex(1.7f, 50));
    Direct3DEmitPoint(context, Vertex(50, 1));
    EXPECT_EQ(d->indexCount, 0);
    Direct3DEmitPoint(context, Vertex(50.8f, 40.2f));
    ASSERT_EQ(d->indexCount, 3);
    ExpectAllClockwise();
    float minX = 1e9f, minY = 1e9f;
    for (int i = 0; i < 3; ++i) {
        minX = std::fmin(minX, d->vertices[d->indices[i]].sx);
        minY = std::fmin(minY, d->vertices[d->indices[i]].sy);
    }
    // The position is truncated to (50, 40) and the triangle starts two pixels up and to the left,
    // at (48, 38).
    EXPECT_EQ(minX, 48.0f);
    EXPECT_EQ(minY, 38.0f);
}

TEST_F(EmitterTest, LinesInEveryDirectionAreTwoClockwiseTriangles) {
    // One mostly horizontal and one mostly vertical line, each drawn from both ends, since the
    // direction could otherwise turn the winding round.
    const float ends[][4] = {{10, 10, 30, 12}, {30, 12, 10, 10}, {10, 10, 12, 40}, {12, 40, 10, 10}};
    for (const auto& e : ends) {
        Direct3DEmitLine(context, Vertex(e[0], e[1]), Vertex(e[2], e[3]));
    }
    // Four lines of two triangles with three indices each.
    EXPECT_EQ(d->indexCount, 24);
    ExpectAllClockwise();
    ClipVertex* out = Vertex(5, 5);
    // One flagged end is enough to drop a line, whereas a triangle goes only if all its corners
    // share a bit.
    out->flags = kOutRight;
    Direct3DEmitLine(context, out, Vertex(9, 9));
    EXPECT_EQ(d->indexCount, 24);
}

TEST_F(EmitterTest, FansGoIntoTheListInTheirOwnOrderBothWays) {
    TerrainCellFan fan{};
    fan.count = 5;
    const float corners[][2] = {{100, 100}, {140, 100}, {160, 130}, {130, 160}, {90, 140}};
    for (int i = 0; i < 5; ++i) fan.vertices[i] = Vertex(corners[i][0], corners[i][1]);
    Direct3DEmitFan(context, &fan, 0);
    EXPECT_EQ(d->batchKind, kBatchList);
    // Five corners make three triangles, so nine indices over five shared vertices. They go in as
    // a list, not as a fan, so that they can be batched with other triangles.
    EXPECT_EQ(d->indexCount, 9);
    EXPECT_EQ(d->vertexCount, 5);
    ExpectAllClockwise();
    // Empties the batch, so that the counts and windings below belong to the second fan alone.
    Direct3DBatchFlush(d);
    // The same polygon the other way round, walked backwards.
    std::swap(fan.vertices[1], fan.vertices[4]);
    // With corner 0 in place, swapping 1 with 4 and 2 with 3 reverses the outline. The last
    // argument of 1 makes the emitter walk it backwards, which brings the triangles back to
    // clockwise.
    std::swap(fan.vertices[2], fan.vertices[3]);
    Direct3DEmitFan(context, &fan, 1);
    EXPECT_EQ(d->indexCount, 9);
    ExpectAllClockwise();
}

TEST_F(EmitterTest, TextureCoordinatesArePulledInHalfATexelUnlessSeamsAreOff) {
    TextureImage* image = IndexedImage(64, 64, 2, {}, {255, 255, 255});
    Material* m = MakeMaterial(255, 255, 255, image);
    d->boundMaterial = m;
    Direct3DEmitTriangle(context, Vertex(1, 1, 0, 0), Vertex(9, 9, 1, 1), Vertex(9, 1, 1, 0));
    // For 64 texels the mapping is u x (1 - 1/63) + 0.5/63: 0 becomes 0.5/63 and 1 becomes
    // 62.5/63, half a step in from either edge.
    EXPECT_FLOAT_EQ(d->vertices[0].tu, 0.5f / 63);
    // Vertex 1 is the third argument, the one with u = 1, because the emitter swaps the last two
    // corners.
    EXPECT_FLOAT_EQ(d->vertices[1].tu, 1 - 1.0f / 63 + 0.5f / 63);
    d->flags |= kDirect3DNoHalfTexel;
    // Restarts the batch, so that vertices 0 to 2 below are those made with the flag set.
    Direct3DBatchFlush(d);
    Direct3DEmitTriangle(context, Vertex(1, 1, 0, 0), Vertex(9, 9, 1, 1), Vertex(9, 1, 1, 0));
    EXPECT_FLOAT_EQ(d->vertices[0].tu, 0.0f);
    // The flag takes away the offset but not the scale, so 1 still becomes 62/63 while 0 stays 0.
    EXPECT_FLOAT_EQ(d->vertices[2].tv, 1 - 1.0f / 63);
}

// One combination of lighting mode, light and material flags, with the packed colour expected,
// alpha in the top byte.
struct ColourCase {
    const char* name;
    int mode;
    float scales[3];  // red, green, blue
    int fullBright;
    uint32_t flags;
    float light;
    D3DCOLOR expected;
};

class VertexColour : public EmitterTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(VertexColour, FollowsTheModeTheLightAndTheMaterial) {
    const ColourCase& c = GetParam();
    Material* m = MakeMaterial(200, 100, 50, nullptr, 0.5f);
    m->ambient = 0.25f;
    m->diffuse = 0.5f;
    m->flags = c.flags;
    Direct3DSetLightingMode(context, c.mode, c.scales[0], c.scales[1], c.scales[2]);
    RenderContextSetDirect3DFullBright(context, c.fullBright);
    ClipVertex* v = Vertex(0, 0, 0, 0, c.light);
    // The vertex's own colour and alpha are set in each case but should count only when the
    // material's flags ask for them, which the plain cases confirm.
    v->red = 255, v->green = 51, v->blue = 0, v->alpha = 128;
    D3DCOLOR got = Direct3DVertexColour(d, m, v);
    // Compares byte by byte with a tolerance of one, so rounding or truncating are both accepted
    // while a carry into the next channel is not.
    for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(int(got >> shift & 0xFF), int(c.expected >> shift & 0xFF), 1) << "byte at " << shift;
}

// Lit gives 200 x 0.75 = 150, or 0x96. A light of 4 would give 2.25 and is capped at 1, leaving
// the material's colour. With the vertex's colour, green is 100 x 51 / 255 = 20, and its alpha
// gives 0.5 x 128 / 255, about 0x3F. In monochrome, 350 / 765 = 0.4575 makes red 0x74 and half of
// that for green; the inverse starts from 1 - 0.4575 and makes red 0x8A. A blue scale of 0 or -1
// both leave blue at 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, VertexColour,
    ::testing::Values(
        // light 1: 0.25 + 0.5 x 1 = 0.75 of the colour; alpha 0.5
        ColourCase{"Lit", 0, {0, 0, 0}, 0, 0, 1.0f, 0x7F964B25},
        ColourCase{"LightCapsAtOne", 0, {0, 0, 0}, 0, 0, 4.0f, 0x7FC86432},
        ColourCase{"FullBright", 0, {0, 0, 0}, 1, 0, 0.0f, 0x7FC86432},
        ColourCase{"VertexColour", 0, {0, 0, 0}, 1, kMaterialVertexColour, 0.0f, 0x7FC81400},
        ColourCase{"VertexAlpha", 0, {0, 0, 0}, 1, kMaterialVertexAlpha, 0.0f, 0x3FC86432},
        // E = 350 of 765; red scale 1, green 0.5, blue none
        ColourCase{"Monochrome", 1, {1, 0.5f, 0}, 1, 0, 0.0f, 0x7F743A00},
        ColourCase{"MonochromeInverse", -1, {1, 0.5f, -1}, 1, 0, 0.0f, 0x7F8A4500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmitterTest, ColoursPastOneSaturateInsteadOfWrapping) {
    // E = 459 of 765 = 0.6: a red scale of 2 makes red 1.2; alpha 1.2 too.
    Material* m = MakeMaterial(255, 153, 51, nullptr, 1.2f);
    Direct3DSetLightingMode(context, 1, 2.0f, 1.0f, 0.5f);
    RenderContextSetDirect3DFullBright(context, 1);
    D3DCOLOR got = Direct3DVertexColour(d, m, Vertex(0, 0, 0, 0, 1.0f));
    // Red and alpha both come to 1.2 and must stop at 255. Unclamped, 1.2 x 255 = 306 would spill
    // over into the neighbouring byte.
    EXPECT_EQ(got >> 24, 0xFFu);
    EXPECT_EQ(got >> 16 & 0xFF, 0xFFu);
    // Green is 0.6 x 255 = 153 and blue is half of that, 76.5, hence the tolerance of one.
    EXPECT_NEAR(int(got >> 8 & 0xFF), 153, 1);
    EXPECT_NEAR(int(got & 0xFF), 76, 1);
    // The fog colour's red 200 twice over stays full.
    context->fogColour = {0, 40, 100, 200};
    // Red 200 x 2 = 400 stops at 255, where wrapping would give 144. Green stays 100, or 0x64, and
    // blue is 40 x 0.5 = 20, or 0x14.
    EXPECT_EQ(Direct3DFogColour(context), 0xFF6414u);
}

TEST_F(EmitterTest, FogColourIsScaledInTheMonochromeMode) {
    context->fogColour = {0, 40, 100, 200};
    EXPECT_EQ(Direct3DFogColour(context), 0xC86428u);
    Direct3DSetLightingMode(context, 1, 0.5f, 1.0f, 0.0f);
    // Each channel is scaled by itself, 200 x 0.5 = 100, 100 x 1 = 100 and 40 x 0 = 0. It is not
    // first turned into a common grey, as a material's colour is.
    EXPECT_EQ(Direct3DFogColour(context), 0x646400u);
}

// ---- batch and states -------------------------------------------------------------------

TEST_F(EmitterTest, ReservingAFanAfterAListFlushesTheList) {
    Direct3DEmitTriangle(context, Vertex(1, 1), Vertex(9, 9), Vertex(9, 1));
    int draws = platform::Direct3DCalls("DrawIndexedPrimitive");
    // A draw call has one primitive kind, so a list already waiting must go out before a fan can
    // start. Reserving only makes room, and the index count stays 0 until something is appended.
    Direct3DBatchReserve(d, kBatchFan, 3);
    EXPECT_EQ(platform::Direct3DCalls("DrawIndexedPrimitive"), draws + 1);
    EXPECT_EQ(d->batchKind, kBatchFan);
    EXPECT_EQ(d->indexCount, 0);
}

struct RoomCase {
    int vertices, indices, request;
    bool flushes;
};

class BatchRoom : public EmitterTest, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(BatchRoom, FlushesWhenTheRequestWouldNotFit) {
    const RoomCase& c = GetParam();
    d->batchKind = kBatchList;
    // The counts are written straight into the device, which reaches the edge of the buffers
    // without emitting hundreds of triangles.
    d->vertexCount = c.vertices;
    d->indexCount = c.indices;
    int draws = platform::Direct3DCalls("DrawIndexedPrimitive");
    Direct3DBatchReserve(d, kBatchList, c.request);
    // Compared as a difference, because the call counter is not reset between the steps.
    EXPECT_EQ(platform::Direct3DCalls("DrawIndexedPrimitive") - draws, c.flushes ? 1 : 0);
}

// The request is tested against vertices and indices alike, and a sum of 1024 still fits: 1018 + 6
// vertices and 1014 + 10 indices do not flush, while 1020 + 6 = 1026 and 1020 + 10 = 1030 do.
INSTANTIATE_TEST_SUITE_P(Room, BatchRoom,
                         ::testing::Values(RoomCase{100, 1020, 10, true}, RoomCase{100, 1010, 10, false},
                                           RoomCase{1020, 30, 6, true}, RoomCase{1018, 30, 6, false},
                                           RoomCase{3, 1014, 10, false}));

TEST_F(EmitterTest, FlushingAnEmptyBatchDrawsNothing) {
    // The first flush clears anything waiting, so that the second surely meets an empty batch.
    Direct3DBatchFlush(d);
    uint16_t stamp = d->flushStamp;
    int draws = platform::Direct3DCalls("DrawIndexedPrimitive");
    Direct3DBatchFlush(d);
    // The stamp must stay as well: moving it would void the places of converted vertices for no
    // reason.
    EXPECT_EQ(d->flushStamp, stamp);
    EXPECT_EQ(platform::Direct3DCalls("DrawIndexedPrimitive"), draws);
}

TEST_F(EmitterTest, RenderStatesFollowTheOptionsInTheirOrder) {
    context->renderOptions = 23;
    context->fogDistance = 0.0f;
    context->fogColour = {0, 3, 2, 1};
    platform::ClearRenderStateLog();
    ASSERT_EQ(Direct3DDeviceApplyRenderStates(context), kStatusOk);
    // Pairs of state number and value, compared in order, so a state that is moved, added or left
    // out fails the test. With a fog distance of 0 the fog state, 28, is sent as 0.
    std::vector<std::pair<DWORD, DWORD>> expected = {{9, 2},  {29, 0}, {8, 3},  {16, 0}, {4, 2},  {3, 1},
                                                     {5, 0},  {6, 0},  {27, 1}, {21, 2}, {19, 5}, {20, 6},
                                                     {17, 2}, {7, 0},  {14, 0}, {23, 1}, {28, 0}, {34, 0x010203},
                                                     {35, 0}};
    std::vector<std::pair<DWORD, DWORD>> got;
    for (const auto& e : platform::RenderStateLog()) got.emplace_back(e.state, e.value);
    EXPECT_EQ(got, expected);
    context->fogDistance = 100.0f;
    platform::ClearRenderStateLog();
    Direct3DDeviceSetFogStates(context);
    // The fog states are the last three of the list above, sent here alone. A distance above zero
    // turns the first of them to 1.
    ASSERT_EQ(platform::RenderStateLog().size(), 3u);
    EXPECT_EQ(platform::RenderStateLog()[0].value, 1u);
}

TEST_F(EmitterTest, TheSameOptionsTwiceSendNothingAndEachChangeItsOwnState) {
    uint32_t options = context->renderOptions;
    platform::ClearRenderStateLog();
    Direct3DSetOptions(context, options);
    // The options equal those in force, so no difference is found and nothing reaches the device.
    EXPECT_TRUE(platform::RenderStateLog().empty());
    Direct3DSetOptions(context, options ^ kOptionGouraud);
    Direct3DSetOptions(context, options ^ kOptionGouraud);
    // The first call flips shading and sends one state; the repeat finds it in force and sends
    // none.
    ASSERT_EQ(platform::RenderStateLog().size(), 1u);
    EXPECT_EQ(platform::RenderStateLog()[0].state, DWORD(D3DRENDERSTATE_SHADEMODE));
    platform::ClearRenderStateLog();
    // Keeps the flipped shading, so that the additive option is the single difference. It takes
    // two states, the source and the destination blend factor.
    Direct3DSetOptions(context, (options ^ kOptionGouraud) | kOptionAdditive);
    ASSERT_EQ(platform::RenderStateLog().size(), 2u);
    EXPECT_EQ(platform::RenderStateLog()[0].value, DWORD(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(platform::RenderStateLog()[1].value, DWORD(D3DBLEND_ONE));
}

TEST_F(EmitterTest, BindingAdjustsTheAlphaAndAdditiveOptionsAndFlushes) {
    Direct3DEmitTriangle(context, Vertex(1, 1), Vertex(9, 9), Vertex(9, 1));
    Material* glass = MakeMaterial(10, 20, 30, nullptr, 0.5f);
    glass->flags = kMaterialAdditive;
    ASSERT_EQ(Direct3DBindTexture(context, glass, context->renderOptions), kStatusOk);
    // The waiting triangle belongs to the old material, so it has to be drawn before the texture
    // and states change.
    EXPECT_EQ(d->indexCount, 0);
    EXPECT_EQ(d->boundMaterial, glass);
    // The options passed in are only a starting point: an alpha of 0.5 and the additive flag each
    // add their own bit, and the result is kept in the context.
    EXPECT_TRUE(context->renderOptions & kOptionModulateAlpha);
    EXPECT_TRUE(context->renderOptions & kOptionAdditive);
    ASSERT_EQ(Direct3DBindTexture(context, white, context->renderOptions), kStatusOk);
    // The options handed in still carry both bits from the glass, so binding an opaque material
    // has to remove them, not merely refrain from adding them.
    EXPECT_FALSE(context->renderOptions & (kOptionModulateAlpha | kOptionAdditive));
}

// ---- textures ----------------------------------------------------------------------------

class TextureTest : public EmitterTest {
protected:
    Material* Textured(int width, int height, uint32_t flags = 0) {
        TextureImage* image = IndexedImage(width, height, 2, {}, {255, 0, 0, 0, 255, 0}, flags);
        Material* m = MakeMaterial(255, 255, 255, image);
        // Preparing makes the device texture with its first surface; the copy in video memory
        // appears later, when the material is bound.
        EXPECT_EQ(EngineSystemPrepareMaterial(engine, m), kStatusOk);
        return m;
    }
    static platform::SurfaceMemory Memory(IDirectDrawSurface* s) {
        platform::SurfaceMemory m;
        platform::SurfaceMemoryOf(s, m);
        return m;
    }
    // Walks the device's linked list of textures that are in video memory now; binding adds to it
    // and eviction takes away.
    int Resident() const {
        int n = 0;
        for (DeviceTexture* t = d->resident; t; t = t->residentNext) ++n;
        return n;
    }
};

TEST_F(TextureTest, ALimitOf256ReducesLargeTexturesByPowersOfTwo) {
    // Limits apply when a material is prepared, so they have to be set before Textured is called.
    EngineSystemSetTextureLimits(engine, 256, 256);
    Material* square = Textured(512, 512);
    Material* wide = Textured(512, 128);
    ASSERT_EQ(Direct3DBindTexture(context, square, context->renderOptions), kStatusOk);
    ASSERT_EQ(Direct3DBindTexture(context, wide, context->renderOptions), kStatusOk);
    DeviceTexture* s = square->image->pixels->deviceTexture;
    DeviceTexture* w = wide->image->pixels->deviceTexture;
    ASSERT_TRUE(s && s->videoSurface && w && w->videoSurface);
    EXPECT_EQ(Memory(s->videoSurface).width, 256);
    EXPECT_EQ(Memory(s->videoSurface).height, 256);
    EXPECT_EQ(Memory(w->videoSurface).width, 256);
    // The height of 128 was within the limit, but both sides are halved together, which keeps the
    // proportions: 512 x 128 becomes 256 x 64.
    EXPECT_EQ(Memory(w->videoSurface).height, 64);
    // A limit that no power of two meets exactly still brings it within.
    EngineSystemSetTextureLimits(engine, 300, 0);
    Material* odd = Textured(512, 512);
    EXPECT_EQ(Memory(odd->image->pixels->deviceTexture->surface).width, 256);
}

TEST_F(TextureTest, ReducedTexturesTakeEveryOtherTexelOfEveryOtherRow) {
    EngineSystemSetTextureLimits(engine, 32, 32);
    std::vector<uint8_t> texels(64 * 64);
    // Each texel's value follows from its column and row. The largest is 63 + 3 x 63 = 252, so
    // none wraps in a byte.
    for (int i = 0; i < 64 * 64; ++i) texels[size_t(i)] = uint8_t((i % 64) + 3 * (i / 64));
    TextureImage* image = IndexedImage(64, 64, 2, texels, {});
    // Makes rows longer than the picture is wide, so a copy that stepped by width instead of pitch
    // would land in the wrong place.
    platform::SetSurfacePitchPadding(12);
    ASSERT_EQ(TextureImageMakeSurface8(engine, image), kStatusOk);
    platform::SurfaceMemory m = Memory(image->pixels->deviceTexture->surface);
    ASSERT_EQ(m.width, 32);
    EXPECT_GT(m.pitch, 32);
    // Row 5, column 7 of the half-size surface comes from row 10, column 14 of the image: 14 + 3 x
    // 10 = 44.
    EXPECT_EQ(m.bits[5 * m.pitch + 7], uint8_t(14 + 30));
}

TEST_F(TextureTest, TexturesUnusedForTwoFramesAreEvictedAtTheEndOfTheScene) {
    Material* m = Textured(64, 64);
    ASSERT_EQ(Direct3DBindTexture(context, m, context->renderOptions), kStatusOk);
    EXPECT_EQ(Resident(), 1);
    // Used in frame 0, not in frames 1 and 2.
    for (int frame = 0; frame <= 2; ++frame) {
        Direct3DEndScene(context);
        // Ending the scene is what evicts. After frame 1 the texture has gone unused for one frame
        // and stays; after frame 2 it has been unused for two and goes.
        EXPECT_EQ(Resident(), frame < 2 ? 1 : 0) << "after frame " << frame;
        // The sequence number is the frame clock that a texture's last use is measured against;
        // the test moves it on by hand between scenes.
        context->sequence += 1;
        Direct3DBeginScene(context);
    }
    // While the context keeps its textures nothing goes.
    ASSERT_EQ(Direct3DBindTexture(context, m, context->renderOptions), kStatusOk);
    context->flags |= kContextKeepTextures;
    context->sequence += 5;
    // Five frames of disuse is past the limit of 2, so only the flag holds the texture here. With
    // the flag off, the next call evicts it.
    Direct3DEvictTextures(context, 2);
    EXPECT_EQ(Resident(), 1);
    context->flags &= ~kContextKeepTextures;
    Direct3DEvictTextures(context, 0);
    EXPECT_EQ(Resident(), 0);
}

TEST_F(TextureTest, WithRoomForThreeTheFourthEvictsAllAndIsResident) {
    Material* t[4] = {Textured(64, 64), Textured(64, 64), Textured(64, 64), Textured(64, 64)};
    // Room for the display's two surfaces and three textures of 64 x 64 at 2 bytes a texel, 8,192
    // bytes each.
    platform::SetVideoMemoryBudget(640 * 480 * 2 * 2 + 3 * 64 * 64 * 2);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Direct3DBindTexture(context, t[i], context->renderOptions), kStatusOk);
    EXPECT_EQ(Resident(), 3);
    ASSERT_EQ(Direct3DBindTexture(context, t[3], context->renderOptions), kStatusOk);
    // One, not three: when memory runs out, all resident textures go, not just enough to fit the
    // new one, and the upload is tried again.
    EXPECT_EQ(Resident(), 1);
    EXPECT_NE(t[3]->image->pixels->deviceTexture->videoSurface, nullptr);
}

TEST_F(TextureTest, TenFailedUploadsInARowGive512) {
    Material* m = Textured(64, 64);
    // Ten refusals use up all the attempts of one bind, which then gives up. They are also spent
    // by then, so the next bind meets only the failures set below.
    platform::FailDirectDrawCall("CreateSurface", DDERR_OUTOFVIDEOMEMORY, 10);
    EXPECT_EQ(Direct3DBindTexture(context, m, context->renderOptions), kStatusSurfaceFailed);
    platform::FailDirectDrawCall("Load", DDERR_GENERIC, 9);
    // Nine failed loads leave one attempt, and the tenth succeeds, which fixes the limit at ten
    // from the other side.
    EXPECT_EQ(Direct3DBindTexture(context, m, context->renderOptions), kStatusOk);
    EXPECT_EQ(Resident(), 1);
}

TEST_F(TextureTest, AMaterialWhoseImageHasNoDeviceTextureDrawsUntextured) {
    TextureImage* image = IndexedImage(64, 64, 2, {}, {});
    // The image is deliberately not prepared, so it has pixels but no device texture. Binding
    // still succeeds.
    Material* m = MakeMaterial(255, 255, 255, image);
    ASSERT_EQ(Direct3DBindTexture(context, m, context->renderOptions), kStatusOk);
    // Starts as 1, so the 0 checked below must have come from the device.
    DWORD handle = 1;
    d->device->GetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, &handle);
    EXPECT_EQ(handle, 0u);
}

struct ConversionCase {
    const char* name;
    DDPIXELFORMAT format;  // the device's texture format
    uint32_t kind, flags;
    std::vector<uint8_t> texels;  // 16 texels (2 bytes for kind 3)
    uint16_t expected[4];         // the first four pixels
};

class TexelConversion : public TextureTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(TexelConversion, PacksThePaletteColours) {
    const ConversionCase& c = GetParam();
    // Changes the format the device converts to without creating another device. It must come
    // before the image is prepared, since that is when texels are packed.
    d->textureFormat->ddpfPixelFormat = c.format;
    // Entry 0 is made black; 3 is black already; 4 packs to the bottom bit.
    TextureImage* image = IndexedImage(16, 16, c.kind, c.texels, {9, 9, 9, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 8}, c.flags);
    ASSERT_EQ(TextureImagePrepare(engine, image), kStatusOk);
    ASSERT_NE(image->pixels->deviceTexture, nullptr);
    platform::SurfaceMemory m = Memory(image->pixels->deviceTexture->surface);
    // The four texels checked are all in the first row, so the pitch does not matter here.
    const auto* p = reinterpret_cast<const uint16_t*>(m.bits);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], c.expected[i]) << "texel " << i;
}

// In the keyed cases index 0 becomes 0x0000, the transparent value, so a real black has to differ
// from it and is packed as the faintest blue, 0x0001 or 0x8001. In 555 the top bit marks an opaque
// texel. IndexAlpha reads pairs of index and alpha and packs to 4444 even though the device's
// format is 565: index 2 with alpha 0x80 gives 0x800F.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexelConversion,
    ::testing::Values(
        ConversionCase{"Opaque565", platform::TextureFormat565(), 2, 0, {0, 1, 2, 3}, {0x0000, 0xF800, 0x001F, 0x0000}},
        ConversionCase{"Keyed565", platform::TextureFormat565(), 5, 0, {0, 1, 3, 4}, {0x0000, 0xF800, 0x0001, 0x0001}},
        ConversionCase{"Opaque555", platform::TextureFormat1555(), 2, 0, {0, 1, 2, 3}, {0x8000, 0xFC00, 0x801F, 0x8000}},
        ConversionCase{"Keyed555", platform::TextureFormat1555(), 2, kImageKeyed, {0, 1, 3, 4},
                       {0x0000, 0xFC00, 0x8001, 0x8001}},
        ConversionCase{"IndexAlpha4444", platform::TextureFormat565(), kImageIndexAlpha, 0,
                       {1, 0xFF, 2, 0x80, 0, 0xFF, 1, 0x10}, {0xFF00, 0x800F, 0xF000, 0x1F00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureTest, TrueColourTexelsOnAPalettisedDisplayTakeTheSharedPalette) {
    // The primary display's conversion is palettised, the device still
    // has its format: the image's indices and colours are the root's.
    engine->primaryDisplay->conversionKind = 0;
    auto* image = EngineNewRecord<TextureImage>();
    image->format = kImageRgba;
    image->width = image->height = 16;
    image->rowSize = 64;
    image->pixels = EngineNewRecord<TexturePixels>();
    image->pixels->data = static_cast<uint8_t*>(EngineMallocZeroed(16 * 16, 4));
    // Sets the first byte of each four-byte texel, its red: 10 in even columns and 200 in odd
    // ones, two distinct colours in all.
    for (int i = 0; i < 16 * 16; ++i) image->pixels->data[4 * i] = uint8_t(i % 2 ? 200 : 10);
    images.push_back(image);
    ASSERT_EQ(TextureImagePrepare(engine, image), kStatusOk);
    ASSERT_NE(image->pixels->deviceTexture, nullptr);
    platform::SurfaceMemory m = Memory(image->pixels->deviceTexture->surface);
    ASSERT_NE(m.palette, nullptr);
    // The surface holds indices, so each texel is followed through the palette; the index numbers
    // themselves are left open.
    EXPECT_EQ(m.palette[m.bits[1]].peRed, 200);
    EXPECT_EQ(m.palette[m.bits[0]].peRed, 10);
    // Equal colours share one entry in the engine's palette, so 256 texels add just two.
    EXPECT_EQ(engine->texturePaletteCount, 2);
}

TEST_F(TextureTest, FreeTextureMemoryAndThePalettisedFormat) {
    EXPECT_EQ(Direct3DFreeTextureMemory(d), int64_t(platform::VideoMemoryFree()));
    // A missing device gives -1, which cannot be mistaken for a device with no memory left.
    EXPECT_EQ(Direct3DFreeTextureMemory(nullptr), -1);
    EXPECT_EQ(Direct3DFindPalettisedFormat(engine), kStatusOk);
    platform::Direct3DConfig c = platform::DefaultDirect3DConfig();
    c.textureFormats = {platform::TextureFormat565()};
    platform::SetDirect3DConfig(c);
    // The device from SetUp still exists, yet the answer changes with the configuration, so the
    // formats are looked up again on each call and not remembered.
    EXPECT_EQ(Direct3DFindPalettisedFormat(engine), kStatusSurfaceFailed);
}

}  // namespace
