/*
 * Shows what the aircraft carries and how its weapons are set. Update copies the store names into
 * stations, from g_stationStores if that is set and otherwise from the weapon load of the player's
 * aircraft, and picks a colour for each name. Draw then lays out the page through its helpers,
 * with positions given as shares of the display and offsets in font cells. The helpers read the
 * avionics and the player's controls directly, and both may be absent.
 */
#include "cockpit/mfdstores.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "shell/propmgr.h"
#include "world/objman.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace {


// Copies at most nine characters and then writes the terminator, so a longer name is cut and a
// null or empty one gives "".
void CopyName(char (&to)[10], const char* from) {
    const size_t n = from ? strnlen(from, sizeof to - 1) : 0;
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
}

// Every loaded round's station gets its store's short name.
void WorldStationStores(char (&names)[11][10]) {
    for (auto& n : names) n[0] = 0;
    WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    const WeaponLoad* load = aircraft ? aircraft->GetWeaponLoad() : nullptr;
    if (!load) return;
    for (int i = 0; i < load->StoreCount(); ++i) {
        const ObjectProperty* property = load->StoreWeaponProperty(i);
        if (!property) continue;
        // A later round on the same hardpoint overwrites the name left by an earlier one.
        // Hardpoints count from 1, so 1 to 11 map to names[0] to names[10] and other numbers are
        // skipped.
        for (int round = 0; round < load->Count(i); ++round) {
            const StationRecord* station = load->Station(i, load->HardpointSlot(i, round));
            if (!station || station->hardpoint < 1 || station->hardpoint > 11) continue;
            // The extra zero byte ends the string even when shortName fills its whole field.
            char shortName[sizeof property->shortName + 1] = {};
            std::memcpy(shortName, property->shortName, sizeof property->shortName);
            CopyName(names[station->hardpoint - 1], shortName);
        }
    }
}

}  // namespace

void StoresPage::Update(InstrumentPlacement& placement, bool) {
    display = mfd::PlacementDisplay(placement, display);
    char names[11][10] = {};
    if (mfd::g_stationStores)
        mfd::g_stationStores(names);
    else
        WorldStationStores(names);
    const int selected = g_Avionics ? g_Avionics->selectedStore : 0;
    for (int i = 0; i < 11; ++i) {
        StationName& st = stations[i];
        // A g_stationStores function may fill a name to its last byte, so the end is forced before
        // the name is read as a string.
        names[i][9] = 0;
        st.present = names[i][0] != 0;
        // An empty station keeps its old name and colour, so readers must test present first.
        if (!st.present) continue;
        CopyName(st.name, names[i]);
        // selectedStore counts from 1: 3 lights stations[2], and 0 lights none.
        st.colour = i + 1 == selected ? 6 : 5;
    }
}

void StoresPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    display = mfd::PlacementDisplay(placement, display);
    // The helpers below use display, font and primitives without testing them, so this return has
    // to come first.
    if (!display || !LabelFont() || !s.primitives) return;
    const PlayerControl* player = g_PlayerControl;
    const Avionics* a = g_Avionics;
    DrawBox(s, 0.1f, "CHAFF", a ? a->stationText3 : "", player ? player->ChaffCount() : 0);
    DrawBox(s, 0.7f, "FLARE", a ? a->stationText4 : "", player ? player->FlareCount() : 0);
    DrawDispenseMode(s);
    DrawPlanform(s);
    DrawStations(s);
    DrawGun(s);
    DrawWeaponInfo(s);
}

void StoresPage::DrawBox(const DrawingSurface& s, float k, const char* label, const char* count, int value) {
    const Font* font = LabelFont();
    const int cw = font->charWidth, ch = font->charHeight, ink = Ink(5);
    const float W = float(display->width);
    const int x0 = mfd::Trunc(float(display->left) + k * W), x1 = mfd::Trunc(float(x0) + 0.22f * W);
    const int y1 = mfd::Trunc(float(display->bottom) - 3.5f * float(ch)), y0 = y1 - 2 * ch;
    s.primitives->Rectangle(s, x0, y0, x1, y1, ink);
    s.primitives->Text(s, label, font, mfd::Trunc(float(x0 + x1) * 0.5f - 2.5f * float(cw)), y1 + ch / 2 + 1, ink);
    // value serves only to centre the text in count: half a cell to the left for one digit, a full
    // cell from 10 up.
    const int w = value > 9 ? cw : mfd::Trunc(0.5f * float(cw));
    s.primitives->Text(s, count, font, x0 + (x1 - x0) / 2 - w, y0 + (y1 - y0) / 2 - mfd::Trunc(0.5f * float(ch)), ink);
}

void StoresPage::DrawDispenseMode(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const int cw = font->charWidth, ch = font->charHeight, ink = Ink(5);
    const float W = float(display->width);
    const int x0 = mfd::Trunc(float(display->left) + 0.35f * W), x1 = mfd::Trunc(float(x0) + 0.3f * W);
    const int B = display->bottom;
    s.primitives->Rectangle(s, x0, B - 4 * ch, x1, B - 2 * ch, ink);
    const int y = mfd::Trunc(float(B - 4 * ch) + 0.5f * float(ch));
    if (g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kAutoDispense))
        s.primitives->Text(s, "AUTO", font, mfd::Trunc(float(x0 + x1 - 4 * cw) * 0.5f), y, ink);
    else
        s.primitives->Text(s, "MANUAL", font, mfd::Trunc(float(x0 + x1 - 6 * cw) * 0.5f), y, ink);
}

void StoresPage::DrawPlanform(const DrawingSurface& s) {
    const float W = float(display->width), H = float(display->height), T = float(display->top);
    const int cx = display->centreX, ink = Ink(5);
    for (int side : {-1, 1}) {
        // The offset is truncated before the sign is applied, so both wings are the same number of
        // pixels from the centre.
        const int tipX = cx + side * mfd::Trunc(0.4f * W), rootX = cx + side * mfd::Trunc(0.08f * W);
        s.primitives->Line(s, tipX, mfd::Trunc(T + 0.7f * H), rootX, mfd::Trunc(T + 0.4f * H), ink);
        s.primitives->Line(s, rootX, mfd::Trunc(T + 0.4f * H), rootX, mfd::Trunc(T + 0.3f * H), ink);
    }
}

void StoresPage::DrawStations(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const float cw = font->charWidth, ch = font->charHeight;
    const float W = float(display->width), H = float(display->height), T = float(display->top);
    const float cx = float(display->centreX);
    for (int n = 0; n < 11; ++n) {
        const StationName& st = stations[n];
        if (!st.present) continue;
        const float length = float(std::strlen(st.name));
        int x, y;
        if (n < 5) {
            // Stations 1 to 5 step along the left wing line of DrawPlanform, from near the tip to
            // the root. For n = 0, f is 0.2 and g is 0.8, giving 0.336 of the width left of centre
            // and 0.64 of the height; n = 4 gives the root at 0.08 and 0.4. The name ends at that
            // point, one cell above the line.
            const float f = 0.2f * float(n + 1), g = 1.0f - f;
            x = mfd::Trunc(cx - (0.08f * f + 0.4f * g) * W - length * cw);
            y = mfd::Trunc((0.7f * g + 0.4f * f) * H + T - ch);
        } else if (n == 5) {
            x = mfd::Trunc(cx - 0.5f * length * cw);
            y = mfd::Trunc(0.4f * H + ch + T);
        } else {
            // The right wing mirrors the left, n = 10 matching n = 0, but here the name starts at
            // the point, so its length is not needed.
            const float f = 0.2f * float(11 - n), g = 1.0f - f;
            x = mfd::Trunc((0.08f * f + 0.4f * g) * W + cx);
            y = mfd::Trunc((0.7f * g + 0.4f * f) * H + T - ch);
        }
        s.primitives->Text(s, st.name, font, x, y, Ink(st.colour));
    }
}

void StoresPage::DrawGun(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const float cw = font->charWidth, ch = font->charHeight;
    // One and a half cells to the left centres three characters.
    const int x = mfd::Trunc(float(display->centreX) - 1.5f * cw);
    const int y = mfd::Trunc(float(display->top) + 0.25f * float(display->height));
    const int ink = Ink(g_Avionics && g_Avionics->selectedStore == 5 ? 6 : 5);
    s.primitives->Text(s, g_Avionics ? g_Avionics->stationText5 : "", font, x, y, ink);
    s.primitives->Text(s, "M61", font, x, mfd::Trunc(float(y) + 1.5f * ch), ink);
}

void StoresPage::DrawWeaponInfo(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const float cw = font->charWidth, ch = font->charHeight;
    const float L = float(display->left), W = float(display->width), T = float(display->top),
                H = float(display->height), cx = float(display->centreX);
    const int ink = Ink(5);
    auto centred = [&](const char* t, float x, int y) {
        s.primitives->Text(s, t, font, mfd::Trunc(x - 0.5f * float(std::strlen(t)) * cw), y, ink);
    };
    const int y = mfd::Trunc(T + 2.5f * ch);
    if (g_Avionics) {
        centred(g_Avionics->weaponDisplayName, L + 0.333f * W, y);
        centred(g_Avionics->weaponCountText, L + 0.666f * W, y);
    }
    const PlayerControl* player = g_PlayerControl;
    const int mode = player ? player->WeaponMode() : 0;
    const int modeY = mfd::Trunc(0.7f * H + T - 3.0f * ch);
    // A mode other than 0 or 1 prints nothing; without a player the mode is 0 and AIR-AIR shows.
    if (mode == 0 || mode == 1) centred(mode == 0 ? "AIR-AIR" : "AIR-GROUND", cx, modeY);
    const int armY = mfd::Trunc(float(modeY) + 1.2f * ch);
    // Either the master arm or arming state 2 is enough for ARMED.
    if (player && (player->MasterArm() || player->ArmingState() == 2))
        s.primitives->Text(s, "ARMED", font, mfd::Trunc(cx - 2.5f * cw), armY, ink);
    else
        s.primitives->Text(s, "SAFE", font, mfd::Trunc(cx - 2.0f * cw), armY, ink);
}
