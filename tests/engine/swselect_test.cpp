/*
 * Checks which triangle filler is chosen for a material mode, texture size and colour depth, and
 * which pointers are installed with it. Each row of a table feeds one parameterised test, which
 * calls SelectFiller16 or SelectFiller8 and compares the context's currentFiller with the row's
 * expectation. Separate tests then take away tables and lookups until selection is refused, and
 * give a texture its own lookup. The last one covers EffectiveMode, which turns a material's mode
 * and the vertex flags into a mode of the kind the selectors take.
 */
#include <gtest/gtest.h>

#include "engine/swprim.h"
#include "raster/fillers.h"
#include "tests/engine/frontfixture.h"

namespace enginetest {
namespace {

// Where the filler should read texels: nowhere, from the material's own texture, or from the
// context's block filled with one colour.
enum class Texels { kNone, kLevel, kSingle };
// Tables are named here rather than pointed to, because their addresses exist only once the
// context and material have been built; the test turns each name into an address after the
// selection.
enum class Table { kNone, kLight, kFog, kRamp, kShade16 };
// The third pointer depends on the filler: one converted colour, a whole conversion table, the
// material's colour index, or the context's colour index table.
enum class Extra { kNone, kEntry, kLookup, kIndex, kColourIndex };

// One selection and its expected result. With a null filler the columns after it are not read,
// since the test returns once the refusal has been checked.
struct Case {
    const char* name;
    bool sixteen;
    uint32_t mode;
    int width, height;  // texture, 0 for none
    TriangleFiller filler;  // null: status 2
    Texels texels;
    Table table;
    Extra extra;
    // Expected state of kOptionPrimitiveState afterwards. It is false for the single-texel rows,
    // which use a textured filler without a real texture.
    bool textured;
};

constexpr uint32_t kT = kModeTranslucent, kB = kModeBlended;

// The 16-bit rows come first, then the 8-bit ones. Bit 0x10000 is fog: it swaps the light table or
// ramp for the fog table and turns an unlit texture filler into the lit one, as 0x10003 at 16 bits
// shows. Flat colours that need a table at 8 bits borrow a 16x16 texture filler over the
// single-texel block. Size matters as well: 64x32 has a filler but 32x64 is refused, except when
// blending. Names become test names, so they must be unique and hold only letters, digits and
// underscores.
const Case kCases[] = {
    {"flat16", true, 1, 0, 0, RasterFlatTriangle16, Texels::kNone, Table::kNone, Extra::kEntry, false},
    {"shaded16", true, 2, 0, 0, ShadedFlatTri16, Texels::kNone, Table::kLight, Extra::kEntry, false},
    {"unlit16", true, 3, 32, 32, TexTri16UnlitOpaque32x32, Texels::kLevel, Table::kNone, Extra::kLookup, true},
    {"lit16", true, 4, 64, 64, TexTri16LitOpaque64x64, Texels::kLevel, Table::kLight, Extra::kLookup, true},
    {"table16", true, 6, 0, 0, TableTri16, Texels::kNone, Table::kLight, Extra::kEntry, false},
    {"keyed16", true, 7, 128, 64, TexTri16UnlitKeyed128x64, Texels::kLevel, Table::kNone, Extra::kLookup, true},
    {"litkeyed16", true, 9, 16, 16, TexTri16LitKeyed16x16, Texels::kLevel, Table::kLight, Extra::kLookup, true},
    {"fogflat16", true, 0x10001, 0, 0, ShadedFlatTri16, Texels::kNone, Table::kFog, Extra::kEntry, false},
    {"fogshaded16", true, 0x10002, 0, 0, ShadedFlatTri16, Texels::kNone, Table::kFog, Extra::kEntry, false},
    {"fogunlit16", true, 0x10003, 32, 32, TexTri16LitOpaque32x32, Texels::kLevel, Table::kFog, Extra::kLookup, true},
    {"fogtable16", true, 0x10006, 0, 0, TableTri16, Texels::kNone, Table::kFog, Extra::kEntry, false},
    {"fogkeyed16", true, 0x10007, 32, 32, TexTri16LitKeyed32x32, Texels::kLevel, Table::kFog, Extra::kLookup, true},
    {"mode5_16", true, 5, 0, 0, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"fog9_16", true, 0x10009, 32, 32, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"wide16", true, 3, 64, 32, TexTri16UnlitOpaque64x32, Texels::kLevel, Table::kNone, Extra::kLookup, true},
    {"tall16", true, 3, 32, 64, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"notexture16", true, 3, 0, 0, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    // RGB ignores translucency and blending.
    {"translucent16", true, kT | 3, 32, 32, TexTri16UnlitOpaque32x32, Texels::kLevel, Table::kNone, Extra::kLookup,
     true},
    {"blended16", true, kB | 1, 0, 0, RasterFlatTriangle16, Texels::kNone, Table::kNone, Extra::kEntry, false},

    {"flat8", false, 1, 0, 0, RasterFlatTriangle8, Texels::kNone, Table::kNone, Extra::kIndex, false},
    {"shaded8", false, 2, 0, 0, ShadedFlatTri8, Texels::kNone, Table::kRamp, Extra::kIndex, false},
    {"unlit8", false, 3, 256, 256, TexTri8UnlitOpaque256x256, Texels::kLevel, Table::kNone, Extra::kNone, true},
    {"lit8", false, 4, 32, 32, TexTri8LitOpaque32x32, Texels::kLevel, Table::kRamp, Extra::kNone, true},
    {"table8", false, 6, 0, 0, TableTri8, Texels::kNone, Table::kRamp, Extra::kIndex, false},
    {"keyed8", false, 7, 128, 32, TexTri8UnlitKeyed128x32, Texels::kLevel, Table::kNone, Extra::kNone, true},
    {"litkeyed8", false, 9, 32, 32, TexTri8LitKeyed32x32, Texels::kLevel, Table::kRamp, Extra::kNone, true},
    {"fogflat8", false, 0x10001, 0, 0, TexTri8LitOpaque16x16, Texels::kSingle, Table::kFog, Extra::kNone, false},
    {"fogunlit8", false, 0x10004, 32, 32, TexTri8LitOpaque32x32, Texels::kLevel, Table::kFog, Extra::kNone, true},
    {"fogtable8", false, 0x10005, 0, 0, TableTri8, Texels::kNone, Table::kFog, Extra::kIndex, false},
    {"fogkeyed8", false, 0x10007, 32, 32, TexTri8LitKeyed32x32, Texels::kLevel, Table::kFog, Extra::kNone, true},
    {"mode5_8", false, 5, 0, 0, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"mode8_8", false, 8, 0, 0, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"mode0_8", false, 0, 0, 0, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"tall8", false, 3, 32, 64, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"translucent3", false, kT | 3, 32, 32, TexTri8Translucent32x32, Texels::kLevel, Table::kShade16,
     Extra::kColourIndex, true},
    {"translucent1", false, kT | 1, 0, 0, TexTri8Translucent16x16, Texels::kSingle, Table::kShade16,
     Extra::kColourIndex, false},
    {"translucent6", false, kT | 6, 0, 0, TexTri8Translucent16x16, Texels::kSingle, Table::kShade16,
     Extra::kColourIndex, false},
    // A fogged translucent material draws as its unfogged selection.
    {"translucentfog", false, kT | 0x10004, 64, 64, TexTri8Translucent64x64, Texels::kLevel, Table::kShade16,
     Extra::kColourIndex, true},
    {"translucent8", false, kT | 8, 32, 32, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"translucent10", false, kT | 10, 32, 32, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"blended", false, kB | 3, 32, 32, BlendTri8, Texels::kLevel, Table::kShade16, Extra::kColourIndex, true},
    // Blending takes any texture size, but needs the four-texel strip.
    {"blendedodd", false, kB | 3, 32, 64, BlendTri8, Texels::kLevel, Table::kShade16, Extra::kColourIndex, true},
    {"blendednarrow", false, kB | 3, 2, 16, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
    {"blendednotexture", false, kB | 1, 0, 0, nullptr, Texels::kNone, Table::kNone, Extra::kNone, false},
};

class Selection : public FrontTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Selection, InstallsTheMemberAndItsWords) {
    const Case& c = GetParam();
    FrontDevice d(64, 48, c.sixteen);
    Use(d);
    // Filled with one value because only addresses are compared. Every material gets it, whether
    // or not its mode reads a ramp.
    std::vector<uint8_t> ramp(16 * 256, 3);
    TestMaterial m(c.mode, c.width, c.height, 77);
    m.SetRamp(ramp);
    // A previous selection that a refusal must not leave behind.
    context_->currentFiller = {RasterFlatTriangle8, &ramp, &ramp, &ramp};
    // Set in advance, so that refusals and untextured selections have to clear the bit and cannot
    // pass by leaving it alone.
    context_->renderOptions |= kOptionPrimitiveState;
    // The mode goes straight to the selector without EffectiveMode, which lets rows try
    // combinations such as 0x10009.
    EngineStatus status = c.sixteen ? SelectFiller16(context_, nullptr, m.get(), c.mode)
                                    : SelectFiller8(context_, nullptr, m.get(), c.mode);
    const FillerArgs& a = context_->currentFiller;
    // A refusal must wipe the earlier selection: filler and material become null and the option
    // bit is cleared, so that nothing can go on drawing with stale pointers.
    if (!c.filler) {
        EXPECT_EQ(status, kStatusUnsupported);
        EXPECT_EQ(a.filler, nullptr);
        EXPECT_EQ(context_->fillerState.material, nullptr);
        EXPECT_FALSE(context_->renderOptions & kOptionPrimitiveState);
        return;
    }
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(a.filler, c.filler);
    EXPECT_EQ(context_->fillerState.material, m.get());
    EXPECT_EQ(context_->fillerState.mode, c.mode);
    EXPECT_EQ(bool(context_->renderOptions & kOptionPrimitiveState), c.textured);

    switch (c.texels) {
        case Texels::kNone: EXPECT_EQ(a.texels, nullptr); break;
        case Texels::kLevel: EXPECT_EQ(a.texels, m.texels().data()); break;
        case Texels::kSingle: {
            const auto* block = static_cast<const uint8_t*>(a.texels);
            // The address is asserted first, so the loop reads 256 bytes only from the known
            // block. 16 x 16 texels all hold 77, so any texture coordinate gives the material's
            // colour.
            ASSERT_EQ(block, context_->fillerState.singleTexel);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(block[i], 77) << i;
            break;
        }
    }
    // Stays null for kNone, so those rows also prove that the earlier ramp pointer was replaced.
    const void* table = nullptr;
    switch (c.table) {
        case Table::kNone: break;
        case Table::kLight: table = context_->lightTable; break;
        case Table::kFog: table = context_->fogTable; break;
        case Table::kRamp: table = m->deviceState->shadeTables.get(); break;
        case Table::kShade16: table = context_->shadeTable16; break;
    }
    EXPECT_EQ(a.table, table);
    const void* extra = nullptr;
    switch (c.extra) {
        case Extra::kNone: break;
        // The address of entry 77 alone, 77 being the material's colour. Textured fillers get the
        // start of the same table, as they look up each texel.
        case Extra::kEntry: extra = d.lookup.data() + 77; break;
        case Extra::kLookup: extra = d.lookup.data(); break;
        // This points into the material itself, which must therefore outlive the selection.
        case Extra::kIndex: extra = &m->colour.index; break;
        case Extra::kColourIndex: extra = context_->colourIndexTable; break;
    }
    EXPECT_EQ(a.extra, extra);
}

INSTANTIATE_TEST_SUITE_P(Modes, Selection, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Resources are taken away one after another and not put back, apart from the pixel lookup, so the
// order of the steps matters. The 8-bit checks come first, and the second Use moves the context to
// the RGB device.
TEST_F(FrontTest, MissingTablesAndPalettesGiveTwo) {
    FrontDevice d16(32, 32, true), d8(32, 32, false);
    TestMaterial lit(4, 32, 32), shaded(2), table(6), flat(1), translucent(kModeTranslucent | 3, 32, 32);

    Use(d8);
    // No kind-6 ramp: mode 6 and mode 2 without their table draw nothing.
    EXPECT_EQ(SelectFiller8(context_, nullptr, table.get(), 6), kStatusUnsupported);
    EXPECT_EQ(SelectFiller8(context_, nullptr, shaded.get(), 2), kStatusUnsupported);
    EXPECT_EQ(SelectFiller8(context_, nullptr, lit.get(), 4), kStatusUnsupported);
    // Cleared after the free so that the selector finds the table absent instead of reading freed
    // memory. The fog and light tables are treated the same way.
    EngineFree(context_->shadeTable16);
    context_->shadeTable16 = nullptr;
    EXPECT_EQ(SelectFiller8(context_, nullptr, translucent.get(), translucent->flags), kStatusUnsupported);
    EngineFree(context_->fogTable);
    context_->fogTable = nullptr;
    // The fog bit makes the selector want the fog table, which has just been removed.
    EXPECT_EQ(SelectFiller8(context_, nullptr, lit.get(), 0x10004), kStatusUnsupported);

    Use(d16);
    EngineFree(context_->lightTable);
    context_->lightTable = nullptr;
    EXPECT_EQ(SelectFiller16(context_, nullptr, lit.get(), 4), kStatusUnsupported);
    // Even a flat colour needs the lookup at 16 bits, since its filler is handed a converted entry
    // from it.
    d16.device.pixelLookup = nullptr;
    EXPECT_EQ(SelectFiller16(context_, nullptr, flat.get(), 1), kStatusUnsupported);
    // Another RGB depth has no 16-bit members.
    d16.device.pixelLookup = d16.lookup.data();
    d16.device.bitsPerPixel = 32;
    EXPECT_EQ(SelectFiller16(context_, nullptr, flat.get(), 1), kStatusUnsupported);
}

TEST_F(FrontTest, TextureWithItsOwnLookupUsesIt) {
    FrontDevice d(32, 32, true);
    Use(d);
    TestMaterial m(3, 32, 32);
    // The contents are arbitrary; the test compares the address, which must be this table and not
    // the device's lookup.
    std::vector<uint16_t> own(256, 0x1234);
    TexturePalette palette{};
    palette.converted = own.data();
    m.image()->pixels->palette = &palette;
    ASSERT_EQ(SelectFiller16(context_, nullptr, m.get(), 3), kStatusOk);
    EXPECT_EQ(context_->currentFiller.extra, own.data());
    // The palette is declared after the material and so is destroyed before it. Unhooking it keeps
    // the image from holding a pointer to a dead local.
    m.image()->pixels->palette = nullptr;
}

// Without a lit or fogged flag the lit modes drop to their unlit partners: 4 to 3, 2 to 1 and 9 to
// 7, while 6 stays. The translucent bit survives that step. A fogged flag keeps the mode and adds
// 0x10000, giving 0x10004 for 4, and the last row shows that a lit flag beside it changes nothing.
TEST(EffectiveModeTest, FogAddsItsBitAndUnlitTrianglesFallBack) {
    struct Row {
        uint32_t material, flags, mode;
    } rows[] = {
        {4, 0, 3},          {4, kClipLit, 4},           {4, kClipFogged, 0x10004}, {2, 0, 1},
        {9, 0, 7},          {6, 0, 6},                  {kModeTranslucent | 4, 0, kModeTranslucent | 3},
        {3, kClipFogged | kClipLit, 0x10003},
    };
    for (const Row& r : rows) EXPECT_EQ(EffectiveMode(r.material, r.flags), r.mode) << r.material << " " << r.flags;
}

}  // namespace
}  // namespace enginetest
