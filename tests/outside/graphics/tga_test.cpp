/*
 * Checks the TGA loader against pictures made on the spot. Picture describes a small image,
 * WriteTGA encodes it, and Load or FromTGAFile decodes the bytes into a MemoryBuffer that is
 * compared with the description. Colour-mapped and grey images become 8-bit buffers with a
 * palette, true-colour ones become 16-bit. Refused data gives null and a logged reason, which the
 * tests for damaged input look for.
 */
#include <gtest/gtest.h>

#include <memory>

#include "outside/graphics/writers.h"
#include "tests/outside/graphics/gfxtest.h"
#include "tests/support/testsupport.h"

namespace {

using gfxtest::At;

// A 5 x 3 picture with runs and single pixels, so that run-length packets
// of both kinds occur.
TgaPicture Picture(int type, int bits, bool rle, bool topDown) {
    TgaPicture t;
    t.width = 5;
    t.height = 3;
    t.type = type;
    t.bits = bits;
    t.rle = rle;
    t.topDown = topDown;
    // Five per row: the first row has a run of four, the second no repeats, the third runs of two
    // and three.
    const uint8_t indices[15] = {1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 9, 9, 8, 8, 8};
    t.indices.assign(indices, indices + 15);
    for (int i = 0; i < 16; ++i) t.map.push_back({uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i), 0});
    // Both forms of the picture are filled in whatever the type: the indices are compared for
    // types 1 and 3, the colours for type 2.
    for (uint8_t i : indices) t.colours.push_back({uint8_t(i * 24), uint8_t(i * 8), uint8_t(255 - i * 16), 0});
    return t;
}

// FromTGAData hands over a new buffer that the caller owns. A null result passes through and
// compares equal to nullptr.
std::unique_ptr<MemoryBuffer> Load(const std::vector<uint8_t>& bytes) {
    return std::unique_ptr<MemoryBuffer>(MemoryBuffer::FromTGAData(bytes.data(), bytes.size()));
}

// One combination of image type (1 colour-mapped, 2 true-colour, 3 grey), file depth, packing and
// row order.
struct Kind {
    int type, bits;
    bool rle, topDown;
};

class TgaKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(TgaKinds, LoadsWithTheRightSizeDepthAndPixels) {
    const Kind k = GetParam();
    TgaPicture t = Picture(k.type, k.bits, k.rle, k.topDown);
    auto b = Load(WriteTGA(t));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), 5);
    EXPECT_EQ(b->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The same formula serves both row orders, so the loader must put the top row first
            // even when the file stores the bottom row first.
            int i = y * 5 + x;
            if (k.type == 2) {
                ASSERT_EQ(b->Bits(), 16);
                PaletteEntry c = t.colours[i];
                // A 16-bit TGA pixel keeps five bits per channel, so the low three are lost before
                // packing: a blue of 239 counts as 232.
                if (k.bits == 16) c = {uint8_t(c.r & 0xF8), uint8_t(c.g & 0xF8), uint8_t(c.b & 0xF8), 0};
                EXPECT_EQ(At(*b, x, y), PackPixel(b->Format(), c.r, c.g, c.b)) << x << "," << y;
            } else {
                ASSERT_EQ(b->Bits(), 8);
                ASSERT_NE(b->GetPalette(), nullptr);
                EXPECT_EQ(At(*b, x, y), t.indices[i]) << x << "," << y;
            }
        }
    if (k.type == 1) {
        EXPECT_EQ(b->GetPalette()->GetEntry(5), t.map[5]);
    }
    if (k.type == 3) {
        // Grey images get a ramp as palette, with entry i being (i, i, i).
        EXPECT_EQ(b->GetPalette()->GetEntry(9), (PaletteEntry{9, 9, 9, 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TgaKinds,
                         ::testing::Values(Kind{1, 8, false, false}, Kind{1, 8, true, true}, Kind{2, 24, false, false},
                                           Kind{2, 24, true, false}, Kind{2, 32, false, true}, Kind{2, 16, true, false},
                                           Kind{3, 8, false, true}, Kind{3, 8, true, false}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite, so all four fields go into them. Listing
                             // the same combination twice would clash.
                             const Kind& k = info.param;
                             return "type" + std::to_string(k.type) + "_" + std::to_string(k.bits) +
                                    (k.rle ? "_rle" : "") + (k.topDown ? "_topdown" : "");
                         });

// Every prefix of a valid image is refused, and nothing is read past it
// (each prefix lives in its own allocation, so ASan sees any overrun).
TEST(Tga, EveryTruncationIsRefusedWithoutReadingPastTheData) {
    for (bool rle : {false, true}) {
        for (int type : {1, 2}) {
            std::vector<uint8_t> whole = WriteTGA(Picture(type, 24, rle, false));
            for (size_t n = 0; n < whole.size(); ++n) {
                // Length 0 still gets a one-byte block, but the loader is told the true length n.
                auto prefix = std::make_unique<uint8_t[]>(n ? n : 1);
                std::copy(whole.begin(), whole.begin() + n, prefix.get());
                gfxtest::LogCapture log;
                EXPECT_EQ(MemoryBuffer::FromTGAData(prefix.get(), n), nullptr) << "type " << type << " size " << n;
                EXPECT_TRUE(log.Has("ERROR: TGA data refused")) << n;
            }
        }
    }
}

TEST(Tga, MalformedHeadersAndPacketsAreRefused) {
    const std::vector<uint8_t> good = WriteTGA(Picture(2, 24, true, false));
    // The offsets used below belong to the TGA header: 0 is the id length, 1 the colour-map type,
    // 2 the image type, 12 and 14 the low bytes of width and height, 16 the pixel depth.
    auto with = [&](size_t at, uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    // The reason is compared too, so a case refused on some other ground does not pass unnoticed.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"image type 0", with(2, 0), "unsupported image type"},
        {"image type 32", with(2, 32), "unsupported image type"},
        {"zero width", with(12, 0), "bad size"},
        {"depth 12", with(16, 12), "unsupported pixel depth"},
        {"colour-map type 2", with(1, 2), "bad colour-map type"},
        {"image id past the end", with(0, 255), "truncated"},
        // The first packet claims more pixels than the image has.
        {"run beyond the image",
         [&] {
             // Changes the size from 5 x 3 to 1 x 1 and leaves the packets alone.
             auto b = with(12, 1);
             b[14] = 1;
             return b;
         }(),
         "beyond the image"},
        // Width and height of 8192 with a few bytes of runs: refused before
        // any pixel memory is taken.
        {"huge image from little data",
         [&] {
             // 0x20 in the high byte is 32 * 256 = 8192. A packet covers at most 128 pixels, so an
             // image of that size needs at least 524,288 packets.
             auto b = with(13, 0x20);
             b[15] = 0x20;
             b[12] = b[14] = 0;
             return b;
         }(),
         "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfxtest::LogCapture log;
        EXPECT_EQ(Load(c.bytes), nullptr);
        EXPECT_TRUE(log.Has(c.why));
    }
    TgaPicture mapped = Picture(1, 8, false, false);
    // One-byte indices can reach 256 entries, so a map of 300 is refused even though the pixels
    // use none of the extra ones.
    mapped.map.resize(300);
    gfxtest::LogCapture log;
    EXPECT_EQ(Load(WriteTGA(mapped)), nullptr);
    EXPECT_TRUE(log.Has("colour map beyond 256 entries"));
}

TEST(Tga, FromFileReadsTheFileAndRefusesAMissingOne) {
    vextest::TempDir dir;
    auto bytes = WriteTGA(Picture(3, 8, false, false));
    vextest::WriteFile(dir.file("pic.tga"), std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<MemoryBuffer> b(MemoryBuffer::FromTGAFile(dir.file("pic.tga").c_str()));
    ASSERT_NE(b, nullptr);
    // (4, 2) is the last of the 15 pixels, index 8.
    EXPECT_EQ(At(*b, 4, 2), 8u);
    gfxtest::LogCapture log;
    EXPECT_EQ(MemoryBuffer::FromTGAFile(dir.file("none.tga").c_str()), nullptr);
    EXPECT_TRUE(log.Has("ERROR: MemoryBuffer::FromTGAFile: cannot open"));
}

TEST(Tga, ColourMappedImageBlitsOntoSixteenBitsThroughItsOwnMap) {
    auto b = Load(WriteTGA(Picture(1, 8, false, false)));
    ASSERT_NE(b, nullptr);
    MemoryBuffer screen(5, 3, 16);
    // The target must be set before Blit, which takes no arguments. The screen is given no
    // palette, so the colours can come only from the image's own map.
    b->SetTarget(&screen);
    b->Blit();
    PaletteEntry c = Picture(1, 8, false, false).map[7];
    // Column 4 of row 1 is pixel 9, whose index is 7, hence map entry 7: (112, 199, 7).
    EXPECT_EQ(At(screen, 4, 1), PackPixel(screen.Format(), c.r, c.g, c.b));
}

}  // namespace
