// The sky body and the G-LOC effects, without a render manager: the sun's
// place in the sky, its distance and scale, and the palette ramps and
// fade levels of blackout, redout and sun blinding.
#include "render/rendfx.h"

#include <gtest/gtest.h>

#include <memory>

#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "render/rendman.h"
#include "tests/shell/simtest.h"
#include "tests/support/testsupport.h"

namespace {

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
    EXPECT_NEAR(sun.SunPosition().z.Double(), 20000.0, 0.01);
    EXPECT_EQ(g_SunRenderer, &sun);
}

TEST(SunRenderer, TheFarPlaneSetsTheDistanceAndTheScale) {
    vextest::ScopedEnv day("VEXNIGHTMODE", "0");
    SunRenderer sun(nullptr);
    sun.Start();
    EXPECT_NEAR(sun.SunScale(), 560.0f, 0.01f);
    sun.SetFarDistance(32000.0f);
    sun.Calc();
    EXPECT_FLOAT_EQ(sun.Distance(), 31000.0f);
    EXPECT_NEAR(sun.SunScale(), 434.0f, 0.01f);
    // A far plane inside 1000 units keeps the body off the camera.
    sun.SetFarDistance(500.0f);
    sun.Calc();
    EXPECT_FLOAT_EQ(sun.Distance(), 1.0f);
    EXPECT_GT(sun.SunScale(), 0.0f);
}

TEST(SunRenderer, OnlyTheMoonShowsAtNight) {
    vextest::ScopedEnv night("VEXNIGHTMODE", "1");
    SunRenderer sun(nullptr);
    sun.Start();
    EXPECT_FALSE(sun.SunShown());
    EXPECT_TRUE(sun.MoonShown());
    EXPECT_EQ(sun.SunPosition().z.Raw(), 0);
    EXPECT_NEAR(sun.MoonPosition().z.Double(), 20000.0, 0.01);
}

class GLocTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < Palette::kMaxEntries; ++i)
            palette.SetEntry(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 9});
        g_FlightPalette = &palette;
    }
    void TearDown() override { g_FlightPalette = nullptr; }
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
    EXPECT_EQ(black, (PaletteEntry{50, 78, 25, 9}));
    EXPECT_EQ(red, (PaletteEntry{177, 78, 25, 9}));
    EXPECT_EQ(white, (PaletteEntry{255, 255, 255, 9}));
}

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
    gloc->UpdateSunBlinding({1, 0, 0}, {2000, 0, 0});
    EXPECT_NEAR(gloc->SunLevel(), 0.8f, 1e-3f);
    const GLocRenderer::Choice c = gloc->Choose(View::kCockpit);
    EXPECT_EQ(c.palette, gloc->RampOf(GLocRenderer::kSunBlinding)[12]);
    EXPECT_EQ(c.fadeLevel, 46);
    // Looking away, and the sun's level goes.
    gloc->UpdateSunBlinding({0, 1, 0}, {2000, 0, 0});
    EXPECT_FLOAT_EQ(gloc->SunLevel(), 0.0f);
    EXPECT_FALSE(gloc->SunBlinding());
}

TEST_F(GLocTest, SustainedHighGBlacksOutAndRecovers) {
    auto gloc = Make(1, 0);
    float t = 0.0f;
    gloc->UpdateG(1.0f, t);
    for (int i = 0; i < 200; ++i) gloc->UpdateG(9.0f, t += 0.05f);
    EXPECT_GT(gloc->GLevel(), 0.5f);
    for (int i = 0; i < 2000; ++i) gloc->UpdateG(1.0f, t += 0.05f);
    EXPECT_LT(gloc->GLevel(), 0.07f);
    for (int i = 0; i < 200; ++i) gloc->UpdateG(-4.0f, t += 0.05f);
    EXPECT_LT(gloc->GLevel(), -0.07f);
    gloc->Reset();
    EXPECT_EQ(gloc->Choose(View::kCockpit).palette, nullptr);
}

}  // namespace
