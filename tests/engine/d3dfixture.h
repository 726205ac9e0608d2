// A render context on a full-screen 640 x 480 16-bit display with the
// Direct3D device, drawn by Mesa's software driver, and clip vertices and
// materials to feed it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/alloc.h"
#include "engine/d3ddev.h"
#include "engine/material.h"
#include "engine/rcontext.h"
#include "tests/engine/disptest.h"

namespace d3dtest {

// Setting the variable in a static initialiser puts it in the environment before main, so it is
// there before a test asks for OpenGL. The comma expression only exists to give the constant a
// value.
inline const bool kSoftwareDriver = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1), true);

constexpr int kWidth = 640, kHeight = 480;

// Whatever Context, MakeMaterial and IndexedImage create is recorded in a list here and released
// by TearDown, so tests must not free those objects themselves.
class Direct3DEngineTest : public disptest::DisplayTest {
protected:
    // GTEST_SKIP returns from this function alone. A derived SetUp carries on after the call and
    // has to test IsSkipped itself.
    void SetUp() override {
        DisplayTest::SetUp();
        platform::ResetDirect3D();
        if (!platform::Direct3DDrawingAvailable()) GTEST_SKIP() << "no OpenGL drawing on this machine";
    }
    // Contexts go first, then the materials, then the images the materials point at. The count of
    // live objects is taken after all three, so a leftover one is reported. After a skip this
    // still runs, with empty lists.
    void TearDown() override {
        for (RenderContext* c : contexts) RenderContextDestroy(c);
        for (Material* m : materials) MaterialFree(m);
        for (TextureImage* i : images) FreeImage(i);
        EXPECT_EQ(platform::Direct3DObjectsAlive(), 0) << "Direct3D objects leaked";
        DisplayTest::TearDown();
        platform::ResetDirect3D();
    }

    DisplayOpenParams Params(uint32_t extra = 0) {
        DisplayOpenParams p{};
        p.flags = kOpenFormat16With3D | kOpenSizeFromBlock | extra;
        p.width = kWidth;
        p.height = kHeight;
        p.window = window;
        return p;
    }
    // A context attached to a new display; the Direct3D device it got, or null.
    RenderContext* Context(DisplayOpenParams p, DisplayDevice** display = nullptr) {
        DisplayDevice* d = nullptr;
        EXPECT_EQ(Open(p, &d), kStatusOk);
        if (display) *display = d;
        RenderContext* c = nullptr;
        EXPECT_EQ(RenderContextCreate(engine, &c), kStatusOk);
        if (!c || !d) return c;
        // Recorded before the attach, so a context whose attach fails is still destroyed.
        contexts.push_back(c);
        EXPECT_EQ(RenderContextAttachDevice(c, d), kStatusOk);
        return c;
    }
    // With a grey ramp for a palette, which device materials need.
    RenderContext* Context3D(DisplayDevice** display = nullptr) {
        DisplayDevice* shown = nullptr;
        RenderContext* c = Context(Params(), &shown);
        EXPECT_NE(c->direct3D, nullptr);
        std::vector<uint8_t> ramp;
        // Entry i is the four bytes i, i, i, 0, which makes 1024 bytes for the 256 entries.
        for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        EXPECT_EQ(DisplayDeviceSetPalette(shown, ramp.data(), 256), kStatusOk);
        if (display) *display = shown;
        return c;
    }

    // The fixture keeps ownership and frees the vertex when it is destroyed, after TearDown, so
    // the pointer holds for the whole test. Fog 1 means unfogged and the colour starts as opaque
    // white.
    ClipVertex* Vertex(float x, float y, float u = 0, float v = 0, float light = 1, float rhw = 1) {
        auto* cv = EngineNewRecord<ClipVertex>();
        EXPECT_NE(cv, nullptr);
        vertices.emplace_back(cv);
        cv->screenX = x;
        cv->screenY = y;
        cv->rhw = rhw;
        cv->u = u;
        cv->v = v;
        cv->light = light;
        cv->fog = 1.0f;
        cv->alpha = cv->red = cv->green = cv->blue = 255;
        return cv;
    }
    Material* MakeMaterial(uint8_t r, uint8_t g, uint8_t b, TextureImage* image = nullptr, float alpha = 1) {
        auto* m = EngineNewRecord<Material>();
        // The colour record runs blue, green, red after its first byte, so red is written last.
        m->colour = {0, b, g, r};
        m->ambient = 1.0f;
        m->diffuse = 0.0f;
        m->image.set(image);
        auto* state = EngineNewRecord<MaterialDeviceState>();
        state->alpha = alpha;
        m->deviceState.set(state);
        materials.push_back(m);
        return m;
    }
    // An image of one byte per texel with its own palette of the colours.
    TextureImage* IndexedImage(int width, int height, uint32_t kind, const std::vector<uint8_t>& texels,
                               const std::vector<uint8_t>& rgb, uint32_t flags = 0) {
        auto* image = EngineNewRecord<TextureImage>();
        image->format = kind | flags;
        image->width = width;
        image->height = height;
        // An index with alpha takes two bytes per texel, so texels must then hold pairs.
        int bytes = kind == kImageIndexAlpha ? 2 : 1;
        image->rowSize = width * bytes;
        image->pixels = EngineNewRecord<TexturePixels>();
        image->pixels->data = static_cast<uint8_t*>(EngineMallocZeroed(size_t(width) * height, size_t(bytes)));
        // Surplus texels are dropped, and texels not supplied stay 0 from the zeroed allocation.
        for (size_t i = 0; i < texels.size() && i < size_t(width) * height * bytes; ++i) image->pixels->data[i] = texels[i];
        auto* palette = EngineNewRecord<TexturePalette>();
        palette->entries = static_cast<uint8_t*>(EngineMallocZeroed(256, 4));
        // Three bytes make an entry: six bytes give a count of 2, although room for 256 is
        // allocated.
        palette->count = int32_t(rgb.size() / 3);
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            palette->entries[i / 3 * 4] = rgb[i];
            palette->entries[i / 3 * 4 + 1] = rgb[i + 1];
            palette->entries[i / 3 * 4 + 2] = rgb[i + 2];
        }
        // This one reference is the image's own, given up by TexturePaletteRelease in FreeImage.
        palette->references = 1;
        image->pixels->palette = palette;
        images.push_back(image);
        return image;
    }
    // The device's side is released first, while the image record still exists.
    static void FreeImage(TextureImage* image) {
        TextureImageReleaseDevice(image);
        if (image->pixels) {
            TexturePaletteRelease(image->pixels->palette);
            EngineFree(image->pixels->data);
            EngineFree(image->pixels);
        }
        EngineFree(image);
    }

    // Vertices come from the engine's allocator, so the default delete would not match.
    struct Freed {
        void operator()(ClipVertex* v) const { EngineFree(v); }
    };
    std::vector<std::unique_ptr<ClipVertex, Freed>> vertices;
    std::vector<Material*> materials;
    std::vector<TextureImage*> images;
    std::vector<RenderContext*> contexts;
};

}  // namespace d3dtest
