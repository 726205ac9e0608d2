// A scene and a context set up by hand for the per-frame node passes: the
// camera at the origin looking along +y with a 90 degree view, far distance
// 1000, a world of 10,000 by 10,000.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/group.h"
#include "engine/node.h"
#include "engine/nodesort.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"

namespace enginetest {

class SortScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
        ASSERT_EQ(NodeCreate(kNodeCamera, &camera_), kStatusOk);
        ASSERT_EQ(CameraSetProjection(camera_, 90.0f, 1.0f, 1.0f, 1000.0f), kStatusOk);
        scene_->worldSizeX = scene_->worldSizeY = 10000.0f;
        context_->cameraData = NodeCameraData(camera_);
        Look(0.0f, 1.0f);
    }
    void TearDown() override {
        context_->cameraData = nullptr;
        NodeDestroy(camera_);
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        EngineSystemDestroy(engine_);
    }

    // A horizontal view direction and the planes of a 90 degree view along
    // it (outside when a x + b y + c z > d).
    void Look(float x, float y) {
        float v[3] = {x, y, 0.0f};
        for (int i = 0; i < 3; ++i) context_->viewDirection[i] = v[i];
        const float s = std::sqrt(0.5f);
        float side[3] = {y, -x, 0.0f};  // to the right
        auto set = [&](int p, float a, float b, float c, float d) {
            context_->planes[p][0] = a, context_->planes[p][1] = b, context_->planes[p][2] = c;
            context_->planes[p][3] = d;
        };
        set(0, -v[0], -v[1], 0.0f, -1.0f);
        set(1, v[0], v[1], 0.0f, 1000.0f);
        set(2, (-side[0] - v[0]) * s, (-side[1] - v[1]) * s, 0.0f, 0.0f);
        set(3, -v[0] * s, -v[1] * s, -s, 0.0f);
        set(4, (side[0] - v[0]) * s, (side[1] - v[1]) * s, 0.0f, 0.0f);
        set(5, -v[0] * s, -v[1] * s, s, 0.0f);
    }

    // A geometry node on the scene: a cube of half side h at the point,
    // reach covering it.
    SceneNode* Box(double x, double y, double z, float h, float priority = 1.0f, uint32_t options = 0) {
        SceneNode* node = nullptr;
        EXPECT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
        double p[3] = {x, y, z};
        NodeSetPosition(node, p);
        SetCorners(node, h);
        node->reach = node->radius = h * 1.7320508f;
        node->drawPriority = priority;
        NodeSetFlags(node, options);
        EXPECT_EQ(TerrainSceneAddNode(scene_, node), kStatusOk);
        return node;
    }
    static void SetCorners(SceneNode* node, float h) {
        auto* data = static_cast<GeometryNodeData*>(node->typeData);
        for (int k = 0; k < 8; ++k) {
            for (int i = 0; i < 3; ++i) data->corners[k][i] = float(node->position[i]) + ((k >> i) & 1 ? h : -h);
        }
        node->state &= ~kNodeBoxCurrent;
    }

    EngineStatus Frame() {
        if (EngineStatus status = TerrainScenePlaceNodes(context_, scene_)) return status;
        return TerrainSceneSortNodes(context_, scene_, nullptr);
    }
    // The nodes in paint order: buckets from the cursor down, each head to
    // tail.
    std::vector<SceneNode*> PaintOrder() const {
        std::vector<SceneNode*> order;
        for (int32_t b = scene_->bucketCursor; b >= 0; --b) {
            for (SceneNode* n = scene_->depthBuckets[b]; n; n = n->depthLink.next) order.push_back(n);
        }
        return order;
    }
    int32_t BucketOf(const SceneNode* node) const {
        for (int32_t b = 0; b < scene_->bucketCount; ++b) {
            for (SceneNode* n = scene_->depthBuckets[b]; n; n = n->depthLink.next) {
                if (n == node) return b;
            }
        }
        return -1;
    }
    const float* Relative(const SceneNode* node) const { return &node->matrix.m[12]; }

    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
};

}  // namespace enginetest
