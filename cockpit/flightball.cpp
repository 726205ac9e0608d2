/*
 * Renders a lit, textured ball in software by looking up every sphere pixel in two 1-bit maps.
 * Build makes the buffer and the tables once, Layout lists the sphere's pixels with normal and
 * shade for a placement size, and Render turns those normals by the attitude that Update stored.
 * So Build has to precede Layout, and Layout Render. If either map is missing no buffer exists,
 * and haveMaps_ makes the drawing steps return at once.
 */
#include "cockpit/flightball.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cockpit/avionics.h"
#include "cockpit/pitblit.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "outside/settings/settings.h"
#include "render/rendman.h"

namespace flightball {

// The output is reset first, so a failure leaves an empty map. The first byte gives the size: 6
// asks for 4096 texel bytes after it, 8 for 65536.
bool ParseMap(const uint8_t* data, size_t size, HemisphereMap& out, const char** reason) {
    out = {};
    if (!data || size < 1) {
        *reason = "it is empty";
        return false;
    }
    const int n = data[0];
    if (n < kMinExponent || n > kMaxExponent) {
        *reason = "its size exponent is outside 6-8";
        return false;
    }
    const size_t texels = size_t(1) << (2 * n);
    if (size - 1 < texels) {
        *reason = "it ends before its texels do";
        return false;
    }
    out.n = n;
    out.texels.assign(data + 1, data + 1 + texels);
    return true;
}

bool LoadMap(const char* name, HemisphereMap& out) {
    out = {};
    const char* path = FileSettings::Find(name, false);
    if (!path) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // The largest map and one byte more: anything longer is not a map.
    std::vector<uint8_t> bytes((size_t(1) << (2 * kMaxExponent)) + 2);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    const char* reason = "";
    if (!ParseMap(bytes.data(), size, out, &reason)) {
        debug("ERROR: Flight ball: %s is not a hemisphere map: %s", name, reason);
        return false;
    }
    return true;
}

// Doubles from 128, so 200 gives 256; the doubling stops at 4096 even for a wider placement.
int BufferWidth(int placementWidth) {
    int w = 128;
    while (w < placementWidth && w < 4096) w *= 2;
    return w;
}

}  // namespace flightball

namespace {

int BallTrunc(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// Thresholds 0-15, each once per 4 by 4 block, which Layout compares with the low four bits of the
// light.
constexpr int kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

CockpitFlightBallInstrument::CockpitFlightBallInstrument(PitRenderer* owner, const CockpitRect& largest)
    : Instrument(owner) {
    HemisphereMap top, bottom;
    const bool haveTop = flightball::LoadMap("top.sg", top);
    const bool haveBottom = flightball::LoadMap("bot2.sg", bottom);
    w_ = largest.right - largest.left, h_ = largest.bottom - largest.top;
    const PrimaryBuffer* screen = Buffer::lastPrimary;
    const int bits = screen && screen->BytesPerPixel() == 2 ? 16 : 8;
    Build(haveTop ? &top : nullptr, haveBottom ? &bottom : nullptr, IsNightMode(), bits);
}

CockpitFlightBallInstrument::CockpitFlightBallInstrument(PitRenderer* owner, const CockpitRect& largest,
                                                         const HemisphereMap* top, const HemisphereMap* bottom,
                                                         bool night, int bits)
    : Instrument(owner) {
    w_ = largest.right - largest.left, h_ = largest.bottom - largest.top;
    Build(top, bottom, night, bits);
}

CockpitFlightBallInstrument::~CockpitFlightBallInstrument() { delete buffer_; }

void CockpitFlightBallInstrument::Build(const HemisphereMap* top, const HemisphereMap* bottom, bool night, int bits) {
    // Both maps, each with at least the 2064 bytes a frame reads.
    haveMaps_ = top && bottom && top->n >= flightball::kMinExponent && bottom->n >= flightball::kMinExponent &&
                top->texels.size() >= 2064 && bottom->texels.size() >= 2064;
    if (!haveMaps_) return;
    top_ = *top, bottom_ = *bottom;
    const int width = flightball::BufferWidth(w_), height = std::max(1, h_);
    // 16 bits in the display's format; 8 bits take a 16-bit screen's depth.
    buffer_ = new ShadowBuffer(width, height, false, 0, bits == 16 ? 16 : 8);
    format_ = buffer_->Format();
    if (PrimaryBuffer* screen = Buffer::lastPrimary) buffer_->SetTarget(screen);
    Palette* palette = g_FlightPalette;
    buffer_->SetPalette(palette);
    buffer_->SetXColor(0, true);
    symbolColour_ = palette ? palette->MatchColor(0x111111, 1, 255) : 0;
    const bool eight = buffer_->BytesPerPixel() == 1;
    for (int k = 0; k < 16; ++k) {
        int level = 32 + 14 * k;
        if (night) level /= 2;
        const int match = palette ? palette->MatchColor(uint32_t(level) * 0x010101u, 1, 255) : level;
        // Colour 0 is what Layout clears to and the buffer's X colour, so a grey must not become
        // 0.
        grey_[k] = uint8_t(match == 0 ? 1 : match);
    }
    shade_.assign(4096, 0);
    // The index packs all that a pixel's brightness depends on: bits 0-1 and 2-3 the quarter-texel
    // position across and down, bits 7-4 the four neighbouring texels, bits 8-11 the shade. The
    // texels are blended bilinearly to a coverage of 0-16, and the added 16 keeps clear texels at
    // half brightness. Shade 15 gives 480 with all four set and 240 with none, so grey 15 or 7 in
    // 8 bits, level 30 or 15 in 16.
    for (int i = 0; i < 4096; ++i) {
        const int x = i & 3, y = (i >> 2) & 3, shade = i >> 8;
        auto bit = [i](int k) { return (i >> k) & 1; };
        const int coverage = bit(7) * (4 - x) * (4 - y) + bit(6) * x * (4 - y) + bit(5) * (4 - x) * y + bit(4) * x * y;
        const int value = shade * (coverage + 16);
        shade_[size_t(i)] = eight ? grey_[std::min(15, value >> 5)] : uint16_t(std::min(31, value >> 4));
    }
    reciprocal_.assign(32769, 0);
    // 1 / (1 + v) with 32768 standing for 1: 32768 at v = 0, 16384 at v = 32768. Turn uses it
    // instead of a division per pixel.
    for (int v = 0; v <= 32768; ++v) reciprocal_[size_t(v)] = uint16_t(std::min(32768.0, 32768.0 / (v + 32768.0) * 32768.0));
}

void CockpitFlightBallInstrument::Activate(InstrumentPlacement& placement) {
    if (!haveMaps_) return;
    Layout(placement.rect);
}

void CockpitFlightBallInstrument::Layout(const CockpitRect& rect) {
    if (!haveMaps_) return;
    // Never wider or taller than the buffer the largest placement made.
    w_ = std::clamp(rect.right - rect.left, 0, buffer_->Width());
    h_ = std::clamp(rect.bottom - rect.top, 0, buffer_->Height());
    buffer_->SetSrcRect(0, 0, 0, 0);
    // Render rewrites only the sphere's pixels and the symbol, so the area around them keeps this
    // clear from frame to frame.
    buffer_->Clear(0);
    buffer_->SetSrcRect(0, 0, w_, h_);
    buffer_->SetPos(rect.left, rect.top);
    pixels_.clear();
    const int d = std::min(w_ - 1, h_ - 1);
    // Below 3 pixels there is no sphere: its radius would be 0.
    if (d >= 3) {
        const float c = float(d - 1) / 2.0f, q = 1.0f / c;
        const int pitch = buffer_->Width();
        pixels_.reserve(size_t(float(d) * float(d) * 0.8f) + 1);
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) {
                const float X = q * (float(j) - c), Y = q * (float(i) - c);
                if (X * X + Y * Y > 1.0f) continue;
                const float Z = std::sqrt(std::max(0.0f, 1.0f - X * X - Y * Y));
                // The light direction is (1, -4, 8) / 9, a unit vector towards the viewer, up and
                // slightly right, as Y grows downwards. The lower bound of 32 keeps the far side
                // from going black.
                const int light = std::clamp(BallTrunc((0.8888888f * Z + 0.1111111f * X - 0.4444444f * Y) * 256.0f), 32, 256);
                const int dither = kDither[i & 3][j & 3];
                // Dithers between two shades. At the centre the light is 227, that is 14 * 16 + 3:
                // the 3 cells of 16 with a threshold under 3 keep 14, the others take 13. Full
                // light of 256 would give 16 without dithering, hence the limit below.
                int shade = dither_ && (light & 15) <= dither ? (light >> 4) - 1 : light >> 4;
                shade = std::min(shade, 15);
                pixels_.push_back({i * pitch + j, shade << 8, BallTrunc(32768.0f * X), BallTrunc(32768.0f * Y), BallTrunc(32768.0f * Z)});
            }
    }
    const int a = (w_ - 1) / 2, e = (h_ - 1) / 2, g = BallTrunc(0.02 * (w_ - 1)), k = BallTrunc(0.1 * (w_ - 1));
    const CockpitPoint symbol[7] = {{a - k - g, e}, {a - k, e}, {BallTrunc(a - k / 2.0), BallTrunc(e + k / 2.0)}, {a, e},
                                    {BallTrunc(a + k / 2.0), BallTrunc(e + k / 2.0)}, {a + k, e}, {a + k + g, e}};
    std::copy(symbol, symbol + 7, symbol_);
}

void CockpitFlightBallInstrument::Update(InstrumentPlacement&) {
    if (const Avionics* a = g_Avionics) SetAttitude(a->pitch, a->roll);
}

void CockpitFlightBallInstrument::Draw(InstrumentPlacement&) { Render(); }

// A 3 by 3 matrix in which 32768 stands for 1. Pitch is offset by a quarter turn so that in level
// flight the normal facing the viewer lands on the rim shared by both maps, and normals pointing
// up the screen get W > 0, the upper map.
void CockpitFlightBallInstrument::Rotation(int32_t m[9]) const {
    const int32_t A = BallTrunc(32768.0 * std::cos(double(pitch_) - 1.5707963));
    const int32_t B = BallTrunc(32768.0 * std::sin(double(pitch_) - 1.5707963));
    const int32_t C = BallTrunc(32768.0 * std::cos(double(roll_)));
    const int32_t S = BallTrunc(32768.0 * std::sin(double(roll_)));
    m[0] = C, m[1] = int32_t((int64_t(A) * S) >> 15), m[2] = int32_t((int64_t(B) * S) >> 15);
    m[3] = -S, m[4] = int32_t((int64_t(A) * C) >> 15), m[5] = int32_t((int64_t(B) * C) >> 15);
    m[6] = 0, m[7] = -B, m[8] = A;
}

namespace {

// The turned normal's map coordinates from the rotation; true for the
// upper map.
inline bool Turn(const int32_t* m, const uint16_t* reciprocal, int64_t nx, int64_t ny, int64_t nz, int32_t& s,
                 int32_t& t) {
    int64_t U = (nx * m[0] + ny * m[3] + nz * m[6]) >> 15;
    const int64_t V = (nx * m[1] + ny * m[4] + nz * m[7]) >> 15;
    const int64_t W = std::clamp<int64_t>((nx * m[2] + ny * m[5] + nz * m[8]) >> 15, -32768, 32768);
    const bool upper = W > 0;
    int64_t k;
    if (upper) {
        k = reciprocal[W];
    } else {
        k = reciprocal[-W];
        U = -U;
    }
    // Projects the hemisphere onto a disc by dividing by 1 + |W|. The pole, U = 0, lands on 1024,
    // the middle; on the rim U = 32768 and k = 32768 make 2^31, hence 2048. That sum needs the 64
    // bits.
    s = int32_t((k * U + (int64_t(1) << 30)) >> 20);
    t = int32_t((k * V + (int64_t(1) << 30)) >> 20);
    return upper;
}

}  // namespace

void CockpitFlightBallInstrument::MapCoordinate(int32_t nx, int32_t ny, int32_t nz, int32_t& s, int32_t& t,
                                                bool& upper) const {
    int32_t m[9];
    Rotation(m);
    // Without maps the table is empty: upper becomes false, and s and t are left as they were.
    upper = !reciprocal_.empty() && Turn(m, reciprocal_.data(), nx, ny, nz, s, t);
}

void CockpitFlightBallInstrument::Render() {
    if (!haveMaps_ || !buffer_) return;
    auto* memory = static_cast<uint8_t*>(buffer_->GetMemoryPtr(true, true));
    if (!memory) return;
    int32_t m[9];
    Rotation(m);
    const uint16_t* reciprocal = reciprocal_.data();
    const uint8_t* upperMap = top_.texels.data();
    const uint8_t* lowerMap = bottom_.texels.data();
    const bool eight = buffer_->BytesPerPixel() == 1;
    auto* memory16 = reinterpret_cast<uint16_t*>(memory);
    const int greenShift = format_ == kFormat555 ? 5 : 6, redShift = format_ == kFormat555 ? 10 : 11;
    for (const SpherePixel& p : pixels_) {
        int32_t s, t;
        const uint8_t* map = Turn(m, reciprocal, p.nx, p.ny, p.nz, s, t) ? upperMap : lowerMap;
        const uint8_t* texel = map + 16 * ((t >> 4) & 127) + ((s >> 7) & 15);
        const int sub = (s >> 4) & 7;
        // Joining two bytes lets the pair of neighbouring bits cross a byte border: at sub = 7 it
        // is the last bit of the first byte and the first of the second. They land in bits 7-6,
        // and those of the next row in 5-4, as shade_ expects.
        const uint32_t h0 = ((uint32_t(texel[0]) << 8 | texel[1]) >> (8 - sub)) & 0xc0;
        const uint32_t h1 = ((uint32_t(texel[16]) << 8 | texel[17]) >> (10 - sub)) & 0x30;
        const uint32_t index = h0 | h1 | uint32_t(t & 0x0c) | uint32_t((s >> 2) & 3) | uint32_t(p.shade);
        const uint16_t v = shade_[index & 4095];
        if (eight)
            memory[p.offset] = uint8_t(v);
        else
            memory16[p.offset] = uint16_t(v | v << greenShift | v << redShift);
    }
    if (const Palette* palette = buffer_->GetPalette(); palette || !eight) {
        const DrawingSurface surface = DrawingSurface::Of(*buffer_, palette);
        if (surface.primitives)
            for (int i = 0; i < 6; ++i)
                surface.primitives->Line(surface, symbol_[i].x, symbol_[i].y, symbol_[i + 1].x, symbol_[i + 1].y,
                                         symbolColour_);
    }
    buffer_->Finish();
}

void CockpitFlightBallInstrument::Blit(InstrumentPlacement& placement) {
    if (!haveMaps_ || !buffer_) return;
    pitblit::Placement(owner_, placement, *buffer_, w_, h_);
}

extern "C" Instrument* CreateCockpitFlightBallInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                         const CockpitRect& largest) {
    (void)smallest;
    return new CockpitFlightBallInstrument(pit, largest);
}
