#include "tools/cockpit/cockpitwriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <map>

#include "outside/graphics/font.h"
#include "outside/graphics/writers.h"
#include "render/instrument.h"

namespace cockpitwriter {

namespace {

void PutRect(nob::Blob& b, const CockpitRect& r) {
    b.Put(r.left), b.Put(r.top), b.Put(r.right), b.Put(r.bottom);
}

// Pixels written once per layout, by their bytes.
using PixelCache = std::map<std::vector<uint8_t>, uint32_t>;

// Appends the pixels (or finds them written already) and patches the
// image's pointer word at `word`.
void PutPixels(nob::Blob& b, size_t word, const Image& image, PixelCache& cache) {
    if (image.pixels.empty()) return;
    auto [at, fresh] = cache.try_emplace(image.pixels, 0);
    if (fresh) {
        b.Align(4);
        at->second = uint32_t(b.size());
        b.Append(image.pixels.data(), image.pixels.size());
        b.Align(4);
    }
    b.SetRef(word, at->second);
}

// A CockpitImage's nine words; the pixels word is patched later.
size_t PutImageHead(nob::Blob& b, const Image& image) {
    const size_t start = b.size();
    b.Put(uint32_t(0));
    b.Put(int32_t(image.plain ? 1 : 0));
    b.Put(image.width), b.Put(image.height), b.Put(image.parameter);
    b.Put(uint32_t(0)), b.Put(uint32_t(0));
    b.Put(uint32_t(0));  // pixels
    b.Put(uint32_t(0));
    return start + offsetof(CockpitImage, pixels);
}

void PutPoints(nob::Blob& b, size_t word, const std::vector<CockpitPoint>& points) {
    if (points.empty()) return;
    b.SetRef(word, uint32_t(b.size()));
    for (const CockpitPoint& p : points) b.Put(p.x), b.Put(p.y);
}

// The placements at the pointer word `word` (count word after it).
void PutPlacements(nob::Blob& b, size_t word, const std::vector<Placement>& placements, PixelCache& cache) {
    if (placements.empty()) return;
    b.SetRef(word, uint32_t(b.size()));
    std::vector<size_t> starts;
    for (const Placement& p : placements) {
        const size_t start = b.size();
        b.Put(p.id);
        PutRect(b, p.rect);
        b.Put(uint32_t(0));
        b.Put(int32_t(p.quad.size()));
        for (int i = 7; i < 23; ++i) b.Put(uint32_t(0));
        b.SetU32(start + offsetof(InstrumentPlacement, quadFlag), p.quadFlag ? 1 : 0);
        b.SetU32(start + offsetof(InstrumentPlacement, elementCount), uint32_t(p.elements.size()));
        starts.push_back(start);
    }
    for (size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        PutPoints(b, starts[i] + offsetof(InstrumentPlacement, quad), p.quad);
        if (p.parameter >= 0) {
            b.SetRef(starts[i] + offsetof(InstrumentPlacement, parameter), uint32_t(b.size()));
            b.Put(p.parameter);
        }
        if (p.elements.empty()) continue;
        // 52-byte elements: rectangle in words 1-4, images in 11, count in 12.
        b.SetRef(starts[i] + offsetof(InstrumentPlacement, elements), uint32_t(b.size()));
        const size_t first = b.size();
        for (const Element& e : p.elements) {
            b.Put(uint32_t(0));
            PutRect(b, e.rect);
            for (int k = 5; k < 11; ++k) b.Put(uint32_t(0));
            b.Put(uint32_t(0)), b.Put(int32_t(e.images.size()));
        }
        for (size_t k = 0; k < p.elements.size(); ++k) {
            const Element& e = p.elements[k];
            if (e.images.empty()) continue;
            b.SetRef(first + 52 * k + 44, uint32_t(b.size()));
            std::vector<size_t> words;
            for (const Image& image : e.images) words.push_back(PutImageHead(b, image));
            for (size_t j = 0; j < words.size(); ++j) PutPixels(b, words[j], e.images[j], cache);
        }
    }
}

void PutText(nob::Blob& b, size_t word, const std::string& text) {
    b.SetRef(word, uint32_t(b.size()));
    b.Append(text.data(), text.size());
    b.Append("", 1);
    b.Align(4);
}

}  // namespace

nob::Blob WriteLayout(const Layout& layout) {
    nob::Blob b;
    PixelCache cache;
    PutRect(b, layout.viewport);
    PutRect(b, layout.fullView);
    for (float e : layout.eye) b.Put(e);
    b.Put(uint32_t(0)), b.Put(int32_t(layout.panels.size()));
    b.Put(uint32_t(0)), b.Put(int32_t(layout.placements.size()));
    b.Put(uint32_t(0)), b.Put(int32_t(layout.sprites.size()));
    b.Put(uint32_t(0)), b.Put(int32_t(layout.fonts.size()));
    static_assert(sizeof(CockpitLayout) == 76);

    std::vector<size_t> panelStarts;
    if (!layout.panels.empty()) b.SetRef(offsetof(CockpitLayout, panels), uint32_t(b.size()));
    for (const Panel& p : layout.panels) {
        panelStarts.push_back(b.size());
        b.Put(p.key);
        PutRect(b, p.window);
        for (float e : p.eye) b.Put(e);
        b.Put(uint32_t(0)), b.Put(int32_t(p.outline.size()));
        b.Put(uint32_t(0)), b.Put(int32_t(p.pictures.size()));
        b.Put(uint32_t(0)), b.Put(int32_t(p.placements.size()));
        b.Put(uint32_t(0)), b.Put(int32_t(p.art.size()));
    }
    PutPlacements(b, offsetof(CockpitLayout, placements), layout.placements, cache);
    if (!layout.fonts.empty()) {
        // 16-byte entries: name, the font file's bytes, none, their size.
        b.SetRef(offsetof(CockpitLayout, fonts), uint32_t(b.size()));
        const size_t first = b.size();
        for (size_t i = 0; i < layout.fonts.size(); ++i) b.Put(uint32_t(0)), b.Put(uint32_t(0)), b.Put(uint32_t(0)), b.Put(uint32_t(layout.fonts[i].bytes.size()));
        for (size_t i = 0; i < layout.fonts.size(); ++i) {
            PutText(b, first + 16 * i, layout.fonts[i].name);
            b.SetRef(first + 16 * i + 4, uint32_t(b.size()));
            b.Append(layout.fonts[i].bytes.data(), layout.fonts[i].bytes.size());
            b.Align(4);
        }
    }
    if (!layout.sprites.empty()) {
        b.SetRef(offsetof(CockpitLayout, sprites), uint32_t(b.size()));
        std::vector<size_t> words;
        for (const Image& s : layout.sprites) words.push_back(PutImageHead(b, s));
        for (size_t i = 0; i < words.size(); ++i) PutPixels(b, words[i], layout.sprites[i], cache);
    }
    for (size_t n = 0; n < layout.panels.size(); ++n) {
        const Panel& p = layout.panels[n];
        const size_t at = panelStarts[n];
        PutPoints(b, at + offsetof(CockpitPanel, outline), p.outline);
        if (!p.pictures.empty()) {
            b.SetRef(at + offsetof(CockpitPanel, images), uint32_t(b.size()));
            std::vector<size_t> words;
            for (const PanelPicture& pic : p.pictures) {
                b.Put(pic.x), b.Put(pic.y), b.Put(int32_t(pic.everyFrame ? 1 : 0)), b.Put(pic.layer);
                words.push_back(PutImageHead(b, pic.image));
            }
            for (size_t i = 0; i < words.size(); ++i) PutPixels(b, words[i], p.pictures[i].image, cache);
        }
        PutPlacements(b, at + offsetof(CockpitPanel, placements), p.placements, cache);
        if (!p.art.empty()) {
            b.SetRef(at + offsetof(CockpitPanel, art), uint32_t(b.size()));
            const size_t first = b.size();
            for (size_t i = 0; i < p.art.size(); ++i) b.Put(uint32_t(0)), b.Put(uint32_t(0)), b.Put(uint32_t(0)), b.Put(uint32_t(0));
            for (size_t i = 0; i < p.art.size(); ++i) {
                const size_t entry = first + 16 * i;
                PutText(b, entry, p.art[i].name);
                b.SetRef(entry + 4, uint32_t(b.size()));
                PutPixels(b, PutImageHead(b, p.art[i].image), p.art[i].image, cache);
            }
        }
    }
    return b;
}

nob::Blob WriteInstrumentTable(const std::vector<std::pair<std::string, uint32_t>>& entries) {
    nob::Blob b;
    for (size_t i = 0; i <= entries.size(); ++i) b.Put(uint32_t(0)), b.Put(i < entries.size() ? entries[i].second : 0u);
    for (size_t i = 0; i <= entries.size(); ++i) PutText(b, 8 * i, i < entries.size() ? entries[i].first + "_" : "");
    return b;
}

nob::Archive BuildArchive(const std::vector<Layout>& layouts,
                          const std::vector<std::pair<std::string, uint32_t>>& instruments) {
    nob::Archive archive(kIdBase);
    nob::Blob table;
    for (size_t i = 0; i < layouts.size() && i < 3; ++i) table.Put(uint32_t(i + 1)), table.Put(uint32_t(kIdBase + 3 + 2 * i));
    if (layouts.empty()) table.Put(uint32_t(0)), table.Put(uint32_t(0));
    archive.Add(0x4C544142 /* "BATL" */, table);
    for (size_t i = 0; i < 3; ++i) {
        if (i < layouts.size()) {
            archive.Add(0x54504B43 /* "CKPT" */, WriteLayout(layouts[i]));
        } else {
            nob::Blob none;
            none.Put(uint32_t(0));
            archive.Add(0x454E4F4E /* "NONE" */, none);
        }
    }
    archive.Add(0x54534E49 /* "INST" */, WriteInstrumentTable(instruments));
    return archive;
}

namespace {

// A frame of colour index c, width x height, hollow inside (transparent).
Image Frame(int width, int height, int thickness, uint8_t c) {
    Image image;
    image.width = width, image.height = height;
    image.pixels.assign(size_t(width) * height, kTransparent);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < thickness || y < thickness || x >= width - thickness || y >= height - thickness)
                image.pixels[size_t(y) * width + x] = c;
    return image;
}

Image Filled(int width, int height, uint8_t c) {
    Image image;
    image.width = width, image.height = height, image.plain = true;
    image.pixels.assign(size_t(width) * height, c);
    return image;
}

// Greys of the flight palette: the panel, the canopy frame, a dark screen.
constexpr uint8_t kPanelGrey = 238, kFrameGrey = 234, kScreenBlack = 232;

}  // namespace

CockpitRect HUDRect(int width, int height) {
    // Its boresight (a third of the way down) on the forward window's
    // centre, 0.35 of the screen down.
    const int side = height * 5 / 12;
    const int left = (width - side) / 2, top = height * 35 / 100 - side / 3;
    return {left, top, left + side, top + side};
}

CockpitRect DisplayRect(int width, int height, int display) {
    // Three squares in the instrument panel, left, middle and right.
    const int dash = height * 3 / 10, side = dash * 7 / 10;
    const int top = height - dash + (dash - side) / 2;
    const int centres[3] = {width / 6, width / 2, width * 5 / 6};
    const int left = centres[display] - side / 2;
    return {left, top, left + side, top + side};
}

std::vector<Placement> PanelInstruments(int width, int height) {
    std::vector<Placement> out;
    const int dash = height * 3 / 10, dashTop = height - dash;
    const CockpitRect d0 = DisplayRect(width, height, 0), d1 = DisplayRect(width, height, 1),
                      d2 = DisplayRect(width, height, 2);
    auto place = [&](uint32_t id, CockpitRect rect, int32_t parameter = -1) {
        Placement p;
        p.id = id, p.rect = rect, p.parameter = parameter;
        out.push_back(p);
    };
    // Between displays 0 and 1: the compass over the attitude ball.
    {
        const int gap = d1.left - d0.right, mid = (d0.right + d1.left) / 2;
        const int compassWidth = std::min(128, gap - 16), compassHeight = std::max(20, dash / 8);
        place(kCompassId, {mid - compassWidth / 2, dashTop + 6, mid - compassWidth / 2 + compassWidth, dashTop + 6 + compassHeight});
        const int side = std::min({128, gap - 16, dash - compassHeight - 20});
        const int top = dashTop + 12 + compassHeight;
        place(kFlightBallId, {mid - side / 2, top, mid - side / 2 + side, top + side});
    }
    // Between displays 1 and 2: airspeed, altitude, vertical speed and
    // radar altitude, two by two, and the COM1 read-out under them.
    {
        const int gap = d2.left - d1.right, mid = (d1.right + d2.left) / 2;
        const int side = std::min(72, (gap - 12) / 2), top = dashTop + 8;
        const int kinds[4] = {13, 14, 15, 16};
        for (int i = 0; i < 4; ++i) {
            const int x = mid - side - 2 + (i % 2) * (side + 4), y = top + (i / 2) * (side + 4);
            place(kDialId, {x, y, x + side, y + side}, kinds[i]);
        }
        const int readoutTop = top + 2 * side + 12;
        place(kHUDCtrlId, {mid - side, readoutTop, mid + side, readoutTop + 16});
    }
    // The chat line: a strip under the three displays.
    place(kChatId, {d0.left, d0.bottom + (height - d0.bottom - 16) / 2, d2.right, d0.bottom + (height - d0.bottom - 16) / 2 + 16});
    return out;
}

namespace {

// An element with one filled image per state, each framed in the panel's grey.
Element Lamp(CockpitRect rect, const std::vector<uint8_t>& states) {
    Element e;
    e.rect = rect;
    const int w = std::max(1, rect.right - rect.left), h = std::max(1, rect.bottom - rect.top);
    for (uint8_t c : states) {
        Image image = Filled(w, h, c);
        for (int x = 0; x < w; ++x) image.pixels[size_t(x)] = image.pixels[size_t((h - 1) * w + x)] = 234;
        for (int y = 0; y < h; ++y) image.pixels[size_t(y * w)] = image.pixels[size_t(y * w + w - 1)] = 234;
        e.images.push_back(image);
    }
    return e;
}

// Colours of the flight palette's cube (16 + 36 r + 6 g + b) and greys.
constexpr uint8_t kDark = 236, kRed = 196, kDarkRed = 88, kAmber = 214, kGreen = 46, kDarkGreen = 28, kWhite = 255;

}  // namespace

std::vector<Placement> ButtonPanels(int width, int height) {
    std::vector<Placement> out;
    const int dash = height * 3 / 10, dashTop = height - dash;
    const CockpitRect d0 = DisplayRect(width, height, 0), d2 = DisplayRect(width, height, 2);
    // Panel 10, left of display 0: the hook switch over eight warning lights.
    {
        Placement p;
        p.id = kButtonsId, p.parameter = 10;
        const int left = 8, w = d0.left - 16, lamp = std::max(6, (w - 4) / 2), row = std::max(6, dash / 12);
        p.rect = {left, dashTop + 8, left + w, dashTop + 8 + 4 * row + 2 * row + 40};
        p.elements.push_back(Lamp({left, dashTop + 8, left + w / 2, dashTop + 8 + 2 * row}, {kDark, kAmber}));
        p.elements.push_back(Lamp({left + w - 4, dashTop + 8, left + w, dashTop + 12}, {kDark}));
        for (int i = 0; i < 8; ++i) {
            const int x = left + (i % 2) * (lamp + 4), y = dashTop + 12 + 2 * row + (i / 2) * (row + 2);
            p.elements.push_back(Lamp({x, y, x + lamp, y + row}, {i == 7 ? kDarkGreen : kDarkRed, i == 7 ? kAmber : kRed}));
        }
        out.push_back(p);
    }
    // Panel 9, right of display 2: gear handle, starters, flap lever,
    // jettison knob, wheel brake and fuel dump.
    {
        Placement p;
        p.id = kButtonsId, p.parameter = 9;
        const int left = d2.right + 8, w = width - 8 - left, unit = std::max(8, std::min(w / 3, dash / 6));
        const int top = dashTop + 8;
        p.rect = {left, top, left + w, top + 5 * unit};
        p.elements.push_back(Lamp({left, top, left + unit, top + 2 * unit}, {kDark, kGreen}));
        p.elements.push_back(Lamp({left + unit + 4, top, left + w, top + unit}, {kDark, kAmber, kAmber}));
        p.elements.push_back(Lamp({left, top + 2 * unit + 4, left + unit, top + 4 * unit}, {kDark, kAmber, kWhite}));
        std::initializer_list<uint8_t> knob = {232, 233, 235, 237, 239, 241, 243, 245, 247, 249};
        p.elements.push_back(Lamp({left + unit + 4, top + unit + 4, left + w, top + 3 * unit}, knob));
        p.elements.push_back(Lamp({left + unit + 4, top + 3 * unit + 4, left + 2 * unit, top + 4 * unit}, {kDark, kRed}));
        p.elements.push_back(Lamp({left + 2 * unit + 4, top + 3 * unit + 4, left + w, top + 4 * unit}, {kDark, kAmber}));
        out.push_back(p);
    }
    return out;
}

namespace {

// Where a bezel's buttons sit on the display's edges, clockwise from the
// top left: per edge the fractions along it (top and right forward,
// bottom and left back).
struct BezelEdges {
    std::vector<float> top, right, bottom, left, corners;
};

BezelEdges EdgesOf(int display) {
    if (display < 2)
        return {{0.18f, 0.34f, 0.5f, 0.66f, 0.82f}, {0.18f, 0.34f, 0.5f, 0.68f, 0.86f},
                {0.82f, 0.66f, 0.5f, 0.32f, 0.18f}, {0.86f, 0.68f, 0.5f, 0.34f, 0.18f}, {}};
    return {{0.1f, 0.22f, 0.34f, 0.5f, 0.66f, 0.78f, 0.9f}, {0.18f, 0.34f, 0.5f, 0.68f, 0.86f, 0.95f},
            {0.9f, 0.78f, 0.66f, 0.5f, 0.32f, 0.22f, 0.1f}, {0.95f, 0.86f, 0.68f, 0.5f, 0.34f, 0.18f},
            {0.0f, 1.0f, 2.0f, 3.0f}};
}

// How far the free panel reaches from a display's edge (0 top, 1 right, 2
// bottom, 3 left) to the nearest of the rectangles or the screen's edge,
// within reach of the edge's ends.
int RoomBeside(const CockpitRect& d, int edge, const std::vector<CockpitRect>& taken, int width, int height,
               int top) {
    constexpr int kReach = 12;
    int room = edge == 0 ? d.top - top : edge == 1 ? width - d.right : edge == 2 ? height - d.bottom : d.left;
    for (const CockpitRect& r : taken) {
        const bool across = r.left < d.right + kReach && d.left - kReach < r.right;
        const bool along = r.top < d.bottom + kReach && d.top - kReach < r.bottom;
        if (edge == 0 && across && r.bottom <= d.top) room = std::min(room, d.top - r.bottom);
        if (edge == 1 && along && r.left >= d.right) room = std::min(room, r.left - d.right);
        if (edge == 2 && across && r.top >= d.bottom) room = std::min(room, r.top - d.bottom);
        if (edge == 3 && along && r.right <= d.left) room = std::min(room, d.left - r.right);
    }
    return room;
}

}  // namespace

std::vector<Placement> BezelPanels(int width, int height) {
    std::vector<Placement> out;
    const int dash = height * 3 / 10, dashTop = height - dash;
    // What the bezels keep clear of: the displays, the forward panel's
    // instruments, panels 10 and 9 and the scope.
    std::vector<CockpitRect> taken;
    for (int d = 0; d < 3; ++d) taken.push_back(DisplayRect(width, height, d));
    for (const Placement& p : PanelInstruments(width, height)) taken.push_back(p.rect);
    for (const Placement& p : ButtonPanels(width, height)) taken.push_back(p.rect);
    taken.push_back(RhawScopeRect(width, height));
    int topDepth[3] = {};
    for (int display = 0; display < 3; ++display) {
        const CockpitRect d = DisplayRect(width, height, display);
        const int side = d.right - d.left, length = std::max(6, side / 12);
        // A button is as deep as the room beside its edge allows.
        int depth[4];
        for (int edge = 0; edge < 4; ++edge)
            depth[edge] = std::clamp(RoomBeside(d, edge, taken, width, height, dashTop + 8) - 2, 1, std::max(4, side / 24));
        topDepth[display] = depth[0];
        Placement p;
        p.id = kButtonsId, p.parameter = display;
        p.rect = {d.left - depth[3] - 1, d.top - depth[0] - 1, d.right + depth[1] + 1, d.bottom + depth[2] + 1};
        const BezelEdges edges = EdgesOf(display);
        auto at = [&](int along, int edge) {
            CockpitRect r;
            if (edge == 0 || edge == 2) {
                const int y = edge == 0 ? d.top - 1 - depth[0] : d.bottom + 1;
                r = {along - length / 2, y, along - length / 2 + length, y + depth[edge]};
            } else {
                const int x = edge == 3 ? d.left - 1 - depth[3] : d.right + 1;
                r = {x, along - length / 2, x + depth[edge], along - length / 2 + length};
            }
            p.elements.push_back(Lamp(r, {kDark, kAmber}));
        };
        for (float f : edges.top) at(d.left + int(f * side), 0);
        for (float f : edges.right) at(d.top + int(f * side), 1);
        for (float f : edges.bottom) at(d.left + int(f * side), 2);
        for (float f : edges.left) at(d.top + int(f * side), 3);
        // Display 2's four corner buttons.
        for (float f : edges.corners) {
            const int corner = int(f);
            const int w = corner == 0 || corner == 3 ? depth[3] : depth[1], h = corner < 2 ? depth[0] : depth[2];
            const int x = corner == 0 || corner == 3 ? d.left - w - 1 : d.right + 1;
            const int y = corner < 2 ? d.top - h - 1 : d.bottom + 1;
            p.elements.push_back(Lamp({x, y, x + w, y + h}, {kDark, kAmber}));
        }
        out.push_back(p);
    }
    // The strips between the dash's top and the bezels' top buttons.
    auto strip = [&](int display) {
        const CockpitRect d = DisplayRect(width, height, display);
        return CockpitRect{d.left, dashTop + 2, d.right, std::max(dashTop + 6, d.top - topDepth[display] - 3)};
    };
    // A row of n lamps across a strip, each with its states' colours.
    auto row = [&](Placement& p, CockpitRect r, const std::vector<std::vector<uint8_t>>& states) {
        const int n = int(states.size()), w = std::max(4, (r.right - r.left) / (n + 1));
        for (int i = 0; i < n; ++i) {
            const int x = r.left + (r.right - r.left) * (i + 1) / (n + 1) - w / 2;
            p.elements.push_back(Lamp({x, r.top, x + w - 2, r.bottom}, states[size_t(i)]));
        }
        p.rect = r;
    };
    // Panel 5 above display 0: the weapon cue (off, in range, shoot) and
    // the indexer's slow, on-speed and fast lights.
    {
        Placement p;
        p.id = kButtonsId, p.parameter = 5;
        row(p, strip(0), {{kDark, kAmber, kGreen}, {kDark, kGreen}, {kDark, kAmber}, {kDark, kRed}});
        out.push_back(p);
    }
    // Panel 8 above display 1: two blanks, the spin switch (off, guard up,
    // on) and its light.
    {
        Placement p;
        p.id = kButtonsId, p.parameter = 8;
        row(p, strip(1), {{kDark}, {kDark}, {kDark, kAmber, kRed}, {kDark, kGreen}});
        out.push_back(p);
    }
    // Panel 7 above display 2: the extinguisher (safe, armed, -, spent),
    // the weapon mode (-, A/A, A/G), master arm and the jettison button.
    {
        Placement p;
        p.id = kButtonsId, p.parameter = 7;
        row(p, strip(2), {{kDark, kRed, kRed, kDarkRed}, {kDark, kGreen, kAmber}, {kDark, kRed}, {kDark, kAmber}});
        out.push_back(p);
    }
    // Panel 6 under panel 10: twenty lights, five by four, the fire lights
    // (0 and 19) with a pulled state.
    {
        Placement p;
        p.id = kButtonsId, p.parameter = 6;
        const CockpitRect d0 = DisplayRect(width, height, 0);
        const int left = 8, w = d0.left - 16, lampRow = std::max(6, dash / 12);
        const int top = dashTop + 8 + 6 * lampRow + 40 + 4, bottom = height - 2;
        const int cw = std::max(2, w / 4), chh = std::max(2, (bottom - top) / 5);
        p.rect = {left, top, left + 4 * cw, top + 5 * chh};
        for (int i = 0; i < 20; ++i) {
            const int x = left + (i % 4) * cw, y = top + (i / 4) * chh;
            const bool fire = i == 0 || i == 19;
            const bool threat = i >= 14 && i <= 17;
            const std::vector<uint8_t> states = fire     ? std::vector<uint8_t>{kDarkRed, kRed, kAmber}
                                                : threat ? std::vector<uint8_t>{kDark, kAmber}
                                                         : std::vector<uint8_t>{kDark, kGreen};
            p.elements.push_back(Lamp({x, y, x + cw - 1, y + chh - 1}, states));
        }
        out.push_back(p);
    }
    return out;
}

Placement StationPanel(int width, int height) {
    // Panel 4, on the panel straight down under the up-front pad: seven
    // station buttons, the bingo knob, and the gear and flap lights.
    Placement p;
    p.id = kButtonsId, p.parameter = 4;
    const int w = std::min(256, width / 3), left = width / 2 - height / 8 - w - 24;
    const int top = height / 4 + height / 32 + w * 3 / 4 + 12, unit = std::max(8, w / 11);
    p.rect = {left, top, left + w, top + 2 * unit + 4};
    for (int i = 0; i < 7; ++i) p.elements.push_back(Lamp({left + i * unit, top, left + (i + 1) * unit - 2, top + unit}, {kDark, kGreen}));
    p.elements.push_back(Lamp({left + 7 * unit, top, left + 9 * unit, top + unit}, {kDark, kWhite, kWhite}));
    p.elements.push_back(Lamp({left + 9 * unit, top, left + 9 * unit + 2, top + 2}, {kDark}));
    for (int i = 0; i < 6; ++i)
        p.elements.push_back(Lamp({left + i * unit, top + unit + 4, left + (i + 1) * unit - 2, top + 2 * unit + 4}, {kDark, kGreen}));
    return p;
}

CockpitRect RhawScopeRect(int width, int height) {
    // Panel 9's column: left edge and width, and where its five units end.
    const int dash = height * 3 / 10, dashTop = height - dash;
    const CockpitRect d2 = DisplayRect(width, height, 2);
    const int left = d2.right + 8, w = width - 8 - left, unit = std::max(8, std::min(w / 3, dash / 6));
    const int top = dashTop + 8 + 5 * unit + 8;
    const int side = std::max(16, std::min(w, height - 4 - top));
    return {left, top, left + side, top + side};
}

Image DialFace(int side) {
    // A dark disc with a light rim and twelve ticks on the panel's grey.
    Image image = Filled(side, side, kPanelGrey);
    const double c = (side - 1) / 2.0, r = side / 2.0 - 1.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            uint8_t v = kPanelGrey;
            if (d <= r) v = d > r - 2.0 ? 250 : 232;
            if (d <= r - 2.0 && d > r - 2.0 - side / 10.0) {
                const double a = std::atan2(dy, dx) * 6.0 / 3.14159265358979;
                if (std::fabs(a - std::round(a)) < 0.08) v = 250;
            }
            image.pixels[size_t(y * side + x)] = v;
        }
    return image;
}

void AddPanelInstruments(Layout& layout, int width, int height) {
    for (const Placement& p : ButtonPanels(width, height)) layout.panels[0].placements.push_back(p);
    for (const Placement& p : BezelPanels(width, height)) layout.panels[0].placements.push_back(p);
    // The dials' faces under their needles, with the panel.
    for (const Placement& p : PanelInstruments(width, height)) {
        if (p.id != kDialId) continue;
        PanelPicture face;
        face.x = p.rect.left, face.y = p.rect.top;
        face.image = DialFace(p.rect.right - p.rect.left);
        face.everyFrame = true;
        layout.panels[0].pictures.insert(layout.panels[0].pictures.begin() + 1, face);
    }
    layout.panels[16].placements.push_back(StationPanel(width, height));
    for (const Placement& p : PanelInstruments(width, height)) layout.panels[0].placements.push_back(p);
    // The radar-warning scope over a dark face of its own.
    {
        Placement scope;
        scope.id = kRhawId, scope.rect = RhawScopeRect(width, height);
        PanelPicture face;
        face.x = scope.rect.left, face.y = scope.rect.top;
        face.image = DialFace(scope.rect.right - scope.rect.left);
        face.everyFrame = true;
        layout.panels[0].pictures.insert(layout.panels[0].pictures.begin() + 1, face);
        layout.panels[0].placements.push_back(scope);
    }
    // The up-front controller on the panel straight down, left of display
    // 0's quad, leaning back like it: 256 texels wide for the quad blit.
    {
        Placement pad;
        pad.id = kUpFrontId;
        const int w = std::min(256, width / 3), h = w * 3 / 4, left = width / 2 - height / 8 - w - 24;
        const int top = height / 4 + height / 32;
        pad.rect = {left, top, left + w, top + h};
        pad.quad = {{left + w / 16, top}, {left + w - w / 16, top}, {left + w, top + h}, {left, top + h}};
        pad.quadFlag = true;
        layout.panels[16].placements.push_back(pad);
    }
    // The engine and fuel read-out right of the same quad.
    {
        Placement fuel;
        fuel.id = kEngineFuelId;
        const int left = width / 2 + height / 8 + 24, w = std::min(256, width - left - 8), h = height * 2 / 7;
        const int top = height / 4 + height / 32;
        fuel.rect = {left, top, left + w, top + h};
        layout.panels[16].placements.push_back(fuel);
    }
    // The radio menu at the top left, on every panel.
    Placement menu;
    menu.id = kRadioMenuId, menu.rect = {8, 72, 8 + width / 3, 72 + height / 3};
    layout.placements.push_back(menu);
    // The score board beside it (it shows only in head-to-head games).
    Placement board;
    board.id = kScoreId, board.rect = {width - 8 - width / 3, 72, width - 8, 72 + height / 3};
    layout.placements.push_back(board);
    // Mouse look over the whole screen, on every panel.
    Placement look;
    look.id = kMouseLookId, look.rect = {0, 0, width, height};
    layout.placements.push_back(look);
}

namespace {

// A sprite from rows of '#' (colour c) and '.' (transparent).
Image Drawn(const std::vector<const char*>& rows, uint8_t c) {
    Image image;
    image.height = int32_t(rows.size());
    image.width = rows.empty() ? 0 : int32_t(std::strlen(rows[0]));
    image.pixels.assign(size_t(image.width) * size_t(image.height), kTransparent);
    for (size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < image.width && rows[y][x]; ++x)
            if (rows[y][x] == '#') image.pixels[y * size_t(image.width) + size_t(x)] = c;
    return image;
}

// The route's symbols: odd sizes, so the pages centre them on the point.
const std::vector<const char*> kWaypointRows = {"..###..", ".#...#.", "#.....#", "#.....#",
                                                "#.....#", ".#...#.", "..###.."};
const std::vector<const char*> kInitialPointRows = {"...#...", "...#...", "..#.#..", "..#.#..",
                                                    ".#...#.", ".#...#.", "#######"};
const std::vector<const char*> kTargetRows = {"#######", "##...##", "#.#.#.#", "#..#..#",
                                              "#.#.#.#", "##...##", "#######"};
// Corners round a wingman's target, wide enough to leave its contact seen.
const std::vector<const char*> kWingmanTargetRows = {"##.....##", "#.......#", ".........", ".........", ".........",
                                                     ".........", ".........", "#.......#", "##.....##"};

// Route symbols in the route's green (display colour 5), the current one
// in the displays' yellow; a wingman's target in cyan.
constexpr uint8_t kRouteGreen = 5, kCurrentYellow = 226, kWingmanCyan = 51;

}  // namespace

std::vector<Image> PageSprites() {
    std::vector<Image> sprites;
    for (int i = 0; i < 16; ++i) sprites.push_back(Frame(8, 8, 1, uint8_t(24 + i)));
    sprites[7] = Drawn(kWingmanTargetRows, kWingmanCyan);
    const std::vector<const char*>* route[3] = {&kWaypointRows, &kInitialPointRows, &kTargetRows};
    for (int k = 0; k < 3; ++k) {
        sprites[size_t(10 + 2 * k)] = Drawn(*route[k], kRouteGreen);
        sprites[size_t(11 + 2 * k)] = Drawn(*route[k], kCurrentYellow);
    }
    return sprites;
}

Layout DefaultLayout(int width, int height, const std::vector<FontEntry>& fonts) {
    Layout layout;
    layout.fonts = fonts;
    layout.viewport = {0, 0, width, height};
    layout.fullView = {0, 0, width, height};
    layout.eye[0] = 2.5f, layout.eye[2] = -1.0f;
    const int dash = height * 3 / 10;  // the instrument panel below the canopy
    auto panel = [&](uint32_t key) {
        Panel p;
        p.key = key;
        const bool forward = key == 0 || key == 7;
        const bool down = key >= 16 && key <= 23;
        const int bottom = forward ? height - dash : down ? height / 4 : height;
        p.window = {0, 0, width, bottom};
        p.outline = {{0, 0}, {width, 0}, {width, bottom}, {0, bottom}};
        if (forward || down) {
            PanelPicture dashboard;
            dashboard.x = 0, dashboard.y = bottom;
            dashboard.image = Filled(width, height - bottom, kPanelGrey);
            // The 3-D view covers the whole screen each frame.
            dashboard.everyFrame = true;
            p.pictures.push_back(dashboard);
        }
        // The canopy frame: four opaque strips, drawn above the instruments.
        const int frameHeight = forward || down ? bottom : height;
        struct Strip {
            int x, y, width, height;
        };
        const Strip strips[4] = {{0, 0, width, 4},
                                 {0, frameHeight - 4, width, 4},
                                 {0, 0, 4, frameHeight},
                                 {width - 4, 0, 4, frameHeight}};
        for (const Strip& r : strips) {
            PanelPicture strip;
            strip.x = r.x, strip.y = r.y;
            strip.image = Filled(r.width, r.height, kFrameGrey);
            strip.everyFrame = true;
            strip.layer = 1;
            p.pictures.push_back(strip);
        }
        p.art.push_back({"frame", Frame(16, 16, 2, kFrameGrey)});
        return p;
    };
    for (uint32_t key = 0; key < 24; ++key) layout.panels.push_back(panel(key));
    // The head-up display (id 1) and the displays' host (id 2) forward;
    // display 0 also as a quad on the panel straight down.
    Placement hud;
    hud.id = 1, hud.rect = HUDRect(width, height);
    layout.panels[0].placements.push_back(hud);
    for (int d = 0; d < 3; ++d) {
        Placement display;
        display.id = 2, display.rect = DisplayRect(width, height, d), display.parameter = d;
        layout.panels[0].placements.push_back(display);
    }
    {
        Placement quad;
        quad.id = 2, quad.parameter = 0;
        const int side = height / 4, left = width / 2 - side / 2, top = height / 4 + side / 8;
        quad.rect = {left, top, left + side, top + side};
        // Leaning back: the top edge narrower than the bottom.
        quad.quad = {{left + side / 8, top}, {left + side - side / 8, top}, {left + side, top + side}, {left, top + side}};
        quad.quadFlag = true;
        layout.panels[16].placements.push_back(quad);
    }
    AddPanelInstruments(layout, width, height);
    layout.panels.push_back(panel(32));
    for (uint32_t key : {512u, 1024u, 2048u}) {
        Panel p;
        p.key = key;
        PanelPicture screen;
        screen.image = Filled(width, height, kScreenBlack);
        screen.everyFrame = true;
        p.pictures.push_back(screen);
        layout.panels.push_back(p);
    }
    layout.sprites = PageSprites();
    return layout;
}

std::vector<FontEntry> CockpitFonts(const std::string& baseSource) {
    const Font base = FontFromText(baseSource);
    if (base.charCount == 0) return {};
    const int last = std::max(224, base.firstChar + base.charCount - 1);
    Font tiny = Font::Blank(base.charWidth, base.charHeight, base.firstChar, last - base.firstChar + 1);
    Font big = Font::Blank(base.charWidth, base.charHeight * 2, base.firstChar, last - base.firstChar + 1);
    for (int code = base.firstChar; code < base.firstChar + base.charCount; ++code)
        for (int y = 0; y < base.charHeight; ++y)
            for (int x = 0; x < base.charWidth; ++x) {
                const bool on = base.Pixel(uint8_t(code), x, y);
                tiny.SetPixel(uint8_t(code), x, y, on);
                big.SetPixel(uint8_t(code), x, 2 * y, on);
                big.SetPixel(uint8_t(code), x, 2 * y + 1, on);
            }
    // Alpha, in the base's 8 x 8 cell.
    static const char* const kAlpha[8] = {"........", "........", ".##..#..", "#..#.#..",
                                          "#...#...", "#..#.#..", ".##...#.", "........"};
    for (int y = 0; y < 8 && y < base.charHeight; ++y)
        for (int x = 0; x < 8 && x < base.charWidth; ++x) {
            tiny.SetPixel(224, x, y, kAlpha[y][x] == '#');
            big.SetPixel(224, x, 2 * y, kAlpha[y][x] == '#');
            big.SetPixel(224, x, 2 * y + 1, kAlpha[y][x] == '#');
        }
    const std::vector<uint8_t> tinyBytes = WriteFontFile(tiny), bigBytes = WriteFontFile(big);
    return {{"tiny", tinyBytes}, {"big", bigBytes}, {"button", tinyBytes}, {"fullScreen", bigBytes}};
}

std::vector<uint8_t> BallMap(bool upper) {
    constexpr int kExponent = 6;
    std::vector<uint8_t> bytes(1 + (size_t(1) << (2 * kExponent)), 0);
    bytes[0] = kExponent;
    uint8_t* texels = bytes.data() + 1;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The map is the hemisphere seen from its pole: radius 64 the
            // horizon, elevation 90 - 2 atan(r) degrees.
            const double u = (x - 63.5) / 64.0, v = (y - 63.5) / 64.0, r = std::sqrt(u * u + v * v);
            const double elevation = 90.0 - 2.0 * std::atan(r) * 57.29577951;
            const double toRing = std::fabs(elevation / 10.0 - std::round(elevation / 10.0)) * 10.0;
            const bool ring = r < 1.0 && elevation > 5.0 && elevation < 85.0 && toRing < (upper ? 1.2 : 1.6);
            const bool meridian = std::fabs(u) < 1.5 / 64.0 && elevation > 5.0;
            const bool light = upper ? !(ring || meridian) : ring || meridian;
            if (light) texels[16 * y + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    return bytes;
}

std::vector<std::pair<std::string, uint32_t>> DefaultInstruments() {
    std::vector<std::pair<std::string, uint32_t>> table;
    for (int i = 0; i < instruments::kFactoryCount; ++i) table.emplace_back(instruments::kFactoryNames[i], uint32_t(i + 1));
    return table;
}

}  // namespace cockpitwriter
