/*
 * Checks how a render context keeps and grows its storage, and how scenes change the camera and
 * the fog. The pool, stack and sequence tests need only the engine and context of ContextTest, and
 * count allocations up to a growth point before looking at the context's fields. Where growth has
 * to fail, a RefuseAll in an inner block withholds memory until its closing brace, after which
 * allocation works again. The tests on Frames add a memory device, software primitives and a
 * camera, and run scenes from start to end.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cstring>

#include "tests/engine/failalloc.h"
#include "tests/engine/rcfixture.h"

namespace {

using enginetest::ContextTest;
using enginetest::FailingAllocator;
using enginetest::MemoryDevice;
using enginetest::RefuseAll;
using enginetest::TestCamera;

// Hands out n clip vertices.
void Take(RenderContext* context, int n) {
    // The assertion returns from this helper alone, so after a failure the calling test still runs
    // on. The index in the message tells which vertex could not be had.
    for (int i = 0; i < n; ++i) {
        ClipVertex* vertex = nullptr;
        ASSERT_EQ(RenderContextAllocClipVertex(context, &vertex), kStatusOk) << i;
    }
}

TEST_F(ContextTest, APoolThatNeededThreeBlocksSettlesAtOneOfTheirSize) {
    // With 2048 vertices to a block, 4097 fill two blocks and take one vertex from a third, which
    // leaves the block index at 2.
    Take(context_, 2048 * 2 + 1);
    EXPECT_EQ(context_->clipBlockIndex, 2);
    ASSERT_EQ(RenderContextResetVertexPool(context_), kStatusOk);
    // The reset replaces the three blocks by one that holds them all: 3 * 2048 = 6144, although
    // only 4097 vertices were handed out.
    EXPECT_EQ(context_->clipBlockSize, 6144);
    EXPECT_EQ(context_->clipBlockIndex, 0);
    EXPECT_EQ(context_->clipBlocks[1], nullptr);
    EXPECT_EQ(context_->nextClipVertex, context_->clipBlocks[0]);
    // A frame of the same size now allocates nothing.
    RefuseAll refuse;
    // This is the full capacity of the merged block. With the allocator refusing, one request for
    // a further block would fail the assertion in Take.
    Take(context_, 6144);
    EXPECT_EQ(RenderContextResetVertexPool(context_), kStatusOk);
    EXPECT_EQ(context_->clipBlockSize, 6144);
}

TEST_F(ContextTest, HandedOutVerticesAreCleared) {
    ClipVertex* first = nullptr;
    ASSERT_EQ(RenderContextAllocClipVertex(context_, &first), kStatusOk);
    // Dirties the whole vertex, so that the zeros read below can only come from handing it out
    // again and not from fresh memory.
    std::memset(first, 0xAB, sizeof *first);
    RenderContextResetVertexPool(context_);
    ClipVertex* again = nullptr;
    ASSERT_EQ(RenderContextAllocClipVertex(context_, &again), kStatusOk);
    // The reset rewinds the pool to its first vertex. Without the same address the checks below
    // would say nothing about clearing.
    ASSERT_EQ(again, first);
    EXPECT_EQ(again->flags, 0u);
    EXPECT_EQ(again->convertedMark, 0);
    EXPECT_EQ(again->rasterIndex, 0);
    EXPECT_EQ(again->rasterTexture, nullptr);
    EXPECT_EQ(again->convertedFor, nullptr);
    EXPECT_EQ(again->flushStamp, 0u);
    // The OR of the four channels is zero only when all four are zero.
    EXPECT_EQ(again->alpha | again->blue | again->green | again->red, 0);
}

TEST_F(ContextTest, AFailedGrowthLeavesThePoolUsable) {
    // Four blocks fill the table; the fifth needs the table doubled.
    Take(context_, 2048 * 4);
    {
        // From here to the closing brace no allocation succeeds. The pool was filled before, with
        // 4 * 2048 = 8192 vertices, so the very next request needs new memory.
        RefuseAll refuse;
        ClipVertex* vertex = nullptr;
        EXPECT_EQ(RenderContextAllocClipVertex(context_, &vertex), kStatusNoMemory);
        // Neither the table nor the index may move ahead of the memory: the index still names the
        // last block that exists, block 3.
        EXPECT_EQ(context_->clipTableCapacity, 4);
        EXPECT_EQ(context_->clipBlockIndex, 3);
        // The merged block cannot be had either: the blocks stay.
        EXPECT_EQ(RenderContextResetVertexPool(context_), kStatusNoMemory);
        // The block size must go on describing the blocks that are kept. Had it already become the
        // merged size, handing out would run past the end of a block.
        EXPECT_EQ(context_->clipBlockSize, 2048);
        for (int i = 0; i < 4; ++i) EXPECT_NE(context_->clipBlocks[i], nullptr) << i;
        // The next frame fills the kept blocks again without allocating.
        Take(context_, 2048 * 4);
    }
    // The kept blocks are full once more, so this vertex needs a fifth block. With memory
    // available the table doubles from 4 to 8, and the reset can then merge five blocks into one
    // of 10240 vertices.
    ClipVertex* vertex = nullptr;
    EXPECT_EQ(RenderContextAllocClipVertex(context_, &vertex), kStatusOk);
    EXPECT_EQ(context_->clipTableCapacity, 8);
    EXPECT_EQ(RenderContextResetVertexPool(context_), kStatusOk);
    EXPECT_EQ(context_->clipBlockSize, 2048 * 5);
}

TEST_F(ContextTest, MatrixStacksDoubleWhenTheDepthReachesTheCapacity) {
    Matrix44 shift;
    Matrix44Identity(&shift);
    // Row 3 holds the translation, so pushes that are multiplied together add up in it. Eight
    // steps of 1 must read as 8 at the top.
    shift(3, 0) = 1.0f;
    for (int i = 0; i < 7; ++i) ASSERT_EQ(RenderContextPushMatrix(context_, &shift), kStatusOk);
    // Seven pushes still fit in a capacity of 8. The eighth brings the depth to 8, and the stack
    // doubles at that moment, not at the ninth push, so the depth stays below the capacity.
    EXPECT_EQ(context_->matrixCapacity, 8);
    ASSERT_EQ(RenderContextPushMatrix(context_, &shift), kStatusOk);
    EXPECT_EQ(context_->matrixCapacity, 16);
    EXPECT_EQ(context_->matrixDepth, 8);
    Matrix44* top = nullptr;
    RenderContextGetMatrix(context_, &top);
    EXPECT_EQ((*top)(3, 0), 8.0f);
}

TEST_F(ContextTest, AFailedPushChangesNothing) {
    Matrix44 shift;
    Matrix44Identity(&shift);
    shift(3, 1) = 2.0f;
    // Stops one push short of the growth point, so that the next push has to allocate.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(RenderContextPushMatrix(context_, &shift), kStatusOk);
    // A copy by value, compared bytewise later: a push that multiplied first and allocated
    // afterwards would show up here.
    Matrix44 before = context_->modelViewProjection;
    {
        RefuseAll refuse;
        EXPECT_EQ(RenderContextPushMatrix(context_, &shift), kStatusNoMemory);
    }
    EXPECT_EQ(context_->matrixDepth, 7);
    EXPECT_EQ(context_->matrixCapacity, 8);
    EXPECT_EQ(std::memcmp(&before, &context_->modelViewProjection, sizeof before), 0);
    // The seven earlier matrices are still on the stack, so a pop after the refused push works as
    // usual.
    EXPECT_EQ(RenderContextPopMatrix(context_), kStatusOk);
}

TEST_F(ContextTest, TransformModesAndInverses) {
    Matrix44* inverse = nullptr;
    // A new context keeps no inverses until a transform mode asks for them.
    EXPECT_EQ(RenderContextGetInverse(context_, &inverse), kStatusNoInverse);
    Matrix44 turn;
    Matrix44Identity(&turn);
    // A quarter turn about z with a translation: rigid.
    turn(0, 0) = 0, turn(0, 1) = 1, turn(1, 0) = -1, turn(1, 1) = 0;
    // The translation matters to the test: transposing the rotation alone would not undo it, so
    // the inverse has to carry a translation of its own.
    turn(3, 0) = 1, turn(3, 1) = 2, turn(3, 2) = 3;
    for (int mode : {1, 2}) {
        ASSERT_EQ(RenderContextSetTransformMode(context_, mode), kStatusOk);
        ASSERT_EQ(RenderContextPushMatrix(context_, &turn), kStatusOk);
        // The mode is fixed while a matrix is pushed. The pop at the end of the pass is therefore
        // needed before the next pass can set its mode.
        EXPECT_EQ(RenderContextSetTransformMode(context_, 0), kStatusMatricesPushed);
        ASSERT_EQ(RenderContextGetInverse(context_, &inverse), kStatusOk);
        Matrix44 product;
        // A matrix times its inverse is the identity. The tolerance leaves room for rounding in
        // single precision.
        Matrix44Multiply(&product, &turn, inverse);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-6f) << mode;
        EXPECT_EQ(RenderContextPopMatrix(context_), kStatusOk);
    }
    // The loop ended in mode 2, and popping the matrix does not take the mode's flag away.
    EXPECT_TRUE(context_->flags & kContextRigidInverse);
    // Back to mode 0: no inverses kept, rigid or general.
    ASSERT_EQ(RenderContextSetTransformMode(context_, 0), kStatusOk);
    EXPECT_EQ(RenderContextGetInverse(context_, &inverse), kStatusNoInverse);
    // Mode 2 is set again so that the reset has a flag to clear. Resetting the matrices drops the
    // inverse modes along with the stack.
    RenderContextSetTransformMode(context_, 2);
    RenderContextResetMatrices(context_);
    EXPECT_EQ(context_->flags & (kContextRigidInverse | kContextGeneralInverse), 0u);
}

TEST_F(ContextTest, APopWithNothingPushedChangesNothing) {
    Matrix44 before = context_->modelViewProjection;
    EXPECT_EQ(RenderContextPopMatrix(context_), kStatusUnsupported);
    EXPECT_EQ(context_->matrixDepth, 0);
    EXPECT_EQ(std::memcmp(&before, &context_->modelViewProjection, sizeof before), 0);
    Matrix44 shift;
    Matrix44Identity(&shift);
    shift(3, 2) = 5.0f;
    // A push after the refused pop shows that the depth did not slip below zero: the new top holds
    // just this shift.
    ASSERT_EQ(RenderContextPushMatrix(context_, &shift), kStatusOk);
    Matrix44* top = nullptr;
    RenderContextGetMatrix(context_, &top);
    EXPECT_EQ((*top)(3, 2), 5.0f);
}

TEST_F(ContextTest, RasterVerticesGrowBySteps) {
    // Indices are given out in order from 0, and 500 vertices exactly fill the first step of
    // capacity.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(RenderContextAllocVertex(context_), i);
    EXPECT_EQ(context_->rasterCapacity, 500);
    {
        RefuseAll refuse;
        // The return value is an index, so failure is told by -1. The count stays at 500, and the
        // next successful call hands out index 500 with none skipped.
        EXPECT_EQ(RenderContextAllocVertex(context_), -1);
        EXPECT_EQ(context_->rasterCount, 500);
    }
    EXPECT_EQ(RenderContextAllocVertex(context_), 500);
    EXPECT_EQ(context_->rasterCapacity, 1000);
}

TEST_F(ContextTest, RasterVertexIndicesStopAtSixteenBits) {
    // Indices 0 to 65535 are all that fit in 16 bits. The next request is refused whatever memory
    // there is, and leaves the count alone.
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(RenderContextAllocVertex(context_), i);
    EXPECT_EQ(RenderContextAllocVertex(context_), -1);
    EXPECT_EQ(context_->rasterCount, 65536);
}

TEST_F(ContextTest, SequenceFollowsAnotherContext) {
    RenderContext* other = nullptr;
    ASSERT_EQ(RenderContextCreate(engine_, &other), kStatusOk);
    // The top byte of a sequence is the context's slot and the low 24 bits are a count. Following
    // copies the count less one, so 41 becomes 40, under the follower's own slot.
    other->sequence = uint32_t(other->slot) << 24 | 41;
    RenderContextFollowSequence(other, context_);
    EXPECT_EQ(context_->sequence, uint32_t(context_->slot) << 24 | 40);
    // A count of 0 less one wraps to 0xFFFFFF inside the 24 bits. A plain subtraction would borrow
    // from the slot byte.
    other->sequence = uint32_t(other->slot) << 24;
    RenderContextFollowSequence(other, context_);
    EXPECT_EQ(context_->sequence, uint32_t(context_->slot) << 24 | 0xFFFFFF);
    RenderContextDestroy(other);
}

// Adds a 64 x 48 device of 16 bits, software primitives and a camera to the context. Tests start
// their own scenes, after setting the camera as they need it.
class Frames : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        device_ = std::make_unique<MemoryDevice>(engine_, kPixelTrueColour, 64, 48);
        ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
        ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        camera_.data.farDistance = 1000.0f;
        camera_.data.nearDistance = 1.0f;
    }
    void TearDown() override {
        // The device goes first: its destructor writes to the context it is attached to, which
        // must still exist then.
        device_.reset();
        ContextTest::TearDown();
    }

    std::unique_ptr<MemoryDevice> device_;
    TestCamera camera_;
    TerrainScene scene_{};
};

TEST_F(Frames, SoftwareViewportMapsToPixelCentres) {
    camera_.data.flags = kCameraViewportSet;
    // The viewport covers x 8 to 40 and y 4 to 28, wholly inside 64 x 48, so no window is needed
    // to narrow it.
    camera_.data.originX = 8, camera_.data.originY = 4;
    camera_.data.width = 32, camera_.data.height = 24;
    ASSERT_EQ(RenderContextStartScene(context_, &scene_, &camera_.node), kStatusOk);
    // Screen units are 1/32 pixel and the scale is half the extent: 16 pixels * 32 = 512 across.
    // The offset is the origin in the same units less 16, half a pixel, so 8 gives 240.
    EXPECT_EQ(camera_.data.scaleX, 32.0f * 16.0f);
    EXPECT_EQ(camera_.data.scaleY, 24.0f * 16.0f);
    EXPECT_EQ(camera_.data.offsetX, 8.0f * 32.0f - 16.0f);
    EXPECT_EQ(camera_.data.offsetY, 4.0f * 32.0f - 16.0f);
    EXPECT_TRUE(camera_.data.flags & kCameraScreenMapped);
    EXPECT_FALSE(camera_.data.flags & kCameraWindow);  // inside the surface
    EXPECT_TRUE(context_->flags & kContextInScene);
    ASSERT_EQ(RenderContextEndScene(context_), kStatusOk);
    EXPECT_FALSE(context_->flags & kContextInScene);
}

TEST_F(Frames, ANewCameraTakesTheWholeDevice) {
    // The camera's flags are 0 here, so the start of the scene fills in the viewport and marks it
    // as set.
    ASSERT_EQ(RenderContextStartScene(context_, &scene_, &camera_.node), kStatusOk);
    EXPECT_TRUE(camera_.data.flags & kCameraViewportSet);
    EXPECT_EQ(camera_.data.width, 64u);
    EXPECT_EQ(camera_.data.height, 48u);
    EXPECT_EQ(camera_.data.offsetX, -16.0f);
    RenderContextEndScene(context_);
}

TEST_F(Frames, AViewportBeyondTheSurfaceIsNarrowedByTheWindow) {
    camera_.data.flags = kCameraViewportSet;
    // The viewport spans x -16 to 48 and y 24 to 72. The surface cuts a quarter off its left and
    // the lower half off, so the window runs from -0.5 to 1 across and from -1 to 0 down.
    camera_.data.originX = -16, camera_.data.originY = 24;
    camera_.data.width = 64, camera_.data.height = 48;
    ASSERT_EQ(RenderContextStartScene(context_, &scene_, &camera_.node), kStatusOk);
    ASSERT_TRUE(camera_.data.flags & kCameraWindow);
    // Visible: x from 16/64 to 1, y from 0 to 24/48; stored as 2f - 1.
    EXPECT_FLOAT_EQ(camera_.data.windowX0, 2.0f * (16.0f / 64.0f) - 1.0f);
    EXPECT_FLOAT_EQ(camera_.data.windowX1, 1.0f);
    EXPECT_FLOAT_EQ(camera_.data.windowY0, -1.0f);
    EXPECT_FLOAT_EQ(camera_.data.windowY1, 2.0f * (24.0f / 48.0f) - 1.0f);
    EXPECT_TRUE(camera_.data.flags & kCameraScreenMapped);
    RenderContextEndScene(context_);
}

TEST_F(Frames, AnExplicitFrameKeepsItsFogUntilTheSceneEnds) {
    EngineColour day{7, 10, 20, 30};
    uint8_t dayTable[16] = {};
    RenderContextSetFogTable(context_, dayTable);
    RenderContextSetFog(context_, &day, 300.0f);
    // The frame begun below takes no camera argument and writes its far distance into the current
    // one, so the camera has to be set first.
    ASSERT_EQ(RenderContextSetCamera(context_, &camera_.node), kStatusOk);

    EngineColour haze{9, 1, 2, 3};
    uint8_t hazeTable[16] = {};
    ASSERT_EQ(RenderContextBeginFrame(context_, &scene_, &haze, hazeTable, 500.0f, 250.0f, 0), kStatusOk);
    EXPECT_TRUE(context_->flags & kContextExplicitFrame);
    EXPECT_EQ(context_->fogTable, hazeTable);
    EXPECT_EQ(context_->fogDistance, 250.0f);
    EXPECT_EQ(context_->inverseFogDistance, 1.0f / 250.0f);
    EXPECT_EQ(camera_.data.farDistance, 500.0f);

    // A second begin in the same frame changes nothing.
    EngineColour other{1, 1, 1, 1};
    uint8_t otherTable[16] = {};
    // The call still answers ok, and its fog, far distance and last argument of 1 are all ignored.
    // Were the surface cleared to this colour, the first pixel would not stay 0.
    EXPECT_EQ(RenderContextBeginFrame(context_, &scene_, &other, otherTable, 900.0f, 10.0f, 1), kStatusOk);
    EXPECT_EQ(context_->fogTable, hazeTable);
    EXPECT_EQ(context_->fogColour.index, 9);
    EXPECT_EQ(camera_.data.farDistance, 500.0f);
    EXPECT_EQ(device_->pixels[0], 0);  // no clear

    ASSERT_EQ(RenderContextStartScene(context_, &scene_, &camera_.node), kStatusOk);
    // Ending the scene ends the explicit frame too and brings back the day's table, colour and
    // distance, with the reciprocal to match.
    ASSERT_EQ(RenderContextEndScene(context_), kStatusOk);
    EXPECT_FALSE(context_->flags & kContextExplicitFrame);
    EXPECT_EQ(context_->fogTable, dayTable);
    EXPECT_EQ(context_->fogColour.index, 7);
    EXPECT_EQ(context_->fogDistance, 300.0f);
    EXPECT_EQ(context_->inverseFogDistance, 1.0f / 300.0f);
    EXPECT_TRUE(context_->flags & kContextFogActive);
    // The context holds the address of a table on this function's stack and lives until TearDown,
    // so the pointer is dropped before the table goes.
    context_->fogTable = nullptr;
}

TEST_F(Frames, TheSavedFogMayBeNone) {
    ASSERT_EQ(RenderContextSetCamera(context_, &camera_.node), kStatusOk);
    EngineColour haze{9, 1, 2, 3};
    // No fog was set beforehand, so the state to restore is fog switched off. The frame's own fog
    // needs no table to be active.
    ASSERT_EQ(RenderContextBeginFrame(context_, &scene_, &haze, nullptr, 500.0f, 250.0f, 0), kStatusOk);
    EXPECT_TRUE(context_->flags & kContextFogActive);
    ASSERT_EQ(RenderContextStartScene(context_, &scene_, &camera_.node), kStatusOk);
    ASSERT_EQ(RenderContextEndScene(context_), kStatusOk);
    EXPECT_FALSE(context_->flags & kContextFogActive);
}

TEST_F(Frames, AlternateFogIsSwappedOutsideAnExplicitFrame) {
    EngineColour main{1, 0, 0, 0}, alternate{2, 0, 0, 0};
    RenderContextSetFog(context_, &main, 100.0f);
    RenderContextSetAlternateFog(context_, &alternate, 40.0f);
    EXPECT_TRUE(context_->flags & kContextAlternateFog);
    // A swap exchanges colour and distance together and renews the reciprocal. A second swap
    // brings the main fog back.
    ASSERT_EQ(RenderContextSwapFog(context_), kStatusOk);
    EXPECT_EQ(context_->fogColour.index, 2);
    EXPECT_EQ(context_->fogDistance, 40.0f);
    EXPECT_EQ(context_->inverseFogDistance, 1.0f / 40.0f);
    RenderContextSwapFog(context_);
    EXPECT_EQ(context_->fogColour.index, 1);
    RenderContextSetFlags(context_, kContextFogAll);
    // With the fog-all flag set, the swap leaves the main fog in place.
    RenderContextSwapFog(context_);
    EXPECT_EQ(context_->fogColour.index, 1);
}

}  // namespace
