// The cockpit archive (cockpit.nob, id base 4000): 4001 the layout table,
// 4003, 4005 and 4007 the layouts of keys 1, 2 and 3 (640 x 480, 800 x 600,
// 1024 x 768), 4009 the instrument table. README.md gives the formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/rendpit.h"
#include "tools/nob/nobwriter.h"

namespace cockpitwriter {

constexpr int32_t kIdBase = 4000;
constexpr int32_t kLayoutTable = 4001, kInstrumentTable = 4009;
// Pixels of this index are not drawn.
constexpr uint8_t kTransparent = 0;

struct Image {
    int32_t width = 0, height = 0;
    bool plain = false;
    int32_t parameter = 0;
    std::vector<uint8_t> pixels;  // width x height indices, rows top down
};
// A clickable or state-drawn element: its rectangle and one image per
// state (the count stands in its word 12).
struct Element {
    CockpitRect rect{};
    std::vector<Image> images;
};
struct Placement {
    uint32_t id = 0;
    CockpitRect rect{};
    std::vector<CockpitPoint> quad;  // at most 4 corners
    bool quadFlag = false;
    std::vector<Element> elements;
    int32_t parameter = -1;  // the word its parameter points at; -1 none (a display's index 0-2)
};
// A font of the layout: a font file's bytes under a name.
struct FontEntry {
    std::string name;
    std::vector<uint8_t> bytes;
};
struct PanelPicture {
    int32_t x = 0, y = 0;
    bool everyFrame = false;
    int32_t layer = 0;
    Image image;
};
struct Art {
    std::string name;
    Image image;
};
struct Panel {
    uint32_t key = 0;
    CockpitRect window{};
    float eye[3] = {};
    std::vector<CockpitPoint> outline;
    std::vector<PanelPicture> pictures;
    std::vector<Placement> placements;
    std::vector<Art> art;
};
struct Layout {
    CockpitRect viewport{}, fullView{};
    float eye[3] = {};
    std::vector<Panel> panels;
    std::vector<Placement> placements;
    std::vector<Image> sprites;
    std::vector<FontEntry> fonts;
};

// A layout resource; its sprite count stands in the head's word at 64.
nob::Blob WriteLayout(const Layout& layout);
// The instrument table: each name with one '_' added, then the empty name.
nob::Blob WriteInstrumentTable(const std::vector<std::pair<std::string, uint32_t>>& entries);
// The archive of up to three layouts (keys 1, 2, 3 in order).
nob::Archive BuildArchive(const std::vector<Layout>& layouts,
                          const std::vector<std::pair<std::string, uint32_t>>& instruments);

// The data set's layout for a screen: panels for keys 0-23, 32, 512, 1024
// and 2048 with their window outlines, eye offsets and frame art, and 16
// sprites; the head-up display on panel 0 and the three displays below it
// (display 0 also as a quad on panel 16), with the fonts given.
Layout DefaultLayout(int width, int height, const std::vector<FontEntry>& fonts = {});
// The layout's 16 sprites. The display pages draw 7 (on a wingman's target)
// and 10-15 (the route: a waypoint, the initial point and the target, each
// then as the current one); the others are plain frames.
std::vector<Image> PageSprites();
// The instrument ids of the data set's table (index + 1 of the fourteen
// names).
constexpr uint32_t kFlightBallId = 5, kCompassId = 8, kDialId = 9, kHUDCtrlId = 11, kMouseLookId = 12,
                   kUpFrontId = 14, kEngineFuelId = 10,
                   kRadioMenuId = 7, kScoreId = 13, kChatId = 4,
                   kButtonsId = 3, kRhawId = 6;
// The forward panel's own instruments below the canopy: the compass and
// the attitude ball between displays 0 and 1, the four dials (parameters
// 13-16) and the COM1 read-out between displays 1 and 2, the chat line
// under the displays.
std::vector<Placement> PanelInstruments(int width, int height);
// The button panels forward: panel 10 (hook and warning lights) left of
// display 0 and panel 9 (levers and knobs) right of display 2, one image
// per state of each element.
std::vector<Placement> ButtonPanels(int width, int height);
// The radar-warning scope's square right of display 2, under button panel 9.
CockpitRect RhawScopeRect(int width, int height);
// The displays' bezels (button panels 0-2: 20, 20 and 30 buttons round
// displays 0-2) and the caution panels 5-8: the weapon cue and indexer
// above display 0, the spin switch above display 1, the extinguisher,
// mode, arming and jettison buttons above display 2, and the twenty
// caution lights under panel 10.
std::vector<Placement> BezelPanels(int width, int height);
// A dial's face: a dark disc with a light rim and ticks on the panel's grey.
Image DialFace(int side);
// Panel 4 (station select, bingo, gear and flap lights) on the panel
// straight down.
Placement StationPanel(int width, int height);
// Those on panel 0, the button panels, the up-front controller as a quad and the engine and
// fuel read-out on panel 16, and the radio menu, the score board and
// mouse look over the whole screen at layout level.
void AddPanelInstruments(Layout& layout, int width, int height);
// The instruments' fonts from a base font of the data set: "tiny" (the
// base with the alpha glyph at 224), "big" (the base twice as tall),
// "button" and "fullScreen".
std::vector<FontEntry> CockpitFonts(const std::string& baseSource);
// The placements of the head-up display and the displays on a screen.
CockpitRect HUDRect(int width, int height);
CockpitRect DisplayRect(int width, int height, int display);
// The attitude ball's hemisphere maps ("top.sg", "bot2.sg"): exponent 6
// and 4096 texel bytes, a 128 x 128 bit picture in the first 2048 (16
// bytes a row, high bit first). The upper half is light with dark rings
// every 10 degrees of elevation, the lower dark with light ones; a
// meridian runs down the middle of both.
std::vector<uint8_t> BallMap(bool upper);
// The data set's instrument table: the fourteen factories.
std::vector<std::pair<std::string, uint32_t>> DefaultInstruments();

}  // namespace cockpitwriter
