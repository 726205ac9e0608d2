/*
 * Draws a table of engine readings, one row per quantity, with the left engine's value, the label
 * and the right engine's value on one line. Each row's text, format and source field come from a
 * constant table, and Draw walks down it, fetching both engine states afresh on each call.
 */
#include "cockpit/mfdengine.h"

#include <cmath>
#include <cstdio>

#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"

namespace {


// k is how many character widths the label starts left of the display's centre.
struct EngineRow {
    const char* label;
    float k;
    EngineState::Value field;
    const char* format;
};

// k is half the label's length, which centres it: the 10 letters of INLET TEMP give 5. The loop in
// Draw counts 13 rows, so it has to change along with this table.
constexpr EngineRow kRows[13] = {
    {"INLET TEMP", 5.0f, EngineState::InletTemperature, "%5.0f"},
    {"N1 RPM", 3.0f, EngineState::N1, "%5.0f"},
    {"N2 RPM", 3.0f, EngineState::N2, "%5.0f"},
    {"EGT", 1.5f, EngineState::ExhaustGasTemperature, "%5.0f"},
    {"FF", 1.0f, EngineState::FuelFlow, "%5.0f"},
    {"NOZ POS", 3.5f, EngineState::Nozzle, "%5.0f"},
    {"OIL PRESS", 4.5f, EngineState::OilPressure, "%5.0f"},
    {"THRUST", 3.0f, EngineState::Thrust, "%5.0f"},
    {"VIB", 1.5f, EngineState::Vibration, "%3.3f"},
    {"FUEL TEMP", 4.5f, EngineState::FuelTemperature, "%5.0f"},
    {"EPR", 1.5f, EngineState::PressureRatio, "%2.2f"},
    {"CDP", 1.5f, EngineState::CompressorDischarge, "%5.0f"},
    {"TDP", 1.5f, EngineState::TurbineDischarge, "%3.1f"},
};

}  // namespace

void EngineMonitorPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    display = mfd::PlacementDisplay(placement, display);
    const Font* font = LabelFont();
    // The second font only supplies the height of the line kept free at the top.
    const Font* second = Colors()->font2 ? Colors()->font2 : font;
    if (!display || !font || !s.primitives) return;
    EngineState left, right;
    // Without a flight model both states keep their default values and the table is still drawn.
    if (g_PlayerFlightModel) g_PlayerFlightModel->GetEngineStats(left, right);
    const float L = float(display->left), W = float(display->width);
    const float cw = font->charWidth, ch = font->charHeight;
    const int ink = Ink(5);
    const float y0 = float(display->top + second->charHeight + 2);
    s.primitives->Text(s, "LEFT EPE", font, mfd::Trunc(L + 0.25f * W - 4 * cw), mfd::Trunc(y0), ink);
    s.primitives->Text(s, "RIGHT EPE", font, mfd::Trunc(L + 0.75f * W - 5 * cw), mfd::Trunc(y0), ink);
    float y = y0 + 2.5f * ch;
    char text[32];
    for (int row = 0; row < 13; ++row) {
        const EngineRow& r = kRows[row];
        // Takes back part of the step already added, so the last row sits 1.3 character heights
        // below the one before: 10.4 pixels instead of 12 for an 8-pixel font.
        if (row == 12)
            y += 1.3f * ch - 1.5f * ch;
        std::snprintf(text, sizeof text, r.format, double(left.value[r.field]));
        // Starting five widths to the left makes a five-character value end at the quarter mark. A
        // longer value runs past it to the right.
        s.primitives->Text(s, text, font, mfd::Trunc(L + 0.25f * W - 5 * cw), mfd::Trunc(y), ink);
        s.primitives->Text(s, r.label, font, mfd::Trunc(L + 0.5f * W - r.k * cw), mfd::Trunc(y), ink);
        std::snprintf(text, sizeof text, r.format, double(right.value[r.field]));
        s.primitives->Text(s, text, font, mfd::Trunc(L + 0.9f * W - 5 * cw), mfd::Trunc(y), ink);
        y += 1.5f * ch;
    }
}
