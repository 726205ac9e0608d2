/*
 * Checks how an Instrument redraws its elements, stores their states and registers them with the
 * mouse. Placements come from cockpittest::Low, which owns their memory and must outlive their
 * use. RedrawChanged draws an element while its countdown is not 0 or when forced, and moves the
 * countdown one step on: 0 to 1, 1 to 2, 2 back to 0. Most cases follow that counter across
 * frames; the others read pixels or look up mouse regions.
 */
#include <gtest/gtest.h>

#include "cockpit/instrument.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/primitives.h"
#include "tests/cockpit/cockpittest.h"

namespace {

using cockpittest::Elements;

// Counts the element draws and lets the base draw them.
class Counting : public Instrument {
public:
    // RedrawChanged reaches this override through the virtual call, so the count shows what it
    // chose to draw. The index must stay below 4, the size of `draws`.
    void DrawElement(InstrumentPlacement& p, const DrawingSurface& s, int index) override {
        ++draws[index];
        Instrument::DrawElement(p, s, index);
    }
    int draws[4] = {};
};

struct Frame {
    bool change;  // SetElementState(0, new state) before the redraw
    bool force;
    bool drawn;   // element 0 drawn this frame
    // Expected value after the frame's redraw, not before it.
    int countdown;
};

// Plays the frames in order on one element, so each row starts from the countdown the last one
// left. The state goes up by one per change and is therefore new each time; eight images leave
// room for that.
void RunFrames(const std::vector<Frame>& frames) {
    cockpittest::Low low;
    InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 40, 4}, 1, 8);
    Counting instrument;
    DrawingSurface surface;
    int state = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        if (frames[f].change) instrument.SetElementState(*p, 0, ++state, false);
        const int before = instrument.draws[0];
        instrument.RedrawChanged(*p, surface, frames[f].force);
        EXPECT_EQ(instrument.draws[0] - before, frames[f].drawn ? 1 : 0);
        EXPECT_EQ(Elements(*p)[0].countdown, frames[f].countdown);
    }
}

TEST(InstrumentElements, AChangeIsDrawnOnTwoFrames) {
    // The change is drawn with 2 left, drawn again with 0 left, and then rests.
    RunFrames({{true, false, true, 2}, {false, false, true, 0}, {false, false, false, 0}});
}

TEST(InstrumentElements, AChangeOnTwoFramesInARowIsDrawnOnThree) {
    // The second change restarts the count before it can run out, which adds one frame.
    RunFrames({{true, false, true, 2}, {true, false, true, 2}, {false, false, true, 0}, {false, false, false, 0}});
}

TEST(InstrumentElements, AForcedDrawOfACleanElementDrawsTheTwoFramesAfter) {
    // A forced draw starts from 0 and leaves 1, one step earlier than a change does, so two more
    // draws follow.
    RunFrames({{false, true, true, 1}, {false, false, true, 2}, {false, false, true, 0}, {false, false, false, 0}});
}

TEST(InstrumentElements, SettingTheSameStateLeavesTheCountdownButAResetRestartsIt) {
    cockpittest::Low low;
    InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 40, 4}, 2);
    Instrument instrument;
    instrument.SetElementState(*p, 1, 0, false);
    EXPECT_EQ(Elements(*p)[1].countdown, 0);
    instrument.SetElementState(*p, 1, 0, true);
    EXPECT_EQ(Elements(*p)[1].countdown, 1);
    EXPECT_EQ(Elements(*p)[1].state, 0);
    instrument.SetElementState(*p, 1, 5, true);
    EXPECT_EQ(Elements(*p)[1].state, 0) << "a reset always goes to 0";
    instrument.SetElementState(*p, 0, 1, false);
    EXPECT_EQ(instrument.GetElementState(*p, 0), 1);
    // Two elements, so index 2 is the first one out of range, and -1 says so.
    EXPECT_EQ(instrument.GetElementState(*p, 2), -1);
    instrument.SetElementState(*p, 7, 1, false);  // no such element: nothing
    // Cleared by hand, so that the 1 expected below has to come from InvalidateElements.
    Elements(*p)[0].countdown = 0;
    instrument.InvalidateElements(*p);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Elements(*p)[i].state, 0);
        EXPECT_EQ(Elements(*p)[i].countdown, 1);
    }
}

// With a count of 0 the fixture leaves the element pointer null, so even a forced redraw and a
// reset must go by the count first.
TEST(InstrumentElements, APlacementWithoutElementsDoesNothing) {
    cockpittest::Low low;
    InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 40, 4}, 0);
    Counting instrument;
    DrawingSurface surface;
    instrument.RedrawChanged(*p, surface, true);
    instrument.InvalidateElements(*p);
    instrument.SetElementState(*p, 0, 1, true);
    EXPECT_EQ(instrument.draws[0], 0);
}

TEST(InstrumentElements, TheStateImageIsDrawnAndStatesPastTheImagesDrawNothing) {
    cockpittest::Low low;
    InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 40, 4}, 2, 2);
    MemoryBuffer b(40, 4, 8);
    b.Clear(0);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    Instrument instrument;
    instrument.SetElementState(*p, 0, 1, false);
    // Both elements are now due, so the unforced redraw reaches this one too and has to skip it
    // for want of an image.
    instrument.SetElementState(*p, 1, 2, false);  // one past the two images
    instrument.RedrawChanged(*p, s, false);
    const auto* pixels = static_cast<const uint8_t*>(s.memory);
    EXPECT_EQ(pixels[0], 11) << "state 1's image at the element's corner";
    EXPECT_EQ(pixels[10], 0) << "a state past the images draws nothing";
    // Comes after the last read through s.memory, the pointer into this buffer.
    b.Finish();
}

// Hot spots: removal by rectangle, last to first, leaving other regions.
std::vector<int> g_clicks;
void Click(void* user, int, int, int, int value) { g_clicks.push_back(int(reinterpret_cast<intptr_t>(user)) * 100 + value); }

TEST(InstrumentElements, UnregisteringRemovesOnlyTheElementRectangles) {
    MouseManager mouse;
    MouseManager* saved = g_MouseManager;
    // Registering takes no manager as an argument and works on this global; it is put back at the
    // end because `mouse` is a local.
    g_MouseManager = &mouse;
    cockpittest::Low low;
    InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 40, 4}, 3);
    Instrument instrument;
    mouse.SetHotRegion(100, 100, 120, 120, Click, nullptr, 9);
    instrument.RegisterHotSpots(*p, Click, 7);
    // x 21 lies in element 2, which spans 20 to 24. The region carries the element's index as its
    // user pointer and the value given at registration.
    const MouseManager::Region* r = mouse.FindRegion(21, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->user, reinterpret_cast<void*>(intptr_t(2)));
    EXPECT_EQ(r->value, 7);
    instrument.UnregisterHotSpots(*p);
    EXPECT_EQ(mouse.FindRegion(21, 2), nullptr);
    EXPECT_EQ(mouse.FindRegion(1, 1), nullptr);
    ASSERT_NE(mouse.FindRegion(110, 110), nullptr) << "a region of another rectangle stays";
    EXPECT_EQ(mouse.FindRegion(110, 110)->value, 9);
    g_MouseManager = saved;
}

}  // namespace
