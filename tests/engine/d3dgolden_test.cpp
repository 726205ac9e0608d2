// Frames of 640 x 480 at 5-6-5 drawn through the Direct3D device and shown
// by a flip, against frames built here from the known geometry: coverage by
// the top-left rule with pixel centres at whole co-ordinates, colours from
// the vertices. Each shown frame is also written as a BMP beside the test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/d3ddev.h"
#include "engine/system.h"
#include "engine/twalk.h"
#include "platform/bmp.h"
#include "engine/rcseam.h"
#include "tests/engine/d3dfixture.h"

namespace {

using d3dtest::Direct3DEngineTest;
using d3dtest::kHeight;
using d3dtest::kWidth;

struct Rgbf {
    float r, g, b;  // 0..1
};

struct Pt {
    float x, y;
};

// Clamps each channel, then rounds to the nearest step. Bytes(255, 128, 64) gives 31, 32 (from
// 31.6) and 8 (from 7.8), packed as 0xFC08.
uint16_t Pack(Rgbf c) {
    auto q = [](float v, int top) { return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * float(top))); };
    return uint16_t(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
}

// Divides by the same tops Pack multiplies by, so packing the result again returns the same word.
Rgbf Unpack(uint16_t p) { return {float(p >> 11) / 31, float((p >> 5) & 63) / 63, float(p & 31) / 31}; }

Rgbf Bytes(uint8_t r, uint8_t g, uint8_t b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

// Expects a clockwise triangle with y growing downwards. There a level edge running right is a top
// edge, and an edge running up is a left one.
bool TopLeft(Pt a, Pt b) { return (a.y == b.y && b.x > a.x) || b.y < a.y; }

// Barycentric weights of the pixel centre in a clockwise triangle, or false
// when the top-left rule leaves it out.
bool Cover(Pt a, Pt b, Pt c, float px, float py, float w[3]) {
    // Twice the signed area of p, q and the point, positive when the point is on the inner side of
    // a clockwise edge. A triangle given counter-clockwise therefore covers nothing.
    auto edge = [](Pt p, Pt q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    float e0 = edge(b, c, px, py), e1 = edge(c, a, px, py), e2 = edge(a, b, px, py);
    // A pixel exactly on an edge counts only if that edge is top or left. Two clockwise triangles
    // run along a shared edge in opposite directions, so just one of them takes the pixel.
    bool in0 = e0 > 0 || (e0 == 0 && TopLeft(b, c));
    bool in1 = e1 > 0 || (e1 == 0 && TopLeft(c, a));
    bool in2 = e2 > 0 || (e2 == 0 && TopLeft(a, b));
    if (!(in0 && in1 && in2)) return false;
    // The three edge values add up to twice the triangle's area, so the weights sum to 1. Each
    // weight belongs to the corner opposite its edge: e0, from b to c, weighs a.
    float area = e0 + e1 + e2;
    w[0] = e0 / area, w[1] = e1 / area, w[2] = e2 / area;
    return true;
}

// The expected picture, built by painting over: a later triangle replaces both the colour and the
// exactness of the pixels it covers. Pixels start as background and must match exactly.
class Frame {
public:
    explicit Frame(uint16_t background) : pixels_(size_t(kWidth) * kHeight, background), exact_(pixels_.size(), 1) {}
    // Every pixel the triangle covers gets colour(weights); exact or within 1.
    void Triangle(Pt a, Pt b, Pt c, const std::function<uint16_t(const float*)>& colour, bool exact = true) {
        // The bounding box is rounded outwards and the loops clip it to the frame, so corners may
        // lie outside. Cover decides about each pixel in it.
        int x0 = int(std::floor(std::fmin(a.x, std::fmin(b.x, c.x)))), x1 = int(std::ceil(std::fmax(a.x, std::fmax(b.x, c.x))));
        int y0 = int(std::floor(std::fmin(a.y, std::fmin(b.y, c.y)))), y1 = int(std::ceil(std::fmax(a.y, std::fmax(b.y, c.y))));
        for (int y = std::max(y0, 0); y <= std::min(y1, kHeight - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, kWidth - 1); ++x) {
                float w[3];
                if (!Cover(a, b, c, float(x), float(y), w)) continue;
                size_t i = size_t(y) * kWidth + size_t(x);
                pixels_[i] = colour(w);
                exact_[i] = exact;
            }
    }
    void Flat(Pt a, Pt b, Pt c, uint16_t v) {
        Triangle(a, b, c, [v](const float*) { return v; });
    }
    // Has no bounds check and leaves the exactness flag alone, so a pixel no inexact triangle has
    // touched must still match to the bit.
    uint16_t& At(int x, int y) { return pixels_[size_t(y) * kWidth + size_t(x)]; }

    // Mismatches: exact pixels that differ, others more than 1 a channel.
    int Compare(const platform::Picture& got, std::string* first) const {
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Pitch is in bytes and may be more than two per pixel, so the row is found in
                // bytes before x indexes 16-bit words.
                uint16_t g = reinterpret_cast<const uint16_t*>(got.pixels + size_t(y) * got.pitch)[x];
                size_t i = size_t(y) * kWidth + size_t(x);
                uint16_t e = pixels_[i];
                bool ok = g == e;
                if (!ok && !exact_[i]) {
                    // Channels are compared one by one, because a single step of red is 2048 in
                    // the packed word. Against an expected 0xF800, 0xF000 passes (red 30 for 31)
                    // and 0xE800 fails (red 29).
                    ok = std::abs((g >> 11) - (e >> 11)) <= 1 && std::abs(((g >> 5) & 63) - ((e >> 5) & 63)) <= 1 &&
                         std::abs((g & 31) - (e & 31)) <= 1;
                }
                // The increment counts every mismatch, while the text is made for the first only,
                // in row order.
                if (!ok && wrong++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "first at (%d, %d): got 0x%04x, expected 0x%04x", x, y, g, e);
                    *first = text;
                }
            }
        return wrong;
    }

private:
    std::vector<uint16_t> pixels_;
    std::vector<uint8_t> exact_;
};

// The present hook. It copies the pixels, so the frame can be read after the hook returns, and
// points the copied Picture at that copy. The user pointer must be the address of exactly this
// type of pair.
void Catch(const platform::Picture& front, void* user) {
    auto* out = static_cast<std::pair<std::vector<uint8_t>, platform::Picture>*>(user);
    size_t bytes = size_t(front.pitch) * front.height;
    out->first.assign(front.pixels, front.pixels + bytes);
    out->second = front;
    out->second.pixels = out->first.data();
}

class Direct3DGolden : public Direct3DEngineTest {
protected:
    void SetUp() override {
        Direct3DEngineTest::SetUp();
        // The base SetUp may have skipped for lack of OpenGL, which does not stop this one.
        // Without the test a context would be opened on such a machine.
        if (IsSkipped()) return;
        context = Context3D(&display);
        ASSERT_NE(context->direct3D, nullptr);
        d = context->direct3D;
        // Each flip from here on overwrites shown through Catch.
        platform::SetPresentHook(Catch, &shown);
    }
    // Clears to the background, draws, flips and compares.
    void Check(const char* name, uint16_t background, const std::function<void()>& draw, const Frame& expected) {
        Rgbf c = Unpack(background);
        // The clear word holds red in the top byte, then green and blue. It is made from the 5-6-5
        // value so that it rounds back to it: 0xFC08 becomes 255, 130, 66, which pack to 31, 32, 8
        // again.
        uint32_t word = uint32_t(std::lround(c.r * 255)) << 24 | uint32_t(std::lround(c.g * 255)) << 16 |
                        uint32_t(std::lround(c.b * 255)) << 8;
        ASSERT_EQ(DisplayDeviceClear(display, word), kStatusOk);
        ASSERT_EQ(Direct3DBeginScene(context), kStatusOk);
        // An ASSERT that fails inside draw leaves only the lambda. The failure is recorded, but
        // the scene is still ended, flipped and compared.
        draw();
        ASSERT_EQ(Direct3DEndScene(context), kStatusOk);
        ASSERT_EQ(DisplayDeviceSwap(display), kStatusOk);
        // The swap is what fills shown, through the hook. This stops the check before the pixels
        // are read if no frame of the right width arrived.
        ASSERT_EQ(shown.second.width, kWidth);
        // Written before the comparison, so the picture is there to look at when the frame is
        // wrong.
        platform::WriteBmp((std::string("d3d-") + name + ".bmp").c_str(), shown.second, "Direct3D frame");
        std::string first;
        EXPECT_EQ(expected.Compare(shown.second, &first), 0) << first;
    }
    // Passes on the context's render options as they are at the call, so a change of options
    // belongs before it. A material with an image is prepared with EngineSystemPrepareMaterial
    // first.
    void Bind(Material* m) { ASSERT_EQ(Direct3DBindTexture(context, m, context->renderOptions), kStatusOk); }

    DisplayDevice* display = nullptr;
    RenderContext* context = nullptr;
    Direct3DDevice* d = nullptr;
    // The second member's pixels point into the first member's bytes, so the two are only valid
    // together.
    std::pair<std::vector<uint8_t>, platform::Picture> shown;
};

TEST_F(Direct3DGolden, ViewportClearAndRectangleClear) {
    Frame f(Pack(Bytes(255, 128, 64)));
    // The rectangle starts at x = -30 and is 80 wide, so clipping leaves columns 0 to 49. Rows run
    // from 100 to 199.
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 50; ++x) f.At(x, y) = Pack(Bytes(0, 0, 255));
    Check("clear", Pack(Bytes(255, 128, 64)),
          [&] { ASSERT_EQ(DisplayDeviceClearRect(display, -30, 100, 80, 100, 0x0000FF00u), kStatusOk); }, f);
}

TEST_F(Direct3DGolden, TranslucentClearAtHalfAlphaOverAKnownBackground) {
    uint16_t background = Pack(Bytes(0, 0, 255));
    Frame f(background);
    // The blend starts from the stored 5-6-5 colour, hence the unpacking. Yellow at 128/255 over
    // blue gives red 15.56, green 31.62 and blue 15.44 steps, which round to 16, 32 and 15, or
    // 0x840F. The match must be exact.
    Rgbf dst = Unpack(background), src = Bytes(255, 255, 0);
    float a = 128 / 255.0f;
    uint16_t mixed = Pack({a * src.r + (1 - a) * dst.r, a * src.g + (1 - a) * dst.g, a * src.b + (1 - a) * dst.b});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) f.At(x, y) = mixed;
    Check("translucent", background, [&] { ASSERT_EQ(DisplayDeviceClear(display, 0xFFFF0080u), kStatusOk); }, f);
}

TEST_F(Direct3DGolden, FlatListFanPointsAndLinesOnWholePixels) {
    uint16_t background = Pack(Bytes(0, 0, 0));
    Material* red = MakeMaterial(255, 0, 0);
    Material* green = MakeMaterial(0, 255, 0);
    Frame f(background);
    uint16_t r = Pack(Bytes(255, 0, 0)), g = Pack(Bytes(0, 255, 0));
    // A list triangle given counter-clockwise: the device gets v0, v2, v1.
    f.Flat({20, 20}, {120, 30}, {60, 90}, r);
    // A pentagon fan.
    const Pt fan[] = {{300, 100}, {400, 100}, {430, 180}, {350, 240}, {280, 180}};
    // Five corners make three triangles, all sharing fan[0]: corners 0 1 2, 0 2 3 and 0 3 4.
    for (int k = 1; k < 4; ++k) f.Flat(fan[0], fan[k], fan[k + 1], g);
    // Points: the pixel up and left of each.
    const Pt points[] = {{10, 300}, {200.7f, 310.2f}, {1, 320}};
    for (const Pt& p : points) {
        float x = std::trunc(p.x), y = std::trunc(p.y);
        // Of this small triangle only the pixel (x - 1, y - 1) survives the top-left rule: it lies
        // on the slanted left edge, while the right and bottom edges are left out. Point (10, 300)
        // lights (9, 299). The point at x = 1 is too near the border and must draw nothing.
        if (x >= 2 && y >= 2) f.Flat({x, y - 2}, {x, y}, {x - 2, y}, r);
    }
    // Lines across and down, and their copies 1.4142135 aside.
    auto line = [&](Pt a, Pt b) {
        float h = 1.4142135f;
        Pt c0 = a, c1 = b;
        // A line at least as tall as it is wide gets its copy sideways, others get it up or down.
        // The sign follows the direction so both triangles stay clockwise: (100, 400) to (300,
        // 420) is copied 1.414 lower, (500, 300) to (510, 450) 1.414 to the left.
        if (std::fabs(b.y - a.y) >= std::fabs(b.x - a.x)) {
            float s = a.y > b.y ? h : -h;
            c0.x += s, c1.x += s;
        } else {
            float s = a.x > b.x ? -h : h;
            c0.y += s, c1.y += s;
        }
        // The two triangles split the strip along the diagonal from c0 to b, and the top-left rule
        // gives pixels on it to one of them only.
        f.Flat(c0, b, c1, g);
        f.Flat(c0, a, b, g);
    };
    line({100, 400}, {300, 420});
    line({500, 300}, {510, 450});
    Check("primitives", background,
          [&] {
              Bind(red);
              // The same corners as the expected red triangle with the last two swapped, since the
              // emitter takes the opposite winding to Cover.
              Direct3DEmitTriangle(context, Vertex(20, 20), Vertex(60, 90), Vertex(120, 30));
              for (const Pt& p : points) Direct3DEmitPoint(context, Vertex(p.x, p.y));
              Bind(green);
              TerrainCellFan cf{};
              cf.count = 5;
              for (int i = 0; i < 5; ++i) cf.vertices[i] = Vertex(fan[i].x, fan[i].y);
              Direct3DEmitFan(context, &cf, 0);
              Direct3DEmitLine(context, Vertex(100, 400), Vertex(300, 420));
              Direct3DEmitLine(context, Vertex(500, 300), Vertex(510, 450));
          },
          f);
}

TEST_F(Direct3DGolden, KeyedCheckerWithNearestSampling) {
    std::vector<uint8_t> texels(64 * 64);
    // Squares of 8 x 8 texels alternate between index 0, where the background is expected to show
    // through, and index 1, yellow.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texels[size_t(y) * 64 + x] = ((x / 8) + (y / 8)) % 2 ? 1 : 0;
    TextureImage* image = IndexedImage(64, 64, 5, texels, {0, 0, 0, 255, 255, 0});
    Material* m = MakeMaterial(255, 255, 255, image);
    ASSERT_EQ(EngineSystemPrepareMaterial(engine, m), kStatusOk);
    uint16_t background = Pack(Bytes(0, 0, 255));
    Frame f(background);
    // A side whose pixel centres all fall well inside texels, after the
    // half-texel pull of the co-ordinates.
    const float x0 = 200, y0 = 100, side = 189, scale = 62.0f / 63.0f, pull = 0.5f / 63.0f;
    uint16_t yellow = Pack(Bytes(255, 255, 0));
    float closest = 1;
    auto colour = [&](float px, float py) {
        float u = ((px - x0) / side * scale + pull) * 64, v = ((py - y0) / side * scale + pull) * 64;
        // Keeps the smallest distance of any sample from a texel edge. The assertion after the
        // loops relies on it, as a sample too near an edge could land in either texel through
        // rounding.
        closest = std::fmin(closest, std::fmin(std::fabs(u - std::round(u)), std::fabs(v - std::round(v))));
        return texels[size_t(int(v)) * 64 + size_t(int(u))] ? yellow : background;
    };
    // The far ends are left out, as the top-left rule drops the right and bottom edges: columns
    // 200 to 388, rows 100 to 288.
    for (int y = int(y0); y < int(y0 + side); ++y)
        for (int x = int(x0); x < int(x0 + side); ++x) f.At(x, y) = colour(float(x), float(y));
    ASSERT_GT(closest, 0.01f) << "the geometry puts a sample on a texel edge";
    Check("checker", background,
          [&] {
              Bind(m);
              ClipVertex* a = Vertex(x0, y0, 0, 0);
              ClipVertex* b = Vertex(x0 + side, y0, 1, 0);
              ClipVertex* c = Vertex(x0 + side, y0 + side, 1, 1);
              ClipVertex* e = Vertex(x0, y0 + side, 0, 1);
              // The square is cut along the diagonal from a to c, each half again given
              // counter-clockwise.
              Direct3DEmitTriangle(context, a, c, b);
              Direct3DEmitTriangle(context, a, e, c);
          },
          f);
}

TEST_F(Direct3DGolden, GouraudBilinearFogAndGradientFanWithinOneUnit) {
    uint16_t background = Pack(Bytes(40, 40, 40));
    // The four shapes lie in separate parts of the frame, so no expected pixel depends on the
    // drawing order. They are inexact because interpolation may round differently on the device.
    Frame f(background);
    // Gouraud: the vertex colours modulate a white material.
    Material* shaded = MakeMaterial(255, 255, 255);
    shaded->flags = kMaterialVertexColour;
    const Pt g[3] = {{20, 20}, {220, 40}, {90, 200}};
    const Rgbf gc[3] = {Bytes(255, 0, 0), Bytes(0, 255, 0), Bytes(0, 0, 255)};
    f.Triangle(
        g[0], g[1], g[2],
        [&](const float* w) {
            return Pack({w[0] * gc[0].r + w[1] * gc[1].r + w[2] * gc[2].r, w[0] * gc[0].g + w[1] * gc[1].g + w[2] * gc[2].g,
                         w[0] * gc[0].b + w[1] * gc[1].b + w[2] * gc[2].b});
        },
        false);
    // Bilinear: a 4 x 4 texture of a repeated 2 x 2 pattern over a square,
    // the co-ordinates pulled in by a texel (no half-texel offset).
    context->flags |= kContextNoSeams;
    d->flags |= kDirect3DNoHalfTexel;
    // Indices 1 to 4 are red, green, blue and white. Their bytes 248 and 252 are the highest
    // values 5 and 6 bits can hold, 31 << 3 and 63 << 2, which is why full channels are expected.
    TextureImage* image = IndexedImage(4, 4, 2, {1, 2, 1, 2, 3, 4, 3, 4, 1, 2, 1, 2, 3, 4, 3, 4},
                                       {0, 0, 0, 248, 0, 0, 0, 252, 0, 0, 0, 248, 248, 252, 248});
    Material* smooth = MakeMaterial(255, 255, 255, image);
    ASSERT_EQ(EngineSystemPrepareMaterial(engine, smooth), kStatusOk);
    // The texels as the device decodes them: full channels.
    const Rgbf tex[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const float bx = 300, by = 40, side = 160;
    auto bilinear = [&](float px, float py) {
        const float pull = 2.0f / 3.0f;
        // Taking off 0.5 puts texel centres on whole numbers, so the floor picks the first texel
        // of a pair and the fraction is the share of the second. At the square's corner u = v =
        // -0.5, and the four texels mix equally to middle grey.
        float u = (px - bx) / side * pull * 4 - 0.5f, v = (py - by) / side * pull * 4 - 0.5f;
        // The remainder of a negative number is negative in C++, so 2 is added before the second
        // remainder: column -1 becomes 1. The 2 x 2 table can stand for the whole texture because
        // the pattern repeats.
        auto at = [&](int x, int y) { return tex[((y % 2 + 2) % 2) * 2 + (x % 2 + 2) % 2]; };
        int ix = int(std::floor(u)), iy = int(std::floor(v));
        float fx = u - float(ix), fy = v - float(iy);
        Rgbf a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), e = at(ix + 1, iy + 1);
        auto mix = [](float p, float q, float t) { return p + (q - p) * t; };
        return Pack({mix(mix(a.r, b.r, fx), mix(c.r, e.r, fx), fy), mix(mix(a.g, b.g, fx), mix(c.g, e.g, fx), fy),
                     mix(mix(a.b, b.b, fx), mix(c.b, e.b, fx), fy)});
    };
    // Frame hands over weights only, so the pixel's position is rebuilt from the corners.
    f.Triangle({bx, by}, {bx + side, by}, {bx + side, by + side},
               [&](const float* w) { return bilinear(w[0] * bx + w[1] * (bx + side) + w[2] * (bx + side), w[0] * by + w[1] * by + w[2] * (by + side)); }, false);
    f.Triangle({bx, by}, {bx + side, by + side}, {bx, by + side},
               [&](const float* w) { return bilinear(w[0] * bx + w[1] * (bx + side) + w[2] * bx, w[0] * by + w[1] * (by + side) + w[2] * (by + side)); }, false);
    // Fog: white fading into the fog colour with the vertex fog.
    Material* white = MakeMaterial(255, 255, 255);
    context->fogDistance = 100.0f;
    context->fogColour = {0, 0, 160, 0};
    const Pt fg[3] = {{20, 260}, {250, 260}, {250, 460}};
    const float fogs[3] = {1.0f, 0.0f, 0.5f};
    Rgbf fogColour = Bytes(0, 160, 0);
    f.Triangle(
        fg[0], fg[1], fg[2],
        [&](const float* w) {
            // Vertex fog is cut down to a whole byte first: 0.5 becomes 127, or 0.498. A value of
            // 1 keeps the white and 0 gives the fog colour alone.
            float t = w[0] * float(int(fogs[0] * 255)) / 255 + w[1] * float(int(fogs[1] * 255)) / 255 +
                      w[2] * float(int(fogs[2] * 255)) / 255;
            return Pack({t + (1 - t) * fogColour.r, t + (1 - t) * fogColour.g, t + (1 - t) * fogColour.b});
        },
        false);
    // The gradient fan from the horizon colour to the sky colour by light.
    const Pt gf[4] = {{350, 300}, {600, 300}, {600, 460}, {350, 460}};
    // The upper two corners take the first colour and the lower two the second, so the gradient
    // runs down the rectangle.
    const float t[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    EngineColour from{0, 200, 100, 0}, to{0, 0, 100, 250};
    auto grad = [&](int i) {
        // Each corner's channel is truncated to a whole byte before the interpolation across the
        // triangle.
        auto ch = [&](uint8_t a, uint8_t b) { return float(int((a * (1 - t[i]) + b * t[i]) / 255.0f * 255.0f)) / 255; };
        return Rgbf{ch(from.red, to.red), ch(from.green, to.green), ch(from.blue, to.blue)};
    };
    for (int k = 1; k < 3; ++k) {
        Rgbf c0 = grad(0), c1 = grad(k), c2 = grad(k + 1);
        f.Triangle(
            gf[0], gf[k], gf[k + 1],
            [=](const float* w) {
                return Pack({w[0] * c0.r + w[1] * c1.r + w[2] * c2.r, w[0] * c0.g + w[1] * c1.g + w[2] * c2.g,
                             w[0] * c0.b + w[1] * c1.b + w[2] * c2.b});
            },
            false);
    }
    Check("smooth", background,
          [&] {
              RenderContextSetDirect3DFullBright(context, 1);
              Bind(shaded);
              ClipVertex* v[3];
              for (int i = 0; i < 3; ++i) {
                  v[i] = Vertex(g[i].x, g[i].y);
                  v[i]->red = uint8_t(gc[i].r * 255), v[i]->green = uint8_t(gc[i].g * 255), v[i]->blue = uint8_t(gc[i].b * 255);
              }
              Direct3DEmitTriangle(context, v[0], v[2], v[1]);
              // Set after the Gouraud triangle and before Bind(smooth), so that the bind already
              // sees the filtering option.
              Direct3DSetOptions(context, context->renderOptions | kOptionBilinear);
              Bind(smooth);
              ClipVertex* a = Vertex(bx, by, 0, 0);
              ClipVertex* b = Vertex(bx + side, by, 1, 0);
              ClipVertex* c = Vertex(bx + side, by + side, 1, 1);
              ClipVertex* e = Vertex(bx, by + side, 0, 1);
              Direct3DEmitTriangle(context, a, c, b);
              Direct3DEmitTriangle(context, a, e, c);
              Direct3DDeviceSetFogStates(context);
              Bind(white);
              ClipVertex* q[3];
              for (int i = 0; i < 3; ++i) {
                  q[i] = Vertex(fg[i].x, fg[i].y);
                  q[i]->fog = fogs[i];
              }
              Direct3DEmitTriangle(context, q[0], q[2], q[1]);
              // Sends off the fogged triangle while its fog states still hold. If it stayed
              // queued, it could be drawn after the next two lines have changed them.
              Direct3DBatchFlush(d);
              // The gradient fan is expected without fog, so the distance is cleared and the
              // states are set again before it is drawn.
              context->fogDistance = 0.0f;
              Direct3DDeviceSetFogStates(context);
              ClipFan fan{};
              fan.count = 4;
              for (int i = 0; i < 4; ++i) {
                  // For this fan the light field carries the position between the two colours, 0
                  // for from and 1 for to.
                  fan.vertices[i] = Vertex(gf[i].x, gf[i].y, 0, 0, t[i]);
              }
              Direct3DDrawGradientFan(context, white, &fan, &from, &to);
          },
          f);
}

}  // namespace
