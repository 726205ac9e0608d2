// Terrain descriptors and palette files.
#include <string>

#include "engine/hash.h"
#include "engine/terrkey.h"
#include "tests/engine/terrfixture.h"
#include "tools/terrain/terrworld.h"

namespace enginetest {
namespace {

using terrwriter::Descriptor;

// Adds to the file fixture the check shared by the refusal tests. The values it expects are the
// ones ResetScene gives a new scene.
class TerrainDescriptor : public TerrainFiles {
protected:
    // A refused open leaves the scene as it was: closed, no tables, the
    // default window, and one logged line.
    void ExpectUntouched(const vextest::LogCapture& log) {
        EXPECT_FALSE(scene_.flags & kSceneOpen);
        EXPECT_EQ(scene_.heightTable, nullptr);
        EXPECT_EQ(scene_.textureTable, nullptr);
        EXPECT_EQ(scene_.samples, 2);
        EXPECT_EQ(scene_.levels, 4);
        EXPECT_EQ(scene_.window.width, 16);
        // Capture the log before the open under test and put no other failing call inside it, as
        // exactly one error line is allowed.
        EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    }
};

TEST_F(TerrainDescriptor, OpensTheHeaderAndEntries) {
    Descriptor d;
    // Lines before the start line are skipped; the second one shares four letters with START and
    // still must not count as it.
    d.preamble = {"any text", "STAR but not quite"};
    d.heights = {{7, "a.hgt"}, {9, "b.hgt"}};
    // Set 4 lists no levels, which is allowed: it is found in the table with a level count of 0.
    d.textures = {{3, {"t0.bin", "t1.bin", "t2.bin"}}, {4, {}}};
    ASSERT_EQ(Open(d), kStatusOk);
    EXPECT_TRUE(scene_.flags & kSceneOpen);
    EXPECT_TRUE(scene_.flags & kSceneHasHeights);
    // The descriptor file is needed only while opening and is not kept.
    EXPECT_EQ(scene_.descriptorFile, nullptr);
    EXPECT_FLOAT_EQ(scene_.pageSize, 1000.0f);
    EXPECT_FLOAT_EQ(scene_.inversePageSize, 0.001f);
    EXPECT_FLOAT_EQ(scene_.heightUnit, 10.0f);
    // The top is 255 height units of 10 each.
    EXPECT_FLOAT_EQ(scene_.heightTop, 2550.0f);
    EXPECT_EQ(scene_.samples, 33);
    // 33 samples are 2^5 + 1, hence 5 levels.
    EXPECT_EQ(scene_.levels, 5);
    EXPECT_EQ(scene_.worldColumns, 16);
    EXPECT_FLOAT_EQ(scene_.worldSizeX, 16000.0f);
    EXPECT_EQ(scene_.paletteCount, 256);
    // Entries are four bytes and Greys stores the index in each colour byte, so entry 200 starts
    // with 200.
    EXPECT_EQ(scene_.palette[4 * 200], 200);

    TerrainHeightEntry* h = nullptr;
    ASSERT_EQ(TerrainFind(scene_.heightTable, 9, &h), kStatusOk);
    EXPECT_STREQ(h->fileName, "b.hgt");
    // Opening records just the file's name; its heights are not loaded yet.
    EXPECT_EQ(h->flags & kHeightLoaded, 0u);
    TerrainTextureSet* t = nullptr;
    ASSERT_EQ(TerrainFind(scene_.textureTable, 3, &t), kStatusOk);
    ASSERT_EQ(t->levelCount, 3);
    EXPECT_STREQ(t->fileNames[2], "t2.bin");
    ASSERT_EQ(TerrainFind(scene_.textureTable, 4, &t), kStatusOk);
    EXPECT_EQ(t->levelCount, 0);

    // A scene that is already open refuses a second descriptor.
    EXPECT_EQ(TerrainSceneOpen(&scene_, path_, "world.ter"), kStatusDescriptorLoaded);
}

struct StartCase {
    const char* line;
    EngineStatus status;
};

class StartLine : public TerrainDescriptor, public ::testing::WithParamInterface<StartCase> {};

// Text after START on the line does no harm, while a leading space, lower case or a missing letter
// means that no start is found and the open ends in a syntax error.
TEST_P(StartLine, OnlyTheFirstFiveCharactersCountAndCaseMatters) {
    Descriptor d;
    d.startLine = GetParam().line;
    EXPECT_EQ(Open(d), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Lines, StartLine,
                         ::testing::Values(StartCase{"STARTxyz", kStatusOk}, StartCase{"START", kStatusOk},
                                           StartCase{"start", kStatusDescriptorSyntax},
                                           StartCase{" START", kStatusDescriptorSyntax},
                                           StartCase{"STAR", kStatusDescriptorSyntax}));

struct SamplesCase {
    const char* samples;
    EngineStatus status;
    int levels;
};

class Samples : public TerrainDescriptor, public ::testing::WithParamInterface<SamplesCase> {};

// The level count is the base-2 logarithm of samples - 1: 65 gives 64 = 2^6 and so 6 levels, and 2
// gives 1 = 2^0 and so none.
TEST_P(Samples, MustBeTwoToTheNPlusOneForNUpToSix) {
    Descriptor d;
    d.samples = GetParam().samples;
    vextest::LogCapture log;
    EXPECT_EQ(Open(d), GetParam().status);
    if (GetParam().status == kStatusOk) EXPECT_EQ(scene_.levels, GetParam().levels);
    else ExpectUntouched(log);
}

// Zero and negative counts are syntax errors, positive ones of the wrong size a size mismatch. 129
// is 2^7 + 1, the right form but past the limit of six. The level count of a refused case is not
// read.
INSTANTIATE_TEST_SUITE_P(Counts, Samples,
                         ::testing::Values(SamplesCase{"2", kStatusOk, 0}, SamplesCase{"3", kStatusOk, 1},
                                           SamplesCase{"65", kStatusOk, 6}, SamplesCase{"1", kStatusSizeMismatch, 0},
                                           SamplesCase{"64", kStatusSizeMismatch, 0},
                                           SamplesCase{"129", kStatusSizeMismatch, 0},
                                           SamplesCase{"0", kStatusDescriptorSyntax, 0},
                                           SamplesCase{"-3", kStatusDescriptorSyntax, 0}));

struct WorldCase {
    const char* columns;
    const char* rows;
    EngineStatus status;
    int window;
};

class WorldSize : public TerrainDescriptor, public ::testing::WithParamInterface<WorldCase> {};

// The window is at most 16 pages a side and shrinks to fit a smaller world. It wraps page numbers
// with a mask, 15 for a width of 16, which works only for powers of two, so a world of 6 is
// refused and one of 32 keeps 16.
TEST_P(WorldSize, ShrinksTheWindowOnlyToAPowerOfTwo) {
    Descriptor d;
    d.columns = GetParam().columns;
    d.rows = GetParam().rows;
    vextest::LogCapture log;
    EXPECT_EQ(Open(d), GetParam().status);
    EXPECT_EQ(scene_.window.width, GetParam().window);
    EXPECT_EQ(scene_.window.height, GetParam().window);
    // There is a page window after every case: a refused size must not cost the scene the one it
    // had.
    EXPECT_NE(scene_.window.slots, nullptr);
    if (GetParam().status != kStatusOk) ExpectUntouched(log);
}

// 32768 is one more than a signed 16-bit number holds, and it is refused as syntax like zero and
// negative sizes.
INSTANTIATE_TEST_SUITE_P(Worlds, WorldSize,
                         ::testing::Values(WorldCase{"4", "4", kStatusOk, 4}, WorldCase{"32", "32", kStatusOk, 16},
                                           WorldCase{"16", "16", kStatusOk, 16},
                                           WorldCase{"6", "6", kStatusGridSize, 16},
                                           WorldCase{"0", "16", kStatusDescriptorSyntax, 16},
                                           WorldCase{"16", "-1", kStatusDescriptorSyntax, 16},
                                           WorldCase{"32768", "16", kStatusDescriptorSyntax, 16}));

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct BadCase {
    const char* name;
    Descriptor descriptor;
    EngineStatus status;
};

// Starts from the default descriptor, which opens cleanly, so the change made is the sole reason
// for a refusal. It takes a plain function pointer, so the lambdas passed in cannot capture.
Descriptor With(void (*change)(Descriptor&)) {
    Descriptor d;
    change(d);
    return d;
}

class RefusedDescriptor : public TerrainDescriptor, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RefusedDescriptor, LeavesNothingHalfMade) {
    vextest::LogCapture log;
    EXPECT_EQ(Open(GetParam().descriptor), GetParam().status);
    ExpectUntouched(log);
    // A later good open starts clean.
    EXPECT_EQ(Open(Descriptor{}), kStatusOk);
}

// A third value in a texture entry is the level count to write when it should differ from the
// number of names: two names with a count of 3 leave one missing. Text that the writer's fields
// cannot express goes in through the trailer.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedDescriptor,
    ::testing::Values(
        BadCase{"RepeatedHeightId", With([](Descriptor& d) { d.heights = {{5, "a.hgt"}, {5, "b.hgt"}}; }),
                kStatusKeyPresent},
        BadCase{"RepeatedTextureId", With([](Descriptor& d) { d.textures = {{1, {"a.bin"}}, {1, {"b.bin"}}}; }),
                kStatusKeyPresent},
        BadCase{"ZeroPageSize", With([](Descriptor& d) { d.pageSize = "0"; }), kStatusDescriptorSyntax},
        BadCase{"NegativePageSize", With([](Descriptor& d) { d.pageSize = "-10"; }), kStatusDescriptorSyntax},
        BadCase{"TextPageSize", With([](Descriptor& d) { d.pageSize = "big"; }), kStatusDescriptorSyntax},
        BadCase{"SeventeenLevels", With([](Descriptor& d) { d.textures = {{1, {"a"}, 17}}; }), kStatusDescriptorSyntax},
        BadCase{"NegativeLevels", With([](Descriptor& d) { d.trailer = "TEXTURE 1 -1\n"; }), kStatusDescriptorSyntax},
        BadCase{"MissingLevelName", With([](Descriptor& d) { d.textures = {{1, {"a", "b"}, 3}}; }),
                kStatusDescriptorSyntax},
        BadCase{"HeightWithoutName", With([](Descriptor& d) { d.trailer = "HEIGHT 4"; }), kStatusDescriptorSyntax},
        BadCase{"OverlongToken", With([](Descriptor& d) { d.trailer = std::string(1024, 'x'); }),
                kStatusDescriptorSyntax},
        BadCase{"OverlongHeightName",
                With([](Descriptor& d) { d.heights = {{1, std::string(1024, 'n')}}; }), kStatusDescriptorSyntax},
        BadCase{"MissingPalette", With([](Descriptor& d) { d.palette = "nothere.pal"; }), kStatusPaletteFailed},
        BadCase{"TruncatedHeader", With([](Descriptor& d) { d.rows = ""; }), kStatusDescriptorSyntax}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainDescriptor, KeywordsMatchByPrefixAndStrayTokensAreSkipped) {
    Descriptor d;
    // HEIGHTS and TEXTURES are taken as HEIGHT and TEXTURE. The first reads an id and a name, the
    // second id 6, a count of 1 and one name; stray, 12, junk and 99 belong to no entry and are
    // passed over.
    d.trailer = "stray 12 HEIGHTS 5 a.hgt junk TEXTURES 6 1 x.bin 99\n";
    ASSERT_EQ(Open(d), kStatusOk);
    TerrainHeightEntry* h = nullptr;
    ASSERT_EQ(TerrainFind(scene_.heightTable, 5, &h), kStatusOk);
    EXPECT_STREQ(h->fileName, "a.hgt");
    TerrainTextureSet* t = nullptr;
    ASSERT_EQ(TerrainFind(scene_.textureTable, 6, &t), kStatusOk);
    EXPECT_STREQ(t->fileNames[0], "x.bin");
}

// A negative scale is not an error: the open succeeds, the unit keeps its default of 1/256 and the
// scene is marked as having no heights.
TEST_F(TerrainDescriptor, NegativeHeightScaleKeepsTheUnit) {
    Descriptor d;
    d.heightScale = "-5";
    ASSERT_EQ(Open(d), kStatusOk);
    EXPECT_FLOAT_EQ(scene_.heightUnit, 1.0f / 256);
    EXPECT_FALSE(scene_.flags & kSceneHasHeights);
}

// A file that is not there has its own status, apart from the syntax errors, and is logged once.
TEST_F(TerrainDescriptor, MissingDescriptorIs259) {
    vextest::LogCapture log;
    EXPECT_EQ(TerrainSceneOpen(&scene_, path_, "none.ter"), kStatusCannotOpen);
    EXPECT_EQ(log.With("ERROR:").size(), 1u);
}

TEST_F(TerrainDescriptor, PaletteFiles) {
    Save("full.pal", terrwriter::WritePalette(Greys(256)));
    ASSERT_EQ(TerrainSceneLoadPalette(&scene_, "full.pal"), kStatusOk);
    EXPECT_EQ(scene_.paletteCount, 256);
    // The second byte of the last entry, at offset 1021, shows that the whole table was filled.
    EXPECT_EQ(scene_.palette[4 * 255 + 1], 255);
    Save("one.pal", terrwriter::WritePalette(Greys(1)));
    ASSERT_EQ(TerrainSceneLoadPalette(&scene_, "one.pal"), kStatusOk);
    EXPECT_EQ(scene_.paletteCount, 1);

    Save("short.pal", terrwriter::WritePalette(Greys(9), 9));
    // Starts after the good loads, so the three lines counted below belong to the three refused
    // files, one each.
    vextest::LogCapture log;
    EXPECT_EQ(TerrainSceneLoadPalette(&scene_, "short.pal"), kStatusPaletteFailed);
    EXPECT_EQ(TerrainSceneLoadPalette(&scene_, "none.pal"), kStatusPaletteFailed);
    Save("empty.pal", std::vector<uint8_t>{});
    EXPECT_EQ(TerrainSceneLoadPalette(&scene_, "empty.pal"), kStatusPaletteFailed);
    EXPECT_EQ(log.With("ERROR:").size(), 3u);
    // The refused files leave the palette count of the last good load, one.pal, in place.
    EXPECT_EQ(scene_.paletteCount, 1);
}

// Opens a world as the world builder writes it, from its own folder and through its own search
// path, to show that the builder's descriptor and the reader agree.
TEST_F(TerrainDescriptor, TheDefaultWorldOpens) {
    vextest::TempDir world;
    terrwriter::WorldSpec spec;
    spec.fineColumn = 3, spec.fineRow = 9, spec.fineBump = 20;
    for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(spec))
        ASSERT_TRUE(terrwriter::SaveFile(world.file(f.name), f.bytes));
    SearchPath* path = nullptr;
    ASSERT_EQ(SearchPathCreate(engine_, (world.path() + "/").c_str(), 0, &path), kStatusOk);
    EXPECT_EQ(TerrainSceneOpen(&scene_, path, "world.ter"), kStatusOk);
    EXPECT_EQ(scene_.worldColumns, 16);
    EXPECT_EQ(scene_.samples, 33);
    // TearDown knows nothing of the local search path and compares the count of live engine blocks
    // with the one taken at the start, so the path has to be destroyed here.
    TerrainSceneFreeFileTables(&scene_);
    SearchPathDestroy(path);
}

}  // namespace
}  // namespace enginetest
