// What the data set gives the panel: the bezels and caution panels laid out
// where nothing else is, with an image for every state their buttons reach,
// the mouse look's four arrow cursors in the flight's art, and the display
// pages' symbols among the layout's sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/mouseman.h"
#include "shell/rawimage.h"
#include "shell/resource.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

using cockpitwriter::Placement;

bool Overlap(const CockpitRect& a, const CockpitRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct Sizes {
    int width, height;
};

class BezelData : public testing::TestWithParam<Sizes> {};

TEST_P(BezelData, EveryPanelHasItsElementsAndStatesWhereNothingElseIs) {
    const auto [width, height] = GetParam();
    const std::vector<Placement> bezels = cockpitwriter::BezelPanels(width, height);
    // Panel number, elements used, and the states an element reaches.
    struct Need {
        int panel, elements;
        std::vector<std::pair<int, int>> states;  // element, images at least
    } needs[] = {
        {0, 20, {{1, 2}, {19, 2}}},
        {1, 20, {{15, 2}, {19, 2}}},
        {2, 30, {{2, 2}, {29, 2}}},
        {5, 4, {{0, 3}, {1, 2}, {2, 2}, {3, 2}}},
        {6, 20, {{0, 3}, {19, 3}, {1, 2}, {14, 2}, {17, 2}}},
        {7, 4, {{0, 4}, {1, 3}, {2, 2}, {3, 2}}},
        {8, 4, {{2, 3}, {3, 2}}},
    };
    for (const Need& need : needs) {
        const Placement* p = nullptr;
        for (const Placement& b : bezels)
            if (b.parameter == need.panel) p = &b;
        ASSERT_NE(p, nullptr) << need.panel;
        EXPECT_EQ(p->id, cockpitwriter::kButtonsId);
        ASSERT_EQ(int(p->elements.size()), need.elements) << need.panel;
        for (auto [element, images] : need.states)
            EXPECT_GE(int(p->elements[size_t(element)].images.size()), images) << need.panel << " " << element;
    }
    // Nothing of the bezels covers a display, another element or an
    // instrument of the forward panel, and all of it is on the screen.
    std::vector<CockpitRect> taken;
    for (int d = 0; d < 3; ++d) taken.push_back(cockpitwriter::DisplayRect(width, height, d));
    for (const Placement& p : cockpitwriter::PanelInstruments(width, height)) taken.push_back(p.rect);
    for (const Placement& p : cockpitwriter::ButtonPanels(width, height))
        for (const auto& e : p.elements) taken.push_back(e.rect);
    taken.push_back(cockpitwriter::RhawScopeRect(width, height));
    const size_t fixed = taken.size();
    for (const Placement& p : bezels)
        for (size_t i = 0; i < p.elements.size(); ++i) {
            const CockpitRect r = p.elements[i].rect;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
                        r.top < r.bottom)
                << "panel " << p.parameter << " element " << i;
            for (size_t t = 0; t < taken.size(); ++t)
                EXPECT_FALSE(Overlap(r, taken[t]))
                    << "panel " << p.parameter << " element " << i << " meets " << (t < fixed ? "the panel's " : "bezel ")
                    << t;
            taken.push_back(r);
        }
}

TEST_P(BezelData, Display1sElement15IsTheLowButtonOnItsLeftEdge) {
    const auto [width, height] = GetParam();
    const CockpitRect d1 = cockpitwriter::DisplayRect(width, height, 1);
    for (const Placement& p : cockpitwriter::BezelPanels(width, height)) {
        if (p.parameter != 1) continue;
        const CockpitRect r = p.elements[15].rect;
        EXPECT_LE(r.right, d1.left);
        EXPECT_GT((r.top + r.bottom) / 2, (d1.top + d1.bottom) / 2);
        return;
    }
    FAIL() << "no bezel of display 1";
}

TEST_P(BezelData, TheScopeSitsOnThePanelUnderPanel9) {
    const auto [width, height] = GetParam();
    const CockpitRect s = cockpitwriter::RhawScopeRect(width, height);
    EXPECT_EQ(s.right - s.left, s.bottom - s.top);
    EXPECT_GE(s.right - s.left, 16);
    EXPECT_LE(s.right, width);
    EXPECT_LE(s.bottom, height);
    for (const Placement& p : cockpitwriter::ButtonPanels(width, height)) EXPECT_FALSE(Overlap(s, p.rect));
    for (int d = 0; d < 3; ++d) EXPECT_FALSE(Overlap(s, cockpitwriter::DisplayRect(width, height, d)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BezelData, testing::Values(Sizes{640, 480}, Sizes{800, 600}, Sizes{1024, 768}));

TEST(CursorData, TheFlightArtHoldsTheMouseLooksFourArrows) {
    ASSERT_TRUE(ResInit(timeGetTime, false, 0x4000, 200000));
    const std::string path = vextest::DataSet() + "/flyart.nob";
    ASSERT_EQ(ResAdd(path.c_str(), 0), RES_OK) << path;
    const auto* table = static_cast<const int32_t*>(ResLoad(MouseManager::kCursorImages));
    const auto* spots = static_cast<const int32_t*>(ResLoad(MouseManager::kCursorHotSpots));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(spots, nullptr);
    ASSERT_EQ(ResSize(MouseManager::kCursorImages), 6 * 4);
    ASSERT_EQ(ResSize(MouseManager::kCursorHotSpots), 6 * 8);
    // 2 left, 3 right, 4 up, 5 down: each points where its hot spot is.
    const int hot[6][2] = {{0, 0}, {15, 15}, {0, 15}, {31, 15}, {15, 0}, {15, 31}};
    for (int n = 0; n < 6; ++n) {
        const void* data = ResLoad(table[n]);
        RawImage image;
        ASSERT_TRUE(data && ReadRawImage(data, ResSize(table[n]), &image)) << n;
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        EXPECT_EQ(spots[2 * n], hot[n][0]) << n;
        EXPECT_EQ(spots[2 * n + 1], hot[n][1]) << n;
        if (n >= 2) {
            EXPECT_NE(image.pixels[hot[n][1] * 32 + hot[n][0]], 0) << "the tip of arrow " << n;
        }
    }
    ResRemove(path.c_str());
    ResTerm();
}

TEST(SpriteData, TheRouteAndWingmanSymbolsAreCentredAndTellEachOtherApart) {
    const std::vector<cockpitwriter::Image> sprites = cockpitwriter::DefaultLayout(640, 480).sprites;
    ASSERT_EQ(sprites.size(), 16u);
    auto shape = [](const cockpitwriter::Image& i) {
        std::vector<bool> on;
        for (uint8_t v : i.pixels) on.push_back(v != cockpitwriter::kTransparent);
        return on;
    };
    auto colours = [](const cockpitwriter::Image& i) {
        std::vector<uint8_t> c;
        for (uint8_t v : i.pixels)
            if (v != cockpitwriter::kTransparent && std::find(c.begin(), c.end(), v) == c.end()) c.push_back(v);
        return c;
    };
    for (int n : {7, 10, 11, 12, 13, 14, 15}) {
        const cockpitwriter::Image& s = sprites[size_t(n)];
        // Odd sides: the centre pixel is the point's.
        EXPECT_EQ(s.width % 2, 1) << n;
        EXPECT_EQ(s.height % 2, 1) << n;
        ASSERT_EQ(s.pixels.size(), size_t(s.width) * size_t(s.height)) << n;
        EXPECT_FALSE(s.plain) << n;
        const std::vector<bool> on = shape(s);
        const auto count = std::count(on.begin(), on.end(), true);
        EXPECT_GT(count, 4) << n;
        EXPECT_LT(count, long(on.size())) << n;  // the map shows through
        EXPECT_EQ(colours(s).size(), 1u) << n;
    }
    // A wingman's target leaves its contact (the middle) clear.
    const cockpitwriter::Image& wingman = sprites[7];
    EXPECT_EQ(wingman.pixels[size_t(wingman.height / 2) * size_t(wingman.width) + size_t(wingman.width / 2)],
              cockpitwriter::kTransparent);
    // Waypoint, initial point and target each have their shape; the current
    // one is the same shape in another colour.
    for (int k = 0; k < 3; ++k) {
        const cockpitwriter::Image &plain = sprites[size_t(10 + 2 * k)], &current = sprites[size_t(11 + 2 * k)];
        EXPECT_EQ(shape(plain), shape(current)) << k;
        EXPECT_NE(colours(plain), colours(current)) << k;
        for (int j = k + 1; j < 3; ++j) EXPECT_NE(shape(plain), shape(sprites[size_t(10 + 2 * j)])) << k << j;
    }
    // The route's colour is the line's (display colour 5), current ones the
    // displays' yellow.
    EXPECT_EQ(colours(sprites[10]), std::vector<uint8_t>{5});
    EXPECT_EQ(colours(sprites[11]), std::vector<uint8_t>{226});
}

}  // namespace
