// The framework libraries' start and end.
#include <gtest/gtest.h>

#include "outside/settings/settings.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "ui/paneltab/paneltab.h"

namespace {

// Starts and ends each framework library on its own and checks the state it leaves: singletons and
// rings exist only between the start and end calls, and buffers, rings and the reference word
// begin empty.
TEST(Panelwnd, InitMakesAndTermDropsTheSingletons) {
    PanelwndInit();
    EXPECT_NE(UIResources::Instance(), nullptr);
    EXPECT_NE(UIMaster::Instance(), nullptr);
    PanelwndTerm();
    EXPECT_EQ(UIResources::Instance(), nullptr);
    EXPECT_EQ(UIMaster::Instance(), nullptr);
}

TEST(Panelgfx, TheBufferSetStartsEmpty) {
    PanelgfxInit();
    for (int slot = 0; slot < kUIBufferSlots; ++slot) EXPECT_EQ(UIBufferSlot(slot), nullptr);
    PanelgfxTerm();
}

TEST(Panelsvc, RingsStartEmptyAndGoAtTerm) {
    PanelsvcInit();
    // Asserted because the loop indexes the rings at once.
    ASSERT_NE(UIScreenRing(), nullptr);
    for (int i = 0; i < kUIRingSize; ++i) {
        EXPECT_EQ(UIScreenRing()[i], -1);
        EXPECT_EQ(UIDataRing()[i], 0);
        EXPECT_EQ(UIControlRing()[i], nullptr);
    }
    // Valid indexes end at kUICallsigns - 1; one past the end gives an empty string, not a null
    // pointer.
    EXPECT_STREQ(UICallsign(kUICallsigns), "");
    PanelsvcTerm();
    EXPECT_EQ(UIScreenRing(), nullptr);
}

TEST(Paneltab, TheReferenceWordHoldsZero) { EXPECT_EQ(PaneltabReference, 0); }

}  // namespace
