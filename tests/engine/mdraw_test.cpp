// Model drawing through recording primitive slots: levels of detail,
// sub-objects switched off, hardpoint children, lights, sprites.
#include "engine/mdraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/material.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/nodemodel.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "engine/wake.h"
#include "engine/sceneseam.h"
#include "tests/engine/modelfixture.h"
#include "tests/engine/rcfixture.h"

namespace {

using modeltest::DataSetModel;
using modeltest::LowBlock;

// One triangle as it reached the slot. The corners are copied by value, so they can be read after
// the frame whatever becomes of the vertices the slot was given.
struct Recorded {
    const Material* material;
    ClipVertex corners[3];
};

struct Recorder {
    std::vector<Recorded> triangles;
    int points = 0, lines = 0;
};

// The slots are plain functions with no parameter for a recorder, so they find it through this
// static pointer. It is returned by reference so that the fixture can set it, and it must be set
// before anything is drawn.
Recorder*& Current() {
    static Recorder* recorder = nullptr;
    return recorder;
}

EngineStatus RecordTriangle(RenderContext*, TerrainScene*, const Material* material, ClipVertex** v) {
    Current()->triangles.push_back({material, {*v[0], *v[1], *v[2]}});
    return kStatusOk;
}
EngineStatus RecordPoint(RenderContext*, TerrainScene*, const Material*, ClipVertex**) {
    ++Current()->points;
    return kStatusOk;
}
EngineStatus RecordLine(RenderContext*, TerrainScene*, const Material*, ClipVertex**) {
    ++Current()->lines;
    return kStatusOk;
}

// A scene without terrain, a camera at the origin looking along +y, and a
// table of 40 distinct materials every node draws with.
class ModelFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        device_ = std::make_unique<enginetest::MemoryDevice>(engine_, kPixelTrueColour, 64, 48);
        ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
        ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        // The recording slots go in after the device and the software primitives are set up, so
        // none of those calls can replace them.
        context_->slots.triangle = &RecordTriangle;
        context_->slots.point = &RecordPoint;
        context_->slots.line = &RecordLine;
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
        scene_->flags |= kSceneOpen;
        ASSERT_EQ(NodeCreate(kNodeCamera, &camera_), kStatusOk);
        CameraSetProjection(camera_, 60.0f, 4.0f / 3.0f, 0.5f, 2000.0f);
        Look({0, 0, 0}, {0, 1, 0});
        // Tests identify a material by its address in this table, so the index a model uses can be
        // read back from a recorded triangle.
        for (int i = 0; i < 40; ++i) tableEntries_[i].flags = uint32_t(i), table_[i] = &tableEntries_[i];
        Current() = &recorder_;
    }
    void TearDown() override {
        Current() = nullptr;
        // A camera that belongs to a scene is left to the scene's own teardown. What follows runs
        // backwards through the setup: scene, context, device, and the engine last because the
        // others were created from it.
        if (!camera_->scene) NodeDestroy(camera_);
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        device_.reset();
        EngineSystemDestroy(engine_);
    }

    // Up is fixed at +z, and the views used here keep forward off that axis. The transform is
    // updated last, once position and direction are both in place.
    void Look(ModelVec3 at, ModelVec3 forward) {
        const double p[3] = {at.x, at.y, at.z};
        NodeSetPosition(camera_, p);
        const float f[3] = {forward.x, forward.y, forward.z};
        const float up[3] = {0, 0, 1};
        NodeSetDirection(camera_, f, up);
        NodeUpdateTransform(camera_);
    }

    // A geometry node in the scene (or a free child) with a model.
    SceneNode* Node(GeometryModel* model, ModelVec3 at, bool inScene = true) {
        // A node made with inScene false stays with the caller, who hangs it on a hardpoint and
        // destroys it at the end of the test. The checks are EXPECT because ASSERT returns without
        // a value and so cannot be used in a function that returns one.
        SceneNode* node = nullptr;
        EXPECT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
        EXPECT_EQ(NodeSetModel(node, model), kStatusOk);
        const double p[3] = {at.x, at.y, at.z};
        NodeSetPosition(node, p);
        NodeUpdateTransform(node);
        auto* data = static_cast<GeometryNodeData*>(node->typeData);
        data->materials = table_;
        data->materialCount = 40;
        if (inScene) {
            EXPECT_EQ(TerrainSceneAddNode(scene_, node), kStatusOk);
        }
        return node;
    }

    EngineStatus Frame() {
        // Clearing the recorder in place keeps the pointer in Current() valid and makes the counts
        // those of the latest frame only.
        recorder_ = Recorder{};
        return TerrainSceneRender(context_, scene_, camera_);
    }

    int CountMaterial(int index) const {
        int n = 0;
        for (const Recorded& t : recorder_.triangles) n += t.material == table_[index];
        return n;
    }

    std::unique_ptr<enginetest::MemoryDevice> device_;
    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
    Material tableEntries_[40] = {};
    Material* table_[40] = {};
    Recorder recorder_;
};

TEST_F(ModelFrame, ACubeSeenAlongABodyDiagonalShowsThreeFaces) {
    LowBlock cube(geom::WriteBlock(DataSetModel("cube")));
    // Each test that uses a block converts its model with ModelToPointers before giving it to a
    // node.
    ModelToPointers(cube.model());
    Node(cube.model(), {0, 0, 0});
    const float d = 1.0f / std::sqrt(3.0f);
    Look({4, 4, 4}, {-d, -d, -d});
    ASSERT_EQ(Frame(), kStatusOk);
    // Three visible faces of two triangles each give 6, while the polygon counter stands at 12,
    // the triangles of the whole cube, so faces turned away are counted too.
    EXPECT_EQ(recorder_.triangles.size(), 6u);
    EXPECT_EQ(context_->polygonCounter, 12u);
    for (const Recorded& t : recorder_.triangles)
        for (const ClipVertex& v : t.corners) EXPECT_EQ(v.flags & kOutViewPlanes, 0u);
}

TEST_F(ModelFrame, LevelsSwitchAtTheirDistances) {
    GeometryModel* model = ModelCreate();
    for (float distance : {0.0f, 100.0f, 400.0f}) ModelFindOrAddLod(model, distance);
    SceneNode* node = Node(model, {0, 0, 0});
    const double camera[3] = {0, 0, 0};
    struct Case {
        double y;
        float factor;
        int level;
    } cases[] = {{50, 1, 0}, {100, 1, 1}, {399, 1, 1}, {400, 1, 2}, {1000, 1, 2}, {99.9, 1, 0}, {200, 2, 2}};
    for (const Case& c : cases) {
        node->position[1] = c.y;
        node->lodFactor = c.factor;
        int level = -1;
        ASSERT_EQ(SelectLodByDistance(context_, node, camera, &level), kStatusOk);
        EXPECT_EQ(level, c.level) << c.y;
    }
    node->position[1] = 10;
    // The node's minimum level has no effect by itself: at distance 10 the answer is still 0 until
    // the context flag is set, and then it is raised to 2.
    node->minLevel = 2;
    int level = -1;
    SelectLodByDistance(context_, node, camera, &level);
    EXPECT_EQ(level, 0);
    context_->flags |= kContextLodMinimum;
    SelectLodByDistance(context_, node, camera, &level);
    EXPECT_EQ(level, 2);
    ModelFree(model);
}

TEST_F(ModelFrame, ASwitchedOffSubObjectDrawsNothingButWalksItsHardpoints) {
    LowBlock ship(geom::WriteBlock(DataSetModel("ship")));
    ModelToPointers(ship.model());
    LowBlock cube(geom::WriteBlock(DataSetModel("cube")));
    ModelToPointers(cube.model());
    SceneNode* node = Node(ship.model(), {0, 20, 0});
    // The ship turned to show its side, a little from above.
    NodeSetAngles(node, 0.3f, 0.2f, 0.0f);
    NodeUpdateTransform(node);
    // The hardpoint slots must exist before NodeSetHardpoint can fill one.
    ASSERT_EQ(NodeAllocHardpoints(node, -1), kStatusOk);
    SceneNode* child = Node(cube.model(), {0, 0, 0}, false);
    const double turretTop[3] = {0, 1.4, 0.5};
    NodeSetPosition(child, turretTop);
    NodeUpdateTransform(child);
    ASSERT_EQ(NodeSetHardpoint(node, child, 0), kStatusOk);
    auto* data = static_cast<GeometryNodeData*>(node->typeData);
    // The test writes to part matrices 0 and 1 below, so it stops here if the ship does not have
    // exactly two parts.
    ASSERT_EQ(data->partCount, 2u);

    ASSERT_EQ(Frame(), kStatusOk);
    // The first frame provides the baseline. The checks that these counts exceed 0 keep the later
    // comparisons from passing merely because nothing was drawn.
    const int turret = CountMaterial(3), hull = CountMaterial(1) + CountMaterial(2), cubes = CountMaterial(0);
    EXPECT_GT(turret, 0);
    EXPECT_GT(hull, 0);
    EXPECT_GT(cubes, 0);
    EXPECT_EQ(recorder_.lines, 2);
    EXPECT_EQ(recorder_.points, 3);

    // Element (3, 3) of a part's matrix serves as its switch, and zero means off.
    data->partMatrices[0](3, 3) = 0.0f;  // the turret off
    data->partMatrices[1](3, 3) = 0.0f;  // the mast off
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(CountMaterial(3), 0);
    EXPECT_EQ(recorder_.lines, 0);
    EXPECT_EQ(CountMaterial(1) + CountMaterial(2), hull);
    EXPECT_EQ(CountMaterial(0), cubes);  // the hardpoint inside the turret is still walked
    // The points survive with both parts off, so they do not depend on either part's switch,
    // unlike the two lines.
    EXPECT_EQ(recorder_.points, 3);
    NodeDestroy(child);
}

TEST_F(ModelFrame, AHardpointChildGrowingTheScratchBufferLeavesItsParentsTablesValid) {
    LowBlock ship(geom::WriteBlock(DataSetModel("ship")));
    ModelToPointers(ship.model());
    // A child with many vertices: the scratch buffer must grow under it.
    GeometryModel* big = ModelCreate();
    int32_t at = ModelFindOrAddLod(big, 0.0f);
    ModelLod* level = &big->levels.get()[at];
    // Spreads 300 positions over a grid seven wide; the last, i = 299, lands in column 5 of row
    // 42. No elements are added, so the child needs room for its vertices but contributes no
    // primitives to the counts.
    for (int i = 0; i < 300; ++i) SubObjectAddPosition(&level->root, {float(i % 7) * 0.01f, 0, float(i / 7) * 0.01f});
    SceneNode* node = Node(ship.model(), {0, 20, 0});
    NodeSetAngles(node, 0.3f, 0.2f, 0.0f);
    NodeUpdateTransform(node);
    ASSERT_EQ(NodeAllocHardpoints(node, -1), kStatusOk);
    SceneNode* child = Node(big, {0, 0, 0}, false);
    ASSERT_EQ(NodeSetHardpoint(node, child, 1), kStatusOk);
    const int before = engine_->scratchSize;

    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_GT(engine_->scratchSize, before);
    // The points after the hardpoint are drawn from the parent's moved table.
    EXPECT_EQ(recorder_.points, 3);
    auto* data = static_cast<GeometryNodeData*>(node->typeData);
    auto** vertices = static_cast<TransformedVertex**>(data->partWork[0]);
    // The vertex tables are indexed by part, with the root's table in the entry after the last
    // part. After growth that pointer must lie inside the current scratch buffer; one left from
    // before the move would fall outside it or point at stale data.
    const uint8_t* root = reinterpret_cast<const uint8_t*>(vertices[data->partCount]);
    EXPECT_GE(root, engine_->scratch);
    EXPECT_LT(root, engine_->scratch + engine_->scratchSize);
    NodeDestroy(child);
    ModelFree(big);
}

TEST_F(ModelFrame, AValueElementInTheListEndsTheDrawWithTwo) {
    GeometryModel* model = ModelCreate();
    int32_t at = ModelFindOrAddLod(model, 0.0f);
    ModelLod* level = &model->levels.get()[at];
    SubObjectAddPosition(&level->root, {0, 0, 0});
    auto* value = EngineNewRecord<ModelValue>();
    // The append returns the list to use from then on, so its result has to be stored back in the
    // level.
    level->elements.set(ElementListAppend(level->elements.get(), ModelElementCreate(kElementValue, value)));
    Node(model, {0, 10, 0});
    EXPECT_EQ(Frame(), kStatusUnsupported);
    // A draw that stops early must still take its matrices off the stack, or the next frame would
    // start at the wrong depth.
    EXPECT_EQ(context_->matrixDepth, 0);
    ModelFree(model);
}

TEST_F(ModelFrame, APointLightHasNoLimitAndADirectionalLightStopsAtOne) {
    LowBlock cube(geom::WriteBlock(DataSetModel("cube")));
    ModelToPointers(cube.model());
    SceneNode* node = Node(cube.model(), {0, 5, 0});
    SceneNode* sun = nullptr;
    ASSERT_EQ(NodeCreate(kNodeLight, &sun), kStatusOk);
    NodeLightData(sun)->kind = kLightDirectional;
    // Shining along +y onto the cube's -y face, twice.
    const float along[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    NodeSetDirection(sun, along, up);
    sun->forward[0] = 0, sun->forward[1] = 1, sun->forward[2] = 0;
    ASSERT_EQ(TerrainSceneAddNode(scene_, sun), kStatusOk);
    SceneNode* again = nullptr;
    ASSERT_EQ(NodeCreate(kNodeLight, &again), kStatusOk);
    NodeLightData(again)->kind = kLightDirectional;
    again->forward[1] = 1;
    ASSERT_EQ(TerrainSceneAddNode(scene_, again), kStatusOk);
    ASSERT_EQ(Frame(), kStatusOk);
    auto* data = static_cast<GeometryNodeData*>(node->typeData);
    // Light values are kept in the second work table, again with the root after the parts.
    const float* light = static_cast<float**>(data->partWork[1])[data->partCount];
    // Both lights shine straight at this face, yet their sum is held at exactly 1.
    EXPECT_FLOAT_EQ(light[2], 1.0f);  // normal (0, -1, 0)
    EXPECT_FLOAT_EQ(light[3], 0.0f);
    EXPECT_TRUE(node->state & kNodeLit);

    // A bright point light just below the face: far above 1.
    NodeLightData(sun)->kind = kLightPoint;
    NodeLightData(sun)->intensity = 100.0f;
    // The light is 5 - 3 = 2 from the cube's centre. The vector v keeps its length of 2, so the
    // result is 100 / 4 * 2 = 50, with no upper limit applied.
    const double below[3] = {0, 3, 0};
    NodeSetPosition(sun, below);
    NodeLightData(again)->kind = kLightPoint;
    // At zero intensity the second light adds nothing, so the value below comes from the first
    // alone.
    NodeLightData(again)->intensity = 0.0f;
    ASSERT_EQ(Frame(), kStatusOk);
    // The pointer is fetched again because each frame works out its tables anew, and the one from
    // the previous frame may no longer be current.
    light = static_cast<float**>(data->partWork[1])[data->partCount];
    // k = 100 / 2^2 times v . n = 2.
    EXPECT_NEAR(light[2], 50.0f, 1e-3f);

    // A light of unknown kind makes the whole frame fail instead of being skipped.
    NodeLightData(again)->kind = 7;
    EXPECT_EQ(Frame(), kStatusWrongNodeKind);
}

TEST_F(ModelFrame, ASpriteNearlyAFullTurnRoundUsesHeadingZero) {
    LowBlock tree(geom::WriteBlock(DataSetModel("sprite")));
    ModelToPointers(tree.model());
    SceneNode* node = Node(tree.model(), {0, 50, -4});
    // Heading 0 looks across the line of sight; a little either side of it
    // rounds to heading 0 or to the heading count, which is heading 0 too.
    struct Case {
        float yaw;  // radians from -x
        int image;  // pitch 1: images 20 to 24 and back
    } cases[] = {{0.0f, 20}, {-0.05f, 20}, {0.05f, 20}, {1.5707963f, 22}, {3.14159265f, 24}};
    for (const Case& c : cases) {
        const float forward[3] = {-std::cos(c.yaw), -std::sin(c.yaw), 0}, up[3] = {0, 0, 1};
        NodeSetDirection(node, forward, up);
        NodeUpdateTransform(node);
        ASSERT_EQ(Frame(), kStatusOk);
        // A sprite is one rectangle, hence two triangles.
        ASSERT_EQ(recorder_.triangles.size(), 2u) << c.yaw;
        EXPECT_EQ(recorder_.triangles[0].material, table_[c.image]) << c.yaw;
    }
}

TEST_F(ModelFrame, AWakeStripGivesFourTrianglesARowAndStopsAtTwentyRows) {
    SceneNode* wake = nullptr;
    ASSERT_EQ(WakeNodeCreate(&wake, table_[7]), kStatusOk);
    EXPECT_EQ(wake->options, kWakeNodeOptions);
    ASSERT_EQ(Frame(), kStatusOk);  // the context's camera and projection
    // The vector gets its full size at once, so the addresses stored in next stay valid.
    std::vector<WakeRow> rows(21);
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int k = 0; k < 3; ++k) rows[i].points[k] = {double(k) - 1.0, 10.0 + double(i), 256 * int32_t(i), 200};
        rows[i].next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
    }
    WakeRow head{};
    for (int k = 0; k < 3; ++k) head.points[k] = {double(k) - 1.0, 9.0, 0, 255};
    auto* list = static_cast<TriangleListData*>(wake->typeData);
    ASSERT_EQ(WakeNodeBuild(context_, wake, camera_, &head, nullptr), kStatusOk);
    // The head alone makes no strip; triangles appear only between it and a following row.
    EXPECT_EQ(list->count, 0);
    rows[0].next = nullptr;
    ASSERT_EQ(WakeNodeBuild(context_, wake, camera_, &head, &rows[0]), kStatusOk);
    ASSERT_EQ(list->count, 4);
    // The triangles lie in a flat array, three corner pointers each. Three points across make two
    // quads, so four triangles a row, and all four must share one vertex. Its alpha of 255 shows
    // that it comes from the head, since the rows carry 200.
    ClipVertex* shared = list->triangles[1];
    for (int t = 0; t < 4; ++t) {
        bool has = false;
        for (int k = 0; k < 3; ++k) has = has || list->triangles[3 * t + k] == shared;
        EXPECT_TRUE(has) << t;
    }
    EXPECT_EQ(shared->z, 0.0f);  // the camera sits at height 0, and so does the sea
    EXPECT_EQ(shared->alpha, 255);
    rows[0].next = &rows[1];
    ASSERT_EQ(WakeNodeBuild(context_, wake, camera_, &head, &rows[0]), kStatusOk);
    // Twenty rows of four triangles give 80, where all 21 would give 84.
    EXPECT_EQ(list->count, 80);
    // Row 20 lies at y = 29, so the centre is 19; including the 21st row at y = 30 would move it
    // to 19.5.
    EXPECT_DOUBLE_EQ(wake->position[1], (9.0 + 29.0) / 2.0);  // the box stops at the 20th row
    // Drawn as a triangle list: every triangle in front of the camera reaches the slot.
    recorder_ = Recorder{};
    ASSERT_EQ(NodeDrawTriangleList(context_, scene_, wake), kStatusOk);
    EXPECT_GT(recorder_.triangles.size(), 0u);
    EXPECT_EQ(recorder_.triangles[0].material, table_[7]);
    EXPECT_EQ(WakeNodeDestroy(&wake), kStatusOk);
    EXPECT_EQ(wake, nullptr);
    // Destroying sets the caller's pointer to null, and a second call with that null pointer
    // reports a status instead of touching memory.
    EXPECT_EQ(WakeNodeDestroy(&wake), kStatusNoMemory);
}

}  // namespace
