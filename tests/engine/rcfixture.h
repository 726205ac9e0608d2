// A render context on a memory display device, for the render context tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/display.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "raster/enginemem.h"

namespace enginetest {

// An allocator table that gives nothing, for the life of the object.
class RefuseAll {
public:
    RefuseAll() : scope_(Table()) {}

private:
    static EngineAllocator Table() {
        return {[](size_t) -> void* { return nullptr; }, [](size_t, size_t) -> void* { return nullptr; },
                [](void*, size_t) -> void* { return nullptr; }, [](void*) {}};
    }
    EngineAllocatorScope scope_;
};

// A display device over a buffer of its own: 8-bit indexed (class 0) or
// 16-bit 5-6-5 without a 3-D device (class 4).
struct MemoryDevice {
    DisplayDevice device{};
    DisplayState state{};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // red, green, blue, unused

    MemoryDevice(int pixelClass, int width, int height) {
        device.pixelClass = pixelClass;
        device.bitsPerPixel = pixelClass == kPixelClassIndexed ? 8 : 16;
        device.width = width;
        device.height = height;
        device.flags = kDeviceNo3D;
        device.state = &state;
        state.pixelClass = pixelClass;
        state.bitsPerPixel = device.bitsPerPixel;
        RasterTarget& t = device.target;
        t.pitch = width * device.bitsPerPixel / 8;
        if (pixelClass != kPixelClassIndexed) {
            t.bits1 = 5, t.mask1 = 0xF800, t.shift1 = 11;
            t.bits2 = 6, t.mask2 = 0x7E0, t.shift2 = 5;
            t.bits3 = 5, t.mask3 = 0x1F, t.shift3 = 0;
        }
        t.width = width;
        t.height = height;
        pixels.assign(size_t(t.pitch) * height, 0);
        t.pixels = pixels.data();
    }

    // Installs count entries, given as red, green, blue triples.
    void SetPalette(const std::vector<uint8_t>& rgb) {
        palette.clear();
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            palette.insert(palette.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 0});
        }
        device.paletteColours = palette.data();
        device.paletteCount = int32_t(palette.size() / 4);
    }
};

// A camera node with the defaults of a new camera.
struct TestCamera {
    SceneNode node{};
    CameraData data{};

    TestCamera() {
        node.type = kNodeCamera;
        node.typeData = &data;
        Matrix44Identity(&node.matrix);
        data.viewAngle = 40.0f;
        data.aspect = 1.0f;
        data.nearDistance = 0.001f;
        data.farDistance = 1.0f;
        data.nominalFar = 1.0f;
        data.windowX1 = data.windowY1 = 1.0f;
        data.windowX0 = data.windowY0 = -1.0f;
    }
};

// An engine root and a context, destroyed in order.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
    }
    void TearDown() override {
        RenderContextDestroy(context_);
        EngineSystemDestroy(engine_);
    }

    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
};

}  // namespace enginetest
