// The world renderer's scene over the data set's flight terrain, drawn from
// fixed camera poses by day and by night and compared with the frames kept
// in tests/render/golden/ (reduced 4:1; VEX_UPDATE_GOLDEN=1 writes them
// anew). A failing frame leaves the actual and difference pictures in the
// build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "outside/graphics/palette.h"
#include "platform/bmp.h"
#include "render/rendman.h"
#include "render/scene.h"
#include "tests/support/testsupport.h"
#include "tools/terrain/terrworld.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kReduce = 4;
constexpr int kW = kWidth / kReduce, kH = kHeight / kReduce;

struct Rgb {
    int r, g, b;
};

// The frame averaged over 4 x 4 blocks.
std::vector<Rgb> Reduced(const uint8_t* pixels, const Palette& palette) {
    std::vector<Rgb> out(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < kReduce; ++j)
                for (int i = 0; i < kReduce; ++i) {
                    const PaletteEntry e = palette.GetEntry(pixels[size_t(y * kReduce + j) * kWidth + x * kReduce + i]);
                    r += e.r, g += e.g, b += e.b;
                }
            const int n = kReduce * kReduce;
            out[size_t(y) * kW + x] = {r / n, g / n, b / n};
        }
    return out;
}

// 16-bit 5-6-5, under 60 KB.
std::vector<uint8_t> Encode(const std::vector<Rgb>& frame) {
    std::vector<uint16_t> pixels(frame.size());
    for (size_t i = 0; i < frame.size(); ++i)
        pixels[i] = uint16_t((frame[i].r >> 3) << 11 | (frame[i].g >> 2) << 5 | (frame[i].b >> 3));
    platform::Picture p;
    p.width = kW, p.height = kH, p.bits = 16, p.pitch = kW * 2;
    p.pixels = reinterpret_cast<const BYTE*>(pixels.data());
    p.masks[0] = 0xF800, p.masks[1] = 0x07E0, p.masks[2] = 0x001F;
    return platform::EncodeBmp(p);
}

// The kept frame back as colours (empty when missing or not ours).
std::vector<Rgb> Decode(const std::string& bytes) {
    std::vector<Rgb> out;
    if (bytes.size() < 54 || bytes[0] != 'B') return out;
    uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 10, 4);
    const size_t pitch = (kW * 2 + 3) / 4 * 4;
    if (offset + pitch * kH > bytes.size()) return out;
    out.resize(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint16_t v = 0;
            std::memcpy(&v, bytes.data() + offset + size_t(kH - 1 - y) * pitch + size_t(x) * 2, 2);
            out[size_t(y) * kW + x] = {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
        }
    return out;
}

void ExpectNearKeptFrame(const std::string& name, const std::vector<Rgb>& frame) {
    const std::string path = vextest::SourceDir() + "/tests/render/golden/" + name;
    const std::vector<uint8_t> encoded = Encode(frame);
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
        vextest::WriteFile(path, std::string(encoded.begin(), encoded.end()));
    // Compared as stored, so that 5-6-5 rounding is no difference.
    const std::vector<Rgb> actual = Decode(std::string(encoded.begin(), encoded.end()));
    const std::vector<Rgb> kept = Decode(vextest::ReadFile(path));
    ASSERT_EQ(kept.size(), actual.size()) << "no kept frame " << path;
    std::vector<Rgb> difference(actual.size());
    size_t differing = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const int d = std::max({std::abs(actual[i].r - kept[i].r), std::abs(actual[i].g - kept[i].g),
                                std::abs(actual[i].b - kept[i].b)});
        difference[i] = {d * 8 > 255 ? 255 : d * 8, 0, 0};
        differing += d > 12;
    }
    if (differing * 200 > actual.size()) {
        const std::string base = vextest::BuildDir() + "/" + name.substr(0, name.size() - 4);
        const std::vector<uint8_t> diff = Encode(difference);
        vextest::WriteFile(base + ".actual.bmp", std::string(encoded.begin(), encoded.end()));
        vextest::WriteFile(base + ".difference.bmp", std::string(diff.begin(), diff.end()));
        ADD_FAILURE() << differing << " of " << actual.size() << " reduced pixels differ from " << path
                      << "; see " << base << ".actual.bmp";
    }
}

class WorldScene : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(vextest::SourceDir() + "/data/terrain/flight.txt");
        std::stringstream text;
        text << in.rdbuf();
        terrwriter::WorldSpec spec;
        std::string error;
        ASSERT_TRUE(terrwriter::ParseWorld(text.str(), spec, error)) << error;
        for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(spec))
            vextest::WriteFile(dir_.file(f.name), std::string(f.bytes.begin(), f.bytes.end()));
        folder_ = dir_.path() + "/";
        columns_ = spec.columns;
        std::vector<uint8_t> raw;
        for (const terrwriter::Colour& c : terrwriter::WorldPalette()) raw.insert(raw.end(), {c.r, c.g, c.b, c.flags});
        palette_.reset(Palette::FromBinary(raw.data(), 256, kFormatRGB));
    }
    bool Prepare(bool night) {
        if (night) DimForNight(*palette_);
        SceneTerrain terrain;
        terrain.folder = folder_.c_str();
        terrain.descriptor = "world.ter";
        terrain.columns = columns_;
        terrain.defaultHeightId = 1000;
        terrain.textureLevels = 3;
        terrain.farDistance = 20000.0f;
        return scene_.Setup(kWidth, kHeight, *palette_, terrain, night ? 17 : 16 + 2 * 36 + 4 * 6 + 5,
                            night ? 24 : 16 + 4 * 36 + 4 * 6 + 5);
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
        return scene_.Draw(at, m);
    }

    vextest::TempDir dir_;
    std::string folder_;
    int columns_ = 0;
    std::unique_ptr<Palette> palette_;
    SceneGraph scene_;
};

TEST_F(WorldScene, TheHillsByDay) {
    ASSERT_TRUE(Prepare(false));
    ASSERT_TRUE(Draw(120000.0, 20000.0, 1500.0, -10.0, -12.0));
    EXPECT_GT(scene_.TerrainTriangles(), 100u);
    ExpectNearKeptFrame("day.bmp", Reduced(scene_.Pixels(), *palette_));
}

TEST_F(WorldScene, TheSeaAtNight) {
    ASSERT_TRUE(Prepare(true));
    ASSERT_TRUE(Draw(30000.0, 12000.0, 300.0, 90.0, -5.0));
    ExpectNearKeptFrame("night.bmp", Reduced(scene_.Pixels(), *palette_));
}

TEST_F(WorldScene, AFrameOfZerosDrawsNothing) {
    ASSERT_TRUE(Prepare(false));
    const double at[3] = {0, 0, 100};
    EXPECT_FALSE(scene_.Draw(at, Mat3x3(0, 0, 0, 0, 0, 0, 0, 0, 0)));
}

}  // namespace
