// The panel's attitude ball: a shaded sphere textured with two 1-bit
// hemisphere maps ("top.sg" above the horizon, "bot2.sg" below), turned by
// pitch and roll, under a fixed aircraft symbol. Everything that does not
// change between frames (the pixel list with normals and dithered light, the
// shade and reciprocal tables) is made once, so a frame is integer work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;

// A hemisphere map: one byte n, then 4^n texel bytes; the ball reads the
// first 2064 of them as 128 rows of 16 bytes, one bit a texel, high bit first.
struct HemisphereMap {
    int n = 0;
    std::vector<uint8_t> texels;
};

namespace flightball {

constexpr int kMinExponent = 6, kMaxExponent = 8;
// A map's bytes; false with the reason for an exponent outside 6-8 or
// fewer than 4^n texels after it.
bool ParseMap(const uint8_t* data, size_t size, HemisphereMap& out, const char** reason);
// The map file of that name through the data directories; false, silent,
// when there is none; false with one ERROR when it is malformed.
bool LoadMap(const char* name, HemisphereMap& out);

// The buffer width for a placement width: a power of two, at least 128.
int BufferWidth(int placementWidth);

}  // namespace flightball

class CockpitFlightBallInstrument : public Instrument {
public:
    // Loads "top.sg" and "bot2.sg"; without both it draws nothing.
    CockpitFlightBallInstrument(PitRenderer* owner, const CockpitRect& largest);
    // The same over given maps (either may be null); bits 8 or 16 (in the
    // display's 16-bit format).
    CockpitFlightBallInstrument(PitRenderer* owner, const CockpitRect& largest, const HemisphereMap* top,
                                const HemisphereMap* bottom, bool night, int bits = 8);
    ~CockpitFlightBallInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Update(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    // The steps on given values: the placement rectangle's size, then the
    // attitude (radians) and the sphere and symbol.
    void Layout(const CockpitRect& rect);
    void SetAttitude(float pitch, float roll) { pitch_ = pitch, roll_ = roll; }
    void Render();

    bool HasMaps() const { return haveMaps_; }
    ShadowBuffer* Buffer() const { return buffer_; }
    int PixelCount() const { return int(pixels_.size()); }
    uint16_t Reciprocal(int v) const { return reciprocal_[size_t(v)]; }
    uint8_t Grey(int k) const { return grey_[k]; }
    // The map coordinates (1/16 texel, 0-2048) and whether the upper map
    // is read, of a normal (x 32768) turned by the attitude.
    void MapCoordinate(int32_t nx, int32_t ny, int32_t nz, int32_t& s, int32_t& t, bool& upper) const;

private:
    struct SpherePixel {
        int32_t offset, shade, nx, ny, nz;
    };
    void Build(const HemisphereMap* top, const HemisphereMap* bottom, bool night, int bits);
    void Rotation(int32_t m[9]) const;

    bool haveMaps_ = false;
    HemisphereMap top_, bottom_;
    ShadowBuffer* buffer_ = nullptr;
    int format_ = 0;
    int symbolColour_ = 0;
    uint8_t grey_[16] = {};
    std::vector<uint16_t> shade_;       // 4096
    std::vector<uint16_t> reciprocal_;  // 32769
    std::vector<SpherePixel> pixels_;
    bool dither_ = true;
    float pitch_ = 0.0f, roll_ = 0.0f;
    int w_ = 0, h_ = 0;
    CockpitPoint symbol_[7] = {};
};

extern "C" Instrument* CreateCockpitFlightBallInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                         const CockpitRect& largest);
