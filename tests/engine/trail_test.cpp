/*
 * Drives a particle trail through the placement pass and inspects what it queues and what it
 * keeps. A test moves the owner node, then runs a frame, which advances a fake clock so that the
 * trail may emit a segment and build ribbons and puffs into the scene's frame list. The clock is
 * one static value shared by the tests and put back before each. Lifetime tests count live
 * allocations, because a trail can outlive its owner on an anchor node until its segments have run
 * out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/lod.h"
#include "engine/material.h"
#include "engine/sceneseam.h"
#include "engine/trail.h"
#include "platform/random.h"
#include "tests/engine/failalloc.h"
#include "tests/engine/sortfixture.h"

namespace {

using enginetest::FailingAllocator;
using enginetest::SortScene;

// Returns a reference so that the fixture can set and advance the time, while Clock offers the
// same value in the form the scene's clock setter takes.
uint32_t& Now() {
    static uint32_t now = 0;
    return now;
}
uint32_t Clock() { return Now(); }

// A trail behind a node that the test moves, drawn by the placement pass of
// frames 16 ms apart; the frame's nodes stay queued until the next frame.
class Trails : public SortScene {
protected:
    void SetUp() override {
        SortScene::SetUp();
        // The static outlives a single test, so each one must start it again.
        Now() = 1000;
        TerrainSceneSetClock(scene_, &Clock);
        context_->cameraNode = camera_;
        ribbon_.colour = EngineColour{0, 100, 50, 200};
        ribbons_[0] = &ribbon_;
        puffs_[0] = &puff_;
    }

    // The trail is attached last, once ring, interval, width and material are in place. The caller
    // gets the owner through ownerOut and must destroy it where allocations are counted.
    ParticleSystem* MakeTrail(SceneNode** ownerOut, int32_t capacity, uint32_t interval = 1) {
        SceneNode* owner = Box(0, 100, 0, 1.0f);
        ParticleSystem* trail = nullptr;
        EXPECT_EQ(ParticleSystemCreate(&trail), kStatusOk);
        EXPECT_EQ(ParticleSystemSetCapacity(trail, capacity), kStatusOk);
        ParticleSystemSetInterval(trail, interval);
        ParticleSystemSetWidth(trail, 10.0f);
        ParticleSystemSetMaterials(trail, 1, ribbons_);
        ParticleSystemAttach(trail, owner);
        *ownerOut = owner;
        return trail;
    }

    void Move(SceneNode* owner, double x, double y, double z) {
        const double p[3] = {x, y, z};
        NodeSetPosition(owner, p);
    }

    // The old nodes leave the list before placement queues new ones, so counts taken afterwards
    // belong to one frame. A failed ASSERT returns only from this helper; the calling test goes
    // on.
    void Frame(uint32_t ms = 16) {
        Now() += ms;
        TerrainSceneClearFrameNodes(scene_);
        RenderContextResetVertexPool(context_);
        ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    }

    // The queued trail nodes by triangle count: 6 a ribbon, 2 a puff.
    std::vector<const TriangleListData*> FrameLists(int32_t triangles) const {
        // The cast does not check the node's type, so the frame list may hold only triangle-list
        // nodes. The pointers are good until the next Frame.
        std::vector<const TriangleListData*> lists;
        for (SceneNode* n = scene_->frameNodes; n; n = n->sceneLink.next) {
            const auto* list = static_cast<const TriangleListData*>(n->typeData);
            if (list->count == triangles) lists.push_back(list);
        }
        return lists;
    }
    int FrameNodeCount() const {
        int count = 0;
        for (SceneNode* n = scene_->frameNodes; n; n = n->sceneLink.next) ++count;
        return count;
    }

    Material ribbon_{};
    Material puff_{};
    Material* ribbons_[1] = {};
    Material* puffs_[1] = {};
};

// Each frame lasts 16 ms against an interval of 1 ms, yet gives one step: a late trail does not
// catch up on missed intervals.
TEST_F(Trails, TheFirstUpdateEmitsAndOneMillisecondGivesOneSegmentAFrame) {
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 64);
    for (int i = 0; i < 10; ++i) {
        Move(owner, 10.0 * i, 100, 0);
        Frame();
        EXPECT_EQ(trail->steps, uint32_t(i + 1));
        EXPECT_EQ(trail->live, i + 1);
    }
    // Nine ribbons join the ten segments, every node on the frame's list
    // and every vertex reference set.
    EXPECT_EQ(FrameLists(6).size(), 9u);
    for (const TriangleListData* list : FrameLists(6)) {
        EXPECT_EQ(list->material, &ribbon_);
        // Six triangles of three vertices make 18 references.
        for (int k = 0; k < 18; ++k) EXPECT_NE(list->triangles[k], nullptr);
    }
    // The fixture's material starts with its flags zeroed, so these bits come from the trail's own
    // work.
    EXPECT_TRUE(ribbon_.flags & 0x200000 && ribbon_.flags & 0x400000 && ribbon_.flags & 0x800000);
}

TEST_F(Trails, AStillOwnersTrailIsGoneAfterAsManyStepsAsItHadSegments) {
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 64);
    constexpr int kSegments = 12;
    for (int i = 0; i < kSegments; ++i) {
        Move(owner, 10.0 * i, 100, 0);
        Frame();
    }
    ASSERT_EQ(trail->live, kSegments);
    Frame();
    EXPECT_EQ(trail->live, kSegments - 1);  // the new segment dropped, the oldest gone
    EXPECT_GT(FrameNodeCount(), 0);
    // Together with the frame above this makes twelve still frames for twelve segments, after
    // which nothing may be queued.
    for (int i = 2; i <= kSegments; ++i) {
        Frame();
        EXPECT_LT(trail->live, kSegments) << i;
    }
    EXPECT_EQ(FrameNodeCount(), 0);
    // Moving again starts it anew.
    Move(owner, 200, 100, 0);
    // A ribbon needs two segments, so the first move alone is not expected to draw; the second one
    // is.
    Frame();
    Move(owner, 210, 100, 0);
    Frame();
    EXPECT_GT(FrameNodeCount(), 0);
}

TEST_F(Trails, AFullRingOverwritesItsOldestAndTakesTheEmissionInterval) {
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 8, 20);
    // Until the ring is full the interval in force is 1 ms: a step a frame.
    for (int i = 0; i < 12; ++i) {
        Move(owner, 10.0 * i, 100, 0);
        Frame();
    }
    EXPECT_EQ(trail->live, 8);
    EXPECT_TRUE(trail->flags & kTrailRingFull);
    EXPECT_EQ(trail->currentInterval, 20u);
    // Eight live segments have consecutive step numbers, so the ends differ by seven.
    EXPECT_EQ(trail->tail->step, trail->head->step - 7);
    uint32_t steps = trail->steps;
    Move(owner, 130, 100, 0);
    // These checks rely on the loop's last frame having made a step: 16 ms later the interval of
    // 20 has not passed, 32 ms later it has. Changing the loop's length can shift that.
    Frame(16);
    EXPECT_EQ(trail->steps, steps);  // 16 ms of 20
    Frame(16);
    EXPECT_EQ(trail->steps, steps + 1);
}

TEST_F(Trails, NoRibbonCrossesTheSeamAndAPuffClosesIt) {
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 64);
    ParticleSystemSetPuffMaterials(trail, 1, puffs_);
    // Collected over all frames, since the puff need not be there in the last one.
    bool puffed = false;
    for (int i = 0; i < 12; ++i) {
        // The owner goes from 4995 to 5015 between the sixth and seventh frame, so exactly one
        // pair of neighbouring segments straddles the seam.
        Move(owner, 4895.0 + 20.0 * i, 100, 0);  // across x = 5000, half the world from the eye
        Frame();
        for (const TriangleListData* list : FrameLists(6)) {
            // A ribbon joined across the seam would stretch over nearly the whole world in x,
            // while a proper one spans about 20 units plus its width.
            float low = 1e9f, high = -1e9f;
            for (int k = 0; k < 18; ++k) {
                low = std::fmin(low, list->triangles[k]->x);
                high = std::fmax(high, list->triangles[k]->x);
            }
            EXPECT_LT(high - low, 5000.0f) << i;
        }
        for (const TriangleListData* list : FrameLists(2)) puffed = puffed || list->material == &puff_;
    }
    EXPECT_TRUE(puffed);
    // Twelve segments have eleven joins and one of them crosses the seam, so ten ribbons are
    // possible; eight leaves some slack.
    EXPECT_GE(FrameLists(6).size(), 8u);
}

TEST_F(Trails, TheEyeInsideBeginsOneFrameInTheSmokeColour) {
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 64);
    ParticleSystemSetWrap(trail, 0);  // the exact test
    uint8_t table[16 * 256] = {};
    ParticleSystemSetColourTable(trail, table);
    // Reads the first number of the sequence, then seeds again so that the trail draws the same
    // one. Another draw in between would spoil the expected values below.
    platform::SeedRandom(7);
    const int r = platform::Random();
    platform::SeedRandom(7);
    // Along x past the eye at the origin, one unit above it: depth 1 of a
    // radius of 5.
    for (int i = 0; i < 3; ++i) {
        // The owner stands at x = -30, -10 and 10, so the last segment passes over the eye. The
        // trail's width of 10 gives the radius of 5.
        Move(owner, -30.0 + 20.0 * i, 0, 1);
        Frame();
    }
    ASSERT_TRUE(context_->flags & kContextExplicitFrame);
    // The random part is scaled by 1/25, so for r from 0 to 32767 c runs from 0.5 to 0.52. The far
    // distance is then 500 to 520 and the fog distance twice that. At c = 0.5 the ribbon's blue
    // 100, green 50 and red 200 become 50, 25 and 100.
    const float c = (float(r) / 32767.0f * (1.0f / 25.0f) + 1.0f) * 0.5f;
    EXPECT_FLOAT_EQ(context_->cameraData->farDistance, c * 1000.0f);
    EXPECT_FLOAT_EQ(context_->fogDistance, 2.0f * c * 1000.0f);
    EXPECT_EQ(context_->fogColour.index, 255);
    EXPECT_EQ(context_->fogColour.blue, int(100 * (1.0f - c)));
    EXPECT_EQ(context_->fogColour.green, int(50 * (1.0f - c)));
    EXPECT_EQ(context_->fogColour.red, int(200 * (1.0f - c)));
    // No trail geometry is left or built in that frame.
    EXPECT_EQ(FrameNodeCount(), 0);
    // The trail has left the context inside a frame it began, so the test has to end it.
    RenderContextEndScene(context_);
}

TEST_F(Trails, LevelTwoBuildsEveryFourthSlotWithHeadTailAndDeadNeighbours) {
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 64);
    ParticleSystemSetLodFactor(trail, 1.0f);
    uint32_t levels[1] = {2};
    // A one-entry table whose entry and last level are both 2, to make the trail use level 2.
    TerrainLodTables tables{};
    tables.list = levels;
    tables.length = 1;
    tables.last = 2;
    context_->lodTables = &tables;
    for (int i = 0; i < 40; ++i) {
        Move(owner, 10.0 * i, 100, 0);
        Frame();
    }
    // The tables live on this function's stack, so the context must let go of them before it
    // returns.
    context_->lodTables = nullptr;
    ASSERT_EQ(trail->live, 40);
    int thinned = 0;
    // Goes from the oldest segment toward the newest, wrapping at the ring's end; the head itself
    // is not visited.
    for (TrailSegment* s = trail->tail; s != trail->head; s = s + 1 == trail->ring + trail->capacity ? trail->ring : s + 1) {
        int32_t slot = int32_t(s - trail->ring);
        int32_t age = int32_t(trail->steps - s->step);
        // Counts from the tail: with 40 live the oldest has age 39 and k = 0, so k < 2 names the
        // two oldest segments.
        int32_t k = trail->live - age - 1;
        TrailSegment* next = s + 1 == trail->ring + trail->capacity ? trail->ring : s + 1;
        // Level 2 keeps one slot in 2^2 = 4. The slot number decides, not the age, so a segment
        // keeps its choice while the trail moves on.
        bool kept = slot % 4 == 0 || s == trail->tail || k < 2 || next->step == 0;
        EXPECT_EQ(s->result != kTrailSkip, kept) << slot;
        thinned += !kept;
    }
    // Of the 39 segments visited about ten sit on a fourth slot, which leaves some 28 thinned.
    EXPECT_GT(thinned, 20);
}

// The first release moves the trail from its owner to a node of its own pool, which joins the
// scene's objects; the second marks that anchor for removal and the next frame carries it out.
// After that frame trail and anchor are only addresses and must not be read.
TEST_F(Trails, ReleaseKeepsAnAnchorAndReleasingAgainFreesIt) {
    FailingAllocator allocator;
    const int baseline = allocator.live();
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 64);
    for (int i = 0; i < 10; ++i) {
        Move(owner, 10.0 * i, 100, 0);
        Frame();
    }
    ASSERT_EQ(ParticleSystemRelease(trail), kStatusOk);
    EXPECT_EQ(owner->effect, nullptr);
    SceneNode* anchor = trail->owner;
    ASSERT_NE(anchor, owner);
    EXPECT_EQ(anchor, trail->pool[0]);
    EXPECT_EQ(anchor->effect, trail);
    EXPECT_EQ(scene_->objects, anchor);
    EXPECT_TRUE(trail->flags & kTrailOrphaned);
    // It keeps drawing from the anchor, a segment shorter each step.
    Frame();
    EXPECT_EQ(trail->live, 9);
    EXPECT_GT(FrameNodeCount(), 0);
    ASSERT_EQ(ParticleSystemRelease(trail), kStatusOk);
    EXPECT_TRUE(anchor->options & kNodeRemovalPending);
    Frame();
    EXPECT_NE(scene_->objects, anchor);
    EXPECT_EQ(FrameNodeCount(), 0);
    // Release cut the tie between the two, so the owner is still the test's to destroy.
    NodeDestroy(owner);
    EXPECT_EQ(allocator.live(), baseline);
}

TEST_F(Trails, AnOrphanFadesOutByItselfAndADestroyedOwnerOrphansItsTrail) {
    FailingAllocator allocator;
    const int baseline = allocator.live();
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 16);
    for (int i = 0; i < 6; ++i) {
        Move(owner, 10.0 * i, 100, 0);
        Frame();
    }
    NodeDestroy(owner);
    ASSERT_TRUE(trail->flags & kTrailOrphaned);
    // Six segments need six steps to run out; two spare frames let the anchor go as well.
    for (int i = 0; i < 8; ++i) Frame();
    // Nodes queued by the last frame stay in the list until it is cleared, so this comes before
    // the count.
    TerrainSceneClearFrameNodes(scene_);
    EXPECT_EQ(scene_->objects, nullptr);
    EXPECT_EQ(allocator.live(), baseline);
}

TEST_F(Trails, NoAllocationPerFrameAfterWarmUp) {
    FailingAllocator allocator;
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 32);
    ParticleSystemSetPuffMaterials(trail, 1, puffs_);
    ParticleSystemSetFadeAge(trail, 20);
    // Forty frames fill the ring of 32 and go on to overwrite, so the measured frames below run in
    // the steady state, with puffs and fading in use.
    for (int i = 0; i < 40; ++i) {
        Move(owner, 10.0 * i, 100, std::sin(i * 0.3) * 5.0);
        Frame();
    }
    const int made = allocator.made();
    for (int i = 40; i < 80; ++i) {
        Move(owner, 10.0 * i, 100, std::sin(i * 0.3) * 5.0);
        Frame();
    }
    EXPECT_EQ(allocator.made(), made);
    EXPECT_EQ(trail->live, 32);
    TerrainSceneClearFrameNodes(scene_);
    NodeDestroy(owner);
    // Lets the orphaned trail run out while the counting allocator is still in scope. The bound
    // ends the loop even if the scene never empties.
    for (int i = 0; i < 40 && scene_->objects; ++i) Frame();
    TerrainSceneClearFrameNodes(scene_);
}

TEST_F(Trails, AnIntervalOfZeroAndACapacityOfThreeRunClean) {
    SceneNode* owner = nullptr;
    // An interval of 0 is raised to 1, and a ring of three gets no node pool. Ribbons must still
    // be built.
    ParticleSystem* trail = MakeTrail(&owner, 3, 0);
    EXPECT_EQ(trail->interval, 1u);
    EXPECT_EQ(trail->poolCapacity, 0);
    for (int i = 0; i < 10; ++i) {
        Move(owner, 10.0 * i, 100, 0);
        Frame(i % 2);  // no time at all every other frame
    }
    EXPECT_EQ(trail->live, 3);
    EXPECT_GE(FrameLists(6).size(), 1u);
}

// The anchor comes from the pool, and a capacity of three has none, so one release frees the trail
// at once. The trail pointer is dead from there on.
TEST_F(Trails, ReleaseWithoutAPoolNodeFreesAtOnce) {
    FailingAllocator allocator;
    const int baseline = allocator.live();
    SceneNode* owner = nullptr;
    ParticleSystem* trail = MakeTrail(&owner, 3);
    SceneNode* head = scene_->objects;
    ASSERT_EQ(ParticleSystemRelease(trail), kStatusOk);
    EXPECT_EQ(owner->effect, nullptr);
    EXPECT_EQ(scene_->objects, head);  // no anchor
    NodeDestroy(owner);
    EXPECT_EQ(allocator.live(), baseline);
}

TEST_F(Trails, ACapacityThatCannotBeHadLeavesATrailThatBuildsNothing) {
    // Refusing at 0 fails the first allocation of the resize; at 1 the first succeeds and the
    // second fails, so what was already obtained has to be given back too.
    for (int refused : {0, 1}) {
        FailingAllocator allocator;
        const int baseline = allocator.live();
        SceneNode* owner = nullptr;
        ParticleSystem* trail = MakeTrail(&owner, 8);  // a ring and a pool to give up
        allocator.RefuseFromNow(refused);
        EXPECT_EQ(ParticleSystemSetCapacity(trail, 16), kStatusNoMemory) << refused;
        // The old ring and pool do not survive the failed resize: the trail ends with neither,
        // rather than with its former eight.
        EXPECT_EQ(trail->capacity, 0);
        EXPECT_EQ(trail->poolCapacity, 0);
        allocator.RefuseFromNow(-1);
        Move(owner, 10, 100, 0);
        Frame();
        EXPECT_EQ(FrameNodeCount(), 0);
        NodeDestroy(owner);
        EXPECT_EQ(allocator.live(), baseline) << refused;
    }
}

// Moves the point of failure one allocation further on each pass. Setter results are ignored on
// purpose, as any of them may fail, but Frame still demands that placement succeeds with whatever
// the trail managed to get.
TEST_F(Trails, EveryRefusedAllocationLeavesNothingBehind) {
    for (int refused = 0; refused < 24; ++refused) {
        FailingAllocator allocator(refused);
        SceneNode* owner = nullptr;
        // Without an owner there is nothing to attach or clean up, so the pass ends here.
        if (NodeCreate(kNodeGeometry, &owner) != kStatusOk) continue;
        TerrainSceneAddNode(scene_, owner);
        ParticleSystem* trail = nullptr;
        if (ParticleSystemCreate(&trail) == kStatusOk) {
            ParticleSystemSetCapacity(trail, 8);
            ParticleSystemSetWidth(trail, 10.0f);
            ParticleSystemSetPuffMaterials(trail, 1, puffs_);
            ParticleSystemAttach(trail, owner);
        }
        for (int i = 0; i < 6; ++i) {
            Move(owner, 10.0 * i, 100, 0);
            Frame();
        }
        NodeDestroy(owner);
        // Twelve frames are more than the six segments need to run out.
        for (int i = 0; i < 12 && scene_->objects; ++i) Frame();
        TerrainSceneClearFrameNodes(scene_);
        EXPECT_EQ(allocator.live(), 0) << refused;
    }
}

}  // namespace
