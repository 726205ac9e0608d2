// The planning map's images: its background, the toolbar's buttons in their
// normal and pressed (or switched-on) looks, the scroll arrows, the edit
// button, the disabled look and the map's icons in two sets.
#include "tools/uiart/page14art.h"

#include <algorithm>
#include <string>

#include "outside/graphics/font.h"
#include "tools/uiart/pen.h"

namespace uiart {

namespace {

// Palette indices (see Palette()).
constexpr int kBlack = 2, kWhite = 4, kGrey = 6, kDark = 10, kMid = 12, kLight = 14;
constexpr int Cube(int r, int g, int b) { return 16 + 36 * r + 6 * g + b; }
constexpr int kRed = Cube(5, 0, 0), kBlue = Cube(0, 1, 5), kGreen = Cube(0, 4, 0), kYellow = Cube(5, 5, 0),
              kNavy = Cube(0, 0, 2), kSea = Cube(0, 2, 3), kLand = Cube(2, 3, 1), kPurple = Cube(3, 0, 4);

Image Blank(int id, int width, int height, int paper) {
    return Image{id, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(paper))};
}

// A toolbar button: raised grey with a black label, or pressed in with the
// label in green.
Image ToolButton(const Font* font, int id, const std::string& label, bool pressed, int side = 32) {
    Image image = Blank(id, side, side, pressed ? kMid : kGrey);
    Pen pen{image};
    pen.Frame(0, 0, side, side, kBlack);
    pen.Fill(1, 1, side - 1, 2, pressed ? kDark : kWhite);
    pen.Fill(1, 1, 2, side - 1, pressed ? kDark : kWhite);
    pen.Fill(1, side - 2, side - 1, side - 1, pressed ? kLight : kDark);
    pen.Fill(side - 2, 1, side - 1, side - 1, pressed ? kLight : kDark);
    pen.Centred(font, label, pressed ? kGreen : kBlack);
    return image;
}

// A scroll arrow pointing up, down, left or right.
Image Arrow(int id, int direction) {
    constexpr int side = 20;
    Image image = ToolButton(nullptr, id, "", false, side);
    Pen pen{image};
    for (int k = 0; k < 6; ++k) {
        const int a = 7 + k, from = 9 - k, to = 11 + k;
        if (direction == 0) pen.Fill(from, a, to, a + 1, kBlack);
        if (direction == 1) pen.Fill(from, side - 1 - a, to, side - a, kBlack);
        if (direction == 2) pen.Fill(a, from, a + 1, to, kBlack);
        if (direction == 3) pen.Fill(side - 1 - a, from, side - a, to, kBlack);
    }
    return image;
}

// A map icon of 20 x 15: the first set filled in the side's colour, the
// second framed on the map's own colours.
Image MapIcon(const Font* font, int id, const std::string& label, int colour, bool filled) {
    Image image = Blank(id, 20, 15, filled ? colour : kLand);
    Pen pen{image};
    pen.Frame(0, 0, 20, 15, kBlack);
    if (!filled) pen.Frame(1, 1, 19, 14, colour);
    pen.Centred(font, label, filled ? kWhite : colour);
    return image;
}

struct Face {
    int first, second;  // the two images (normal / pressed, or off / on)
    const char* label;
};
constexpr Face kButtons[] = {
    {10703, 10705, "BACK"}, {10813, 10815, "RST"}, {10699, 10701, "EDIT"}, {10743, 10745, "INFO"},
    {10747, 10749, "MOVE"}, {10857, 10859, "ZOOM"}, {10865, 10867, "Z+"},  {10861, 10863, "Z-"},
    {10691, 10693, "THR"},  {10695, 10697, "RPT"}, {10599, 10601, "LOAD"}, {10635, 10637, "ALT-"},
    {10639, 10641, "ALT+"}, {10853, 10855, "INS"}, {10845, 10847, "DEL"},  {10809, 10811, "RING"},
    {10727, 10729, "ICON"}, {10799, 10805, "RAD1"}, {10787, 10793, "EWR1"}, {10801, 10807, "RAD2"},
    {10789, 10795, "EWR2"}, {10589, 10595, "AAA1"}, {10819, 10825, "SAM1"}, {10681, 10687, "CAP1"},
    {10669, 10675, "AWC1"}, {10591, 10597, "AAA2"}, {10821, 10827, "SAM2"}, {10683, 10689, "CAP2"},
    {10671, 10677, "AWC2"}, {10753, 10759, "NAV1"}, {10645, 10651, "TNK1"}, {10835, 10841, "SFT1"},
    {10733, 10739, "APC1"}, {10657, 10663, "ART1"}, {10621, 10629, "AIR1"}, {10767, 10775, "OBJ1"},
    {10755, 10761, "NAV2"}, {10647, 10653, "TNK2"}, {10837, 10843, "SFT2"}, {10735, 10741, "APC2"},
    {10659, 10665, "ART2"}, {10623, 10631, "AIR2"}, {10769, 10777, "OBJ2"}, {10625, 10633, "AIR4"},
    {10771, 10779, "OBJ4"}, {10707, 10709, "FEBA"}, {10849, 10851, "WPT"},
};

struct Icon {
    int first;
    const char* label;
    int colour;
};
constexpr Icon kIcons[] = {
    {10267, "T", kRed},   {10331, "T", kBlue},   {10279, "A", kRed},    {10343, "A", kBlue},  {10275, "R", kRed},
    {10339, "R", kBlue},  {10303, "S", kRed},    {10367, "S", kBlue},   {10287, "SAM", kRed}, {10351, "SAM", kBlue},
    {10259, "AAA", kRed}, {10323, "AAA", kBlue}, {10295, "N", kRed},    {10359, "N", kBlue},  {10291, "RDR", kRed},
    {10355, "RDR", kBlue}, {10283, "O", kRed},   {10347, "O", kBlue},   {10477, "O", kPurple}, {10263, "AF", kRed},
    {10327, "AF", kBlue}, {10469, "AF", kPurple}, {10473, "H", kYellow}, {10271, "EW", kRed}, {10335, "EW", kBlue},
    {10481, "+", kNavy},  {10501, "TGT", kSea},  {10493, "*", kNavy},   {10497, "L", kNavy},
};

// The screen's background: the panel grey with a darker band at the top
// for the toolbar and a frame.
Image Background(int id) {
    Image image = Blank(id, 1024, 768, kGrey);
    Pen pen{image};
    pen.Fill(0, 0, 1024, 70, kMid);
    pen.Fill(0, 70, 1024, 71, kDark);
    pen.Frame(0, 0, 1024, 768, kBlack);
    return image;
}

}  // namespace

void AddPlanningMapImages(std::vector<Image>& images, const Font* font) {
    images.push_back(Background(10505));
    images.push_back(Background(10031));  // the shadow map, under the disabled edit buttons
    for (const Face& f : kButtons) {
        images.push_back(ToolButton(font, f.first, f.label, false));
        images.push_back(ToolButton(font, f.second, f.label, true));
    }
    images.push_back(ToolButton(font, 10407, "<", false));
    images.push_back(ToolButton(font, 10547, ">", false));
    Image disabled = ToolButton(nullptr, 10763, "", false);
    Pen{disabled}.Fill(2, 2, 30, 30, kLight);
    images.push_back(disabled);
    images.push_back(ToolButton(font, 10899, ".", false, 20));
    images.push_back(Arrow(10095, 0));
    images.push_back(Arrow(10071, 1));
    images.push_back(Arrow(10079, 2));
    images.push_back(Arrow(10087, 3));
    for (const Icon& icon : kIcons) {
        images.push_back(MapIcon(font, icon.first, icon.label, icon.colour, true));
        images.push_back(MapIcon(font, icon.first + 2, icon.label, icon.colour, false));
    }
}

}  // namespace uiart
