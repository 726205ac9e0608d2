// Feeds clip vertices with arbitrary floats (NaN, infinities, huge values),
// flag words and material modes to SoftwareTriangle, SoftwareLine,
// SoftwarePoint and SoftwareSkyFan on small 8- and 16-bit targets with guard
// bytes all round: nothing may write outside the target or trip a sanitizer.
//
// Input: a control byte (depth, perspective, wire-frame, ramp), a mode word,
// a material choice byte, then vertices of nine 32-bit words each (screen x,
// screen y, 1/w, u, v, light, fog as float bits; flags; alpha in the low byte).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/material.h"
#include "engine/rcontext.h"
#include "engine/skyseam.h"
#include "engine/swprim.h"
#include "engine/system.h"

namespace {

// Fills every byte of a device's memory at the start, so a guard byte that no longer holds this
// value shows a write outside the pixels.
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kMargin = 64;
constexpr int kWidth = 40, kHeight = 24;

// A small display whose pixels lie inside a larger block: a margin, then 24 rows each ending in 8
// spare bytes, then another margin. At 8 bits a row is 48 bytes and the block 128 + 48 * 24 =
// 1280; at 16 bits they are 88 and 2240. The target points into memory and the device at state, so
// an object must stay where it was built.
struct GuardedDevice {
    std::vector<uint8_t> memory;
    int rowBytes;
    int bytes;
    DisplayState state{};
    DisplayDevice device{};
    std::vector<uint16_t> lookup = std::vector<uint16_t>(256, 0x7BEF);

    explicit GuardedDevice(bool sixteen) : bytes(sixteen ? 2 : 1) {
        rowBytes = kWidth * bytes + 8;
        memory.assign(2 * kMargin + size_t(rowBytes) * kHeight, kGuard);
        RasterTarget& t = device.target;
        t.pixels = memory.data() + kMargin;
        t.pitch = rowBytes;
        t.width = kWidth;
        t.height = kHeight;
        // Channels of 5, 6 and 5 bits fill a 16-bit pixel: 0xF800 is 31 << 11, 0x07E0 is 63 << 5
        // and 0x001F is 31. Both depths get this layout.
        t.bits1 = 5, t.mask1 = 0xF800, t.shift1 = 11;
        t.bits2 = 6, t.mask2 = 0x07E0, t.shift2 = 5;
        t.bits3 = 5, t.mask3 = 0x001F, t.shift3 = 0;
        device.pixelClass = sixteen ? kPixelTrueColour : kPixelIndexed;
        device.bitsPerPixel = sixteen ? 16 : 8;
        device.pixelLookup = lookup.data();
        state.flags = kDisplayStateLocked;
        device.state = &state;
    }
    // Tests both margins, the rear one from its end backwards, then the spare bytes after each
    // row. Pixels inside the width are not looked at, since drawing may change them.
    void Check() const {
        const uint8_t* p = memory.data();
        for (size_t i = 0; i < kMargin; ++i)
            if (p[i] != kGuard || p[memory.size() - 1 - i] != kGuard) std::abort();
        for (int y = 0; y < kHeight; ++y)
            for (int i = kWidth * bytes; i < rowBytes; ++i)
                if (device.target.pixels[size_t(y) * rowBytes + i] != kGuard) std::abort();
    }
};

// Returns an engine block whose entries step by 7 and wrap at T's range: for bytes from 3 they run
// 3, 10, 17, and entry 37 is 262 - 256 = 6. Varied entries let different table indices give
// different results.
template <typename T>
T* Filled(size_t count, T value) {
    auto* block = static_cast<T*>(EngineMalloc(count * sizeof(T)));
    for (size_t i = 0; i < count; ++i) block[i] = T(value + i * 7);
    return block;
}

// Materials with textures of a square, a wide, a tall, a narrow and no size.
struct World {
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    GuardedDevice eight{false}, sixteen{true};
    std::vector<Material*> materials;

    World() {
        if (EngineSystemCreate(&engine) != kStatusOk || RenderContextCreate(engine, &context) != kStatusOk)
            std::abort();
        context->flags |= kContextSoftware;
        context->lightTable = Filled<uint8_t>(65536, 3);
        context->fogTable = Filled<uint8_t>(65536, 5);
        context->shadeTable16 = Filled<uint16_t>(65536, 11);
        context->colourIndexTable = Filled<uint8_t>(65536, 13);
        const uint8_t ramp[6] = {1, 2, 3, 4, 5, 6};
        RenderContextSetSkyRamp(context, ramp, 6);
        RenderContextSetGroundRamp(context, ramp, 1);
        const int sizes[][2] = {{16, 16}, {64, 32}, {32, 64}, {2, 16}, {0, 0}};
        for (auto [w, h] : sizes) {
            auto* m = EngineNewRecord<Material>();
            auto* state = EngineNewRecord<MaterialDeviceState>();
            state->shadeTables.set(Filled<uint8_t>(4096, 17));
            m->deviceState.set(state);
            // The size {0, 0} gets no image at all, so the last material takes the primitives down
            // their untextured path.
            if (w) {
                auto* image = EngineNewRecord<TextureImage>();
                auto* pixels = EngineNewRecord<TexturePixels>();
                pixels->data = Filled<uint8_t>(size_t(w) * h, 19);
                image->pixels = pixels;
                image->width = w;
                image->height = h;
                image->rowSize = w;
                m->image.set(image);
            }
            materials.push_back(m);
        }
    }
};

// Built on the first input and kept until the process ends. What one input sets in the context,
// engine or materials is still there for the next, so each run writes those settings again.
World& TheWorld() {
    static World* world = new World;
    return *world;
}

// Copies instead of casting because the words sit at odd offsets, such as the mode word at byte 1.
uint32_t Word(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

float Float(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

constexpr size_t kVertexBytes = 36;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One control byte, four bytes of mode and one material byte come before the vertices.
    if (size < 6) return 0;
    World& w = TheWorld();
    RenderContext* c = w.context;
    uint8_t control = data[0];
    uint32_t mode = Word(data + 1);
    Material* m = w.materials[data[5] % w.materials.size()];
    data += 6;
    size -= 6;
    GuardedDevice& d = (control & 1) ? w.sixteen : w.eight;
    c->device = &d.device;
    c->lightRange = (control & 1) ? kLightRange16 : kLightRange8;
    c->renderOptions = (control & 2) ? kOptionPerspective : 0;
    w.engine->debugFlags = (control & 4) ? (kEngineDebugWireFrame | kEngineDebugWireFrame3D) : 0;
    c->background.flags = (control & 8) ? kBackgroundGroundRamp : 0;
    if (control & 16) c->flags ^= kContextSoftware;
    m->flags = mode;
    m->ambient = 0.25f;
    m->diffuse = 0.5f;
    // A new frame: fresh raster vertices and a selection made afresh.
    c->rasterCount = 0;
    c->fillerState.material = nullptr;

    std::vector<ClipVertex> vertices;
    // A partial record at the end is dropped: 100 bytes give two vertices and leave 28 unread. The
    // cap keeps the later indices into fan.vertices below kFanMaxVertices.
    for (size_t at = 0; at + kVertexBytes <= size && vertices.size() < kFanMaxVertices; at += kVertexBytes) {
        const uint8_t* p = data + at;
        ClipVertex v{};
        v.screenX = Float(p);
        v.screenY = Float(p + 4);
        v.rhw = Float(p + 8);
        v.u = Float(p + 12);
        v.v = Float(p + 16);
        v.light = Float(p + 20);
        v.fog = Float(p + 24);
        v.flags = Word(p + 28);
        v.alpha = p[32];
        vertices.push_back(v);
    }
    if (vertices.empty()) return 0;
    // Pointers are taken only once the vector is complete, since a push_back that reallocates
    // would leave earlier ones dangling. With fewer than three vertices the last pointer is
    // repeated, so a triangle always has three corners.
    std::vector<ClipVertex*> list;
    for (ClipVertex& v : vertices) list.push_back(&v);
    while (list.size() < 3) list.push_back(list.back());

    SoftwarePoint(c, nullptr, m, list.data());
    SoftwareLine(c, nullptr, m, list.data());
    SoftwareTriangle(c, nullptr, m, list.data());
    // The sky fan is drawn on the 8-bit target alone. Its count is that of the real vertices,
    // without the repeated ones, so fans of one or two corners occur too.
    if (!(control & 1)) {
        ClipFan fan{};
        fan.count = int32_t(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) fan.vertices[i] = &vertices[i];
        SoftwareSkyFan(c, &fan);
    }
    if (control & 16) c->flags ^= kContextSoftware;
    d.Check();
    return 0;
}
