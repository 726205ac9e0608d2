// The render manager over a render archive written by the data set's own
// writer: creation, orders, broadcasts, deletion, the palette and the night
// test.
#include "render/rendman.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "control/playerseam.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "render/rend3d.h"
#include "render/rendfx.h"
#include "render/rendpit.h"
#include "render/terrpage.h"
#include "shell/resource.h"
#include "tests/shell/restest.h"
#include "tests/support/testsupport.h"
#include "tools/render/renderwriter.h"

namespace {

// Everything the recorders see ends up in this one list. A recorder factory is handed to the
// RenderManager, which creates one recorder per kind and forwards its own calls to them; each call
// appends a line such as "calc 8". The fixture empties the list before each test, and Calls()
// picks out the kinds for one call, in the order they came. Being global, the list outlives the
// manager, so deletions can be checked as well.
std::vector<std::string> g_calls;

// Records every call with its kind.
class Recorder : public Renderer {
public:
    Recorder(RenderManager* manager, int32_t kind) : Renderer(manager), kind_(kind) {}
    ~Recorder() override { Note("delete"); }
    void Start() override { Note("start"); }
    void Stop() override { Note("stop"); }
    void Calc() override { Note("calc"); }
    void Render() override { Note("render"); }
    void Update() override { Note("update"); }
    // The flag joins the name without a space, so Pause(1) is found as "pause1" and a wrong flag
    // would leave that list empty.
    void Pause(int flag) override { Note("pause" + std::to_string(flag)); }
    void Hook2(uint32_t, uint32_t) override { Note("hook2"); }
    void Hook1(uint32_t) override { Note("hook1"); }

private:
    // The single space between call and kind is what Calls() splits on; change both together.
    void Note(const std::string& what) { g_calls.push_back(what + " " + std::to_string(kind_)); }
    int32_t kind_;
};

Renderer* MakeRecorder(RenderManager* manager, int32_t kind) { return new Recorder(manager, kind); }
// The real G-LOC and cockpit renderers among recorders.
Renderer* MakeFadeAndPit(RenderManager* manager, int32_t kind) {
    if (kind == kGLocRendererKind) return new GLocRenderer(manager);
    if (kind == kPitRendererKind) return new PitRenderer(manager);
    return new Recorder(manager, kind);
}
Renderer* MakeNoSun(RenderManager* manager, int32_t kind) {
    // A null return stands for a kind that has no renderer. The other kinds still get recorders.
    return kind == kSunRendererKind ? nullptr : new Recorder(manager, kind);
}

std::vector<terrwriter::Colour> TestPalette() {
    std::vector<terrwriter::Colour> p(256);
    // The channels differ from one another, so a swapped channel or a grey ramp shows up: entry
    // 200 is {200, 55, 100, 7}.
    for (int i = 0; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 7};
    // Entry 16 is the first one the night dims, so it gets bright values whose scaled results are
    // easy to check.
    p[16] = {255, 128, 10, 255};
    return p;
}

class RenderManagerTest : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        g_calls.clear();
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", dir.path());
        // Day is pinned here so that the caller's environment cannot turn the palette tests to
        // night. A test that wants night sets its own value over this one before it builds the
        // manager.
        day_ = std::make_unique<vextest::ScopedEnv>("VEXNIGHTMODE", "0");
    }
    void TearDown() override {
        day_.reset();
        data_.reset();
        restest::Fixture::TearDown();
    }
    void WriteArchive(const std::vector<std::vector<uint32_t>>& orders = {renderwriter::kDefaultOrder}) {
        Write("render.nob", renderwriter::BuildArchive(TestPalette(), orders));
    }
    std::vector<std::string> Calls(const std::string& what) const {
        std::vector<std::string> out;
        for (const std::string& c : g_calls)
            if (c.rfind(what + " ", 0) == 0) out.push_back(c.substr(what.size() + 1));
        return out;
    }
    int Errors() const {
        int n = 0;
        // Counts only lines that begin with ERROR; the comparison adds 0 or 1.
        for (const std::string& line : log) n += line.rfind("ERROR", 0) == 0;
        return n;
    }

    std::unique_ptr<vextest::ScopedEnv> data_, day_;
};

using Kinds = std::vector<std::string>;

TEST_F(RenderManagerTest, OrderZeroDrivesTheRenderersAndTheyGoInReverse) {
    WriteArchive();
    {
        // The inner scope destroys the manager before the deletions are checked below.
        RenderManager manager(MakeRecorder);
        ASSERT_EQ(manager.EntryCount(), 6);
        ASSERT_EQ(manager.RendererCount(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(manager.Renderers()[i].kind, RenderManager::kCreationOrder[i]);
            EXPECT_EQ(manager.Order()[i].renderer.get(), manager.RendererOfKind(int(manager.Order()[i].kind)));
        }
        manager.Start();
        manager.Calc();
        manager.Render();
        manager.Update();
        manager.Pause(1);
        manager.Stop();
        manager.Hook1(3);
        manager.Hook2(1, 2);
        // The kinds in the order the default render order lists them, which is not the creation
        // order.
        const Kinds order{"8", "4", "3", "5", "7", "6"};
        for (const char* what : {"start", "calc", "render", "update", "pause1", "stop", "hook1", "hook2"})
            EXPECT_EQ(Calls(what), order) << what;
        EXPECT_EQ(Errors(), 0);
    }
    // Read backwards this is 3, 6, 8, 4, 5, 7, the order of creation, so deletion ignores the
    // render order.
    EXPECT_EQ(Calls("delete"), (Kinds{"7", "5", "4", "8", "6", "3"}));
}

TEST_F(RenderManagerTest, AKindRegisteredTwiceKeepsTheFirst) {
    WriteArchive();
    RenderManager manager(MakeRecorder);
    Renderer* first = manager.RendererOfKind(kSunRendererKind);
    auto* second = new Recorder(&manager, kSunRendererKind);
    EXPECT_FALSE(manager.AddRenderer(second, kSunRendererKind));
    EXPECT_EQ(manager.RendererOfKind(kSunRendererKind), first);
    EXPECT_EQ(manager.RendererCount(), 6);
    // A refused renderer still belongs to the caller; without this it would leak.
    delete second;
}

TEST_F(RenderManagerTest, AKindWithoutARendererIsSkippedWithOneError) {
    WriteArchive();
    RenderManager manager(MakeNoSun);
    EXPECT_EQ(Errors(), 1);
    // The entry stays in the order with a null renderer, so Calc has to step over it: the list
    // below is the usual one without its leading 8.
    EXPECT_TRUE(manager.Order()[0].renderer.isNull());
    manager.Calc();
    EXPECT_EQ(Calls("calc"), (Kinds{"4", "3", "5", "7", "6"}));
}

TEST_F(RenderManagerTest, AnOrderThatWillNotLoadIsEmpty) {
    // 4011 names order ids; order 1 (4021) is not in the archive when only
    // one order is written, and a missing archive leaves every order out.
    {
        // No archive has been written yet at this point.
        RenderManager manager(MakeRecorder);
        EXPECT_EQ(manager.EntryCount(), 0);
        EXPECT_GE(Errors(), 1);
        manager.Calc();
        EXPECT_TRUE(Calls("calc").empty());
    }
    // Drops the first manager's errors, so that the count of 1 at the end belongs to order 7
    // alone.
    log.clear();
    WriteArchive({renderwriter::kDefaultOrder, {3}});
    RenderManager manager(MakeRecorder);
    manager.SelectRenderOrder(1);
    EXPECT_EQ(manager.EntryCount(), 1);
    // A failed selection empties the order instead of keeping the one-entry order selected before.
    manager.SelectRenderOrder(7);
    EXPECT_EQ(manager.EntryCount(), 0);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(RenderManagerTest, TheNightPaletteIsDimmedAboveEntry15) {
    WriteArchive();
    vextest::ScopedEnv night("VEXNIGHTMODE", "5");
    EXPECT_TRUE(IsNightMode());
    RenderManager manager(MakeRecorder);
    ASSERT_NE(g_FlightPalette, nullptr);
    // Each channel, the fourth included, comes to two fifths, cut to a whole number: 255 gives
    // 102, 128 gives 51 (from 51.2), 10 gives 4.
    EXPECT_EQ(g_FlightPalette->GetEntry(16), (PaletteEntry{102, 51, 4, 102}));
    EXPECT_EQ(g_FlightPalette->GetEntry(15), (PaletteEntry{15, 240, 7, 7}));
    EXPECT_NE(FlightColourIndexTable(), nullptr);
}

TEST_F(RenderManagerTest, ByDayThePaletteIsTheTheatres) {
    WriteArchive();
    EXPECT_FALSE(IsNightMode());
    RenderManager manager(MakeRecorder);
    ASSERT_NE(g_FlightPalette, nullptr);
    EXPECT_EQ(g_FlightPalette->GetEntry(16), (PaletteEntry{255, 128, 10, 255}));
    // The colour-index table maps pure white to the nearest entry.
    const uint8_t* table = FlightColourIndexTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0xFFFF], renderwriter::ColourIndexTable(TestPalette())[0xFFFF]);
}

TEST_F(RenderManagerTest, AShortPaletteBecomesAGreyRamp) {
    nob::Archive archive(renderwriter::kIdBase);
    nob::Blob ids;
    ids.Put(uint32_t(renderwriter::kOrder0));
    archive.Add(ResTypeCode("RORD"), ids);
    archive.Add(ResTypeCode("RORD"), nob::Blob());
    nob::Blob shortPalette;
    // 1020 bytes are 255 entries of four bytes, one entry short of a full palette.
    shortPalette.Append(std::string(1020, '\x40'));
    archive.Add(ResTypeCode("PALT"), shortPalette);
    nob::Blob shortTable;
    // Longer than 65536 bytes, yet still refused: the table pointer is expected to stay null.
    shortTable.Append(std::string(65539, '\0'));
    archive.Add(ResTypeCode("CIDX"), shortTable);
    Write("render.nob", archive);
    RenderManager manager(MakeRecorder);
    ASSERT_NE(g_FlightPalette, nullptr);
    // Entry i of the ramp is {i, i, i, 0}; the 0x40 bytes from the archive must not show through.
    EXPECT_EQ(g_FlightPalette->GetEntry(200), (PaletteEntry{200, 200, 200, 0}));
    EXPECT_EQ(FlightColourIndexTable(), nullptr);
    int paletteErrors = 0, tableErrors = 0;
    for (const std::string& line : log) {
        paletteErrors += line.find("flight palette") != std::string::npos;
        tableErrors += line.find("colour-index table") != std::string::npos;
    }
    EXPECT_EQ(paletteErrors, 1);
    EXPECT_EQ(tableErrors, 1);
}

TEST_F(RenderManagerTest, TheFlightsOwnRenderersAreMadeWithTheCameraBound) {
    WriteArchive();
    RenderManager manager;
    ASSERT_NE(manager.Sound(), nullptr);
    ASSERT_NE(manager.World(), nullptr);
    for (int i = 0; i < manager.RendererCount(); ++i)
        EXPECT_TRUE(platform::IsLowAddress(manager.Renderers()[i].renderer.get()));
    manager.SetView(View::kAttached, 1, View::kOutside);
    auto* pit = static_cast<PitRenderer*>(manager.RendererOfKind(kPitRendererKind));
    EXPECT_EQ(pit->Panel(), PitRenderer::kNoPanel);
}

TEST_F(RenderManagerTest, OnASixteenBitScreenTheFadeIsLaidUnderANewCockpit) {
    WriteArchive();
    RenderManager manager;
    ASSERT_NE(manager.World(), nullptr);
    PrimaryBuffer screen(8, 4, 16, false, false);
    ASSERT_EQ(Buffer::lastPrimary, &screen);
    auto* pixels = static_cast<uint16_t*>(screen.GetMemoryPtr(true, true));
    // Starts all 32 pixels white, so that black at both the first and the last shows the fade
    // covered the whole buffer.
    std::fill(pixels, pixels + 8 * 4, uint16_t(0xFFFF));
    auto* pit = static_cast<PitRenderer*>(manager.RendererOfKind(kPitRendererKind));
    manager.World()->Scene().SetFadeLevel(17);  // black, wholly
    manager.Update();
    EXPECT_EQ(pixels[0], 0xFFFF);  // an 8-bit flight fades by its palette
    g_Flight16Bit = true;
    manager.Update();
    // The flag is global and would carry over into later tests.
    g_Flight16Bit = false;
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[31], 0);
    // Two updates but one redraw: the 8-bit update asked for none.
    EXPECT_EQ(pit->RedrawCount(), 1);
}

// The player's sounds ask the camera's mode: cockpit views keep their
// cockpit sounds, outside views do not.
TEST_F(RenderManagerTest, ThePlayersViewKindIsTheCamerasMode) {
    EXPECT_TRUE(playerseam::CockpitView());
    WriteArchive();
    RenderManager manager;
    g_RenderManager = &manager;
    manager.SetView(View::kChase, 1, View::kOutside);
    EXPECT_EQ(playerseam::Player().ViewKind(), View::kOutside);
    EXPECT_FALSE(playerseam::CockpitView());
    manager.SetView(View::kAttached, 0, View::kVirtualCockpit);
    EXPECT_TRUE(playerseam::CockpitView());
    // The manager is a local, so the global pointer must be cleared before it goes out of scope.
    g_RenderManager = nullptr;
}

// On a 16-bit screen a fade leaves the screen's palette alone and has the
// cockpit drawn anew over the world's overlay; on an 8-bit one the ramp's
// palette goes on the screen.
TEST_F(RenderManagerTest, AFadeChangesThePaletteOnlyOnAnEightBitScreen) {
    WriteArchive();
    for (int bits : {16, 8}) {
        // Screen and manager are made anew for each depth, so the redraw count starts from zero
        // both times.
        PrimaryBuffer screen(640, 480, bits, false, true);
        RenderManager manager(MakeFadeAndPit);
        auto* gloc = dynamic_cast<GLocRenderer*>(manager.RendererOfKind(kGLocRendererKind));
        auto* pit = dynamic_cast<PitRenderer*>(manager.RendererOfKind(kPitRendererKind));
        ASSERT_NE(gloc, nullptr);
        ASSERT_NE(pit, nullptr);
        gloc->Start();
        ASSERT_EQ(gloc->RampOf(GLocRenderer::kBlackout).size(), 16u);
        manager.mode = View::kCockpit;
        // A level of 0.5 is expected to land on index 7, the eighth of the 16 steps.
        gloc->SetGLevel(0.5f);
        gloc->Render();
        const Palette* step = gloc->RampOf(GLocRenderer::kBlackout)[7];
        EXPECT_EQ(gloc->Shown(), step) << bits;
        if (bits == 16) {
            EXPECT_EQ(screen.GetPalette(), nullptr);
            EXPECT_EQ(pit->RedrawCount(), 1);
        } else {
            // Compares pointers: the screen holds the ramp's own palette object.
            EXPECT_EQ(screen.GetPalette(), step);
            EXPECT_EQ(pit->RedrawCount(), 0);
        }
    }
}

}  // namespace
