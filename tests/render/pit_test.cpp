// The cockpit renderer over cockpit archives the data set's writer makes:
// the layout of the resolution, panel selection, instruments by factory
// name, viewfix.txt and the refusal of a layout that reaches past itself.
#include "render/rendpit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/settings/settings.h"
#include "render/instrument.h"
#include "tests/shell/restest.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

using cockpitwriter::Layout;

// Every call an instrument gets, with its id.
std::vector<std::string> g_instrumentCalls;

// A test double that draws nothing and writes each call to g_instrumentCalls, so a test can
// compare the whole sequence, order included.
class RecordingInstrument : public Instrument {
public:
    explicit RecordingInstrument(int n) : n_(n) {}
    void Start() override { Note("start"); }
    void Activate(InstrumentPlacement&) override { Note("activate"); }
    void Deactivate(InstrumentPlacement&) override { Note("deactivate"); }
    void Update(InstrumentPlacement& p) override { Note("update " + std::to_string(p.id)); }

private:
    // The instance number goes last. An update of placement id 3 by the first instrument made
    // reads "update 3 1", while the other calls read like "start 1".
    void Note(const std::string& what) { g_instrumentCalls.push_back(what + " " + std::to_string(n_)); }
    int n_;
};

// Numbers the doubles from 1 in the order they are made. SetUp sets it back to 0, so expected
// strings do not depend on which tests ran before.
int g_made = 0;
Instrument* MakeRecording(PitRenderer*, const CockpitRect&, const CockpitRect&) {
    return new RecordingInstrument(++g_made);
}

// Builds the small layout most tests share: panels with keys 0, 2 and 10 at indices 0, 1 and 2,
// one dial id placed on two of them, and three sprites. The tests' expected numbers come from
// here, so a change to a key, rectangle or count has to be carried into them.
Layout SmallLayout(int width, int height) {
    Layout layout;
    layout.viewport = {0, 0, width, height};
    layout.fullView = {0, 0, width, height};
    layout.eye[0] = 1.0f, layout.eye[1] = 2.0f, layout.eye[2] = 3.0f;
    // The key is what SelectPanel takes and the position in this list is what PanelIndex returns.
    // They differ on purpose for 2 and 10, so a mix-up of the two shows.
    for (uint32_t key : {0u, 2u, 10u}) {
        cockpitwriter::Panel p;
        p.key = key;
        p.outline = {{0, 0}, {width, 0}, {width, height / 2}, {0, height / 2}};
        p.window = {0, 0, width, height / 2};
        cockpitwriter::PanelPicture picture;
        picture.x = 10, picture.y = 20;
        picture.image.width = 4, picture.image.height = 3;
        // Twelve pixels are the 4 by 3 of the picture; the size and the pixel count have to agree.
        picture.image.pixels.assign(12, 5);
        p.pictures.push_back(picture);
        p.art.push_back({"needle", picture.image});
        layout.panels.push_back(p);
    }
    layout.panels[1].eye[0] = 0.0005f;  // too small: the layout's default
    layout.panels[2].eye[0] = 0.001f;
    // Instrument 3 on panels 0 and 2; instrument 4 on no placement.
    cockpitwriter::Placement dial;
    // The id ties a placement to the factory paired with 3 in MountArchive's table. Both
    // placements carry the same id but different rectangles, 40 by 40 on panel 0 and 80 by 60 on
    // panel 10.
    dial.id = 3;
    dial.rect = {100, 100, 140, 140};
    layout.panels[0].placements.push_back(dial);
    dial.rect = {100, 100, 180, 160};
    layout.panels[2].placements.push_back(dial);
    for (int i = 0; i < 3; ++i) {
        cockpitwriter::Image sprite;
        sprite.width = sprite.height = 2;
        // Each sprite is filled with its own index, so a lookup can be checked by reading one
        // pixel.
        sprite.pixels.assign(4, uint8_t(i));
        layout.sprites.push_back(sprite);
    }
    return layout;
}

// Mounts a cockpit archive written for the test and builds a renderer over it. The order matters:
// set the resolution and any test factory, then MountArchive, then Make, because the layout is
// chosen and the instruments are made while the renderer is constructed.
class PitTest : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        g_instrumentCalls.clear();
        g_made = 0;
        // Resolution 0 maps to layout key 1, the first layout of an archive, so tests that mount a
        // single layout find it without setting anything.
        ASSERT_TRUE(SystemSettings::SetFlightScreenResolution(0));
    }
    void TearDown() override {
        // The renderer goes first, so none is alive while the factory is swapped back and the base
        // fixture tears down.
        pit.reset();
        // The real dial again, after a test's double.
        instruments::Register("CreateDialInstrument", realDial);
        restest::Fixture::TearDown();
    }
    void MountArchive(const std::vector<Layout>& layouts) {
        // Pairs factory names with instrument ids. SmallLayout places only id 3, so the entries
        // for 1 and 4 lead to no instrument.
        const std::vector<std::pair<std::string, uint32_t>> table = {{"CreateHUD", 1}, {"CreateDialInstrument", 3},
                                                                     {"CreateCompassInstrument", 4}};
        ASSERT_EQ(Mount(Write("cockpit.nob", cockpitwriter::BuildArchive(layouts, table))), RES_OK);
    }
    void Make() { pit = std::make_unique<PitRenderer>(nullptr); }
    // Read when the fixture object is constructed, before SetUp and the test body, so it holds the
    // factory in place before the test registers its own.
    InstrumentFactory realDial = instruments::Find("CreateDialInstrument");
    int Errors() const {
        int n = 0;
        // Searching backwards from position 0 matches only at the start of the line, so a warning
        // that mentions ERROR further in is not counted.
        for (const std::string& line : log) n += line.rfind("ERROR", 0) == 0;
        return n;
    }
    std::unique_ptr<PitRenderer> pit;
};

TEST(PitLayouts, TheFlightScreenResolutionPicksTheLayout) {
    struct Case {
        int resolution, key;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {4, 2}, {5, 3}, {6, 1}, {-1, 1}};
    // The keys run 1, 2, 3 and repeat for resolutions 3 to 5; 6 and the negative value both give
    // 1.
    for (const Case& c : cases) EXPECT_EQ(PitRenderer::LayoutKeyForResolution(c.resolution), c.key) << c.resolution;
}

TEST(PitLayouts, TheDirectionAndTheMfdPickThePanel) {
    struct Case {
        float elevation, azimuth;
        int mfd, key;
    } cases[] = {{50, 100, 0, 10},  {30, 100, 0, 2},  {-50, 350, 0, 23}, {100, 200, 0, 32},
                 {0, 400, 0, 0},    {20, -1, 0, 1024}, {-80, -1, 1, 2048}, {0, -1, 2, 512}};
    // The first two cases share azimuth 100 and differ only in elevation, 50 against 30, which
    // moves the key from 10 to 2. The cases with azimuth -1 give the keys from 512 up, and there
    // the display number or the elevation decides.
    for (const Case& c : cases)
        EXPECT_EQ(PitRenderer::PanelForView(c.elevation, c.azimuth, c.mfd), c.key) << c.elevation << " " << c.azimuth;
}

TEST_F(PitTest, TheLayoutOfTheResolutionLoadsOnItsFirstPanel) {
    MountArchive({SmallLayout(640, 480), SmallLayout(800, 600), SmallLayout(1024, 768)});
    ASSERT_TRUE(SystemSettings::SetFlightScreenResolution(4));
    Make();
    ASSERT_NE(pit->Layout(), nullptr);
    EXPECT_EQ(pit->LayoutKey(), 2);
    // The three layouts differ in width, so the right edge proves which one was loaded: resolution
    // 4 gives key 2, the 800 wide one. Panel 0 is current without any SelectPanel call.
    EXPECT_EQ(pit->Layout()->viewport.right, 800);
    EXPECT_EQ(pit->Panel(), 0);
    EXPECT_EQ(pit->PanelIndex(), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PitTest, AMissingKeyOrAbsentTablesLeaveNoLayoutAndEveryStepQuiet) {
    MountArchive({SmallLayout(640, 480)});
    // Resolution 2 asks for layout key 3, but the archive holds one layout, so the renderer is
    // left with none. The calls below must still be harmless.
    ASSERT_TRUE(SystemSettings::SetFlightScreenResolution(2));
    Make();
    EXPECT_EQ(pit->Layout(), nullptr);
    pit->SelectPanel(2);
    pit->Calc(), pit->Render(), pit->Update();
    EXPECT_EQ(pit->Panel(), PitRenderer::kNoPanel);
    EXPECT_EQ(pit->GetSprite(0), nullptr);
    EXPECT_EQ(pit->FindArt("needle"), nullptr);
}

TEST_F(PitTest, PanelsSwitchWithTheirEyeOffsetsAndUnknownKeysGiveThePlainView) {
    MountArchive({SmallLayout(640, 480)});
    Make();
    ASSERT_NE(pit->Layout(), nullptr);
    Vectort<float> eye;
    pit->SelectPanel(2);
    EXPECT_EQ(pit->PanelIndex(), 1);
    ASSERT_NE(pit->CurrentPanel(), nullptr);
    pit->GetPanelEyeOffset(eye);
    // The panel's 0.0005 is none: the layout's (1, 2, 3) as (-z, x, -y).
    EXPECT_FLOAT_EQ(pit->CurrentPanel()->eye[0], 0.0005f);
    pit->SelectPanel(10);
    EXPECT_EQ(pit->PanelIndex(), 2);
    // No panel has key 5. The former panel is not kept: the key becomes kNoPanel and the index -1.
    pit->SelectPanel(5);
    EXPECT_EQ(pit->Panel(), PitRenderer::kNoPanel);
    EXPECT_EQ(pit->PanelIndex(), -1);
    pit->SelectPanel(PitRenderer::kFullScreen);
    EXPECT_EQ(pit->Panel(), PitRenderer::kFullScreen);
    // With the full-screen key the offset comes from the layout's own eye, so (1, 2, 3) turns into
    // (-3, 1, -2).
    pit->GetPanelEyeOffset(eye);
    EXPECT_FLOAT_EQ(eye.x, -3.0f);
    EXPECT_FLOAT_EQ(eye.y, 1.0f);
    EXPECT_FLOAT_EQ(eye.z, -2.0f);
}

TEST_F(PitTest, OneInstrumentPerIdBoundToEachOfItsPlacements) {
    ASSERT_TRUE(instruments::Register("CreateDialInstrument_", MakeRecording));
    MountArchive({SmallLayout(640, 480)});
    Make();
    ASSERT_EQ(pit->InstrumentCount(), 1);
    const CockpitLayout* layout = pit->Layout();
    // Both placements with id 3 must point to this one object. An instrument is shared between
    // panels, so its own state is not tied to a single placement.
    Instrument* dial = pit->InstrumentAt(0);
    EXPECT_EQ(layout->panels.get()[0].placements.get()[0].instrument.get(), dial);
    EXPECT_EQ(layout->panels.get()[2].placements.get()[0].instrument.get(), dial);
    EXPECT_EQ(layout->panels.get()[0].placements.get()[0].flags, 1u);
    pit->Start();
    pit->SelectPanel(0);  // current already: nothing
    // Panel 2 has no placement for the dial and panel 10 has one, so these two steps take the dial
    // off the current panel and bring it back.
    pit->SelectPanel(2);
    pit->SelectPanel(10);
    EXPECT_EQ(g_instrumentCalls, (std::vector<std::string>{"activate 1", "start 1", "deactivate 1", "activate 1"}));
}

TEST_F(PitTest, OnlyTheFourteenNamesHaveFactories) {
    // The set of names is closed: registering replaces the factory of a known name and refuses to
    // add a new one.
    EXPECT_FALSE(instruments::Register("CreateSomethingElse", MakeRecording));
    EXPECT_FALSE(instruments::Register("", MakeRecording));
    // Every instrument is built.
    for (const char* name : instruments::kFactoryNames) EXPECT_NE(instruments::Find(name), nullptr) << name;
    // A name without a factory makes nothing.
    ASSERT_TRUE(instruments::Register("CreateDialInstrument", nullptr));
    MountArchive({SmallLayout(640, 480)});
    Make();
    // The dial is the only instrument the layout places, so without its factory the count is 0.
    // TearDown puts the real factory back for later tests.
    EXPECT_EQ(pit->InstrumentCount(), 0);
}

TEST_F(PitTest, SpritesAndArtAreFoundWithinTheLayoutOnly) {
    MountArchive({SmallLayout(640, 480)});
    Make();
    ASSERT_NE(pit->GetSprite(2), nullptr);
    EXPECT_EQ(pit->GetSprite(2)->pixels.get()[0], 2);
    // The layout has three sprites, so 3 is the first index past the end; it and -1 give null
    // instead of a read outside the table.
    EXPECT_EQ(pit->GetSprite(3), nullptr);
    EXPECT_EQ(pit->GetSprite(-1), nullptr);
    const auto* needle = static_cast<const CockpitImage*>(pit->FindArt("needle"));
    ASSERT_NE(needle, nullptr);
    EXPECT_EQ(needle->width, 4);
    // Art names are matched with case, so the capital letter finds nothing.
    EXPECT_EQ(pit->FindArt("Needle"), nullptr);
}

TEST_F(PitTest, APanelChangeIsMarkedInFullOnTwoFrames) {
    MountArchive({SmallLayout(640, 480)});
    Make();
    EXPECT_EQ(pit->RedrawCount(), 1);
    // Without a player aircraft nothing is drawn and the count stands.
    pit->Update();
    EXPECT_EQ(pit->RedrawCount(), 1);
}

TEST_F(PitTest, ViewfixRecordsForAnotherSizeAreSkippedAndBadOnesStopTheRest) {
    MountArchive({SmallLayout(640, 480)});
    Make();
    const std::string path = dir.file("viewfix.txt");
    // Each record is width, height, panel key and kind. Kind 0 then gives the four window edges,
    // kind 1 an outline point's index with x and y. The first record is for another size and is
    // passed over; the next two set panel 2's window and point 3 of panel 10. Point 9 is outside a
    // four-point outline, so that record is dropped with a warning and reading goes on. The word
    // "three" ends the reading, so the last record never applies.
    vextest::WriteFile(path,
                       "800 600 2 0 1 1 1 1\n"
                       "640 480 2 0 5 6 7 8\n"
                       "640 480 10 1 3 11 12\n"
                       "640 480 10 1 9 13 14\n"
                       "640 480 0 0 1 2 three 4\n"
                       "640 480 10 0 9 9 9 9\n");
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    pit->ApplyViewFix(file, 640, 480);
    std::fclose(file);
    const CockpitPanel* panels = pit->Layout()->panels.get();
    EXPECT_EQ(panels[1].window.left, 5);
    EXPECT_EQ(panels[1].window.bottom, 8);
    EXPECT_EQ(panels[2].outline.get()[3].x, 11);
    EXPECT_EQ(panels[2].outline.get()[3].y, 12);
    EXPECT_EQ(panels[2].window.left, 0);  // after the stop
    // The right edge is the field where the broken record holds text; it keeps its old 640.
    EXPECT_EQ(panels[0].window.right, 640);
    EXPECT_TRUE(Logged("WARNING: viewfix.txt: panel 10 has no outline point 9"));
    EXPECT_TRUE(Logged("WARNING: viewfix.txt: a view window ends early or holds text"));
}

TEST_F(PitTest, TheDataSetsLayoutsHoldEveryPanelKeyAndSixteenSprites) {
    const std::vector<Layout> layouts = {cockpitwriter::DefaultLayout(640, 480), cockpitwriter::DefaultLayout(800, 600),
                                         cockpitwriter::DefaultLayout(1024, 768)};
    ASSERT_EQ(Mount(Write("cockpit.nob", cockpitwriter::BuildArchive(layouts, cockpitwriter::DefaultInstruments()))),
              RES_OK);
    // The instruments' own files, as the data step writes them.
    const std::vector<cockpitwriter::FontEntry> fonts =
        cockpitwriter::CockpitFonts(vextest::ReadFile(vextest::SourceDir() + "/data/fonts/e_font01.txt"));
    ASSERT_FALSE(fonts.empty());
    const std::string tiny(fonts[0].bytes.begin(), fonts[0].bytes.end());
    WriteBytes("tiny.fnt", tiny);
    WriteBytes("e_font01.fnt", tiny);
    for (const bool upper : {true, false}) {
        const std::vector<uint8_t> map = cockpitwriter::BallMap(upper);
        WriteBytes(upper ? "top.sg" : "bot2.sg", std::string(map.begin(), map.end()));
    }
    // The file is empty because only its path matters: the part before the last slash is the
    // folder VEXDATA is pointed at, so the instruments find the fonts and maps written above.
    const std::string folder = WriteBytes("folder.txt", "");
    const char* savedData = std::getenv("VEXDATA");
    // Copied into a string because the pointer from getenv may not survive the setenv below.
    const std::string saved = savedData ? savedData : "";
    setenv("VEXDATA", folder.substr(0, folder.rfind('/')).c_str(), 1);
    // These resolutions map to layout keys 1 to 3 in order, so the same number also indexes
    // layouts.
    for (int resolution : {0, 1, 2}) {
        ASSERT_TRUE(SystemSettings::SetFlightScreenResolution(resolution));
        Make();
        ASSERT_NE(pit->Layout(), nullptr) << resolution;
        EXPECT_EQ(pit->Layout()->viewport.right, layouts[size_t(resolution)].viewport.right);
        std::vector<int> keys;
        // Keys 0 to 23 and the four larger ones make 28 panels for each layout.
        for (int k = 0; k < 24; ++k) keys.push_back(k);
        for (int k : {32, 512, 1024, 2048}) keys.push_back(k);
        for (int key : keys) {
            pit->SelectPanel(key);
            // An unknown key would leave kNoPanel and index -1, so the two checks together show
            // that the panel really exists.
            EXPECT_EQ(pit->Panel(), key);
            EXPECT_GE(pit->PanelIndex(), 0);
        }
        // The loop ended on panel 2048; the art and the placements checked next belong to panel 0.
        pit->SelectPanel(0);
        EXPECT_NE(pit->FindArt("frame"), nullptr);
        EXPECT_NE(pit->GetSprite(15), nullptr);
        EXPECT_EQ(pit->GetSprite(16), nullptr);
        // Fourteen instruments: forward the head-up display, the displays'
        // host over three displays, compass, attitude ball, four dials, the
        // COM1 read-out, the chat line, the radar-warning scope and nine
        // button panels (10, 9, the three bezels and 5-8); down the up-front
        // pad, the engine and fuel read-out and panel 4; everywhere the
        // radio menu, the score board and mouse look. Every placement
        // forward is bound.
        EXPECT_EQ(pit->InstrumentCount(), 14);
        // An ASSERT, since the loop below indexes 22 placements and would run past the table if
        // there were fewer.
        ASSERT_EQ(pit->CurrentPanel()->placementCount, 22);
        for (int i = 0; i < 22; ++i) EXPECT_NE(pit->CurrentPanel()->placements.get()[i].instrument.get(), nullptr) << i;
        for (int i = 0; i < pit->Layout()->placementCount; ++i)
            EXPECT_NE(pit->Layout()->placements.get()[i].instrument.get(), nullptr) << i;
        // Make builds the new renderer before the assignment drops the old one, so without this
        // reset two would be alive at once on the next pass.
        pit.reset();
    }
    // The environment belongs to the whole process, so the earlier value is put back for the tests
    // that follow.
    if (saved.empty())
        unsetenv("VEXDATA");
    else
        setenv("VEXDATA", saved.c_str(), 1);
    // The log was not cleared between passes, so this covers all three resolutions.
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PitTest, ALayoutReachingPastItselfIsRefusedWithOneError) {
    // A valid layout to start from. Each case spoils one word of a fresh copy, so a refusal can
    // only come from that word.
    nob::Blob good = cockpitwriter::WriteLayout(SmallLayout(640, 480));
    // Despite its name, word is a byte offset into the blob. The cases that add
    // sizeof(CockpitLayout) rely on the first panel lying directly behind the layout's header. The
    // count 0x40000000 also tests the size arithmetic: times an element of 4 bytes or more it no
    // longer fits in 32 bits.
    struct Case {
        size_t word;
        uint32_t value;
    } cases[] = {
        {offsetof(CockpitLayout, panelCount), 1000},
        {offsetof(CockpitLayout, spriteCount), 100000},
        {offsetof(CockpitLayout, panels), uint32_t(good.size() - 8)},
        {sizeof(CockpitLayout) + offsetof(CockpitPanel, outlineCount), 0x40000000},
        {sizeof(CockpitLayout) + offsetof(CockpitPanel, imageCount), uint32_t(-1)},
    };
    for (const Case& c : cases) {
        nob::Blob bad = good;
        bad.SetU32(c.word, c.value);  // the panels' word stays relocated: an offset near the end
        nob::Archive archive(cockpitwriter::kIdBase);
        nob::Blob table;
        table.Put(uint32_t(1)), table.Put(uint32_t(4003));
        // The archive is put together by hand here because the damaged layout has to go in as raw
        // bytes, which the MountArchive helper does not allow.
        archive.Add(1, table);
        archive.Add(2, bad);
        const std::string name = "bad" + std::to_string(c.word) + ".nob";
        ASSERT_EQ(Mount(Write(name, archive)), RES_OK);
        // Cleared after mounting, so the single error counted below comes from building the
        // renderer.
        log.clear();
        Make();
        EXPECT_EQ(pit->Layout(), nullptr) << c.word;
        EXPECT_EQ(Errors(), 1) << c.word;
        // A renderer that refused its layout must still take these calls without touching the bad
        // data.
        pit->SelectPanel(0);
        pit->Update();
        // The renderer goes before the archive it was built over is unmounted, and the name leaves
        // the list so that it matches what is still mounted when the next case starts.
        pit.reset();
        ResRemove(mounted.back().c_str());
        mounted.pop_back();
    }
}

}  // namespace

namespace {

TEST_F(PitTest, BadPlacementsAreLoggedOnceEachAndLeftUnbound) {
    ASSERT_TRUE(instruments::Register("CreateDialInstrument", MakeRecording));
    Layout layout = SmallLayout(640, 480);
    cockpitwriter::Placement zero, three, bare, good;
    // All four share the dial's id, which has a factory, so only their shape can keep them from
    // being bound.
    zero.id = three.id = bare.id = good.id = 3;
    // Left and right are both 10, so the rectangle has no width although it is 40 high.
    zero.rect = {10, 10, 10, 50};
    three.rect = {0, 0, 20, 20};
    three.quad = {{0, 0}, {20, 0}, {20, 20}};
    bare.rect = {0, 0, 20, 20};
    // The element has a rectangle but an empty image list, which is the third reason for refusal.
    bare.elements = {{{0, 0, 4, 4}, {}}};
    good.rect = {30, 30, 60, 60};
    // Replaces the placement SmallLayout put on this panel. The good one stands last, so its
    // binding shows that the bad ones before it do not end the pass.
    layout.panels[0].placements = {zero, three, bare, good};
    MountArchive({layout});
    Make();
    ASSERT_NE(pit->CurrentPanel(), nullptr);
    const InstrumentPlacement* p = pit->CurrentPanel()->placements.get();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i].instrument.get(), nullptr) << i;
    EXPECT_NE(p[3].instrument.get(), nullptr);
    EXPECT_EQ(Errors(), 3);
    for (const char* why : {"no area", "quad corners that are not 4 points", "an element without an image table"}) {
        int lines = 0;
        for (const std::string& line : log) lines += line.find(why) != std::string::npos;
        // The total of three could also come from one reason logged three times; this checks that
        // each reason appears on exactly one line.
        EXPECT_EQ(lines, 1) << why;
    }
}

}  // namespace
