// The world renderer's scene over the data set's theatre terrain (its pages
// bound to the scene), drawn from fixed camera poses by day and by night
// and compared with the frames kept
// in tests/render/golden/ (reduced 4:1; VEX_UPDATE_GOLDEN=1 writes them
// anew). A failing frame leaves the actual and difference pictures in the
// build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "engine/material.h"
#include "engine/matrix.h"
#include "engine/model.h"
#include "engine/node.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "platform/arena.h"
#include "platform/bmp.h"
#include "platform/clock.h"
#include "render/rendman.h"
#include "campaign/campaign.h"
#include "render/cloud.h"
#include "render/modelhard.h"
#include "render/modelres.h"
#include "render/objview.h"
#include "render/rend3d.h"
#include "render/scene.h"
#include "render/shiprend.h"
#include "render/worender.h"
#include "render/terrpage.h"
#include "shell/propmgr.h"
#include "tests/render/catmodels.h"
#include "tests/render/golden.h"
#include "tests/shell/restest.h"
#include "tests/render/flightworld.h"
#include "tests/support/testsupport.h"
#include "tools/terrain/terrworld.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

using goldenframe::ExpectNearKeptFrame;

goldenframe::Frame Reduced(const uint8_t* pixels, const Palette& palette) {
    return goldenframe::Reduced(pixels, kWidth, kHeight, palette);
}

class WorldScene : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", vextest::DataSet());
        TerrainPageManager::SetPhysicalMemory(64ull << 20);
        ASSERT_EQ(pages_.SetTheatreTerrain(theatre_.Terrain()), 1);
        flightworld::World world;
        std::string error;
        ASSERT_TRUE(flightworld::Write(dir_, world, error)) << error;
        folder_ = dir_.path() + "/";
        columns_ = world.columns;
        const std::vector<uint8_t>& raw = world.palette;
        palette_.reset(Palette::FromBinary(raw.data(), 256, kFormatRGB));
        dayPalette_.reset(Palette::FromBinary(raw.data(), 256, kFormatRGB));
    }
    void TearDown() override {
        scene_.Release();
        pages_.RemoveTerrain();
        TerrainPageManager::SetPhysicalMemory(0);
        data_.reset();
        restest::Fixture::TearDown();
    }
    bool Prepare(bool night, float clouds = 0.0f) {
        if (night) DimForNight(*palette_);
        SceneTerrain terrain;
        terrain.pages = &pages_;
        terrain.texturePalette = dayPalette_.get();
        terrain.folder = folder_.c_str();
        terrain.descriptor = "world.ter";
        terrain.columns = columns_;
        terrain.defaultHeightId = 1000;
        terrain.textureLevels = 3;
        terrain.farDistance = 20000.0f;
        SceneSky sky;
        sky.night = night;
        sky.skyBand = theatre_.SkyBand(night);
        sky.hazeBand = theatre_.HazeBand(night);
        // The gradient sky, as the settings have it by default.
        sky.gradientAngle = theatre_.SkyGradientAngle() * float(M_PI / 180.0);
        sky.nearFog = 10240.0f, sky.farFog = 20480.0f;
        sky.clouds = clouds > 0.0f;
        sky.cloudAltitude = clouds;
        return scene_.Setup(kWidth, kHeight, *palette_, terrain, sky);
    }
    // Heading from +x toward +y and pitch (negative down), degrees; the
    // frame's row 2 points down as the world's frames do.
    bool Draw(double x, double y, double z, double heading, double pitch) {
        const double h = heading * M_PI / 180.0, p = pitch * M_PI / 180.0;
        const Vectort<float> f{float(std::cos(h) * std::cos(p)), float(std::sin(h) * std::cos(p)), float(std::sin(p))};
        const Vectort<float> up{float(-std::cos(h) * std::sin(p)), float(-std::sin(h) * std::sin(p)), float(std::cos(p))};
        const Vectort<float> side{f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x};
        Mat3x3 m;
        m.SetRows(f, side, -up);
        const double at[3] = {x, y, z};
        // The theatre's window around the camera, as the flight keeps it.
        pages_.LoadAreaPages(WOPosition(Fint(x), Fint(y), Fint(z)));
        return scene_.Draw(at, m);
    }

    std::unique_ptr<vextest::ScopedEnv> data_;
    vextest::TempDir dir_;
    std::string folder_;
    int columns_ = 0;
    std::unique_ptr<Palette> palette_, dayPalette_;
    TheatreDesc theatre_;
    // The pages outlive the scene bound to them.
    TerrainPageManager pages_;
    SceneGraph scene_;
};

TEST_F(WorldScene, TheHillsByDay) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_TRUE(Draw(120000.0, 20000.0, 1500.0, -10.0, -12.0));
    EXPECT_GT(scene_.TerrainTriangles(), 100u);
    ExpectNearKeptFrame("day.bmp", Reduced(scene_.Pixels(), *palette_));
}

// On a 16-bit screen the same frame shows in the screen's colours: each
// pixel its index's palette colour in 5-6-5 (or 5-5-5), the pitch's
// padding left as it was.
TEST_F(WorldScene, TheHillsOnA16BitScreen) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_TRUE(Draw(120000.0, 20000.0, 1500.0, -10.0, -12.0));
    for (const int format : {kFormat565, kFormat555}) {
        const int pitch = 2 * kWidth + 8;
        std::vector<uint8_t> screen(size_t(pitch) * kHeight, 0xA5);
        WorldRenderer::ExpandIndices(scene_.Pixels(), kWidth, kHeight, palette_->ColorData(format), screen.data(),
                                     pitch);
        int wrong = 0;
        std::set<uint16_t> colours;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = screen.data() + size_t(y) * pitch;
            for (int x = 0; x < kWidth; ++x) {
                uint16_t pixel;
                std::memcpy(&pixel, row + 2 * x, 2);
                colours.insert(pixel);
                const PaletteEntry want = palette_->GetEntry(scene_.Pixels()[size_t(y) * kWidth + x]);
                const PaletteEntry got = UnpackPixel(format, pixel);
                wrong += std::abs(got.r - want.r) > 8 || std::abs(got.g - want.g) > 8 || std::abs(got.b - want.b) > 8;
            }
            for (int x = 2 * kWidth; x < pitch; ++x) wrong += row[x] != 0xA5;
        }
        EXPECT_EQ(wrong, 0) << format;
        EXPECT_GT(colours.size(), 8u) << format;
    }
}

TEST_F(WorldScene, TheSeaAtNight) {
    ASSERT_TRUE(Prepare(true));
    ASSERT_TRUE(Draw(30000.0, 12000.0, 300.0, 90.0, -5.0));
    ExpectNearKeptFrame("night.bmp", Reduced(scene_.Pixels(), *palette_));
}

// The engine keeps the address of a trail's material list while it draws,
// and after its release while it fades out: the object view keeps a copy
// for as long, so a caller's list may go at once.
TEST_F(WorldScene, ASmokeTrailDrawsWithItsOwnMaterialList) {
    ASSERT_TRUE(Prepare(false));
    ObjectView view;
    view.Start(scene_.Engine(), scene_.Terrain(), false, true);
    SceneNode* node = view.CreateNode();
    ASSERT_NE(node, nullptr);
    Material description{};
    description.flags = 1;
    description.ambient = 1.0f;
    Material* material = view.PrepareMaterial(description);
    ASSERT_NE(material, nullptr);
    void* smoke = view.CreateParticleSystem(node);
    ASSERT_NE(smoke, nullptr);
    view.ConfigureParticles(smoke, 10, 2.0f, 1, 1.0f);  // a puff every millisecond
    {
        std::vector<Material*> list{material};
        view.SetParticleMaterials(smoke, list.data(), 1, false);
    }
    view.ShowNode(node, true);
    // A moving trail lays its ribbon, which reads the list.
    for (int frame = 0; frame < 12; ++frame) {
        const double at[3] = {30000.0 + 5.0 * frame, 12100.0, 20.0};
        view.PlaceNode(node, at, Mat3x3{});
        EXPECT_TRUE(Draw(29990.0, 12000.0, 30.0, 80.0, -5.0));
        Sleep(3);
    }
    // Released, the trail fades out over the next frames, still drawn.
    view.ReleaseParticleSystem(smoke);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_TRUE(Draw(29990.0, 12000.0, 30.0, 80.0, -5.0));
        Sleep(3);
    }
    view.Stop();
}

// The object models drawn into the world: the carrier steaming north with
// an escort close by, an AI aircraft low over the sea with its ground shadow
// (by day) and its smoke trail, and an explosion showing its fourth frame.
// The clock is the manual one, so the trail repeats.
class ObjectsScene : public WorldScene {
protected:
    // The data set's models (and with an archive name its model lists)
    // mounted for the test, their ids by name in ids; the fixture's
    // resource system removes them at the end.
    void MountModels(const char* listArchive = nullptr) {
        std::string error;
        const bool done = catmodels::Mount(vextest::SourceDir(), dir_.path(), &ids, &error, listArchive);
        mounted.push_back(dir_.path() + "/objmodels.nob");
        if (listArchive) mounted.push_back(dir_.path() + "/" + listArchive);
        ASSERT_TRUE(done) << error;
    }

    std::map<std::string, uint32_t> ids;

    // A mounted model by name, acquired into a new handle kept in handles
    // for the test's release.
    ModelHandle* Acquire(std::vector<ModelHandle*>& handles, const char* name) {
        ModelRecord* record = LoadModel(int(ids[name]), true, true);
        ModelHandle* handle = NewModelHandle();
        handles.push_back(handle);
        EXPECT_TRUE(record && AcquireModel(handle, record)) << name;
        return handle;
    }

    void DrawObjects(bool night, const char* kept) {
        ASSERT_TRUE(Prepare(night));
        ASSERT_NO_FATAL_FAILURE(MountModels());
        {
            ObjectView view;
            view.Start(scene_.Engine(), scene_.Terrain(), night, true);
            std::vector<ModelHandle*> handles;
            auto place = [&](const char* name, double x, double y, double z, float heading) {
                ModelHandle* handle = Acquire(handles, name);
                if (!handle->node) return handle;
                const float c = std::cos(heading), s = std::sin(heading);
                Mat3x3 m;
                m.SetRows({s, c, 0.0f}, {c, -s, 0.0f}, {0.0f, 0.0f, -1.0f});
                const double at[3] = {x, y, z};
                view.PlaceNode(handle->node, at, m);
                view.ShowNode(handle->node, true);
                return handle;
            };
            place("vanguard", 30000, 12000, 0, 0.0f);
            place("warden", 29930, 12230, 0, 0.2f);
            ModelHandle* raven = place("raven", 30040, 11930, 25, 0.4f);
            ModelHandle* blast = place("blast", 29985, 12060, 30, 0.0f);
            // The explosion's fourth frame, as its renderer switches them.
            Material* frame = modelres::EngineMaterial(blast->model, 3);
            ASSERT_NE(frame, nullptr);
            view.SetNodeMaterials(blast->node, &frame, 1);
            ModelRecord* shade = LoadModel(int(ids["shadowquad"]), true, true);
            ModelRecord* smoke = LoadModel(int(ids["smokedark"]), true, true);
            ASSERT_NE(shade, nullptr);
            ASSERT_NE(smoke, nullptr);
            LinkModel(shade, false);
            LinkModel(smoke, false);
            if (!night && view.AttachShadow(raven->node, modelres::EngineMaterial(shade, 0))) {
                view.SetShadowSize(raven->node, 10.0f, 8.0f);
                view.SetShadowOnGround(raven->node, false);
            }
            void* trail = view.CreateParticleSystem(raven->node);
            ASSERT_NE(trail, nullptr);
            view.ConfigureParticles(trail, 40, 2.0f, 1, 1.0f);
            Material* puff = modelres::EngineMaterial(smoke, 0);
            view.SetParticleMaterials(trail, &puff, 1, false);
            // The aircraft flies on a few frames to lay its trail.
            for (int step = 0; step < 8; ++step) {
                Mat3x3 m;
                m.SetRows({0.389f, 0.921f, 0.0f}, {0.921f, -0.389f, 0.0f}, {0.0f, 0.0f, -1.0f});
                const double at[3] = {30040.0 + 3.9 * step, 11930.0 + 9.2 * step, 25.0};
                view.PlaceNode(raven->node, at, m);
                ASSERT_TRUE(Draw(29975.0, 11760.0, 60.0, 80.0, -8.0));
                platform::AdvanceClock(33);
            }
            EXPECT_EQ(view.NodeCount(), 4);
            ExpectNearKeptFrame(kept, Reduced(scene_.Pixels(), *palette_));
            view.ReleaseParticleSystem(trail);
            for (ModelHandle* h : handles) ReleaseModelHandle(h, true);
            UnloadModel(shade);
            UnloadModel(smoke);
            view.Stop();
        }
    }
};

TEST_F(ObjectsScene, ModelsShadowSmokeAndAnExplosionByDay) { DrawObjects(false, "objects.bmp"); }
TEST_F(ObjectsScene, ModelsSmokeAndAnExplosionAtNight) { DrawObjects(true, "objectsnight.bmp"); }

// The Vex's moving parts are sub-objects of its model: hiding the gear's
// parts takes the legs off the screen, and turning them back to the
// identity brings the first frame back.
TEST_F(ObjectsScene, TheVexsGearAndSurfacesMoveOnScreen) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_NO_FATAL_FAILURE(MountModels());
    {
        ObjectView view;
        view.Start(scene_.Engine(), scene_.Terrain(), false, true);
        ModelRecord* record = LoadModel(int(ids["vex"]), true, true);
        ModelHandle* vex = NewModelHandle();
        ASSERT_TRUE(record && AcquireModel(vex, record));
        ASSERT_EQ(record->partCount, 22);
        Mat3x3 east;
        east.SetRows({1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        const double at[3] = {30000.0, 12000.0, 30.0};
        view.PlaceNode(vex->node, at, east);
        view.ShowNode(vex->node, true);
        // From the left and a little below, the gear against the sky.
        auto frame = [&] {
            EXPECT_TRUE(Draw(30000.0, 11970.0, 28.0, 90.0, 3.0));
            return std::vector<uint8_t>(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
        };
        auto changed = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
            int n = 0;
            for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
            return n;
        };
        const std::vector<uint8_t> down = frame();
        Matrix44 hidden, identity;
        Matrix44Identity(&hidden);
        Matrix44Identity(&identity);
        hidden(3, 3) = 0.0f;
        for (int part = 0; part < 3; ++part) view.SetPartTransform(vex->node, part, hidden);  // the three legs
        const std::vector<uint8_t> up = frame();
        EXPECT_GT(changed(down, up), 50) << "the legs are gone";
        for (int part = 0; part < 3; ++part) view.SetPartTransform(vex->node, part, identity);
        EXPECT_EQ(changed(down, frame()), 0);
        // From above and behind, the right aileron turned by 20 degrees
        // about its hinge.
        auto above = [&] {
            EXPECT_TRUE(Draw(29978.0, 11992.0, 40.0, 20.0, -22.0));
            return std::vector<uint8_t>(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
        };
        const std::vector<uint8_t> level = above();
        ModelPart* parts = record->parts.get();
        int32_t count = record->partCount;
        int names = 0;
        const PartCode* table = VexRenderer::Names(&names);
        HierarchicalRenderer::PrepareTable(parts, &count, table, names);
        record->partCount = count;
        const float none[3] = {0, 0, 0};
        Matrix44 turned;
        HierarchicalRenderer::PartMatrix(parts[12], 20.0f * 0.017453293f, true, none, &turned);
        view.SetPartTransform(vex->node, 12, turned);
        EXPECT_GT(changed(level, above()), 10) << "the aileron moved";
        ReleaseModelHandle(vex, true);
        view.Stop();
    }
}

// The Vex on the carrier's deck, gear down, with the instant-action flight's
// stores: AMR-9s on the wingtips and outer wings, bombs inside them, each
// hung at the mark its hardpoint's point (the data set's object frame)
// gives in the model. Every loaded hardpoint but the cannon's has its mark.
TEST_F(ObjectsScene, TheVexCarriesItsStoresUnderItsWings) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_NO_FATAL_FAILURE(MountModels());
    ASSERT_TRUE(PropertyManager::Load());
    const ObjectProperty* vexType = PropertyManager::Instance()->Get(1);
    ASSERT_NE(vexType, nullptr);
    {
        ObjectView view;
        view.Start(scene_.Engine(), scene_.Terrain(), false, true);
        std::vector<ModelHandle*> handles;
        auto acquire = [&](const char* name) { return Acquire(handles, name); };
        Mat3x3 north;
        north.SetRows({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        ModelHandle* carrier = acquire("vanguard");
        const double deck[3] = {30000.0, 12000.0, 0.0};
        view.PlaceNode(carrier->node, deck, north);
        view.ShowNode(carrier->node, true);
        // On its wheels: the deck is 1 up, the legs reach 1.8 below.
        ModelHandle* vex = acquire("vex");
        ASSERT_NE(vex->node, nullptr);
        const double parked[3] = {30000.0, 12040.0, 2.8};
        view.PlaceNode(vex->node, parked, north);
        view.ShowNode(vex->node, true);

        auto pointOf = [&](int station, float out[3]) {
            const PropertyHardpoint* h = vexType->FindHardpoint(station, 0);
            EXPECT_NE(h, nullptr) << station;
            if (h) HardpointRenderer::ModelPoint(h->position, out);
            return h != nullptr;
        };
        for (int station = 0; station < 9; ++station) {
            float at[3];
            if (pointOf(station, at)) {
                EXPECT_GE(view.FindHardpoint(vex->node, at), 0) << "station " << station;
            }
        }
        auto frame = [&] {
            EXPECT_TRUE(Draw(29984.0, 12057.0, 2.3, 313.0, -1.5));
            return std::vector<uint8_t>(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
        };
        const std::vector<uint8_t> clean = frame();
        const std::pair<int, const char*> stores[] = {{0, "missile"}, {1, "missile"}, {7, "missile"}, {8, "missile"},
                                                      {2, "bomb"},    {3, "bomb"},    {5, "bomb"},    {6, "bomb"}};
        struct Hung {
            ModelHandle* store;
            int slot;
            float at[3];
        };
        std::vector<Hung> hung;
        for (const auto& [station, model] : stores) {
            float at[3];
            ModelHandle* store = acquire(model);
            if (!pointOf(station, at) || !store->node) continue;
            const int slot = view.FindHardpoint(vex->node, at);
            ASSERT_GE(slot, 0) << station;
            ASSERT_TRUE(view.HangNode(vex->node, slot, store->node, at));
            hung.push_back({store, slot, {at[0], at[1], at[2]}});
        }
        const std::vector<uint8_t> loaded = frame();
        ExpectNearKeptFrame("vexstores.bmp", Reduced(loaded.data(), *palette_));
        int changed = 0;
        for (size_t i = 0; i < loaded.size(); ++i) changed += loaded[i] != clean[i];
        EXPECT_GT(changed, 300) << "the stores show";
        // Off their hardpoints, the stores are drawn no more.
        for (const Hung& h : hung) view.UnhangNode(vex->node, h.slot);
        EXPECT_EQ(frame(), clean);
        for (const Hung& h : hung) ASSERT_TRUE(view.HangNode(vex->node, h.slot, h.store->node, h.at));
        EXPECT_EQ(frame(), loaded);
        // Stores released before the aircraft leave its table clean.
        for (auto it = handles.rbegin(); it != handles.rend(); ++it) ReleaseModelHandle(*it, true);
        view.Stop();
    }
    PropertyManager::Release();
}

// The carrier's landing aid from astern and to port: the datum lamp and
// the lens' lit cell hang at the marks of their stations (the data set's
// hardpoint table; every lens station has its mark), the middle cell on
// the glide slope, and the top one when high.
TEST_F(ObjectsScene, TheCarriersLensShowsItsLitCell) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_NO_FATAL_FAILURE(MountModels());
    ASSERT_TRUE(PropertyManager::Load());
    const ObjectProperty* carrierType = PropertyManager::Instance()->Get(40);
    ASSERT_NE(carrierType, nullptr);
    {
        ObjectView view;
        view.Start(scene_.Engine(), scene_.Terrain(), false, true);
        std::vector<ModelHandle*> handles;
        auto acquire = [&](const char* name) { return Acquire(handles, name); };
        Mat3x3 north;
        north.SetRows({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        ModelHandle* carrier = acquire("vanguard");
        ASSERT_NE(carrier->node, nullptr);
        const double at[3] = {30000.0, 12000.0, 0.0};
        view.PlaceNode(carrier->node, at, north);
        view.ShowNode(carrier->node, true);
        auto slotOf = [&](int station, float point[3]) {
            const PropertyHardpoint* h = carrierType->FindHardpoint(station, 0);
            if (!h) return -1;
            HardpointRenderer::ModelPoint(h->position, point);
            return view.FindHardpoint(carrier->node, point);
        };
        for (int station = 2; station <= 9; ++station) {
            float point[3];
            EXPECT_GE(slotOf(station, point), 0) << "station " << station;
        }
        auto hang = [&](ModelHandle* store, int station) {
            float point[3];
            const int slot = slotOf(station, point);
            EXPECT_GE(slot, 0) << station;
            EXPECT_TRUE(slot >= 0 && view.HangNode(carrier->node, slot, store->node, point)) << station;
            return slot;
        };
        hang(acquire("lightgreen"), 4);
        ModelHandle* cell = acquire("lenscellgreen");
        const int middle = hang(cell, 7);
        auto frame = [&] {
            EXPECT_TRUE(Draw(29977.6, 11953.0, 3.6, 78.0, -3.0));
            return std::vector<uint8_t>(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
        };
        const std::vector<uint8_t> onSlope = frame();
        ExpectNearKeptFrame("lens.bmp", Reduced(onSlope.data(), *palette_));
        view.UnhangNode(carrier->node, middle);
        hang(cell, 5);
        EXPECT_NE(frame(), onSlope) << "the top cell lit";
        for (auto it = handles.rbegin(); it != handles.rend(); ++it) ReleaseModelHandle(*it, true);
        view.Stop();
    }
    PropertyManager::Release();
}

// A smoke cloud grows on a geometry of its own: scaling it leaves the
// shared model, and another node drawing it, as they were.
TEST_F(ObjectsScene, ACloudGrowsOnAGeometryOfItsOwn) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_NO_FATAL_FAILURE(MountModels());
    {
        ObjectView view;
        view.Start(scene_.Engine(), scene_.Terrain(), false, true);
        ModelRecord* record = LoadModel(int(ids["debrissmoke"]), true, true);
        ModelRecord* again = LoadModel(int(ids["debrissmoke"]), true, true);
        ASSERT_TRUE(record && again == record);
        ModelHandle* cloud = NewModelHandle();
        ModelHandle* other = NewModelHandle();
        ASSERT_TRUE(AcquireModel(cloud, record) && AcquireModel(other, again));
        const float shared = record->tree.get()->boxMax.x;
        ASSERT_TRUE(view.OwnGeometry(cloud->node, *record));
        EXPECT_FALSE(view.OwnGeometry(cloud->node, *record)) << "once";
        const double at[3] = {30000.0, 12100.0, 40.0}, beside[3] = {30030.0, 12100.0, 40.0};
        view.PlaceNode(cloud->node, at, Mat3x3{});
        view.PlaceNode(other->node, beside, Mat3x3{});
        view.ShowNode(cloud->node, true);
        view.ShowNode(other->node, true);
        auto frame = [&] {
            EXPECT_TRUE(Draw(30015.0, 12000.0, 40.0, 90.0, 0.0));
            return std::vector<uint8_t>(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
        };
        const std::vector<uint8_t> small = frame();
        view.ScaleGeometry(cloud->node, 3.0f);
        view.ScaleGeometry(other->node, 3.0f);  // no geometry of its own: nothing
        EXPECT_NE(frame(), small);
        EXPECT_EQ(record->tree.get()->boxMax.x, shared);
        ReleaseModelHandle(cloud, true);
        ReleaseModelHandle(other, true);
        view.Stop();
    }
}

// The carrier steaming north with the wake laid behind its stern at once,
// drawn on the sea with the data set's wake material: in the frame it is
// queued for, and not in the next.
TEST_F(ObjectsScene, TheCarrierLeavesItsWake) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_NO_FATAL_FAILURE(MountModels(WORenderManager::kListArchive));
    ShipWake::LoadMaterials();
    ASSERT_NE(ShipWake::MaterialFor(true), nullptr);
    {
        ObjectView view;
        view.Start(scene_.Engine(), scene_.Terrain(), false, true);
        scene_.SetFrameNodesHook(&ObjectView::BuildFrameNodes, &view);
        ModelRecord* record = LoadModel(int(ids["vanguard"]), true, true);
        ModelHandle* carrier = NewModelHandle();
        ASSERT_TRUE(record && AcquireModel(carrier, record));
        Mat3x3 north;
        north.SetRows({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        const double at[3] = {30000.0, 12000.0, 0.0};
        view.PlaceNode(carrier->node, at, north);
        view.ShowNode(carrier->node, true);
        // The carrier's beam and length, as its property record gives them.
        ShipWake wake(10.0f, 166.0f, true);
        const float heading[2] = {0.0f, 1.0f};
        wake.Lay(at, heading);
        ASSERT_EQ(int(wake.Segments().size()), ShipWake::kMaxSegments);
        auto frame = [&] {
            EXPECT_TRUE(Draw(29820.0, 11200.0, 180.0, 75.0, -12.0));
            return std::vector<uint8_t>(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
        };
        const std::vector<uint8_t> before = frame();
        wake.AddToScene(view);
        EXPECT_EQ(view.WakeCount(), 1);
        const std::vector<uint8_t> with = frame();
        ExpectNearKeptFrame("wake.bmp", Reduced(with.data(), *palette_));
        int changed = 0;
        for (size_t i = 0; i < with.size(); ++i) changed += with[i] != before[i];
        EXPECT_GT(changed, 2000) << "the wake covers some of the sea";
        EXPECT_EQ(frame(), before) << "queued for one frame only";
        wake.Destroy();
        EXPECT_EQ(view.WakeCount(), 0);
        ReleaseModelHandle(carrier, true);
        scene_.SetFrameNodesHook(nullptr, nullptr);
        view.Stop();
    }
    ShipWake::FreeMaterials();
}

// The carrier steaming north with its escort off the starboard quarter,
// each laying its own wake, sized from its property record's extents.
TEST_F(ObjectsScene, TheCarrierWithItsWakeAndTheEscort) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_NO_FATAL_FAILURE(MountModels(WORenderManager::kListArchive));
    ShipWake::LoadMaterials();
    ASSERT_NE(ShipWake::MaterialFor(true), nullptr);
    {
        ObjectView view;
        view.Start(scene_.Engine(), scene_.Terrain(), false, true);
        scene_.SetFrameNodesHook(&ObjectView::BuildFrameNodes, &view);
        Mat3x3 north;
        north.SetRows({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        const float heading[2] = {0.0f, 1.0f};
        std::vector<ModelHandle*> ships;
        auto ship = [&](const char* name, const double at[3]) {
            ModelRecord* record = LoadModel(int(ids[name]), true, true);
            ModelHandle* handle = NewModelHandle();
            ships.push_back(handle);
            EXPECT_TRUE(record && AcquireModel(handle, record)) << name;
            if (!handle->node) return;
            view.PlaceNode(handle->node, at, north);
            view.ShowNode(handle->node, true);
        };
        const double carrierAt[3] = {30000.0, 12000.0, 0.0}, escortAt[3] = {30150.0, 11750.0, 0.0};
        ship("vanguard", carrierAt);
        ship("warden", escortAt);
        ASSERT_EQ(view.NodeCount(), 2);
        // Half the beam and the stern's distance: the carrier's record
        // (20 by 166) and the frigate's (7 by 62).
        ShipWake carrierWake(10.0f, 166.0f, true), escortWake(3.5f, 62.0f, true);
        carrierWake.Lay(carrierAt, heading);
        escortWake.Lay(escortAt, heading);
        auto frame = [&] {
            EXPECT_TRUE(Draw(29820.0, 11200.0, 180.0, 75.0, -12.0));
            return std::vector<uint8_t>(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
        };
        const std::vector<uint8_t> bare = frame();
        carrierWake.AddToScene(view);
        const std::vector<uint8_t> carrierOnly = frame();
        carrierWake.AddToScene(view);
        escortWake.AddToScene(view);
        EXPECT_EQ(view.WakeCount(), 2);
        const std::vector<uint8_t> both = frame();
        ExpectNearKeptFrame("carrierescort.bmp", Reduced(both.data(), *palette_));
        int byCarrier = 0, byEscort = 0;
        for (size_t i = 0; i < both.size(); ++i) {
            byCarrier += carrierOnly[i] != bare[i];
            byEscort += both[i] != carrierOnly[i];
        }
        EXPECT_GT(byCarrier, 2000) << "the carrier's wake covers some of the sea";
        EXPECT_GT(byEscort, 300) << "the escort's narrower wake shows beside it";
        escortWake.Destroy();
        carrierWake.Destroy();
        EXPECT_EQ(view.WakeCount(), 0);
        for (ModelHandle* h : ships) ReleaseModelHandle(h, true);
        scene_.SetFrameNodesHook(nullptr, nullptr);
        view.Stop();
    }
    ShipWake::FreeMaterials();
}

TEST_F(WorldScene, AFrameOfZerosDrawsNothing) {
    ASSERT_TRUE(Prepare(false));
    const double at[3] = {0, 0, 100};
    EXPECT_FALSE(scene_.Draw(at, Mat3x3(0, 0, 0, 0, 0, 0, 0, 0, 0)));
}

TEST_F(WorldScene, TheViewportSetsTheProjection) {
    ASSERT_TRUE(Prepare(false));
    const float fov = SceneGraph::FieldOfView();
    EXPECT_FLOAT_EQ(scene_.VerticalViewAngle(), fov);
    const RECT lower{0, 240, 640, 480};
    scene_.SetViewport(&lower);
    EXPECT_FLOAT_EQ(scene_.VerticalViewAngle(), fov / 2);
    EXPECT_EQ(scene_.ViewRect().top, 240);
    EXPECT_EQ(scene_.ViewRect().bottom, 480);
    scene_.SetViewport(nullptr);
    EXPECT_FLOAT_EQ(scene_.VerticalViewAngle(), fov);
}

TEST_F(WorldScene, TheDebugCommandsToggleAndMove) {
    ASSERT_TRUE(Prepare(false));
    scene_.SetPerspectiveCorrection(false);
    // Process-wide toggles that start off: the first use turns them on.
    scene_.TogglePerspectiveCorrection(0, 0);
    EXPECT_NE(scene_.RenderOptions() & 0x2, 0u);
    scene_.TogglePerspectiveCorrection(0, 0);
    EXPECT_EQ(scene_.RenderOptions() & 0x2, 0u);
    scene_.SetTextureDither(false);
    scene_.ToggleTextureDither(0, 0);
    EXPECT_NE(scene_.RenderOptions() & 0x100, 0u);
    scene_.ToggleTextureDither(0, 0);
    EXPECT_EQ(scene_.RenderOptions() & 0x100, 0u);
    scene_.ToggleWireFrame(0, 0);
    EXPECT_TRUE(scene_.WireFrame());
    scene_.ToggleWireFrame(0, 0);
    EXPECT_FALSE(scene_.WireFrame());
    for (int direction : {1, 1, 2, 3, 6, 7}) scene_.MoveViewOffset(direction);
    EXPECT_FLOAT_EQ(scene_.ViewOffset()[0], 0.01f);
    EXPECT_FLOAT_EQ(scene_.ViewOffset()[1], 0.01f);
    EXPECT_FLOAT_EQ(scene_.ViewOffset()[2], -0.01f);
}

TEST(SceneSetup, QxfovSixtyStoresFortyFiveDegrees) {
    std::vector<std::string> lines;
    debug_set_sink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                   &lines);
    vextest::ScopedEnv fov("QXFOV", "60");
    EXPECT_NEAR(SceneGraph::FieldOfView(), 45.0 * 0.017453293, 1e-6);
    debug_set_sink(nullptr, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Current FOV is 60.000000");
}

TEST(SceneSetup, TheFogThinsWithHeight) {
    struct Case {
        float height, fog;
    } cases[] = {{-50, 10240}, {500, 10240}, {5250, 15360}, {10000, 20480}, {30000, 20480}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SceneGraph::FogDistance(c.height, 500, 10000, 10240, 20480), c.fog) << c.height;
    // Fog altitudes out of order keep the near fog.
    EXPECT_FLOAT_EQ(SceneGraph::FogDistance(9000, 10000, 10000, 10240, 20480), 10240);
}

TEST(SceneSetup, DitheringGoesOffHighUpAndOnComingDown) {
    struct Step {
        int32_t height;
        int change;  // 1 on, 0 off, -1 unchanged
    };
    const std::vector<Step> climbing = {{3000, -1}, {3319, -1}, {3320, 0}, {5000, -1}, {3301, -1}, {3300, 1}, {3310, -1}};
    AltitudeDither low;
    for (const Step& s : climbing) EXPECT_EQ(low.Step(s.height), s.change) << s.height;
    // A first height of 3300 starts high.
    AltitudeDither high;
    EXPECT_EQ(high.Step(3300), -1);
    EXPECT_EQ(high.Step(3300), 1);
}

TEST(SceneSetup, FadeLevelsDarkenThenRedThenWhite) {
    struct Case {
        int level;
        FadeColour colour;
    } cases[] = {
        {1, {0, 0, 0, 3.0f / 16 + 0.001f}},  {14, {0, 0, 0, 1.0f}},           {18, {1, 0, 0, 3.0f / 16 + 0.001f}},
        {33, {1, 0, 0, 1.0f}},               {34, {1, 1, 1, 2.0f / 16 + 0.001f}}, {60, {1, 1, 1, 1.0f}},
    };
    FadeColour none;
    EXPECT_FALSE(SceneGraph::FadeFor(0, none));
    for (const Case& c : cases) {
        FadeColour got;
        ASSERT_TRUE(SceneGraph::FadeFor(c.level, got));
        EXPECT_EQ(got, c.colour) << c.level;
    }
}

TEST_F(WorldScene, AboveTheDeckTheGroundIsHidden) {
    ASSERT_TRUE(Prepare(false, 3048.0f));
    ASSERT_NE(scene_.Clouds(), nullptr);
    ASSERT_NE(scene_.Clouds()->Scene(), nullptr);
    // Below it the ground shows.
    ASSERT_TRUE(Draw(120000.0, 20000.0, 1500.0, -10.0, -12.0));
    EXPECT_GT(scene_.TerrainTriangles(), 100u);
    ASSERT_TRUE(Draw(120000.0, 20000.0, 4000.0, -10.0, -12.0));
    EXPECT_EQ(scene_.TerrainTriangles(), 0u);
    ExpectNearKeptFrame("clouds.bmp", Reduced(scene_.Pixels(), *palette_));
}

TEST(SceneSetup, TheSixteenBitFadeLaysItsColourOverTheScreen) {
    struct Case {
        int level;
        PaletteEntry expected;  // of a white pixel
    } cases[] = {{1, {206, 207, 206, 0}}, {17, {0, 0, 0, 0}}, {20, {255, 175, 173, 0}}, {40, {255, 255, 255, 0}}};
    for (const Case& c : cases) {
        FadeColour colour;
        ASSERT_TRUE(SceneGraph::FadeFor(c.level, colour));
        // Two rows of two pixels, a pitch of three.
        uint16_t pixels[6] = {0xFFFF, 0xFFFF, 0x1234, 0xFFFF, 0xFFFF, 0x1234};
        SceneGraph::BlendFade(reinterpret_cast<uint8_t*>(pixels), 2, 2, 6, kFormat565, colour);
        for (int i : {0, 1, 3, 4}) {
            const PaletteEntry got = UnpackPixel(kFormat565, pixels[i]);
            EXPECT_NEAR(got.r, c.expected.r, 8) << c.level;
            EXPECT_NEAR(got.g, c.expected.g, 4) << c.level;
            EXPECT_NEAR(got.b, c.expected.b, 8) << c.level;
        }
        EXPECT_EQ(pixels[2], 0x1234);  // past the width: untouched
    }
}

TEST(SceneSetup, TheBoundaryFogBeginsWithinTheFarDistanceLessItsMargin) {
    constexpr float kFar = 51200.0f;  // (W - 4) x S / 2 of the data set's theatre
    struct Case {
        float boundary;
        bool fogged;
        float fog;
    } cases[] = {{1e8f, false, 0}, {kFar - 18520.0f, false, 0}, {kFar - 18521.0f, true, kFar - 1.0f},
                 {1000.0f, true, 19520.0f}, {0.0f, true, 18520.0f}};
    for (const Case& c : cases) {
        float fog = 0;
        EXPECT_EQ(SceneGraph::BoundaryFog(c.boundary, kFar, fog), c.fogged) << c.boundary;
        if (c.fogged) {
            EXPECT_FLOAT_EQ(fog, c.fog) << c.boundary;
        }
    }
}

TEST(SceneSetup, ALevelsSwitchDistanceKeepsTheTableOrdered) {
    SceneNode* node = nullptr;
    ASSERT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
    auto* lods = static_cast<ModelLod*>(platform::LowAllocZeroed(3 * sizeof(ModelLod)));
    auto* model = static_cast<GeometryModel*>(platform::LowAllocZeroed(sizeof(GeometryModel)));
    ASSERT_TRUE(lods && model);
    model->levelCount = 3;
    model->levels.set(lods);
    static_cast<GeometryNodeData*>(node->typeData)->model = model;
    struct Case {
        float distance;
        float expected[3];
    } cases[] = {{350, {100, 350, 351}}, {50, {49, 50, 300}}, {0.5f, {0, 0.5f, 300}}};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) lods[i].switchDistance = 100.0f * float(i + 1);
        SceneGraph::SetLodDistance(node, 1, c.distance);
        float got[4] = {};
        ASSERT_EQ(SceneGraph::GetLodDistances(node, got, 4), 3);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.distance << " " << i;
    }
    for (int i = 0; i < 3; ++i) lods[i].switchDistance = 100.0f * float(i + 1);
    EXPECT_EQ(SceneGraph::LodIndexFor(node, 150), 0);
    EXPECT_EQ(SceneGraph::LodIndexFor(node, 200), 1);
    EXPECT_EQ(SceneGraph::LodIndexFor(node, 1e6f), 2);
    static_cast<GeometryNodeData*>(node->typeData)->model = nullptr;
    NodeDestroy(node);
    platform::LowFree(lods);
    platform::LowFree(model);
}

TEST(CloudDeck, TheWeatherPutsTheDeck) {
    MeteorologicalData weather;
    weather.cloudAltitude = 10000;
    EXPECT_FLOAT_EQ(CloudLayer::AltitudeFor(weather), 3048.0f);
    const int clouds = SystemSettings::DisplayClouds();
    SystemSettings::SetDisplayClouds(1);
    EXPECT_FALSE(CloudLayer::Wanted(weather));
    weather.cloudCover = 1;
    EXPECT_TRUE(CloudLayer::Wanted(weather));
    {
        // Any value but "NO" puts the deck at 5000, also without a cover.
        weather.cloudCover = 0;
        vextest::ScopedEnv forced("VEXCLOUDS", "no");
        EXPECT_TRUE(CloudLayer::Wanted(weather));
        EXPECT_FLOAT_EQ(CloudLayer::AltitudeFor(weather), 5000.0f);
    }
    {
        weather.cloudCover = 1;
        vextest::ScopedEnv off("VEXCLOUDS", "NO");
        EXPECT_FALSE(CloudLayer::Wanted(weather));
    }
    SystemSettings::SetDisplayClouds(0);
    EXPECT_FALSE(CloudLayer::Wanted(weather));
    SystemSettings::SetDisplayClouds(clouds);
}

}  // namespace

namespace {

// The cockpit's window outline as an occluder on the camera: the frame
// below the window, behind the panel, is left undrawn (the masked frame is
// drawn first, on a fresh frame) and the window's own pixels are as they
// are without it.
TEST_F(WorldScene, TheCockpitMaskHidesTheWorldBehindThePanel) {
    ASSERT_TRUE(Prepare(false));
    constexpr int kBottom = kHeight * 7 / 10;
    const int32_t outline[] = {0, 0, kWidth, 0, kWidth, kBottom, 0, kBottom};
    ASSERT_NE(scene_.BuildCockpitMask(outline, 4), nullptr);
    ASSERT_TRUE(Draw(120000.0, 20000.0, 1500.0, -10.0, -12.0));
    const std::vector<uint8_t> masked(scene_.Pixels(), scene_.Pixels() + kWidth * kHeight);
    const uint32_t hidden = scene_.TerrainTriangles();
    scene_.ReleaseCockpitMask();
    EXPECT_EQ(scene_.CockpitOccluder(), nullptr);
    ASSERT_TRUE(Draw(120000.0, 20000.0, 1500.0, -10.0, -12.0));
    const uint8_t* open = scene_.Pixels();
    size_t windowDiffers = 0, panelDiffers = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + size_t(x);
            (y < kBottom ? windowDiffers : panelDiffers) += masked[i] != open[i];
        }
    EXPECT_EQ(windowDiffers, 0u);
    EXPECT_GT(panelDiffers, size_t(kWidth) * size_t(kHeight - kBottom) / 2);
    EXPECT_LT(hidden, scene_.TerrainTriangles());
}

TEST_F(WorldScene, ACockpitMaskNeedsTwoPointsAndABuiltOneIsReplaced) {
    const int32_t outline[] = {0, 0, kWidth, 0, kWidth, 300, 0, 300};
    // Before the scene is set up the points are kept, with no occluder.
    EXPECT_EQ(scene_.BuildCockpitMask(outline, 4), nullptr);
    EXPECT_EQ(scene_.CockpitMask().size(), 8u);
    ASSERT_TRUE(Prepare(false));
    EXPECT_EQ(scene_.BuildCockpitMask(outline, 1), nullptr);
    EXPECT_EQ(scene_.BuildCockpitMask(nullptr, 4), nullptr);
    EXPECT_TRUE(scene_.CockpitMask().empty());
    OccluderElement* first = scene_.BuildCockpitMask(outline, 4);
    ASSERT_NE(first, nullptr);
    // A new panel's outline takes the old one's place (the old is freed:
    // the leak check sees it).
    OccluderElement* second = scene_.BuildCockpitMask(outline, 3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(scene_.CockpitOccluder(), second);
    ASSERT_TRUE(Draw(120000.0, 20000.0, 1500.0, -10.0, -12.0));
}

}  // namespace
