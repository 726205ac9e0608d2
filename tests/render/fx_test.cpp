// The sky body and the G-LOC effects, without a render manager: the sun's
// place in the sky, its distance and scale, and the palette ramps and
// fade levels of blackout, redout and sun blinding.
#include "render/rendfx.h"

#include <gtest/gtest.h>

#include <memory>

#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "render/modelres.h"
#include "render/rendman.h"
#include "render/rendvc.h"
#include "tests/render/objscenetest.h"
#include "tests/shell/restest.h"
#include "tests/shell/simtest.h"
#include "tests/support/testsupport.h"
#include "tools/model/modelwriter.h"

namespace {

// With the default far plane both bodies lie 40000 units out: 24494.9 squared twice plus 20000
// squared is 1.6e9, whose root is 40000. Sun and moon differ only in the sign of y.
TEST(SunRenderer, TheSunAndTheMoonStandAtTheirFixedDirections) {
    vextest::ScopedEnv day("VEXNIGHTMODE", "0");
    SunRenderer sun(nullptr);
    sun.Start();
    EXPECT_TRUE(sun.SunShown());
    EXPECT_FALSE(sun.MoonShown());
    const Vectort<float> s = sun.SunOffset(), m = sun.MoonOffset();
    EXPECT_NEAR(s.x, -24494.9f, 0.1f);
    EXPECT_NEAR(s.y, 24494.9f, 0.1f);
    EXPECT_NEAR(s.z, 20000.0f, 0.1f);
    EXPECT_NEAR(m.x, -24494.9f, 0.1f);
    EXPECT_NEAR(m.y, -24494.9f, 0.1f);
    // The renderer has no manager here, and the position's height equals the offset's.
    EXPECT_NEAR(sun.SunPosition().z.Double(), 20000.0, 0.01);
    EXPECT_EQ(g_SunRenderer, &sun);
}

// The distance is the far plane less 1000 units, and the scale grows with it at 0.014 per unit:
// 40000 gives 560, and 31000 gives 434, so the body keeps its apparent size.
TEST(SunRenderer, TheFarPlaneSetsTheDistanceAndTheScale) {
    vextest::ScopedEnv day("VEXNIGHTMODE", "0");
    SunRenderer sun(nullptr);
    sun.Start();
    EXPECT_NEAR(sun.SunScale(), 560.0f, 0.01f);
    sun.SetFarDistance(32000.0f);
    // A new far distance is read back only after Calc, so keep the two calls in this order.
    sun.Calc();
    EXPECT_FLOAT_EQ(sun.Distance(), 31000.0f);
    EXPECT_NEAR(sun.SunScale(), 434.0f, 0.01f);
    // A far plane inside 1000 units keeps the body off the camera.
    sun.SetFarDistance(500.0f);
    sun.Calc();
    // 500 less 1000 would be negative; the distance stops at 1, which also keeps the scale above
    // zero.
    EXPECT_FLOAT_EQ(sun.Distance(), 1.0f);
    EXPECT_GT(sun.SunScale(), 0.0f);
}

TEST(SunRenderer, OnlyTheMoonShowsAtNight) {
    vextest::ScopedEnv night("VEXNIGHTMODE", "1");
    SunRenderer sun(nullptr);
    sun.Start();
    EXPECT_FALSE(sun.SunShown());
    EXPECT_TRUE(sun.MoonShown());
    // The body that is not shown keeps a zero position, while the moon gets its full height.
    EXPECT_EQ(sun.SunPosition().z.Raw(), 0);
    EXPECT_NEAR(sun.MoonPosition().z.Double(), 20000.0, 0.01);
}

// A catalogue with the sky bodies and the virtual cockpit at their fixed
// ids beside an ordinary model, over a recording scene.
constexpr char kSkyCatalogue[] = R"(
material glare 255 250 215 ambient 1.0 diffuse 0
material frame 45 48 52
model jet
  materials frame
  box frame 0 0 0  1 1 4
end
model sun 61043
  materials glare
  box glare 0 0 0  1 1 1
end
model moon 61033
  materials glare
  box glare 0 0 0  1 1 1
end
model pit 61047
  materials frame
  box frame 0 -0.4 1  0.5 0.1 0.3
end
list 61011 jet
)";

// Builds the catalogue above into a model archive and a list archive, mounts both and directs
// model drawing to a recording scene, so that tests can count nodes and read their state.
class SkyModels : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        modelwriter::Catalogue catalogue;
        std::string error;
        // A failed ASSERT leaves SetUp at once; the test body is then skipped but TearDown still
        // runs, so TearDown must cope with a scene that was never set.
        ASSERT_TRUE(modelwriter::ParseCatalogue(kSkyCatalogue, catalogue, &error)) << error;
        nob::Archive models(62000), lists(modelwriter::kListBase);
        ASSERT_TRUE(modelwriter::BuildArchives(catalogue, models, lists, &error, &ids)) << error;
        ASSERT_EQ(Mount(Write("objmodels.nob", models)), RES_OK);
        ASSERT_EQ(Mount(Write("modellst.nob", lists)), RES_OK);
        modelres::SetScene(&scene);
        RegisterModelUnloadHooks();
    }
    void TearDown() override {
        // The scene is a member of this fixture, so the global pointer to it is cleared before the
        // fixture is destroyed.
        modelres::SetScene(nullptr);
        UnregisterModelUnloadHooks();
        restest::Fixture::TearDown();
    }
    int Errors() const {
        int n = 0;
        // rfind with position 0 matches only at the start of the line, so a line that merely
        // mentions ERROR later on is not counted.
        for (const std::string& line : log) n += line.rfind("ERROR", 0) == 0;
        return n;
    }

    objscenetest::RecordingScene scene;
    std::map<std::string, uint32_t> ids;
};

TEST_F(SkyModels, AModelAtAFixedIdTakesNoModelIdAndStandsInTheListArchive) {
    // Numbering starts one above the archive's base of 62000. The sun, moon and pit use up no
    // numbers, although they are models of the same catalogue.
    EXPECT_EQ(ids["jet"], 62001u);
    EXPECT_EQ(ids["sun"], 61043u);
    EXPECT_EQ(ids["pit"], 61047u);
    // The materials follow the one model that took an id.
    EXPECT_EQ(ids["glare"], 62003u);
    EXPECT_EQ(ResType(61043), kModelType);
    EXPECT_EQ(ResType(61011), modelwriter::kListType);
    ModelRecord* sun = LoadModel(61043, true, true);
    ASSERT_NE(sun, nullptr);
    // One material, the glare the sun's entry names.
    EXPECT_EQ(sun->count, 1);
    EXPECT_FALSE(sun->tree.isNull());
    UnloadModel(sun);
}

// A wrong id is refused at one of two stages. Form and range fail in the parser: an even id, one
// in the models' own range, a word, or a trailing value. Clashes between entries parse and fail
// only when the archives are built, as with two models, or a model and a list, on 61043.
TEST(ModelCatalogue, AFixedIdMustBeAFreeOddListId) {
    const struct {
        const char* text;
        bool parses, builds;
    } cases[] = {
        {"model a 61044\nend\n", false, false},
        {"model a 62001\nend\n", false, false},
        {"model a x\nend\n", false, false},
        {"model a 61043 1\nend\n", false, false},
        {"model a 61043\nend\nmodel b 61043\nend\n", true, false},
        {"model a 61043\nend\nlist 61043 a\n", true, false},
        {"model a 61043\nend\nlist 61011 a\n", true, true},
    };
    for (const auto& c : cases) {
        modelwriter::Catalogue catalogue;
        std::string error;
        ASSERT_EQ(modelwriter::ParseCatalogue(c.text, catalogue, &error), c.parses) << c.text << error;
        // A catalogue that was refused is not built; its expected build result is only a filler.
        if (!c.parses) continue;
        nob::Archive models(62000), lists(modelwriter::kListBase);
        EXPECT_EQ(modelwriter::BuildArchives(catalogue, models, lists, &error), c.builds) << c.text << error;
    }
}

TEST_F(SkyModels, TheSunIsShownAtItsPlaceAndGivenBackAtStop) {
    vextest::ScopedEnv day("VEXNIGHTMODE", "0");
    SunRenderer sun(nullptr);
    sun.Start();
    // No node before the first frame: the world's scene starts after it.
    EXPECT_EQ(scene.nodes, 0);
    sun.Render();
    ASSERT_TRUE(sun.SunModel().Made());
    EXPECT_FALSE(sun.MoonModel().Made());
    EXPECT_EQ(scene.nodes, 1);
    const objscenetest::NodeState& state = scene.states[sun.SunModel().Node()];
    EXPECT_TRUE(state.shown);
    // The model is compared with the loaded record for 61043, so the node must draw that very
    // record and not a copy.
    EXPECT_EQ(state.model, sun.SunModel().Node() ? FindLoadedModel(61043) : nullptr);
    EXPECT_NEAR(state.position[0], -24494.9, 0.1);
    EXPECT_NEAR(state.position[1], 24494.9, 0.1);
    EXPECT_NEAR(state.position[2], 20000.0, 0.1);
    // The same node follows the distance.
    SceneNode* node = sun.SunModel().Node();
    sun.SetFarDistance(32000.0f);
    sun.Calc();
    sun.Render();
    EXPECT_EQ(sun.SunModel().Node(), node);
    // The height is half the distance: 31000 gives 15500, as 40000 gave 20000.
    EXPECT_NEAR(scene.states[node].position[2], 15500.0, 0.1);
    sun.Stop();
    EXPECT_EQ(scene.nodes, 0);
    EXPECT_FALSE(sun.SunModel().Made());
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SkyModels, AtNightOnlyTheMoonHasANode) {
    vextest::ScopedEnv night("VEXNIGHTMODE", "1");
    SunRenderer sun(nullptr);
    sun.Start();
    sun.Render();
    EXPECT_FALSE(sun.SunModel().Made());
    ASSERT_TRUE(sun.MoonModel().Made());
    EXPECT_TRUE(scene.states[sun.MoonModel().Node()].shown);
    EXPECT_NEAR(scene.states[sun.MoonModel().Node()].position[1], -24494.9, 0.1);
}

// The renderer draws two frames without its model, and the failure is logged on the first only, so
// a missing model does not fill the log.
TEST_F(SkyModels, AMissingSkyModelIsOneErrorAndNoNode) {
    vextest::ScopedEnv day("VEXNIGHTMODE", "0");
    for (const std::string& path : mounted) ResRemove(path.c_str());
    // The list is emptied along with the removals, so that it names only what is still mounted.
    mounted.clear();
    SunRenderer sun(nullptr);
    sun.Start();
    sun.Render();
    sun.Render();
    EXPECT_FALSE(sun.SunModel().Made());
    EXPECT_EQ(scene.nodes, 0);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(SkyModels, TheVirtualCockpitIsHiddenUntilShownAndKeepsItsNode) {
    VirtualCockpitRenderer pit(nullptr);
    pit.Start();
    // The cockpit's node exists as soon as Start returns, unlike the sun's, which waits for the
    // first Render.
    ASSERT_TRUE(pit.Model().Made());
    SceneNode* node = pit.Model().Node();
    EXPECT_FALSE(scene.states[node].shown);
    const int placed = scene.placements;
    // While hidden it is not moved.
    pit.Calc();
    EXPECT_EQ(scene.placements, placed);
    pit.SetShown(true);
    EXPECT_TRUE(scene.states[node].shown);
    pit.SetShown(false);
    EXPECT_FALSE(scene.states[node].shown);
    pit.SetShown(true);
    EXPECT_EQ(pit.Model().Node(), node);
    EXPECT_EQ(scene.nodes, 1);
    // Stop is called while the cockpit is shown; it must both give the node back and clear the
    // shown state.
    pit.Stop();
    EXPECT_EQ(scene.nodes, 0);
    EXPECT_FALSE(pit.Shown());
}

// Supplies a flight palette whose every entry has known channels, and makes renderers under chosen
// settings. The flags are 9 throughout, which lets a test see that the ramps leave them alone.
class GLocTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < Palette::kMaxEntries; ++i)
            palette.SetEntry(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 9});
        g_FlightPalette = &palette;
    }
    // The palette dies with the fixture, so the global must not keep pointing at it.
    void TearDown() override { g_FlightPalette = nullptr; }
    // The settings go in before Start, because Start decides from them which ramps to make. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<GLocRenderer> Make(int blackouts, int sunblind) {
        EXPECT_TRUE(PlayerMissionSettings()->SetBlackoutsAndRedouts(blackouts));
        EXPECT_TRUE(PlayerMissionSettings()->SetSunblind(sunblind));
        auto gloc = std::make_unique<GLocRenderer>(nullptr);
        gloc->Start();
        return gloc;
    }
    simtest::Settings settings;
    vextest::ScopedEnv day{"VEXNIGHTMODE", "0"};
    Palette palette;
};

TEST_F(GLocTest, TheRampsStepTowardBlackRedAndWhite) {
    auto gloc = Make(1, 1);
    for (auto ramp : {GLocRenderer::kBlackout, GLocRenderer::kRedout, GLocRenderer::kSunBlinding})
        ASSERT_EQ(gloc->RampOf(ramp).size(), 16u);
    // Entry 100 is (100, 155, 50, 9); step 8 of 16 is half way.
    const PaletteEntry black = gloc->RampOf(GLocRenderer::kBlackout)[7]->GetEntry(100);
    const PaletteEntry red = gloc->RampOf(GLocRenderer::kRedout)[7]->GetEntry(100);
    const PaletteEntry white = gloc->RampOf(GLocRenderer::kSunBlinding)[15]->GetEntry(100);
    // The change is cut to a whole number, not the result: green goes from 155 down by 77.5, cut
    // to 77, giving 78, while red in the next line goes from 100 up by 77.5, giving 177.
    EXPECT_EQ(black, (PaletteEntry{50, 78, 25, 9}));
    EXPECT_EQ(red, (PaletteEntry{177, 78, 25, 9}));
    EXPECT_EQ(white, (PaletteEntry{255, 255, 255, 9}));
}

// The blackout ramp is made even with both settings off; the other two stay empty, so code that
// indexes them must check first.
TEST_F(GLocTest, WithoutBlackoutsOnlyTheBlackoutRampIsMade) {
    auto gloc = Make(0, 0);
    EXPECT_EQ(gloc->RampOf(GLocRenderer::kBlackout).size(), 16u);
    EXPECT_TRUE(gloc->RampOf(GLocRenderer::kRedout).empty());
    EXPECT_TRUE(gloc->RampOf(GLocRenderer::kSunBlinding).empty());
}

TEST_F(GLocTest, TheLevelPicksThePaletteAndTheFade) {
    auto gloc = Make(1, 1);
    gloc->SetGLevel(0.5f);
    GLocRenderer::Choice c = gloc->Choose(View::kCockpit);
    // The sign of the level picks the ramp and its size the step: 0.5 and -0.5 both land on index
    // 7, yet their fade levels differ, 8 against 25.
    EXPECT_EQ(c.palette, gloc->RampOf(GLocRenderer::kBlackout)[7]);
    EXPECT_EQ(c.fadeLevel, 8);
    gloc->SetGLevel(-0.5f);
    c = gloc->Choose(View::kVirtualCockpit);
    EXPECT_EQ(c.palette, gloc->RampOf(GLocRenderer::kRedout)[7]);
    EXPECT_EQ(c.fadeLevel, 25);
    // Outside the cockpit views nothing shows.
    c = gloc->Choose(View::kOutside);
    EXPECT_EQ(c.palette, nullptr);
    EXPECT_EQ(c.fadeLevel, 0);
}

TEST_F(GLocTest, LookingStraightAtTheSunWashesThePictureOut) {
    auto gloc = Make(1, 1);
    // The view direction and the sun's offset are parallel here; the offset is 2000 long, so it
    // need not be a unit vector.
    gloc->UpdateSunBlinding({1, 0, 0}, {2000, 0, 0});
    EXPECT_NEAR(gloc->SunLevel(), 0.8f, 1e-3f);
    const GLocRenderer::Choice c = gloc->Choose(View::kCockpit);
    EXPECT_EQ(c.palette, gloc->RampOf(GLocRenderer::kSunBlinding)[12]);
    EXPECT_EQ(c.fadeLevel, 46);
    // Looking away, and the sun's level goes.
    gloc->UpdateSunBlinding({0, 1, 0}, {2000, 0, 0});
    // At a right angle to the sun a single update brings the level to zero, with no gradual
    // recovery.
    EXPECT_FLOAT_EQ(gloc->SunLevel(), 0.0f);
    EXPECT_FALSE(gloc->SunBlinding());
}

TEST_F(GLocTest, SustainedHighGBlacksOutAndRecovers) {
    // Sun blinding is off, so a palette chosen in this test can come only from the G level.
    auto gloc = Make(1, 0);
    float t = 0.0f;
    gloc->UpdateG(1.0f, t);
    // UpdateG takes the running time, not a step: 200 calls 0.05 apart cover 10 units of time at 9
    // G, and the recovery below covers 100.
    for (int i = 0; i < 200; ++i) gloc->UpdateG(9.0f, t += 0.05f);
    EXPECT_GT(gloc->GLevel(), 0.5f);
    for (int i = 0; i < 2000; ++i) gloc->UpdateG(1.0f, t += 0.05f);
    EXPECT_LT(gloc->GLevel(), 0.07f);
    for (int i = 0; i < 200; ++i) gloc->UpdateG(-4.0f, t += 0.05f);
    EXPECT_LT(gloc->GLevel(), -0.07f);
    // Reset is called with the level still negative, so the empty choice after it shows that the
    // level was cleared.
    gloc->Reset();
    EXPECT_EQ(gloc->Choose(View::kCockpit).palette, nullptr);
}

}  // namespace
