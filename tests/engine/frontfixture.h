// A software render context drawing into one of the raster harness's
// guarded memory targets, with the palette-derived tables installed, and
// materials and clip vertices made by hand in screen space.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/material.h"
#include "engine/rcontext.h"
#include "engine/swprim.h"
#include "engine/system.h"
#include "raster/enginemem.h"
#include "tests/raster/harness.h"

namespace enginetest {

// A display device over a guarded memory target, locked from the start.
struct FrontDevice {
    rastertest::MemoryTarget memory;
    DisplayState state{};
    DisplayDevice device{};
    std::vector<uint16_t> lookup;

    FrontDevice(int width, int height, bool sixteen) : memory(width, height, sixteen ? 2 : 1) {
        if (sixteen) rastertest::SetChannels565(memory.target());
        device.target = memory.target();
        device.pixelClass = sixteen ? kPixelTrueColour : kPixelIndexed;
        device.bitsPerPixel = sixteen ? 16 : 8;
        state.flags = kDisplayStateLocked;
        device.state = &state;
        lookup = rastertest::SharedTables().palette565;
        lookup.resize(256);
        device.pixelLookup = lookup.data();
    }
    bool sixteen() const { return device.pixelClass == kPixelTrueColour; }
};

// A block from the engine's allocator holding a copy of the bytes, for the
// tables the context owns and frees.
template <typename T>
T* EngineCopy(const std::vector<T>& source) {
    auto* block = static_cast<T*>(EngineMalloc(source.size() * sizeof(T)));
    std::memcpy(block, source.data(), source.size() * sizeof(T));
    return block;
}

// A material and its texture in the engine's arena, freed with the object.
class TestMaterial {
public:
    // A texture of width x height texels (none when width is 0), texel
    // (x, y) = (x * 7 + y * 13) % 200 + 20 unless given.
    TestMaterial(uint32_t mode, int width = 0, int height = 0, uint8_t index = 40) {
        material_ = EngineNewRecord<Material>();
        material_->flags = mode;
        material_->colour = {index, 60, 120, 200};
        material_->ambient = 0.25f;
        material_->diffuse = 0.5f;
        state_ = EngineNewRecord<MaterialDeviceState>();
        material_->deviceState.set(state_);
        if (width > 0) {
            image_ = EngineNewRecord<TextureImage>();
            pixels_ = EngineNewRecord<TexturePixels>();
            texels_.resize(size_t(width) * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) texels_[size_t(y) * width + x] = uint8_t((x * 7 + y * 13) % 200 + 20);
            pixels_->data = texels_.data();
            image_->pixels = pixels_;
            image_->width = width;
            image_->height = height;
            image_->rowSize = width;
            material_->image.set(image_);
        }
    }
    ~TestMaterial() {
        EngineFree(state_->shadeTables.get());
        EngineFree(state_);
        EngineFree(pixels_);
        EngineFree(image_);
        EngineFree(material_);
    }
    TestMaterial(const TestMaterial&) = delete;
    TestMaterial& operator=(const TestMaterial&) = delete;

    Material* get() const { return material_; }
    Material* operator->() const { return material_; }
    TextureImage* image() const { return image_; }
    std::vector<uint8_t>& texels() { return texels_; }
    // The material's first shade table: a copy of the bytes.
    void SetRamp(const std::vector<uint8_t>& bytes) {
        EngineFree(state_->shadeTables.get());
        state_->shadeTables.set(EngineCopy(bytes));
    }

private:
    Material* material_ = nullptr;
    MaterialDeviceState* state_ = nullptr;
    TextureImage* image_ = nullptr;
    TexturePixels* pixels_ = nullptr;
    std::vector<uint8_t> texels_;
};

// A clip vertex at pixel (px, py), in 1/32 pixel as the software path has it.
inline ClipVertex ScreenVertex(float px, float py, float u = 0, float v = 0, float light = 1, uint32_t flags = 0,
                               float rhw = 1, float fog = 1) {
    ClipVertex c{};
    c.screenX = px * 32.0f;
    c.screenY = py * 32.0f;
    c.rhw = rhw;
    c.u = u;
    c.v = v;
    c.light = light;
    c.fog = fog;
    c.flags = flags;
    c.alpha = 255;
    return c;
}

// An engine root and a software context on a FrontDevice, with the light,
// fog, shade and colour-index tables of the raster harness.
class FrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        context_->flags |= kContextSoftware;
    }
    void TearDown() override {
        RenderContextDestroy(context_);
        EngineSystemDestroy(engine_);
    }

    // Binds the context to the device, with the tables of its depth.
    void Use(FrontDevice& d) {
        const rastertest::Tables& t = rastertest::SharedTables();
        context_->device = &d.device;
        context_->lightRange = d.sixteen() ? kLightRange16 : kLightRange8;
        Replace(&context_->lightTable, d.sixteen() ? t.light565 : t.light8);
        Replace(&context_->fogTable, d.sixteen() ? t.light565 : FogTable8());
        EngineFree(context_->shadeTable16);
        context_->shadeTable16 = EngineCopy(t.shade16);
        Replace(&context_->colourIndexTable, t.colourIndex);
    }
    static void Replace(uint8_t** slot, const std::vector<uint8_t>& bytes) {
        EngineFree(*slot);
        *slot = EngineCopy(bytes);
    }
    // 16 levels of 256 entries: level l of index i is (i + 17 l) % 256, so
    // every level reads back distinctly.
    static std::vector<uint8_t> FogTable8() {
        std::vector<uint8_t> table(16 * 256);
        for (int l = 0; l < 16; ++l)
            for (int i = 0; i < 256; ++i) table[size_t(l) * 256 + i] = uint8_t((i + 17 * l) % 256);
        return table;
    }

    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
};

}  // namespace enginetest
