// The virtual cockpit renderer (kind 4): the cockpit as a 3-D model around
// the pilot's eye, shown by the view in the virtual-cockpit mode and moved
// with the player's aircraft while shown; switching it on moves the eye to
// the panel's offset. Its node is made once the world's scene is there and
// stays, hidden, while another view is chosen.
#pragma once

#include "render/rendbase.h"
#include "render/rendfx.h"
#include "shell/matrix.h"
#include "shell/wopos.h"

class VirtualCockpitRenderer : public Renderer {
public:
    static constexpr int kCockpitModel = 61047;

    explicit VirtualCockpitRenderer(RenderManager* manager) : Renderer(manager) {}

    void Start() override;
    void Stop() override;
    void Calc() override;
    void Render() override {}
    void Update() override {}
    void Pause(int) override {}
    void Hook2(uint32_t, uint32_t) override {}
    void Hook1(uint32_t) override {}

    virtual void SetShown(bool shown);
    bool Shown() const { return shown_; }
    // Where the model stands and how it is turned.
    const WOPosition& Position() const { return position_; }
    const Mat3x3& Orientation() const { return orientation_; }
    const SceneModel& Model() const { return model_; }

private:
    // The node, made hidden at the camera when the scene is first there.
    void MakeModel();
    void PlaceModel();

    SceneModel model_;
    bool shown_ = false;
    WOPosition position_{};
    Mat3x3 orientation_;
};
