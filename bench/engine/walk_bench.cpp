// The terrain walk: a whole 1024 x 768 frame of the data-set world through
// counting slots, and its parts per vertex and per cell; the same frame
// drawn by the software slots and the real fillers, alone and with 20 model
// nodes, beside the plain textured span loop over the frame's pixels
// (VEX_FRAME_DUMP=folder writes the frames drawn as BMP files); the spatial
// queries and the occluder over the same world.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/engine/benchdevice.h"
#include "engine/alloc.h"
#include "engine/gquad.h"
#include "engine/lod.h"
#include "engine/material.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/nodemodel.h"
#include "engine/occluder.h"
#include "engine/query.h"
#include "engine/rcontext.h"
#include "engine/search.h"
#include "engine/swprim.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tquery.h"
#include "engine/tscene.h"
#include "engine/twalk.h"
#include "platform/arena.h"
#include "platform/bmp.h"
#include "tools/geom/geomwriter.h"
#include "tools/terrain/terrworld.h"

namespace {

// Times the terrain renderer and the spatial queries with Google Benchmark. WorldFrame builds the
// world in a temporary folder and opens it in a scene; Draw then renders one frame through
// function slots in the render context, which count triangles until Software() swaps in the real
// fillers. Page data arrives through the PageRequest callbacks, which load a page before they
// return. CellBench needs no world: it fills in one page and one cursor by hand, for the
// per-vertex and per-cell timings. World benchmarks draw a frame before their timed loop, so that
// first-time work stays out of the figures.
int64_t gTriangles = 0;

// The arguments are ignored; returning kStatusOk lets the caller carry on as if the triangle had
// been drawn.
EngineStatus CountingTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**) {
    ++gTriangles;
    return kStatusOk;
}

// The front ends' contract without drawing: culled pages and fans are
// skipped, the rest clipped and counted.
EngineStatus CountingCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    // Tested before the fan is built, so a culled page costs no vertex work here.
    if (cursor->page->flags & kPageCulled) return kStatusOk;
    TerrainCellFan fan{};
    // kStatusOk is zero, so a nonzero status is a failure and goes straight up to the walk.
    if (EngineStatus status = TerrainBuildCellFan(context, scene, cursor, &fan)) return status;
    if (fan.flags & kFanCulled) return kStatusOk;
    return TerrainDrawCellFan(context, scene, cursor, &fan);
}

// Both callbacks get this object back through their user pointer, so it must stay in place for as
// long as the scene can ask for pages.
struct PageRequest {
    TerrainScene* scene;
    terrwriter::WorldSpec spec;
    // The callback is given row before column, while TerrainSceneGetPage and the id functions take
    // column before row; swapping them would load the heights of the mirrored page.
    static void Heights(int32_t row, int32_t column, void* user) {
        auto* self = static_cast<PageRequest*>(user);
        TerrainPage* page = nullptr;
        // When the lookup fails, nothing is loaded and the request ends without a report.
        if (TerrainSceneGetPage(self->scene, &page, column, row, 0) == kStatusOk)
            TerrainPageLoadHeights(self->scene, page, terrwriter::WorldHeightId(self->spec, column, row));
    }
    // The unnamed third number is not used: whatever its value, the page gets the one texture id
    // the world specification gives for its column and row.
    static void Textures(int32_t row, int32_t column, int32_t, void* user) {
        auto* self = static_cast<PageRequest*>(user);
        TerrainPage* page = nullptr;
        if (TerrainSceneGetPage(self->scene, &page, column, row, 0) == kStatusOk)
            TerrainPageLoadTextures(self->scene, page, terrwriter::WorldTextureId(self->spec, column, row));
    }
};

// The data-set world, written to a folder of its own, open in a scene drawn
// by a software context on a 1024 x 768 device.
class WorldFrame {
public:
    WorldFrame() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array;
        // each WorldFrame gets a folder of its own and two can exist together.
        char name[] = "/tmp/walkbench.XXXXXX";
        folder_ = mkdtemp(name);
        std::ifstream in(VEX_SOURCE_DIR "/data/terrain/world.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        terrwriter::ParseWorld(text.str(), request_.spec, error);
        // The files must all be on disk before TerrainSceneOpen below looks for world.ter through
        // the search path.
        for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(request_.spec))
            terrwriter::SaveFile(folder_ + "/" + f.name, f.bytes);
        EngineSystem* engine = frame_.engine();
        RenderContextCreate(engine, &context_);
        RenderContextAttachDevice(context_, frame_.device());
        RenderContextUseSoftwarePrimitives(context_, 1);
        SearchPathCreate(engine, (folder_ + "/").c_str(), 0, &path_);
        TerrainSceneCreate(engine, &scene_);
        // Nothing below can run without the scene, so a failed open ends the whole program instead
        // of letting a benchmark time an empty world.
        if (TerrainSceneOpen(scene_, path_, "world.ter") != kStatusOk) std::abort();
        request_.scene = scene_;
        // Set before the first draw, so that pages met by the walk can get their heights. Textures
        // are not requested until Software() is called, since the counting slots draw no pixels.
        TerrainSceneSetPageRequest(scene_, &PageRequest::Heights, &request_);
        NodeCreate(kNodeCamera, &camera_);
        CameraSetProjection(camera_, 60.0f, 4.0f / 3.0f, 1.0f, 6000.0f);
        const double at[3] = {9990.0, 8800.0, 400.0};
        NodeSetPosition(camera_, at);
        // A direction of nearly unit length, about 30 degrees from +x towards +y and 20 degrees
        // below the horizon. Cubes repeats its x and y, so the two must change together.
        const float forward[3] = {0.81f, 0.47f, -0.34f}, up[3] = {0.0f, 0.0f, 1.0f};
        NodeSetDirection(camera_, forward, up);
        NodeUpdateTransform(camera_);
        // Set last, so that the counting slots stand whatever the calls above put there.
        context_->slots.terrainCell = &CountingCell;
        context_->slots.terrainTriangle = &CountingTriangle;
    }
    // The scene goes before the context, and the folder is removed once the scene and the search
    // path that use it are gone. The engine and the device belong to frame_, which as a member is
    // destroyed after this body and so outlives them all.
    ~WorldFrame() {
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        SearchPathDestroy(path_);
        std::filesystem::remove_all(folder_);
    }
    EngineStatus Draw() { return TerrainSceneRender(context_, scene_, camera_); }
    TerrainScene* scene() const { return scene_; }
    RenderContext* context() const { return context_; }
    DisplayDevice* device() { return frame_.device(); }
    SceneNode* camera() const { return camera_; }

    // Drawn for real: the software slots, the scene's palette and light
    // table, and the page textures on request.
    void Software() {
        // Four bytes an entry, as in the scene's palette; the loop copies three of them and leaves
        // the fourth zero. Entry 5, for example, fills bytes 20 to 22.
        std::vector<uint8_t> colours(size_t(4) * scene_->paletteCount);
        for (int i = 0; i < scene_->paletteCount; ++i)
            for (int k = 0; k < 3; ++k) colours[size_t(4 * i + k)] = scene_->palette[4 * i + k];
        DisplayDeviceSetPalette(device(), colours.data(), scene_->paletteCount);
        RenderContextBuildLightTable(context_, scene_);
        // From here on pages can get their texels too, which the real fillers read.
        TerrainSceneSetTextureRequest(scene_, &PageRequest::Textures, &request_);
        context_->slots.terrainCell = &SoftwareTerrainCell;
        context_->slots.terrainTriangle = &SoftwareTerrainTriangle;
        // Added with OR, so options already set in the context are kept.
        context_->renderOptions |= kOptionPerspective;
    }

    // The frame's pixels (5-6-5) as a BMP file in the dump folder, when one
    // is named.
    void Dump(const char* name) {
        const char* folder = std::getenv("VEX_FRAME_DUMP");
        // An unset variable and an empty one both mean no dump.
        if (!folder || !*folder) return;
        uint8_t* pixels = nullptr;
        if (DisplayDeviceLock(device(), &pixels) != kStatusOk) return;
        platform::Picture p;
        p.width = enginebench::kWidth;
        p.height = enginebench::kHeight;
        p.bits = 16;
        p.pitch = device()->target.pitch;
        // The picture borrows the locked frame memory without copying it, so the encoding has to
        // finish before the unlock below. The file is written afterwards from the encoded bytes.
        p.pixels = pixels;
        p.masks[0] = 0xF800, p.masks[1] = 0x07E0, p.masks[2] = 0x001F;
        std::vector<uint8_t> bytes = platform::EncodeBmp(p);
        DisplayDeviceUnlock(device());
        // The stream is a temporary, closed at the end of the statement. If the folder does not
        // exist, no file appears and no error is given.
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    // Declared first, so destroyed last: the context and the scene are made from its engine.
    enginebench::Frame frame_;
    std::string folder_;
    // The scene holds this member's address as the callbacks' user pointer, so a WorldFrame must
    // not be copied or moved.
    PageRequest request_{};
    RenderContext* context_ = nullptr;
    SearchPath* path_ = nullptr;
    TerrainScene* scene_ = nullptr;
    SceneNode* camera_ = nullptr;
};

void BM_TerrainDraw(benchmark::State& state) {
    WorldFrame world;
    // The first frame is drawn untimed, as it also has to load the pages in view. The count is
    // zeroed after it, so the average covers the timed frames alone.
    world.Draw();
    gTriangles = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.Draw());
        ++frames;
    }
    state.counters["triangles"] = double(gTriangles) / double(frames);
}
BENCHMARK(BM_TerrainDraw)->Unit(benchmark::kMillisecond);

// Twenty cubes of the data set, 40 units a side, textured with a 64 x 64
// checker, standing on the ground in the view from 150 to 1,100 units out.
class Cubes {
public:
    explicit Cubes(WorldFrame& world) : block_(geom::WriteBlock(Cube())) {
        // Squares of 8 x 8 texels: i / 8 has the parity of the column's square and i / 64 / 8 is
        // the row's square. Texel 8 gives 1 + 0, odd, so 232; texel 512, at the start of row 8,
        // gives 64 + 1, also odd; texel 520 gives 65 + 1, even, so 250.
        for (int i = 0; i < 64 * 64; ++i) texels_[size_t(i)] = ((i / 8 + i / 64 / 8) & 1) ? 232 : 250;
        material_ = EngineNewRecord<Material>();
        material_->flags = 3;  // unlit textured
        auto* image = EngineNewRecord<TextureImage>();
        auto* data = EngineNewRecord<TexturePixels>();
        // The image points into this object's own array, and the nodes below into its model and
        // material table, so a Cubes must outlive the last draw of the scene.
        data->data = texels_.data();
        image->pixels = data;
        image->width = image->height = image->rowSize = 64;
        material_->image.set(image);
        table_[0] = material_;
        model_ = static_cast<GeometryModel*>(platform::LowAlloc(block_.size() + 4));
        // Copied out of the string because ModelToPointers works on the block in place; block_
        // itself stays as it was written.
        std::memcpy(model_, block_.data(), block_.size());
        ModelToPointers(model_);
        const double* eye = world.camera()->position;
        const float forward[2] = {0.81f, 0.47f};
        for (int i = 0; i < 20; ++i) {
            SceneNode* node = nullptr;
            NodeCreate(kNodeGeometry, &node);
            NodeSetModel(node, model_);
            // All twenty nodes share one model, so it is scaled once, through the first node; a
            // call per node would enlarge it again each time.
            if (i == 0) NodeScaleGeometry(node, 40.0f);
            // Fanned out across the view, farther ones to the sides.
            double t = 150.0 + 50.0 * i, angle = (i % 2 ? 1.0 : -1.0) * (0.06 + 0.024 * i);
            // Turns the camera's ground direction by the angle, odd nodes to one side and even
            // ones to the other. Node 0 gets -0.06 radians at t = 150, node 19 gets 0.516 at t =
            // 1100. The direction has no z here and is about 0.94 long, so t = 150 is some 140
            // units over the ground.
            double c = std::cos(angle), s = std::sin(angle);
            double at[3] = {eye[0] + t * (c * forward[0] - s * forward[1]), eye[1] + t * (s * forward[0] + c * forward[1]),
                            0.0};
            double ground = 0.0;
            TerrainSceneHeightAt(world.scene(), at, &ground);
            // Half the 40-unit side, so that the cube rests on the ground instead of being sunk in
            // it to the middle.
            at[2] = ground + 20.0;
            NodeSetPosition(node, at);
            NodeUpdateTransform(node);
            auto* geometry = static_cast<GeometryNodeData*>(node->typeData);
            geometry->materials = table_;
            geometry->materialCount = 1;
            TerrainSceneAddNode(world.scene(), node);
        }
    }
    // The model came from LowAlloc, so it goes back through LowFree.
    ~Cubes() { platform::LowFree(model_); }

private:
    // Static, because the constructor calls it to initialise block_, before the other members
    // exist.
    static geom::ModelDesc Cube() {
        std::ifstream in(VEX_SOURCE_DIR "/data/models/cube.txt");
        std::stringstream text;
        text << in.rdbuf();
        geom::ModelDesc model;
        geom::ParseModel(text.str(), model, nullptr);
        return model;
    }
    std::string block_;
    GeometryModel* model_ = nullptr;
    std::array<uint8_t, 64 * 64> texels_{};
    Material* material_ = nullptr;
    Material* table_[1] = {};
};

// Software() comes before the first draw, so that frame already has palette, light table and
// textures. It is drawn untimed and is the one dumped. A failing status marks the run as an error,
// and the timed loop is then skipped.
void SoftwareFrame(benchmark::State& state, bool models) {
    WorldFrame world;
    world.Software();
    // Declared after the world, so the cubes are destroyed before it.
    std::unique_ptr<Cubes> cubes;
    if (models) cubes = std::make_unique<Cubes>(world);
    if (EngineStatus status = world.Draw()) state.SkipWithError(std::to_string(status).c_str());
    world.Dump(models ? "frame_models.bmp" : "frame_terrain.bmp");
    for (auto _ : state) benchmark::DoNotOptimize(world.Draw());
    // Read from the context, since the software slots do not touch gTriangles.
    state.counters["triangles"] = double(world.context()->terrainTriangles + world.context()->objectTriangles);
    // Items are pixels, so the rate can be set directly beside that of BM_FrameSpanLoop.
    state.SetItemsProcessed(state.iterations() * enginebench::kWidth * enginebench::kHeight);
}

void BM_SoftwareTerrainFrame(benchmark::State& state) { SoftwareFrame(state, false); }
void BM_SoftwareTerrainFrameWithModels(benchmark::State& state) { SoftwareFrame(state, true); }
BENCHMARK(BM_SoftwareTerrainFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftwareTerrainFrameWithModels)->Unit(benchmark::kMillisecond);

// The plain textured span loop over the frame's pixels: texel, palette,
// store.
void BM_FrameSpanLoop(benchmark::State& state) {
    std::vector<uint8_t> texels(128 * 128);
    std::vector<uint16_t> palette(256), pixels(size_t(enginebench::kWidth) * enginebench::kHeight);
    // The product and the shift bind before the exclusive or: texel 128 is 896 ^ 1 = 897, stored
    // as its low byte, 129. Neighbouring texels and rows therefore differ.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 ^ i >> 7);
    // Puts the index in both bytes: entry 2 is 0x0202, and entry 255 is 0xFFFF, which just fits.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(i * 0x0101);
    for (auto _ : state) {
        for (int y = 0; y < enginebench::kHeight; ++y) {
            uint16_t* out = pixels.data() + size_t(y) * enginebench::kWidth;
            // Texture coordinates in 16.16 fixed point. Each pixel moves u by a quarter texel and
            // v by 1/256, and each line starts v a quarter texel further on. At y = 4, x = 8, u is
            // 2.0 and v just over 1.0, so the texel index is 1 * 128 + 2 = 130. The mask of 127
            // wraps both coordinates, which keeps the index inside the 128 x 128 texels.
            uint32_t u = 0, v = uint32_t(y) << 14;
            for (int x = 0; x < enginebench::kWidth; ++x, u += 0x4000, v += 0x100)
                out[x] = palette[texels[((v >> 16) & 127) << 7 | ((u >> 16) & 127)]];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * enginebench::kWidth * enginebench::kHeight);
}
BENCHMARK(BM_FrameSpanLoop)->Unit(benchmark::kMillisecond);

// Height queries over the hills, points spread over 4 x 4 pages.
template <bool Mesh>
void BM_HeightQuery(benchmark::State& state) {
    WorldFrame world;
    world.Draw();  // the level-of-detail tables of the context
    std::vector<std::array<double, 3>> points;
    // The multipliers scatter the points without a random generator, so every run asks for the
    // same ones: i = 200 gives x = 3400.37 and y = 14200.61. The fractions keep the points off
    // whole coordinates.
    for (int i = 0; i < 1024; ++i) points.push_back({(i * 37 % 4000) + 0.37, 12000.0 + (i * 91 % 4000) + 0.61, 0.0});
    // The middle of the square of points; only the mesh query takes a viewing position.
    const double eye[3] = {2000.0, 14000.0, 500.0};
    size_t i = 0;
    for (auto _ : state) {
        double h = 0.0;
        // Wraps at the 1024 points; the mask works because that count is a power of two, so both
        // must change together.
        const double* p = points[i++ & 1023].data();
        // Decided at compile time, so each instantiation holds just its own call and no branch is
        // timed.
        if constexpr (Mesh) {
            benchmark::DoNotOptimize(TerrainSceneMeshHeightAt(world.context(), world.scene(), eye, p, &h));
        } else {
            benchmark::DoNotOptimize(TerrainSceneHeightAt(world.scene(), p, &h));
        }
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_HeightQuery<false>)->Name("BM_TerrainSceneHeightAt");
BENCHMARK(BM_HeightQuery<true>)->Name("BM_TerrainSceneMeshHeightAt");

// One 33-sample page of gentle heights in front of a camera at the origin,
// with a cursor in its middle at the finest level.
struct CellBench {
    // 33 samples bound 32 cells, so on a page of 1000 units a cell is 31.25 wide.
    static constexpr int kSamples = 33;
    EngineSystem* engine = nullptr;
    RenderContext* context = nullptr;
    TerrainScene* scene = nullptr;
    SceneNode* camera = nullptr;
    // These vectors own the memory that the cells, the height data and the cursor below point
    // into. As the page and the cursor also point at other members, a CellBench must not be copied
    // or moved, nor its vectors resized after construction.
    std::vector<uint8_t> heights, normals;
    std::vector<TerrainVertexCacheEntry> cache;
    TerrainByteCell heightCell{}, normalCell{};
    TerrainHeightData data{};
    TerrainPage page{};
    TerrainCellCursor cursor{};

    CellBench() {
        EngineSystemCreate(&engine);
        RenderContextCreate(engine, &context);
        TerrainSceneCreate(engine, &scene);
        // The scene was opened from no file, so its measures are set by hand, and before the
        // level-of-detail tables are prepared from it.
        scene->pageSize = 1000.0f;
        scene->samples = kSamples;
        scene->levels = 5;
        scene->heightUnit = 10.0f;
        TerrainLodTablesPrepare(context, scene);
        // Written after the tables are prepared, since lodTables is reached through the context
        // they were prepared for.
        context->lodTables->distanceFactor = 0.0001f;
        NodeCreate(kNodeCamera, &camera);
        CameraSetProjection(camera, 60.0f, 4.0f / 3.0f, 1.0f, 6000.0f);
        // No device is attached to this context, so the viewport is given directly.
        CameraSetViewport(camera, 0, 0, enginebench::kWidth, enginebench::kHeight);
        const double at[3] = {500.0, -200.0, 300.0};
        NodeSetPosition(camera, at);
        const float forward[3] = {0.0f, 0.9f, -0.43f}, up[3] = {0.0f, 0.0f, 1.0f};
        NodeSetDirection(camera, forward, up);
        NodeUpdateTransform(camera);
        RenderContextSetCamera(context, camera);
        // A fixed pattern of bytes from 20 to 32: uneven, but with no steep steps.
        for (int i = 0; i < kSamples * kSamples; ++i) heights.push_back(uint8_t(20 + (i * 7) % 13));
        normals.assign(heights.size(), 0);
        cache.assign(heights.size(), {});
        heightCell.bytes = heights.data();
        normalCell.bytes = normals.data();
        data = {kSamples, &heightCell, &normalCell, cache.data()};
        page.heightData = &data;
        page.flags = kPageClipped;
        page.stamp = 1;
        cursor.page = &page;
        cursor.level = 0;
        cursor.directionX = cursor.directionY = 1;
        cursor.alongX = 1;
        // Sample 16 of 0 to 32, the middle in both directions, so every neighbour of the cell lies
        // inside the page.
        cursor.index[0] = cursor.index[1] = 16;
        float cell = 1000.0f / (kSamples - 1);
        cursor.step[0] = cursor.step[1] = cell;
        cursor.indexStep[0] = cursor.indexStep[1] = 1;
        cursor.cacheStride[0] = 1;
        cursor.cacheStride[1] = kSamples;
        // Positions are relative to the camera at (500, -200): sample 16 lies at 500 on the page,
        // giving x = 500 - 500 = 0 and y = 500 + 200 = 700.
        cursor.position[0] = 16 * cell - 500.0f;
        cursor.position[1] = 16 * cell + 200.0f;
        // Row by row, 33 entries a row: 16 + 16 * 33 = 544. It must name the same sample as index
        // and position, and the strides of 1 and 33 above step through the same layout.
        cursor.entry = &cache[16 + 16 * kSamples];
        const Matrix44& m = context->viewProjection;
        // The matrix's translation row plus x and y times its first two rows: the part of the
        // transform that does not depend on height. The z row, m[8 + r], is left out.
        for (int r = 0; r < 4; ++r)
            cursor.accumulator[r] = m.m[12 + r] + cursor.position[0] * m.m[r] + cursor.position[1] * m.m[4 + r];
    }
    // The reverse of the order of creation; the engine goes last, as the context and the scene
    // were made from it.
    ~CellBench() {
        NodeDestroy(camera);
        TerrainSceneDestroy(scene);
        RenderContextDestroy(context);
        EngineSystemDestroy(engine);
    }
    // A new frame's stamp: nothing in the cache is present, and the pool
    // starts again.
    void NewFrame() {
        // Both steps belong together: a new stamp alone would let the pool keep filling, and a
        // reset pool alone would leave cache entries present whose vertices had been given back.
        page.stamp += 1;
        RenderContextResetVertexPool(context);
    }
};

// Calls between two resets of the vertex pool. The reset is inside the timed loop, so its cost is
// spread over this many calls.
constexpr int kPerFrame = 1000;

// The loop does not move the cursor on, so the same middle sample is asked for each time.
void BM_TerrainWalkVertex(benchmark::State& state) {
    CellBench b;
    int n = 0;
    for (auto _ : state) {
        if (++n == kPerFrame) b.NewFrame(), n = 0;
        benchmark::DoNotOptimize(TerrainWalkVertex(b.context, b.scene, &b.cursor));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainWalkVertex);

void BM_TerrainGridVertex(benchmark::State& state) {
    CellBench b;
    int n = 0;
    // The next sample along x: 31.25 further on, index 17, 16, and one cache entry ahead.
    // Coordinates, indices and entry must all name this one sample.
    float x = b.cursor.position[0] + b.cursor.step[0], y = b.cursor.position[1];
    TerrainVertexCacheEntry* entry = b.cursor.entry + 1;
    for (auto _ : state) {
        if (++n == kPerFrame) b.NewFrame(), n = 0;
        benchmark::DoNotOptimize(TerrainGridVertex(b.context, b.scene, &b.cursor, x, y, 17, 16, entry));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainGridVertex);

// A plain cell whose previous row was drawn: the current sample is new,
// the three others are taken from the cache.
void BM_TerrainBuildCellFan(benchmark::State& state) {
    CellBench b;
    TerrainCellFan fan{};
    // Fills the cache with the cell's corners before timing starts.
    TerrainBuildCellFan(b.context, b.scene, &b.cursor, &fan);
    int n = 0;
    for (auto _ : state) {
        if (++n == kPerFrame) {
            b.NewFrame(), n = 0;
            // The new stamp has emptied the cache, so the fan is built once more to bring the
            // neighbours back; otherwise the next measured fan would have to make them as well.
            TerrainBuildCellFan(b.context, b.scene, &b.cursor, &fan);
        }
        // Renews the current sample for the fan below, so the time measured covers this call too.
        TerrainWalkVertex(b.context, b.scene, &b.cursor);
        benchmark::DoNotOptimize(TerrainBuildCellFan(b.context, b.scene, &b.cursor, &fan));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainBuildCellFan);

int64_t gQuadTriangles = 0;
EngineStatus CountingQuadTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex**) {
    ++gQuadTriangles;
    return kStatusOk;
}
// Counts one for each call, however many vertices the clipped polygon has.
EngineStatus CountingQuadClipped(RenderContext*, TerrainScene*, const Material*, ClipVertex**, int) {
    ++gQuadTriangles;
    return kStatusOk;
}

// A shadow following the terrain under a node in view of the world's camera.
void BM_GroundQuadDraw(benchmark::State& state) {
    WorldFrame world;
    world.Draw();
    RenderContext* context = world.context();
    // Replaced after the world's first draw; these are the slots for single triangles and clipped
    // polygons, apart from the two terrain slots that WorldFrame sets.
    context->slots.triangle = &CountingQuadTriangle;
    context->slots.clippedTriangle = &CountingQuadClipped;
    SceneNode* node = nullptr;
    NodeCreate(kNodeGeometry, &node);
    // 610 and 350 units from the camera in x and y, a bearing of about 30 degrees, which is close
    // to the middle of the view.
    const double at[3] = {10600.0, 9150.0, 300.0};
    NodeSetPosition(node, at);
    const float forward[3] = {0.6f, 0.8f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    NodeSetDirection(node, forward, up);
    NodeUpdateTransform(node);
    GroundQuadCreate(node);
    GroundQuadSetSize(node, 20.0f, 14.0f);
    GroundQuadSetOffset(node, 2.0f, 1.4f, 0.0f);
    GroundQuadSetFollowTerrain(node, 1);
    gQuadTriangles = 0;
    int n = 0;
    for (auto _ : state) {
        // The loop draws no whole frames, so the pool is reset by hand every 1024 quads to keep it
        // from filling up.
        if (++n == 1024) RenderContextResetVertexPool(context), n = 0;
        benchmark::DoNotOptimize(GroundQuadDraw(context, world.scene(), node));
    }
    state.counters["triangles"] = double(gQuadTriangles) / double(state.iterations());
    // The quad hangs on the node, so it is freed while the node still exists.
    GroundQuadFree(node);
    NodeDestroy(node);
}
BENCHMARK(BM_GroundQuadDraw);

// Rays over 10 km of the world, shallow enough to cross about ten pages
// before they meet the ground; beside them the height lookups a naive march
// at one sample a step would need.
void BM_TerrainSceneRayHit(benchmark::State& state) {
    WorldFrame world;
    world.Draw();
    // Asks for a height in the middle of each of 16 x 16 pages, so that the pages are loaded
    // before the rays are timed.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const double at[3] = {c * 1000.0 + 500.0, r * 1000.0 + 500.0, 0.0};
            double h = 0.0;
            TerrainSceneHeightAt(world.scene(), at, &h);
        }
    size_t i = 0;
    for (auto _ : state) {
        // 64 rays in turn: a runs from 0 to about 6.17, which moves the start from x = 500 to 1117
        // and turns the heading from 0 to 0.62 radians.
        double a = double(i++ % 64) * 0.098;
        const double from[3] = {500.0 + 100.0 * a, 6000.0, 1200.0};
        // Unit length, as 0.9995 and 0.0316 squared add up to 1, so distances along the ray are in
        // world units. The ray drops 316 units over its full 10,000.
        const float dir[3] = {float(0.9995 * std::cos(a * 0.1)), float(0.9995 * std::sin(a * 0.1)), -0.0316f};
        float d = 0.0f;
        benchmark::DoNotOptimize(TerrainSceneRayHit(world.scene(), from, dir, 10000.0f, 0, &d));
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainSceneRayHit);

// A scene of n spheres scattered over the open ground.
std::vector<SceneNode*> Scatter(TerrainScene* scene, int n) {
    std::vector<SceneNode*> nodes;
    for (int i = 0; i < n; ++i) {
        SceneNode* node = nullptr;
        NodeCreate(kNodeGeometry, &node);
        // Fixed multipliers in place of random numbers. 37 and 53 share no factor with 5000, so
        // neither coordinate repeats within the first 5000 nodes. BM_SpherePairsPlain uses the
        // same formula and must follow any change here.
        const double at[3] = {11000.0 + (i * 37 % 5000), 5500.0 + (i * 53 % 5000), 250.0 + (i % 7) * 20.0};
        NodeSetPosition(node, at);
        NodeUpdateTransform(node);
        // The nodes carry no model to take a size from, so the radius is set by hand.
        node->radius = node->reach = 15.0f;
        // Small movements that differ from node to node, for the sweep in BM_TerrainSceneCollide:
        // node 7 gets (0, 0, -1), node 4 gets (2, 0, -1).
        const float motion[3] = {float(i % 5) - 2.0f, float(i % 3) - 1.0f, -1.0f};
        NodeSetMotionVector(node, motion);
        node->collisionMask = 0xFFFFFFFF;
        node->collisionClass = uint32_t(i % 32);
        TerrainSceneAddNode(scene, node);
        NodeLinkCollisionList(node);
        nodes.push_back(node);
    }
    return nodes;
}

void BM_TerrainSceneRayQuery(benchmark::State& state) {
    WorldFrame world;
    world.Draw();
    Scatter(world.scene(), 500);
    size_t i = 0;
    for (auto _ : state) {
        // 97 starting points 50 units apart, from x = 11000 to 15800, at y = 5000: 500 units short
        // of the nearest spheres. The ray falls from 600 to about 1 over its 6000 units and so
        // passes through the heights of 250 to 370 where the spheres are.
        const double from[3] = {11000.0 + double(i++ % 97) * 50.0, 5000.0, 600.0};
        const float dir[3] = {0.0f, 0.995f, -0.0998f};
        SceneNode* node = nullptr;
        float d = 0.0f;
        benchmark::DoNotOptimize(TerrainSceneRayQuery(world.scene(), from, dir, 6000.0f, 0, &node, &d));
    }
    TerrainSceneFreeHitList();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainSceneRayQuery);

void BM_TerrainSceneCollide(benchmark::State& state) {
    WorldFrame world;
    world.Draw();
    Scatter(world.scene(), 200);
    int64_t contacts = 0;
    // Captures nothing, so that it can serve as a plain callback; the total travels through the
    // user pointer.
    auto count = [](void* user, SceneNode*, SceneNode*, float) { ++*static_cast<int64_t*>(user); };
    for (auto _ : state) TerrainSceneCollide(world.scene(), count, &contacts, kQuerySweep, 1.0f);
    state.counters["contacts"] = double(contacts) / double(state.iterations());
}
BENCHMARK(BM_TerrainSceneCollide)->Unit(benchmark::kMicrosecond);

// The plain pair test the pass stands beside: sphere distances of every pair.
void BM_SpherePairsPlain(benchmark::State& state) {
    std::vector<std::array<double, 4>> spheres;
    for (int i = 0; i < 200; ++i)
        spheres.push_back({11000.0 + (i * 37 % 5000), 5500.0 + (i * 53 % 5000), 250.0 + (i % 7) * 20.0, 15.0});
    for (auto _ : state) {
        int n = 0;
        // Each pair once: 200 spheres make 19,900 tests. Squares are compared, which avoids a
        // root: with radii of 15, two spheres meet when the squared distance is under 900.
        for (size_t a = 0; a < spheres.size(); ++a)
            for (size_t b = a + 1; b < spheres.size(); ++b) {
                double dx = spheres[a][0] - spheres[b][0], dy = spheres[a][1] - spheres[b][1],
                       dz = spheres[a][2] - spheres[b][2], r = spheres[a][3] + spheres[b][3];
                n += dx * dx + dy * dy + dz * dz < r * r;
            }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_SpherePairsPlain)->Unit(benchmark::kMicrosecond);

// A cell fan against a four-edge cockpit mask whose page was partly inside.
void BM_OccluderClassifyFan(benchmark::State& state) {
    const float reference[4] = {0, 1, 0, 1};
    // A rectangle at y = 1, from -2 to 2 in x and from -2 to 0.3 in z, seen from the eye at the
    // origin.
    const double points[] = {-2, 1, 0.3, 2, 1, 0.3, 2, 1, -2, -2, 1, -2};
    OccluderElement* mask = nullptr;
    OccluderCreateOutline(reference, 4, points, kOutlineClosed, &mask);
    const double eye[3] = {0, 0, 0};
    OccluderUpdate(mask, eye, 0);
    ClassResultSet page{};
    // With every entry recorded as partly inside, the page's result settles nothing for the fan.
    for (int i = 0; i < 8; ++i) ResultSetRecord(&page, i, kOccludePartly);
    std::vector<ClipVertex> vertices(64 * 5);
    for (size_t k = 0; k < vertices.size(); ++k) {
        // The points lie well behind the mask and within its outline: x / y stays within 0.48 and
        // z / y between -0.88 and 0, where the rectangle reaches 2 sideways and from -2 to 0.3 in
        // height.
        vertices[k].x = float(k % 17) * 3.0f - 24.0f;
        vertices[k].y = 50.0f + float(k % 5);
        vertices[k].z = -float(k % 23) * 2.0f;
        vertices[k].fog = 1.0f;
    }
    size_t i = 0;
    for (auto _ : state) {
        TerrainCellFan fan{};
        fan.count = 5;
        // 64 fans of five vertices, each with its own stretch of the array.
        size_t base = (i++ % 64) * 5;
        for (int k = 0; k < 5; ++k) fan.vertices[k] = &vertices[base + size_t(k)];
        benchmark::DoNotOptimize(OccluderClassifyFan(mask, &page, &fan));
    }
    OccluderDestroy(mask);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_OccluderClassifyFan);

}  // namespace

BENCHMARK_MAIN();
