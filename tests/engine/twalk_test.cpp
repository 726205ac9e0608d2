// The terrain walk over the data-set world, through recording terrain slots.
#include <map>
#include <set>
#include <tuple>

#include "engine/occluder.h"
#include "platform/user.h"
#include "raster/enginemem.h"
#include "tests/engine/walkfixture.h"

namespace enginetest {
namespace {

// Open ground away from the plateau, ridge and hills; and the ridge.
constexpr double kFlatX = 6500.0, kFlatY = 7400.0;
constexpr double kRidgeX = 9990.0, kRidgeY = 8800.0;

std::set<int32_t> Levels(const WalkRecorder& r) {
    std::set<int32_t> levels;
    for (const RecordedFan& f : r.fans) levels.insert(f.level);
    return levels;
}

TEST_F(WalkWorld, GroundFillsTheViewOnceAcrossLevelTransitions) {
    struct Spot {
        double x, y;
    };
    for (Spot at : {Spot{kFlatX, kFlatY}, Spot{kRidgeX, kRidgeY}, Spot{12500.0, 8180.0}}) {
        for (float heading = 0.0f; heading < 360.0f; heading += 22.5f) {
            SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y << " heading " << heading);
            Place(at.x, at.y, 400.0, heading, -45.0f);
            ASSERT_EQ(Frame(), kStatusOk);
            EXPECT_GE(Levels(recorder_).size(), 3u);
            std::vector<int> count = Coverage(recorder_.triangles, kWidth, kHeight);
            int gaps = 0, overlaps = 0;
            for (int c : count) gaps += c == 0, overlaps += c > 1;
            EXPECT_EQ(gaps, 0);
            EXPECT_EQ(overlaps, 0);
        }
    }
}

TEST_F(WalkWorld, OverHillsAndTheRidgeTheNearGroundHasNoCrack) {
    struct Spot {
        double x, y, z;
    };
    // Hills, the ridge, the plateau's ramp and the page stored at 65 samples.
    for (Spot at : {Spot{4000.0, 13500.0, 800.0}, Spot{9400.0, 8000.0, 600.0}, Spot{3900.0, 1500.0, 900.0},
                    Spot{12500.0, 3600.0, 700.0}}) {
        for (float heading = 10.0f; heading < 360.0f; heading += 40.0f) {
            SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y << " heading " << heading);
            Place(at.x, at.y, at.z, heading, -20.0f);
            ASSERT_EQ(Frame(), kStatusOk);
            std::vector<int> count = Coverage(recorder_.triangles, kWidth, kHeight);
            // The lower half of the view is ground well inside the far distance.
            int gaps = 0;
            for (size_t i = count.size() / 2; i < count.size(); ++i) gaps += count[i] == 0;
            EXPECT_EQ(gaps, 0);
        }
    }
}

TEST_F(WalkWorld, MovedOneWorldPeriodTheTrianglesStayWithinAThirtySecondOfAPixel) {
    const double period = 16000.0;
    Place(kRidgeX, kRidgeY, 500.0, 30.0f, -30.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    std::vector<RecordedTriangle> first = recorder_.triangles;
    ASSERT_FALSE(first.empty());
    for (auto shift : {std::pair{period, 0.0}, std::pair{0.0, -period}, std::pair{-3 * period, 2 * period}}) {
        Place(kRidgeX + shift.first, kRidgeY + shift.second, 500.0, 30.0f, -30.0f);
        ASSERT_EQ(Frame(), kStatusOk);
        ASSERT_EQ(recorder_.triangles.size(), first.size());
        float worst = 0.0f;
        for (size_t i = 0; i < first.size(); ++i)
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 2; ++c)
                    worst = std::max(worst, std::fabs(first[i].screen[k][c] - recorder_.triangles[i].screen[k][c]));
        EXPECT_LE(worst, 1.0f);  // screen units are 1/32 pixel
    }
}

// Every sample of a page copy has one vertex a frame; copies across an
// edge carry the texture coordinate of the edge axis mirrored; and every
// fan keeps to its cursor's neighbourhood (no vertex of another copy).
void ExpectOneVertexPerSample(const WalkRecorder& r) {
    std::map<std::tuple<float, float, float, float>, const void*> bySample;
    std::map<std::pair<float, float>, std::map<const void*, const ClipVertex*>> byPoint;
    int far = 0;
    for (const RecordedFan& f : r.fans) {
        for (int32_t i = 0; i < f.count; ++i) {
            const ClipVertex* v = &f.vertices[i];
            auto [it, fresh] = bySample.emplace(std::tuple{v->x, v->y, v->u, v->v}, f.ids[i]);
            EXPECT_TRUE(fresh || it->second == f.ids[i]) << "sample at " << v->x << ", " << v->y << " made twice";
            byPoint[{v->x, v->y}].emplace(f.ids[i], v);
            if (std::fabs(v->x - f.x) > 2.5f * f.cell || std::fabs(v->y - f.y) > 2.5f * f.cell) ++far;
        }
    }
    EXPECT_EQ(far, 0);
    int shared = 0;
    for (const auto& [point, vertices] : byPoint) {
        if (vertices.size() < 2) continue;
        ++shared;
        const ClipVertex* a = vertices.begin()->second;
        for (const auto& [id, b] : vertices) {
            bool u = a->u == b->u || a->u == 1.0f - b->u;
            bool v = a->v == b->v || a->v == 1.0f - b->v;
            EXPECT_TRUE(u && v);
            EXPECT_TRUE(a->u == 0.0f || a->u == 1.0f || a->v == 0.0f || a->v == 1.0f);
        }
    }
    EXPECT_GT(shared, 0);
}

TEST_F(WalkWorld, NoPageCopySampleIsProjectedTwiceAFrame) {
    for (float heading : {10.0f, 100.0f, 190.0f, 280.0f}) {
        SCOPED_TRACE(heading);
        Place(kFlatX - 480.0, kFlatY + 400.0, 300.0, heading, -35.0f);
        ASSERT_EQ(Frame(), kStatusOk);
        ExpectOneVertexPerSample(recorder_);
    }
}

TEST_F(WalkWorld, APageSeenAtTwoCopiesKeepsTheirVerticesApart) {
    // Far enough to see round the world: pages come twice.
    CameraSetProjection(camera_, 60.0f, 4.0f / 3.0f, 1.0f, 40000.0f);
    Place(kFlatX, kFlatY, 4000.0, 45.0f, -12.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    std::map<std::pair<int, int>, std::set<std::pair<int, int>>> copies;
    for (const RecordedFan& f : recorder_.fans) {
        double x = f.x + kFlatX, y = f.y + kFlatY;
        int column = int(std::floor(x / 1000.0)), row = int(std::floor(y / 1000.0));
        copies[{((column % 16) + 16) % 16, ((row % 16) + 16) % 16}].insert({column, row});
    }
    size_t twice = 0;
    for (const auto& [page, seen] : copies) twice += seen.size() > 1;
    ASSERT_GT(twice, 0u);
    ExpectOneVertexPerSample(recorder_);
}

TEST_F(WalkWorld, EveryTriangleHasOneScreenWindingInAllEightOctants) {
    std::set<int32_t> octants;
    for (float heading = 22.5f; heading < 360.0f; heading += 45.0f) {
        SCOPED_TRACE(heading);
        Place(kFlatX, kFlatY, 400.0, heading, -50.0f);
        ASSERT_EQ(Frame(), kStatusOk);
        ASSERT_FALSE(recorder_.fans.empty());
        octants.insert(recorder_.fans.front().octant);
        int positive = 0, negative = 0, groundNegative = 0;
        for (const RecordedTriangle& t : recorder_.triangles) {
            double a = Area2(t.screen);
            positive += a > 0.0, negative += a < 0.0;
            groundNegative += Area2(t.ground) < 0.0;
        }
        // Seen from above, a clockwise triangle on the ground.
        EXPECT_EQ(groundNegative, int(recorder_.triangles.size()));
        EXPECT_TRUE(positive == 0 || negative == 0) << positive << " / " << negative;
        EXPECT_GT(positive + negative, 0);
    }
    EXPECT_EQ(octants.size(), 8u);
}

TEST_F(WalkWorld, AStraightDownViewWalksPlusXAndPlusYInRowsOfConstantY) {
    Place(kFlatX, kFlatY, 600.0, 0.0f, -90.0f);
    const float down[3] = {0.0f, 0.0f, -1.0f}, north[3] = {0.0f, 1.0f, 0.0f};
    Look(down, north);
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_FALSE(recorder_.fans.empty());
    EXPECT_EQ(recorder_.fans.front().octant, 7);
    // A diagonal view also walks in rows of constant y.
    Place(kFlatX, kFlatY, 600.0, 45.0f, -40.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_FALSE(recorder_.fans.empty());
    EXPECT_EQ(recorder_.fans.front().octant, 4);
}

TEST_F(WalkWorld, AViewOfTheSkyDrawsNoCellAndEndsWell) {
    Place(kFlatX, kFlatY, 3000.0, 0.0f, 60.0f);
    EXPECT_EQ(Frame(), kStatusOk);
    EXPECT_TRUE(recorder_.fans.empty());
}

TEST_F(WalkWorld, RowLevelsNeverRiseAndAFinerRowHalvesTheStep) {
    Place(kFlatX, kFlatY, 300.0, 70.0f, -20.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    // The frame leaves its frustum in the context: walk the rows again.
    TerrainBuildFootprint(context_, scene_);
    TerrainRow row{};
    ASSERT_EQ(TerrainWalkStart(context_, scene_, &row), kStatusOk);
    int r = row.major ? 1 : 0;
    uint32_t level = row.level;
    float coordinate = row.current[r];
    int rows = 1, drops = 0;
    while (TerrainWalkNextRow(context_, scene_, &row) == kStatusOk) {
        ++rows;
        EXPECT_LE(row.level, level);
        drops += row.level < level;
        float cell = scene_->pageSize / float((scene_->samples - 1) >> row.level);
        EXPECT_NEAR(std::fabs(row.current[r] - coordinate), cell, 1e-2f);
        // Far to near, against the view.
        EXPECT_GT((row.current[r] - coordinate) * float(r == 0 ? row.directionX : row.directionY), 0.0f);
        level = row.level;
        coordinate = row.current[r];
    }
    EXPECT_GT(rows, 10);
    EXPECT_GE(drops, 2);
}

TEST_F(WalkWorld, CellsComeAsPlainWidenedAndTransitionFans) {
    std::map<int32_t, int> counts;
    for (float heading : {15.0f, 120.0f, 220.0f, 300.0f}) {
        Place(kFlatX, kFlatY, 300.0, heading, -30.0f);
        ASSERT_EQ(Frame(), kStatusOk);
        for (const RecordedFan& f : recorder_.fans) {
            ++counts[f.count];
            bool transition = f.cursorFlags & (kCursorFiner | kCursorCoarser);
            if (transition) {
                EXPECT_TRUE(f.count == 8 || f.count == 9);
                // The first outer vertex closes the fan.
                EXPECT_EQ(f.ids[1], f.ids[f.count - 1]);
            } else if (f.count == 5) {
                // Three triangles round the current sample, the cell twice
                // as long on the walking axis.
                EXPECT_TRUE(f.cursorFlags & kCursorWideCell);
                float along = f.alongX ? f.vertices[1].x - f.vertices[4].x : f.vertices[1].y - f.vertices[4].y;
                EXPECT_NEAR(std::fabs(along), 2.0f * f.cell, 1e-2f);
            } else {
                EXPECT_EQ(f.count, 4);
            }
        }
    }
    for (int32_t n : {4, 5, 8, 9}) EXPECT_GT(counts[n], 0) << n;
    EXPECT_EQ(counts.size(), 4u);
}

// A window whose procedure cancels the scene's render.
TerrainScene* gCancelled = nullptr;
LRESULT CALLBACK CancelProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_USER) TerrainSceneCancelRender(gCancelled);
    return DefWindowProcA(window, message, w, l);
}

TEST_F(WalkWorld, AHandlerThatCancelsTheRenderEndsTheFrameWith278) {
    Place(kFlatX, kFlatY, 400.0, 30.0f, -30.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    size_t whole = recorder_.fans.size();
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CancelProcedure;
    windowClass.lpszClassName = "walkcancel";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "walkcancel", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    gCancelled = scene_;
    context_->flags |= kContextPumpMessages;
    PostMessageA(window, WM_USER, 0, 0);
    EXPECT_EQ(Frame(), kStatusRenderCancelled);
    EXPECT_LT(recorder_.fans.size(), whole);
    EXPECT_FALSE(scene_->flags & kSceneRendering);
    // Without a message the next frame is whole again.
    EXPECT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(recorder_.fans.size(), whole);
    // A quit message is left for the program's loop.
    PostQuitMessage(0);
    EXPECT_EQ(Frame(), kStatusOk);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    context_->flags &= ~kContextPumpMessages;
    DestroyWindow(window);
}

// Counts the engine's allocations, passing them to the table it replaces.
struct AllocationCount {
    static inline EngineAllocator saved{};
    static inline int made = 0;
    static EngineAllocator Table() {
        saved = EngineAllocatorTable();
        return {[](size_t b) { return ++made, saved.allocate(b); },
                [](size_t c, size_t s) { return ++made, saved.allocateZeroed(c, s); },
                [](void* p, size_t b) { return ++made, saved.resize(p, b); }, [](void* p) { saved.free(p); }};
    }
};

TEST_F(WalkWorld, AfterTwoWarmUpFramesAFrameAllocatesNothing) {
    Place(kFlatX, kFlatY, 400.0, 30.0f, -30.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_EQ(Frame(), kStatusOk);
    EngineAllocatorScope scope(AllocationCount::Table());
    AllocationCount::made = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(AllocationCount::made, 0);
}

TEST_F(WalkWorld, APageThatCannotBeHadEndsTheFrameWith272) {
    Place(kFlatX, kFlatY, 400.0, 30.0f, -30.0f);
    // Page (7, 7) lies ahead of the camera; its heights never come.
    pages_.heightId = [this](int32_t c, int32_t r) {
        return c == 7 && r == 7 ? 999999 : terrwriter::WorldHeightId(spec_, c, r);
    };
    pages_.defaultHeightId = -1;
    EXPECT_EQ(Frame(), kStatusPageNotLoaded);
    EXPECT_FALSE(scene_->flags & kSceneRendering);
}

TEST_F(WalkWorld, TheCellSlotsFirstFailureEndsTheFrame) {
    Place(kFlatX, kFlatY, 400.0, 30.0f, -30.0f);
    recorder_.cellStatus = kStatusUnsupported;
    EXPECT_EQ(Frame(), kStatusUnsupported);
}

TEST_F(WalkWorld, ALevelBeyondThePagesLastUsesTheLastAndAMissingOneIsRequested) {
    Place(kFlatX, kFlatY, 400.0, 30.0f, -30.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    TerrainCellCursor cursor{};
    ASSERT_EQ(TerrainSceneGetPage(scene_, &cursor.page, 6, 7, 0), kStatusOk);
    TerrainTextureSet* set = cursor.page->textureSet;
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->levelCount, 3);
    // Far away: the coarsest mesh level, beyond the set's last texture.
    cursor.position[0] = 30000.0f;
    int before = pages_.textureRequests;
    ASSERT_EQ(TerrainSelectPageTexture(context_, scene_, &cursor), kStatusOk);
    EXPECT_EQ(cursor.texture, set->levels[2]);
    EXPECT_EQ(pages_.textureRequests, before);
    // A missing level asks for itself first.
    void* kept = set->levels[2];
    set->levels[2] = nullptr;
    pages_.textureId = [](int32_t, int32_t) { return -1; };
    pages_.textureLevels = 0;  // the double cannot fill it
    EXPECT_EQ(TerrainSelectPageTexture(context_, scene_, &cursor), kStatusPageNotLoaded);
    EXPECT_EQ(pages_.lastLevel, 2);
    EXPECT_EQ(pages_.textureRequests, before + 1);
    // A set without levels counts as missing, never as level -1.
    int32_t count = set->levelCount;
    set->levelCount = 0;
    EXPECT_EQ(TerrainSelectPageTexture(context_, scene_, &cursor), kStatusPageNotLoaded);
    set->levelCount = count;
    set->levels[2] = kept;
}

// Vertices of a hand-made three-sample page under a matrix that makes the
// screen rows the point's x and y, and the depth a constant.
class WalkVertex : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        camera_.data.farDistance = 100.0f;
        camera_.data.scaleX = camera_.data.scaleY = 10.0f;
        context_->cameraData = &camera_.data;
        Matrix44Identity(&context_->viewProjection);
        scene_.samples = 3;
        scene_.levels = 1;
        scene_.pageSize = 2.0f;
        scene_.heightUnit = 1.0f;
        heights_.bytes = bytes_;
        normals_.bytes = normalBytes_;
        data_.side = 3;
        data_.heights = &heights_;
        data_.normals = &normals_;
        data_.cache = cache_;
        page_.heightData = &data_;
        page_.flags = kPageClipped;
        cursor_.page = &page_;
        cursor_.level = 1;  // at the scene's coarsest level heights are not blended
        cursor_.entry = &cache_[4];
        cursor_.index[0] = cursor_.index[1] = 1;
        context_->fogDistance = 10.0f;
        context_->inverseFogDistance = 0.1f;
    }
    // The vertex at screen x (the cursor's x) and depth.
    ClipVertex* Make(float x, float depth) {
        context_->viewProjection.m[14] = depth;
        cursor_.position[0] = x;
        for (int r = 0; r < 4; ++r)
            cursor_.accumulator[r] = context_->viewProjection.m[12 + r] + x * context_->viewProjection.m[r];
        EXPECT_EQ(TerrainWalkVertex(context_, &scene_, &cursor_), kStatusOk);
        return cursor_.entry->vertex;
    }

    TestCamera camera_;
    TerrainScene scene_{};
    uint8_t bytes_[9] = {};
    uint8_t normalBytes_[9] = {};
    TerrainByteCell heights_{}, normals_{};
    TerrainVertexCacheEntry cache_[9] = {};
    TerrainHeightData data_{};
    TerrainPage page_{};
    TerrainCellCursor cursor_{};
};

TEST_F(WalkVertex, ADepthOfAtMostTheNearLimitCarriesOnlyTheNearOutcode) {
    ClipVertex* v = Make(5.0f, 0.0001f);
    EXPECT_EQ(v->flags & kOutViewPlanes, kOutNear);
    EXPECT_EQ(cursor_.entry->stamp, page_.stamp);
    v = Make(5.0f, 0.0002f);
    EXPECT_EQ(v->flags & kOutNear, 0u);
}

TEST_F(WalkVertex, TheWindowEdgeLiesAtOnePointZeroZeroZeroOne) {
    EXPECT_EQ(Make(1.0001f, 1.0f)->flags & kOutViewPlanes, 0u);
    EXPECT_EQ(Make(1.0002f, 1.0f)->flags & kOutViewPlanes, kOutRight);
    EXPECT_EQ(Make(-1.0002f, 1.0f)->flags & kOutViewPlanes, kOutLeft);
    // A page wholly inside gives no outcodes.
    page_.flags = 0;
    EXPECT_EQ(Make(3.0f, 1.0f)->flags & kOutViewPlanes, 0u);
}

TEST_F(WalkVertex, FogRunsFromTheFarDistanceBackOverTheFogRange) {
    page_.flags |= kPageFogged;
    ClipVertex* v = Make(0.0f, 100.0f);
    EXPECT_EQ(v->fog, 0.0f);
    EXPECT_TRUE(v->flags & kClipFogged);
    v = Make(0.0f, 90.0f);
    EXPECT_EQ(v->fog, 1.0f);
    EXPECT_FALSE(v->flags & kClipFogged);
    v = Make(0.0f, 95.0f);
    EXPECT_NEAR(v->fog, 0.5f, 1e-6f);
    EXPECT_TRUE(v->flags & kClipFogged);
}

TEST_F(WalkVertex, ASharedCopyMirrorsTheAskedCoordinate) {
    ClipVertex* v = Make(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(v->u, 0.5f);
    TerrainVertexCacheEntry target{};
    ASSERT_EQ(TerrainVertexShare(context_, kMirrorV, cursor_.entry, &target, 77u), kStatusOk);
    EXPECT_EQ(target.stamp, 77u);
    EXPECT_EQ(target.vertex->u, v->u);
    EXPECT_EQ(target.vertex->v, 1.0f - v->v);
    EXPECT_EQ(target.vertex->screenX, v->screenX);
}


TEST_F(WalkVertex, AVertexThatCannotBeHadLeavesItsEntryUnstamped) {
    page_.stamp = 5;
    // The pool's block is used up and no other can be had.
    for (ClipVertex* v = nullptr; context_->nextClipVertex !=
                                  context_->clipBlocks[context_->clipBlockIndex] + context_->clipBlockSize;)
        RenderContextAllocClipVertex(context_, &v);
    for (int32_t i = context_->clipBlockIndex + 1; i < context_->clipTableCapacity; ++i)
        ASSERT_EQ(context_->clipBlocks[i], nullptr);
    {
        RefuseAll refuse;
        EXPECT_EQ(TerrainWalkVertex(context_, &scene_, &cursor_), kStatusNoMemory);
        TerrainVertexCacheEntry other{};
        EXPECT_EQ(TerrainGridVertex(context_, &scene_, &cursor_, 0.0f, 0.0f, 0, 0, &other), kStatusNoMemory);
        EXPECT_EQ(other.stamp, 0u);
    }
    EXPECT_EQ(cache_[4].vertex, nullptr);
    EXPECT_EQ(cache_[4].stamp, 0u);
}

TEST(SampleHeight, ASampleThatGoesOneLevelCoarserBlendsTowardItsNeighbours) {
    TerrainScene scene{};
    scene.samples = 5;
    scene.levels = 2;
    scene.heightUnit = 2.0f;
    // Row-major, 5 x 5: the byte is 10 x row + column, the centre 99.
    uint8_t bytes[25];
    for (int i = 0; i < 25; ++i) bytes[i] = uint8_t(10 * (i / 5) + i % 5);
    bytes[12] = 99;
    auto at = [&](int column, int row, int level, float weight) {
        return TerrainSampleHeightAtLevel(&scene, bytes + row * 5 + column, column, row, level, weight);
    };
    // On the grid of the next level: the sample itself.
    EXPECT_FLOAT_EQ(at(2, 2, 0, 1.0f), 99 * 2.0f);
    EXPECT_FLOAT_EQ(at(0, 2, 0, 1.0f), 20 * 2.0f);
    // At level 1 the centre goes at level 2: the corners' mean, two samples out.
    EXPECT_FLOAT_EQ(at(2, 2, 1, 1.0f), float((0 + 44) >> 1) * 2.0f);
    EXPECT_FLOAT_EQ(at(4, 2, 1, 1.0f), float((4 + 44) >> 1) * 2.0f);
    // Only the column aligned: the samples above and below, averaged in integers.
    EXPECT_FLOAT_EQ(at(2, 1, 0, 1.0f), float((2 + 99) >> 1) * 2.0f);
    // Only the row aligned: left and right.
    EXPECT_FLOAT_EQ(at(1, 2, 0, 0.5f), (0.5f * float((20 + 99) >> 1) + 0.5f * 21) * 2.0f);
    // Neither: the diagonal through the coarser cell.
    EXPECT_FLOAT_EQ(at(1, 1, 0, 1.0f), float((0 + 99) >> 1) * 2.0f);
    // No weight, or the coarsest level: the sample itself.
    EXPECT_FLOAT_EQ(at(1, 1, 0, 0.0f), 11 * 2.0f);
    EXPECT_FLOAT_EQ(at(1, 1, 2, 1.0f), 11 * 2.0f);
}

// Nodes in two depth buckets, released as the rows pass their sort corners.
class WalkNodes : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            nodes_[i].worldBox[0] = nodes_[i].worldBox[3] = float(100 * (i + 1));
            nodes_[i].worldBox[1] = nodes_[i].worldBox[4] = float(-100 * (i + 1));
        }
        // The far bucket holds the far node; the near one the two others.
        nodes_[2].depthLink.next = nullptr;
        nodes_[1].depthLink.next = &nodes_[0];
        buckets_[1] = &nodes_[2];
        buckets_[0] = &nodes_[1];
        scene_.depthBuckets = buckets_;
        scene_.bucketCount = 2;
        scene_.bucketCursor = 1;
        // Walking -x in rows of constant x, from far +x.
        row_.major = 0;
        row_.directionX = -1;
        row_.directionY = 1;
        row_.octant = 2;
    }
    EngineStatus Behind(float x) {
        row_.current[0] = x;
        return TerrainDrawNodesBehindRow(&context_, &scene_, &row_);
    }

    RenderContext context_{};
    TerrainScene scene_{};
    SceneNode nodes_[3]{};
    SceneNode* buckets_[2] = {};
    TerrainRow row_{};
};

TEST_F(WalkNodes, ARowReleasesTheNodesItHasPassedFarToNear) {
    ASSERT_EQ(Behind(350.0f), kStatusOk);
    EXPECT_EQ(buckets_[1], &nodes_[2]);
    EXPECT_TRUE(nodes_[2].state & kNodeSortCornerSet);
    EXPECT_EQ(scene_.bucketCursor, 1);
    ASSERT_EQ(Behind(300.0f), kStatusOk);
    EXPECT_EQ(buckets_[1], nullptr);
    // The near bucket's head waits for its own corner.
    EXPECT_EQ(buckets_[0], &nodes_[1]);
    EXPECT_EQ(scene_.bucketCursor, 0);
    ASSERT_EQ(Behind(150.0f), kStatusOk);
    EXPECT_EQ(buckets_[0], &nodes_[0]);
    ASSERT_EQ(Behind(0.0f), kStatusOk);
    EXPECT_EQ(buckets_[0], nullptr);
    EXPECT_EQ(scene_.bucketCursor, -1);
}

TEST_F(WalkNodes, TheSortCornerIsTheBoxCornerTheWalkMeetsLast) {
    nodes_[0].worldBox[0] = 10.0f, nodes_[0].worldBox[3] = 20.0f;
    nodes_[0].worldBox[1] = 30.0f, nodes_[0].worldBox[4] = 40.0f;
    context_.cameraPosition[0] = 5.0;
    context_.cameraPosition[1] = 6.0;
    TerrainNodeSortCorner(&context_, 2, &nodes_[0]);  // -x, +y
    EXPECT_FLOAT_EQ(nodes_[0].sortCorner[0], 5.0f);
    EXPECT_FLOAT_EQ(nodes_[0].sortCorner[1], 34.0f);
    TerrainNodeSortCorner(&context_, 1, &nodes_[0]);  // +x, -y
    EXPECT_FLOAT_EQ(nodes_[0].sortCorner[0], 15.0f);
    EXPECT_FLOAT_EQ(nodes_[0].sortCorner[1], 24.0f);
}

// Nodes standing on the ground ahead are sorted into the buckets and all
// released between the rows as the walk passes their sort corners.
TEST_F(WalkWorld, NodesBetweenRowsAreReleasedAsTheWalkPassesThem) {
    std::vector<SceneNode*> nodes;
    for (int i = 0; i < 12; ++i) {
        SceneNode* node = nullptr;
        ASSERT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
        const double at[3] = {kFlatX + 100.0 * (i % 4) - 150.0, kFlatY + 300.0 + 250.0 * (i / 4), 210.0};
        NodeSetPosition(node, at);
        auto* data = static_cast<GeometryNodeData*>(node->typeData);
        for (int k = 0; k < 8; ++k) {
            for (int a = 0; a < 3; ++a) data->corners[k][a] = float(at[a]) + ((k >> a) & 1 ? 10.0f : -10.0f);
        }
        node->reach = node->radius = 17.4f;
        ASSERT_EQ(TerrainSceneAddNode(scene_, node), kStatusOk);
        nodes.push_back(node);
    }
    Place(kFlatX, kFlatY, 400.0, 90.0f, -20.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    int sorted = 0;
    for (SceneNode* node : nodes) sorted += (node->state & kNodeSortCornerSet) != 0;
    EXPECT_GT(sorted, 6);
    for (int32_t b = 0; b < scene_->bucketCount; ++b) EXPECT_EQ(scene_->depthBuckets[b], nullptr) << b;
}

TEST_F(WalkWorld, ACockpitOutlineSkipsTheGroundBehindIt) {
    // Above the highest ground, so that whole rows lie behind the mask.
    Place(kFlatX, kFlatY, 4000.0, 30.0f, -60.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    const size_t open = recorder_.triangles.size();
    const std::vector<int> before = Coverage(recorder_.triangles, kWidth, kHeight);
    const size_t openFans = recorder_.fans.size();
    // The lower part of the view, on the plane one unit ahead of the camera
    // (node axes: x right, y up, looking along minus z); an open outline as
    // the pit draws it.
    const float reference[4] = {0, 0, -1, 1};
    const double points[] = {-2, 0.3, -1, 2, 0.3, -1, 2, -2, -1, -2, -2, -1};
    OccluderElement* mask = nullptr;
    ASSERT_EQ(OccluderCreateOutline(reference, 4, points, 0, &mask), kStatusOk);
    ASSERT_NE(mask, nullptr);
    OccluderAttach(mask, camera_);
    scene_->occluderRoot = mask;
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_LT(recorder_.triangles.size(), open * 3 / 4);
    EXPECT_LT(recorder_.fans.size(), openFans);
    // Inside the mask, well away from its edge, nothing is drawn: the clear
    // colour stays there (coarse cells across the edge reach a little into
    // it). Above it the ground is drawn as before.
    std::vector<int> count = Coverage(recorder_.triangles, kWidth, kHeight);
    const int edge = kHeight / 2 - int(0.3f / std::tan(float(M_PI) / 6.0f) * (kHeight / 2.0f));
    int inside = 0, gaps = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int c = count[size_t(y) * kWidth + x];
            if (y > edge + 80) inside += c;
            if (y < edge - 2) gaps += (c > 0) != (before[size_t(y) * kWidth + x] > 0);
        }
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(gaps, 0);
    scene_->occluderRoot = nullptr;
    OccluderDestroy(mask);
    EXPECT_EQ(camera_->occluder, nullptr);
}

}  // namespace
}  // namespace enginetest
