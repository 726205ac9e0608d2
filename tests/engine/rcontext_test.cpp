/*
 * Checks a render context from creation to destruction: its slot in the engine, its defaults, the
 * primitives it draws with, its flags and its camera, and finally the projection of vertices.
 * Contexts lets a test make several on one engine, while ContextTest supplies a single one.
 * Attaching a device and choosing software primitives both set the drawing slots and the light
 * range, so the tests try them in either order. Projection keeps a scene open around each test,
 * because projecting a vertex uses the camera mapping that the scene start prepares.
 */
#include "engine/rcontext.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

#include "engine/rcseam.h"
#include "tests/engine/failalloc.h"
#include "tests/engine/rcfixture.h"

namespace {

using enginetest::ContextTest;
using enginetest::EveryAllocationFails;
using enginetest::MemoryDevice;
using enginetest::TestCamera;

// Contexts made through Make belong to the list and are destroyed in TearDown, before the engine.
// A test that destroys one itself must also take it off the list, or it would be destroyed twice.
class Contexts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk); }
    void TearDown() override {
        for (RenderContext* context : contexts_) RenderContextDestroy(context);
        EngineSystemDestroy(engine_);
    }
    RenderContext* Make() {
        RenderContext* context = nullptr;
        // An assertion of the ASSERT kind cannot be used here, since it returns without a value.
        // The pointer is listed and returned even when creation failed.
        EXPECT_EQ(RenderContextCreate(engine_, &context), kStatusOk);
        contexts_.push_back(context);
        return context;
    }

    EngineSystem* engine_ = nullptr;
    std::vector<RenderContext*> contexts_;
};

TEST_F(Contexts, SixteenAtOnceAndAFreedSlotIsReused) {
    for (int i = 0; i < kRenderContextSlots; ++i) {
        RenderContext* context = Make();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->slot, i);
        // The slot number sits in the top byte of the sequence, above a 24-bit count that starts
        // at 0.
        EXPECT_EQ(context->sequence, uint32_t(i) << 24);
    }
    // A marker address that is compared and never followed. It shows that a refused creation
    // leaves the caller's pointer as it was.
    RenderContext* extra = reinterpret_cast<RenderContext*>(0x1);
    EXPECT_EQ(RenderContextCreate(engine_, &extra), kStatusNoContextSlot);
    EXPECT_EQ(extra, reinterpret_cast<RenderContext*>(0x1));
    for (int i = 0; i < kRenderContextSlots; ++i) EXPECT_EQ(contexts_[i]->slot, i);

    RenderContextDestroy(contexts_[5]);
    // Off the list, so that TearDown does not meet it again. Slot 5 is now the only free one, and
    // the next context must get it.
    contexts_.erase(contexts_.begin() + 5);
    RenderContext* again = Make();
    EXPECT_EQ(again->slot, 5);
    EXPECT_EQ(again->sequence >> 24, 5u);
}

TEST_F(Contexts, CreationDefaults) {
    RenderContext* context = Make();
    EXPECT_EQ(context->renderOptions, 23u);
    EXPECT_EQ(context->lightRange, 16);
    EXPECT_EQ(context->lodFactor, 1.0f);
    EXPECT_EQ(context->clipBlockSize, 2048);
    EXPECT_EQ(context->clipTableCapacity, 4);
    EXPECT_EQ(context->matrixCapacity, 8);
    EXPECT_EQ(context->lodSelector, &SelectLodByDistance);
    // Handing out starts at the first block, which exists from creation on. The pool and stack
    // tests count from the sizes above: 2048 vertices to a block, a table of 4 and a matrix
    // capacity of 8.
    EXPECT_EQ(context->nextClipVertex, context->clipBlocks[0]);
}

TEST_F(Contexts, CreationOutOfMemoryKeepsNothingAndFreesTheSlot) {
    int made = EveryAllocationFails(
        [&] {
            RenderContext* context = nullptr;
            EngineStatus status = RenderContextCreate(engine_, &context);
            // A context that does get made is destroyed at once, so the attempt leaves neither
            // memory nor a slot in use.
            if (status == kStatusOk) RenderContextDestroy(context);
            return status;
        },
        [](EngineStatus status, int live, int n) {
            EXPECT_EQ(status, kStatusNoMemory) << n;
            // A creation that fails part of the way must give back what it had already allocated.
            EXPECT_EQ(live, 0) << n;
        });
    EXPECT_EQ(made, 5);
    RenderContext* context = Make();
    // Slot 0 is free again. A failed attempt that kept its slot would push this context to a later
    // one.
    EXPECT_EQ(context->slot, 0);
}

TEST_F(Contexts, NoSlotIsEverNullAndMissingPrimitivesDrawNothing) {
    RenderContext* context = Make();
    // Declared after the context is made and gone before TearDown runs, so the device can still
    // detach itself from a living context.
    MemoryDevice device(engine_, kPixelTrueColour, 16, 16);
    ASSERT_EQ(RenderContextAttachDevice(context, &device.device), kStatusOk);
    const RenderSlots& s = context->slots;
    // All the slots are checked before the calls through them below, where a null one would crash
    // the test instead of failing it.
    ASSERT_TRUE(s.project && s.point && s.line && s.clippedLine && s.triangle && s.clippedTriangle &&
                s.terrainCell && s.terrainTriangle);
    EXPECT_EQ(s.project, &ClipVertexProject);
    EXPECT_EQ(s.clippedLine, &ClipLine);
    EXPECT_EQ(s.clippedTriangle, &ClipTriangle);
    ClipVertex a{}, b{}, c{};
    ClipVertex* list[3] = {&a, &b, &c};
    // Without primitives these slots hold functions that only answer with a status, so null
    // arguments do no harm. Projection and clipping need no primitives and have their real
    // functions already.
    EXPECT_EQ(s.point(context, nullptr, nullptr, list), kStatusUnsupported);
    EXPECT_EQ(s.line(context, nullptr, nullptr, list), kStatusUnsupported);
    EXPECT_EQ(s.triangle(context, nullptr, nullptr, list), kStatusUnsupported);
    EXPECT_EQ(s.terrainCell(context, nullptr, nullptr), kStatusUnsupported);
    EXPECT_EQ(s.terrainTriangle(context, nullptr, nullptr, list), kStatusUnsupported);
    EXPECT_FALSE(context->flags & kContextSoftware);
}

// A kind of device, with the light range expected once both the device and the software primitives
// are in place, in whichever order they came.
struct AttachCase {
    int pixelClass;
    int32_t lightRangeAfterSoftware;
};

class AttachBySoftware : public Contexts, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(AttachBySoftware, SoftwarePrimitivesAndTheirLightRange) {
    RenderContext* context = Make();
    MemoryDevice device(engine_, GetParam().pixelClass, 16, 16);
    ASSERT_EQ(RenderContextAttachDevice(context, &device.device), kStatusOk);
    EXPECT_EQ(device.device.renderContext, context);
    // Attaching alone already sets the range by the device's format. Choosing the software
    // primitives then replaces it, for example 16 by 480 on an indexed device.
    EXPECT_EQ(context->lightRange, GetParam().pixelClass == kPixelIndexed ? 16 : 256);
    ASSERT_EQ(RenderContextUseSoftwarePrimitives(context, 1), kStatusOk);
    EXPECT_TRUE(context->flags & kContextSoftware);
    EXPECT_EQ(context->slots.triangle, &SoftwareTriangle);
    EXPECT_EQ(context->slots.terrainCell, &SoftwareTerrainCell);
    EXPECT_EQ(context->slots.point, &SoftwarePoint);
    EXPECT_EQ(context->lightRange, GetParam().lightRangeAfterSoftware);

    // Attached after the software primitives: the same set, the same range.
    RenderContext* early = Make();
    // There is no device yet, so the format is unknown at this point. The attachment below has to
    // keep the software set and settle the range.
    ASSERT_EQ(RenderContextUseSoftwarePrimitives(early, 1), kStatusOk);
    MemoryDevice second(engine_, GetParam().pixelClass, 16, 16);
    ASSERT_EQ(RenderContextAttachDevice(early, &second.device), kStatusOk);
    EXPECT_EQ(early->slots.line, &SoftwareLine);
    EXPECT_EQ(early->lightRange, GetParam().lightRangeAfterSoftware);
}

// Both formats the memory device offers: 8-bit indexed and 16-bit colour.
INSTANTIATE_TEST_SUITE_P(Classes, AttachBySoftware,
                         ::testing::Values(AttachCase{kPixelIndexed, 480}, AttachCase{kPixelTrueColour, 8160}));

TEST_F(Contexts, SoftwarePrimitivesInsideAFrameAreRefused) {
    RenderContext* context = Make();
    MemoryDevice device(engine_, kPixelTrueColour, 16, 16);
    ASSERT_EQ(RenderContextAttachDevice(context, &device.device), kStatusOk);
    TestCamera camera;
    TerrainScene scene{};
    ASSERT_EQ(RenderContextStartScene(context, &scene, &camera.node), kStatusOk);
    // Changing primitives halfway through a scene is refused, and the refusal must leave both the
    // flags and the camera untouched.
    EXPECT_EQ(RenderContextUseSoftwarePrimitives(context, 1), kStatusInFrame);
    EXPECT_FALSE(context->flags & kContextSoftware);
    EXPECT_EQ(context->cameraNode, &camera.node);
    ASSERT_EQ(RenderContextEndScene(context), kStatusOk);
    // The same call succeeds as soon as the scene has ended.
    EXPECT_EQ(RenderContextUseSoftwarePrimitives(context, 1), kStatusOk);
    // The camera is forgotten, so the next frame attaches it again.
    EXPECT_EQ(context->cameraNode, nullptr);
    EXPECT_EQ(context->cameraData, nullptr);
}

TEST_F(Contexts, DriverTextAndDeviceFlags) {
    struct Case {
        const char* text;
        bool halfPixel;
    };
    // The name is looked for anywhere in the text and without regard to case, so "3DFX" and "3dfX"
    // both match. The space in "3d fx" breaks the match, and a device may have no text at all.
    for (Case c : {Case{"Voodoo:::3DFX Interactive", true}, Case{"display:::a 3dfX card", true},
                   Case{"display:::3d fx", false}, Case{nullptr, false}}) {
        RenderContext* context = Make();
        // Set beforehand so that its removal can be seen: a matching driver turns the half-pixel
        // flag on and this one off, others leave it alone.
        RenderContextSetFlags(context, kContextNoSeams);
        MemoryDevice device(engine_, kPixelTrueColour, 16, 16);
        device.SetDriverText(c.text);
        uint32_t flags = device.device.flags;
        device.device.flags = (flags | kDisplayOffscreen) & ~kDisplayNo3D;  // 3-D allowed: creation is tried
        ASSERT_EQ(RenderContextAttachDevice(context, &device.device), kStatusOk);
        EXPECT_EQ(bool(context->flags & kContextHalfPixel), c.halfPixel) << (c.text ? c.text : "none");
        EXPECT_EQ(bool(context->flags & kContextNoSeams), !c.halfPixel);
        EXPECT_TRUE(context->flags & kContextOffscreen);
        // No Direct3D device can be made: a software context, and the
        // display is marked so that later contexts do not try again.
        EXPECT_EQ(context->direct3D, nullptr);
        // The flag was cleared a few lines up, so finding it set proves that the attachment tried
        // for a device and recorded the failure.
        EXPECT_TRUE(device.device.flags & kDisplayNo3D);
        EXPECT_EQ(engine_->direct3D, nullptr);
        EXPECT_EQ(context->slots.triangle(context, nullptr, nullptr, nullptr), kStatusUnsupported);
        // The context goes before the device, which leaves scope at the end of this pass, and
        // comes off the list because TearDown would destroy it again.
        RenderContextDestroy(context);
        contexts_.pop_back();
        // Puts back the flags the display was opened with before it is closed.
        device.device.flags = flags;
    }
}

TEST_F(ContextTest, OnlyTheProgramsFlagsChangeFromOutside) {
    uint32_t before = context_->flags;
    RenderContextSetFlags(context_, 0xFFFFFFFF);
    // Only the low 12 bits can be changed by callers. Bits above them, such as the in-scene flag,
    // describe the context's own state.
    EXPECT_EQ(context_->flags, before | 0xFFF);
    RenderContextToggleFlags(context_, kContextInScene | kContextFogAll);
    // Of the two bits toggled, the in-scene one lies outside the mask and is ignored. Fog-all was
    // on after the line above, so it goes off.
    EXPECT_EQ(context_->flags, (before | 0xFFF) & ~kContextFogAll);
    RenderContextClearFlags(context_, 0xFFFFFFFF);
    EXPECT_EQ(context_->flags, before & ~0xFFFu);
    // The debug flags have no such mask: even the top bit gets through, and it joins the default
    // options of 23.
    RenderContextSetDebugFlags(context_, 0x80000100);
    EXPECT_EQ(context_->renderOptions, 23u | 0x80000100);
    RenderContextToggleDebugFlags(context_, 0x3);
    RenderContextClearDebugFlags(context_, 0x80000000);
    // 23 ^ 3 is 20. With 0x100 still set and the top bit cleared, the result is 0x114.
    EXPECT_EQ(context_->renderOptions, (23u ^ 0x3) | 0x100);
}

TEST_F(ContextTest, TextureAnswerFollowsTheCurrentFlag) {
    // Both results start at values the call has to overwrite: a stale texture is set in the
    // context, but without the current flag the answer must be 0 and null.
    int has = -1;
    TextureImage* texture = reinterpret_cast<TextureImage*>(0x10);
    context_->currentTexture = reinterpret_cast<TextureImage*>(0x20);
    EXPECT_EQ(RenderContextGetTexture(context_, &has, &texture), kStatusOk);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(texture, nullptr);
    context_->flags |= kContextTextureCurrent;
    RenderContextGetTexture(context_, &has, &texture);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(texture, reinterpret_cast<TextureImage*>(0x20));
    // The made-up address must not be left in the context when it is destroyed.
    context_->currentTexture = nullptr;
}

TEST_F(Contexts, ForgottenCameraLeavesEveryContext) {
    RenderContext* a = Make();
    RenderContext* b = Make();
    RenderContext* c = Make();
    TestCamera camera, other;
    ASSERT_EQ(RenderContextSetCamera(a, &camera.node), kStatusOk);
    ASSERT_EQ(RenderContextSetCamera(b, &camera.node), kStatusOk);
    ASSERT_EQ(RenderContextSetCamera(c, &other.node), kStatusOk);
    // The call names no context, so it has to look through all of them. Two share this camera and
    // lose it, while the third keeps its own.
    RenderContextForgetCamera(&camera.node);
    EXPECT_EQ(a->cameraNode, nullptr);
    EXPECT_EQ(a->cameraData, nullptr);
    EXPECT_EQ(b->cameraNode, nullptr);
    EXPECT_EQ(c->cameraNode, &other.node);
    EXPECT_EQ(c->cameraData, &other.data);
}

TEST_F(ContextTest, SecondViewSetsAsideAndRestoresExactlyItsBits) {
    context_->flags |= kContextBackgroundShown | kContextFogActive | kContextSoftware;
    TerrainScene scene{};
    // The low bit stands beside the layer flag to show that only the layer is set aside. The
    // software flag does the same among the context's flags.
    scene.flags = kSceneHasLayer | 0x1;
    SecondViewSaved saved{};
    uint32_t before = context_->flags;
    ASSERT_EQ(RenderContextBeginSecondView(context_, &scene, &saved), kStatusOk);
    EXPECT_EQ(context_->flags, (before & ~(kContextBackgroundShown | kContextFogActive)) | kContextSecondView);
    EXPECT_EQ(scene.flags, 0x1u);
    // Restoring uses what the first call saved, and the second-view bit goes off again, so both
    // flag words end exactly as they began.
    ASSERT_EQ(RenderContextEndSecondView(context_, &scene, &saved), kStatusOk);
    EXPECT_EQ(context_->flags, before);
    EXPECT_EQ(scene.flags, kSceneHasLayer | 0x1);
}

// A camera looking down minus z with a 90 degree view, near 1 and far 100,
// on a 640 x 480 software target.
class Projection : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        device_ = std::make_unique<MemoryDevice>(engine_, kPixelTrueColour, 640, 480);
        ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
        ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        camera_.data.viewAngle = 90.0f;
        camera_.data.aspect = 640.0f / 480.0f;
        camera_.data.nearDistance = 1.0f;
        camera_.data.farDistance = 100.0f;
        // The scene stays open for the whole test, so vertices can be projected at once. The
        // camera's view and distances have to be set before this call.
        ASSERT_EQ(RenderContextStartScene(context_, &scene_, &camera_.node), kStatusOk);
    }
    void TearDown() override {
        // The scene is ended while its device still exists, and the device is released while the
        // context still exists.
        RenderContextEndScene(context_);
        device_.reset();
        ContextTest::TearDown();
    }
    ClipVertex At(float x, float y, float z) {
        ClipVertex v{};
        v.x = x, v.y = y, v.z = z;
        // Marks the vertex as still to be projected. Without this bit the projection would return
        // it unchanged.
        v.flags = kClipUnprojected;
        EXPECT_EQ(ClipVertexProject(context_, &v), kStatusOk);
        return v;
    }

    std::unique_ptr<MemoryDevice> device_;
    TestCamera camera_;
    TerrainScene scene_{};
};

TEST_F(Projection, AVertexAheadLandsOnTheScreen) {
    ClipVertex centre = At(0, 0, -10);
    EXPECT_EQ(centre.flags & (kOutViewPlanes | kClipUnprojected), 0u);
    // Centre of a 640 x 480 viewport in 1/32 pixel: offset -16 + 16 w.
    EXPECT_FLOAT_EQ(centre.screenX, -16.0f + 640.0f * 16.0f);
    EXPECT_FLOAT_EQ(centre.screenY, -16.0f + 480.0f * 16.0f);
    // The reciprocal of the depth: the camera looks down minus z, so z = -10 is a depth of 10.
    EXPECT_FLOAT_EQ(centre.rhw, 1.0f / 10.0f);
    EXPECT_EQ(centre.fog, 1.0f);
    // Up in the world is up on the screen: a smaller y.
    ClipVertex up = At(0, 2, -10);
    EXPECT_LT(up.screenY, centre.screenY);
    ClipVertex right = At(2, 0, -10);
    EXPECT_GT(right.screenX, centre.screenX);
    // Beyond the view's edges (tan 45 = 1 at depth 10). The outcodes are
    // taken on screen, where y grows downward.
    EXPECT_TRUE(At(0, 11, -10).flags & kOutBelow);
    // At depth 10 the half height is at most 10, so 11 is outside. The half width is at most 10 *
    // 4/3, about 13.3, which is why the sideways points use 14.
    EXPECT_TRUE(At(0, -11, -10).flags & kOutAbove);
    EXPECT_TRUE(At(-14, 0, -10).flags & kOutLeft);
    EXPECT_TRUE(At(14, 0, -10).flags & kOutRight);
    EXPECT_TRUE(At(0, 0, -150).flags & kOutFar);
}

TEST_F(Projection, BehindTheEyeOnlyTheNearOutcode) {
    ClipVertex behind = At(0, 0, 5);
    // The whole flag word is compared: the unprojected bit is gone and no side outcode was added,
    // since screen positions behind the eye mean nothing.
    EXPECT_EQ(behind.flags, kOutNear);
    ClipVertex done{};
    // The flags are 0, so this vertex counts as projected. A real projection of it would have
    // given a screen x of 10224 instead of 0.
    done.z = -10;
    ClipVertexProject(context_, &done);
    EXPECT_EQ(done.flags, 0u);  // projected already: left alone
    EXPECT_EQ(done.screenX, 0.0f);
}

TEST_F(Projection, FogFromTheFarDistance) {
    EngineColour grey{3, 128, 128, 128};
    RenderContextSetFog(context_, &grey, 50.0f);
    const Matrix44& m = context_->modelViewProjection;
    float z = -60.0f;
    // The transformed z of a point on the axis, worked out from the current matrix by hand. Fog
    // falls from 1 to 0 over the last 50 units before the far distance of 100, so an h of 60 would
    // give 0.8.
    float h = m(3, 2) + z * m(2, 2);
    float expected = (100.0f - h) / 50.0f;
    // Makes sure that the chosen point lies inside the fog; otherwise the flag checked next would
    // not be due.
    ASSERT_LT(expected, 1.0f);
    ClipVertex mid = At(0, 0, z);
    EXPECT_TRUE(mid.flags & kClipFogged);
    EXPECT_FLOAT_EQ(mid.fog, expected);
    ClipVertex near = At(0, 0, -2);
    EXPECT_FALSE(near.flags & kClipFogged);
    // Close to the eye the formula gives more than 1, so the value is held at 1 and the vertex is
    // not marked.
    EXPECT_EQ(near.fog, 1.0f);
    RenderContextSetFlags(context_, kContextFogAll);
    // The fog-all flag marks even a vertex that is too near for the fog to reach.
    EXPECT_TRUE(At(0, 0, -2).flags & kClipFogged);
}

}  // namespace
