// A terrain scene drawn through a software context on a memory device, for
// the scene tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "tests/engine/rcfixture.h"

namespace enginetest {

// Makes layer the layer scene of parent.
inline void LinkLayer(TerrainScene* parent, TerrainScene* layer) {
    parent->linkedScene = layer;
    parent->flags |= kSceneHasLayer;
    layer->parentScene = parent;
    layer->flags |= kSceneIsLayer;
}

// An engine, a 64 x 48 16-bit context, a scene and a camera that is not
// attached yet.
class SceneFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        device_ = std::make_unique<MemoryDevice>(engine_, kPixelTrueColour, 64, 48);
        ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
        ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
        ASSERT_EQ(NodeCreate(kNodeCamera, &camera_), kStatusOk);
    }
    void TearDown() override {
        // An attached camera goes with its scene.
        if (!camera_->scene) NodeDestroy(camera_);
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        device_.reset();
        EngineSystemDestroy(engine_);
    }

    std::unique_ptr<MemoryDevice> device_;
    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
};

}  // namespace enginetest
