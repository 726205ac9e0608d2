// The data-set world drawn by the software terrain slots and the real
// fillers at 8 and 16 bits, against the frames kept in tests/engine/golden/
// (VEX_UPDATE_GOLDEN=1 writes them anew).
#include <string>

#include "engine/material.h"
#include "engine/swprim.h"
#include "platform/bmp.h"
#include "tests/engine/goldenframe.h"
#include "tests/engine/walkfixture.h"

namespace enginetest {
namespace {

struct Depth {
    int pixelClass;
    const char* golden;
};

class WorldFrame : public WalkWorld, public ::testing::WithParamInterface<Depth> {
protected:
    void SetUp() override {
        WalkWorld::SetUp();
        if (HasFatalFailure()) return;
        if (GetParam().pixelClass != kPixelTrueColour) {
            device_ = std::make_unique<MemoryDevice>(engine_, GetParam().pixelClass, kWidth, kHeight);
            ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
            ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        }
        context_->slots.terrainCell = SoftwareTerrainCell;
        context_->slots.terrainTriangle = SoftwareTerrainTriangle;
        std::vector<uint8_t> rgb;
        for (int i = 0; i < scene_->paletteCount; ++i)
            rgb.insert(rgb.end(), {scene_->palette[4 * i], scene_->palette[4 * i + 1], scene_->palette[4 * i + 2]});
        device_->SetPalette(rgb);
        ASSERT_EQ(RenderContextBuildLightTable(context_, scene_), kStatusOk);
    }

    std::vector<uint8_t> Bmp() const {
        platform::Picture p;
        p.width = kWidth;
        p.height = kHeight;
        bool sixteen = GetParam().pixelClass == kPixelTrueColour;
        p.bits = sixteen ? 16 : 8;
        p.pitch = kWidth * p.bits / 8;
        p.pixels = device_->pixels.data();
        if (sixteen) {
            p.masks[0] = 0xF800, p.masks[1] = 0x07E0, p.masks[2] = 0x001F;
        } else {
            p.hasPalette = true;
            for (int i = 0; i < 256 && i < scene_->paletteCount; ++i)
                p.palette[i] = {scene_->palette[4 * i], scene_->palette[4 * i + 1], scene_->palette[4 * i + 2], 0};
        }
        return platform::EncodeBmp(p);
    }
};

TEST_P(WorldFrame, MatchesTheKeptFrame) {
    std::fill(device_->pixels.begin(), device_->pixels.end(), 0);
    context_->renderOptions |= kOptionPerspective;
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_GT(context_->terrainTriangles, 100u);
    // Most of the frame is ground.
    size_t drawn = 0;
    for (uint8_t b : device_->pixels) drawn += b != 0;
    EXPECT_GT(drawn, device_->pixels.size() / 2);

    ExpectKeptFrame(GetParam().golden, Bmp());
}

INSTANTIATE_TEST_SUITE_P(Depths, WorldFrame,
                         ::testing::Values(Depth{kPixelIndexed, "world8.bmp"}, Depth{kPixelTrueColour, "world16.bmp"}),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                             return std::string(info.param.pixelClass == kPixelIndexed ? "Eight" : "Sixteen");
                         });

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

struct CellCounts {
    int cells = 0;
};
CellCounts* g_counts = nullptr;

EngineStatus CountingCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    ++g_counts->cells;
    return SoftwareTerrainCell(context, scene, cursor);
}

class WorldCells : public WalkWorld {
protected:
    void SetUp() override {
        WalkWorld::SetUp();
        if (HasFatalFailure()) return;
        context_->slots.terrainCell = CountingCell;
        context_->slots.terrainTriangle = SoftwareTerrainTriangle;
        g_counts = &counts_;
    }
    void TearDown() override {
        g_counts = nullptr;
        WalkWorld::TearDown();
    }
    CellCounts counts_;
};

TEST_F(WorldCells, FansSeenFromBelowConvertOnlyTheirCentresAndDrawNothing) {
    std::fill(device_->pixels.begin(), device_->pixels.end(), 0);
    Place(6500.0, 6500.0, -400.0, 30.0f, 45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    ASSERT_GT(counts_.cells, 0);
    EXPECT_LE(context_->rasterCount, counts_.cells);
    EXPECT_EQ(context_->terrainTriangles, 0u);
    EXPECT_EQ(context_->cellStatistics, uint32_t(2 * counts_.cells));
    for (uint8_t b : device_->pixels) ASSERT_EQ(b, 0);
    // From above, the cells draw.
    counts_.cells = 0;
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_GT(context_->terrainTriangles, uint32_t(counts_.cells));
}

TEST_F(WorldCells, EveryFrameSelectsObjectFillersAfresh) {
    static const Material stale{};
    context_->fillerState.material = &stale;
    context_->fillerState.mode = 3;
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(context_->fillerState.material, nullptr);
}

}  // namespace
}  // namespace enginetest
