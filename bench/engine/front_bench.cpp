// SoftwareTriangle on a 16-bit 1024x768 target: a mesh of 32-pixel textured
// triangles on shared vertices and a receding ground plane that splits, each
// with perspective subdivision off and on, beside the filler alone on the
// same raster vertices and memset of the frame's bytes. Figures are pixels
// per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/material.h"
#include "engine/rcontext.h"
#include "engine/swprim.h"
#include "engine/system.h"
#include "raster/fillers.h"

namespace {

// Measures the software triangle path at two depths: SoftwareTriangle, which starts from clip
// vertices, and one filler called directly on raster vertices made beforehand. Both draw the same
// two meshes into a Target, a display filled in by hand over plain memory instead of an opened
// device. The Target is shared by all benchmarks, so Draw and FillerAlone set the render options
// and empty the raster vertices themselves before they use it. The mesh only carries its pixel
// count along, for turning times into rates.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kCell = 8;  // two 32-pixel triangles
constexpr int kTexture = 64;
constexpr int kHorizon = 384;  // the ground plane fills the rows below

struct Target {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kWidth) * kHeight);
    std::vector<uint16_t> lookup = std::vector<uint16_t>(256);
    DisplayState state{};
    DisplayDevice device{};
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    Material* material = nullptr;
    std::vector<uint8_t> texels = std::vector<uint8_t>(kTexture * kTexture);

    Target() {
        // Repeats the index in both bytes: 0x12 becomes 0x1212.
        for (int i = 0; i < 256; ++i) lookup[size_t(i)] = uint16_t(i * 0x0101);
        // i >> 6 is the row of a 64-texel-wide texture, so the pattern changes from row to row.
        // Texel 65 is 455 ^ 1 = 454, stored as 198.
        for (int i = 0; i < kTexture * kTexture; ++i) texels[size_t(i)] = uint8_t((i * 7) ^ (i >> 6));
        RasterTarget& t = device.target;
        // The device only borrows the vector's memory, so pixels must not be resized after this.
        // The pitch counts bytes, 2048 for a row of 1024 pixels.
        t.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        t.pitch = kWidth * 2;
        t.width = kWidth;
        t.height = kHeight;
        t.bits1 = 5, t.mask1 = 0xF800, t.shift1 = 11;
        t.bits2 = 6, t.mask2 = 0x07E0, t.shift2 = 5;
        t.bits3 = 5, t.mask3 = 0x001F, t.shift3 = 0;
        device.pixelClass = kPixelTrueColour;
        device.bitsPerPixel = 16;
        device.pixelLookup = lookup.data();
        // No device was opened or locked through the display calls, so the locked state is set
        // directly.
        state.flags = kDisplayStateLocked;
        device.state = &state;
        EngineSystemCreate(&engine);
        RenderContextCreate(engine, &context);
        context->flags |= kContextSoftware;
        context->device = &device;
        context->lightRange = kLightRange16;
        material = EngineNewRecord<Material>();
        material->flags = 3;
        auto* image = EngineNewRecord<TextureImage>();
        auto* data = EngineNewRecord<TexturePixels>();
        // The image points at the Target's own texels, so nothing may free them through the image.
        data->data = texels.data();
        image->pixels = data;
        image->width = image->height = image->rowSize = kTexture;
        material->image.set(image);
    }
};

Target& TheTarget() {
    static Target* target = new Target;
    return *target;
}

// Clip vertices on a grid and the triangles over them, in the engine's
// counter-clockwise order.
struct Mesh {
    std::vector<ClipVertex> vertices;
    std::vector<int> triangles;
    int64_t pixels = 0;
};

// Takes whole pixels and stores the screen position in 32nds of a pixel: 8 becomes 256.
ClipVertex Vertex(float x, float y, float u, float v, float rhw) {
    ClipVertex c{};
    c.screenX = x * 32.0f;
    c.screenY = y * 32.0f;
    c.rhw = rhw;
    c.u = u;
    c.v = v;
    c.light = 1.0f;
    c.fog = 1.0f;
    return c;
}

// Lays down (columns + 1) * (rows + 1) vertices row by row, then two triangles per cell.
// Neighbouring cells use the same indices, which is how vertices come to be shared.
void Grid(Mesh& m, int columns, int rows, auto place) {
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) m.vertices.push_back(place(i, j));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // a is the cell's top left corner, b lies to its right, d below it and c opposite.
            // With 128 columns, the first cell of row 1 has a = 129, b = 130, d = 258 and c = 259;
            // its triangles share the diagonal from b to d.
            int a = j * (columns + 1) + i, b = a + 1, d = a + columns + 1, c = d + 1;
            m.triangles.insert(m.triangles.end(), {a, d, b, b, d, c});
        }
}

Mesh ScreenMesh() {
    Mesh m;
    // 128 x 96 cells make 24576 triangles of 32 pixels, which is the whole frame of 786432 pixels.
    int columns = kWidth / kCell, rows = kHeight / kCell;
    Grid(m, columns, rows, [&](int i, int j) {
        return Vertex(float(i * kCell), float(j * kCell), float(i) / float(columns), float(j) / float(rows), 1.0f);
    });
    m.pixels = int64_t{kWidth} * kHeight;
    return m;
}

// Two triangles from the bottom edge (1/w = 1) to the horizon (1/w = 0.02),
// narrowing as they recede.
Mesh GroundPlane() {
    Mesh m;
    // A single cell: row 0 is the horizon at y = 384 with x from 412 to 612, centred on 512, and
    // row 1 is the bottom edge at full width.
    Grid(m, 1, 1, [](int i, int j) {
        float rhw = j ? 1.0f : 0.02f;
        float x = j ? float(i * kWidth) : 412.0f + float(i) * 200.0f;
        float y = j ? float(kHeight - 1) : float(kHorizon);
        return Vertex(x, y, float(i), float(1 - j), rhw);
    });
    // The area of a trapezoid: (1024 + 200) * 384 / 2 = 235008 pixels.
    m.pixels = int64_t{kWidth + 200} * (kHeight - kHorizon) / 2;
    return m;
}

void Draw(benchmark::State& state, const Mesh& mesh, bool subdivide) {
    Target& t = TheTarget();
    t.context->renderOptions = subdivide ? kOptionPerspective : 0;
    // Allocated once here; the assignment inside the loop has the same size and reuses the
    // storage.
    std::vector<ClipVertex> vertices = mesh.vertices;
    for (auto _ : state) {
        state.PauseTiming();
        // A new frame: fresh vertices, and the selection made again.
        vertices = mesh.vertices;
        t.context->rasterCount = 0;
        t.context->fillerState.material = nullptr;
        state.ResumeTiming();
        for (size_t k = 0; k + 2 < mesh.triangles.size(); k += 3) {
            // The list points into vertices, so triangles that meet at a grid point pass the same
            // ClipVertex, and what one call stores in it is there for the next.
            ClipVertex* list[3] = {&vertices[size_t(mesh.triangles[k])], &vertices[size_t(mesh.triangles[k + 1])],
                                   &vertices[size_t(mesh.triangles[k + 2])]};
            SoftwareTriangle(t.context, nullptr, t.material, list);
        }
        benchmark::DoNotOptimize(t.pixels.data());
    }
    state.counters["pixels"] = benchmark::Counter(double(mesh.pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// The filler on the raster vertices the front end makes, without it.
void FillerAlone(benchmark::State& state, const Mesh& mesh) {
    Target& t = TheTarget();
    t.context->renderOptions = 0;
    std::vector<ClipVertex> vertices = mesh.vertices;
    t.context->rasterCount = 0;
    std::vector<RasterVertex> raster;
    for (ClipVertex& v : vertices) {
        // The index first: making the vertex may move the array.
        int32_t index = ObjectVertexToRaster16(t.context, t.material, &v, 0);
        // A negative index means that no raster vertex was made, and it must not be used to read
        // the array.
        if (index < 0) {
            state.SkipWithError("no raster vertex");
            return;
        }
        // Copied by value and in mesh order, so the triangle indices fit this list directly and
        // later moves of the context's array do not matter.
        raster.push_back(t.context->rasterVertices[index]);
    }
    // The filler is named outright, so no selection is timed; its 64 x 64 form matches kTexture.
    TriangleFiller filler = TexTri16UnlitOpaque64x64;
    for (auto _ : state) {
        // The filler receives each triangle's corners in reverse order, the opposite winding to
        // the one given to SoftwareTriangle.
        for (size_t k = 0; k + 2 < mesh.triangles.size(); k += 3)
            filler(&raster[size_t(mesh.triangles[k + 2])], &raster[size_t(mesh.triangles[k + 1])],
                   &raster[size_t(mesh.triangles[k])], &t.device.target, t.texels.data(), nullptr, t.lookup.data());
        benchmark::DoNotOptimize(t.pixels.data());
    }
    state.counters["pixels"] = benchmark::Counter(double(mesh.pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// The mesh is built as an argument, before the timed loop of Draw starts.
void BM_MeshSubdivisionOff(benchmark::State& state) { Draw(state, ScreenMesh(), false); }
void BM_MeshSubdivisionOn(benchmark::State& state) { Draw(state, ScreenMesh(), true); }
void BM_MeshFillerAlone(benchmark::State& state) { FillerAlone(state, ScreenMesh()); }
void BM_GroundSubdivisionOff(benchmark::State& state) { Draw(state, GroundPlane(), false); }
void BM_GroundSubdivisionOn(benchmark::State& state) { Draw(state, GroundPlane(), true); }
void BM_GroundFillerAlone(benchmark::State& state) { FillerAlone(state, GroundPlane()); }

void BM_MemsetFrame(benchmark::State& state) {
    Target& t = TheTarget();
    for (auto _ : state) {
        // The vector counts 16-bit pixels, so the size is doubled to cover the frame's 1572864
        // bytes.
        std::memset(t.pixels.data(), int(state.iterations() & 0xFF), t.pixels.size() * 2);
        benchmark::DoNotOptimize(t.pixels.data());
    }
    state.counters["pixels"] =
        benchmark::Counter(double(int64_t{kWidth} * kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_MeshSubdivisionOff);
BENCHMARK(BM_MeshSubdivisionOn);
BENCHMARK(BM_MeshFillerAlone);
BENCHMARK(BM_GroundSubdivisionOff);
BENCHMARK(BM_GroundSubdivisionOn);
BENCHMARK(BM_GroundFillerAlone);
BENCHMARK(BM_MemsetFrame);

}  // namespace

BENCHMARK_MAIN();
