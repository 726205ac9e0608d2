// The Direct3D stand-in: creation rules, the memory as the truth between
// DirectDraw and the drawing, the fill rule and winding, shading, texture
// decoding, fog, blends and the state log.
#include <gtest/gtest.h>

#include <cstring>

#include "outside/graphics/buffer.h"
#include "tests/platform/d3dtest.h"
#include "tests/support/testsupport.h"

namespace {

using d3dtest::Direct3DTest;
using d3dtest::Pack565;
using d3dtest::Vertex;

// Side of the square targets in pixels; pixel (x, y) is element y * kSide + x of what Pixels()
// returns.
constexpr int kSide = 16;

// Returns the number of wrong pixels, not of covered ones: those inside the rectangle without the
// value plus those outside it that have it. The right and bottom bounds are exclusive. A result of
// 0 means the value fills exactly that rectangle, and with an empty rectangle it means the value
// occurs nowhere.
int Covered(const std::vector<uint16_t>& p, uint16_t value, int x0, int y0, int x1, int y1, int width = kSide) {
    int wrong = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        int x = int(i) % width, y = int(i) / width;
        bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        if ((p[i] == value) != inside) ++wrong;
    }
    return wrong;
}

TEST_F(Direct3DTest, RectangleOnWholePixelsCoversItsTopLeftPixelsOnly) {
    Open(Target(kSide, kSide));
    Rect(2, 3, 9, 12, 0xFFFF0000);
    // Columns 2 to 8 and rows 3 to 11, 63 pixels in all; column 9 and row 12 stay untouched. Full
    // red in 5-6-5 is 0xF800.
    EXPECT_EQ(Covered(Pixels(), 0xF800, 2, 3, 9, 12), 0);
}

// Direct3D draws in the screen buffer's own surface: its present and its
// screenshot show the drawing, not the memory as it was before.
TEST_F(Direct3DTest, TheScreenBufferShowsWhatDirect3DDrewInIt) {
    vextest::TempDir dir;
    {
        PrimaryBuffer screen(kSide, kSide, 16, false, false);
        ASSERT_NE(screen.Surface(), nullptr);
        // Open needs a Direct3D object from the DirectDraw that owns the screen's surface, so the
        // fixture's own one is put aside for release and replaced.
        objects.push_back(d3d);  // the fixture's, released with the rest
        d3d = nullptr;
        ASSERT_EQ(screen.DirectDraw()->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)), DD_OK);
        Open(screen.Surface());
        ASSERT_EQ(device->BeginScene(), DD_OK);
        Rect(2, 3, 9, 12, 0xFFFF0000);
        ASSERT_EQ(device->EndScene(), DD_OK);
        // The present comes after EndScene, and LastFrame then holds what was shown.
        screen.Blit();
        const Frame& f = PrimaryBuffer::LastFrame();
        ASSERT_EQ(f.pixels.size(), size_t{kSide * kSide * 2});
        std::vector<uint16_t> shown(kSide * kSide);
        std::memcpy(shown.data(), f.pixels.data(), f.pixels.size());
        EXPECT_EQ(Covered(shown, 0xF800, 2, 3, 9, 12), 0);
        const std::string path = dir.file("shot.bmp");
        ASSERT_TRUE(screen.SaveToFile(path.c_str()));
        const std::string bmp = vextest::ReadFile(path);
        // 14 bytes of file header, 40 of info header and 12 for three colour masks make 66; the
        // 512 bytes of pixels follow.
        ASSERT_EQ(bmp.size(), 66u + kSide * kSide * 2);  // 5-6-5: the masks after the header
        std::vector<uint16_t> saved(kSide * kSide);
        // Row y of the picture is row 15 - y of the file. A row takes 32 bytes, a multiple of
        // four, so there is no padding to skip.
        for (int y = 0; y < kSide; ++y)  // bottom row first
            std::memcpy(&saved[static_cast<size_t>(y) * kSide], bmp.data() + 66 + (kSide - 1 - y) * kSide * 2, kSide * 2);
        EXPECT_EQ(saved, shown);
        // Both draw in the surface of screen, which ends with this block, so they are released
        // while it still exists. Nulling them leaves the fixture no stale pointers.
        viewport->Release();
        device->Release();
        viewport = nullptr;
        device = nullptr;
    }
}

TEST_F(Direct3DTest, CounterClockwiseTrianglesAreCulledByDefault) {
    Open(Target(kSide, kSide));
    // With y pointing down, top left, bottom left, top right runs counter-clockwise on the screen.
    Triangles({Vertex(0, 0, 0xFF00FF00), Vertex(0, 10, 0xFF00FF00), Vertex(10, 0, 0xFF00FF00)});
    EXPECT_EQ(Covered(Pixels(), 0x07E0, 0, 0, 0, 0), 0) << "nothing drawn";
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), DD_OK);
    Triangles({Vertex(0, 0, 0xFF00FF00), Vertex(0, 10, 0xFF00FF00), Vertex(10, 0, 0xFF00FF00)});
    // The same vertices appear once culling is off, so it was the winding that kept them away
    // before.
    EXPECT_EQ(Pixels()[0], 0x07E0);
}

TEST_F(Direct3DTest, MemoryWrittenByTheCpuStaysUnderTheDrawing) {
    IDirectDrawSurface* t = Target(kSide, kSide);
    Open(t);
    Fill(t, 0x1234);
    Rect(0, 0, 4, 4, 0xFF0000FF);
    std::vector<uint16_t> p = Pixels();
    EXPECT_EQ(p[0], 0x001F);
    // The last pixel lies outside the 4 x 4 rectangle and must keep what Fill wrote, not a cleared
    // background.
    EXPECT_EQ(p[kSide * kSide - 1], 0x1234);
    // A write through a lock after drawing reaches the next draw.
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(t->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // The top right pixel, which neither rectangle touches, so only this write can put 0x4321
    // there.
    static_cast<uint16_t*>(d.lpSurface)[kSide - 1] = 0x4321;
    t->Unlock(nullptr);
    Rect(0, 8, 4, 12, 0xFF0000FF);
    p = Pixels();
    EXPECT_EQ(p[kSide - 1], 0x4321);
    // The first rectangle has to survive both the lock and the second draw.
    EXPECT_EQ(p[0], 0x001F);
    EXPECT_EQ(p[8 * kSide], 0x001F);
}

TEST_F(Direct3DTest, FiveFiveFiveTargetsReadBackWithTheTopBitClear) {
    Open(Target(kSide, kSide, d3dtest::Rgb555()));
    Rect(0, 0, kSide, kSide, 0xFFFFFFFF);
    // White fills the three 5-bit fields, 15 bits in all, which gives 0x7FFF; the unused bit 15
    // reads as 0.
    EXPECT_EQ(Pixels()[5], 0x7FFF);
}

TEST_F(Direct3DTest, FlatShadingTakesTheFirstVertex) {
    Open(Target(kSide, kSide));
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT), DD_OK);
    Triangles({Vertex(0, 0, 0xFFFF0000), Vertex(16, 0, 0xFF00FF00), Vertex(16, 16, 0xFF0000FF)});
    std::vector<uint16_t> p = Pixels();
    // This pixel lies near the green corner and the next one near the blue corner. Smooth shading
    // would tint both; flat shading gives them the red of the first vertex.
    EXPECT_EQ(p[14], 0xF800);
    EXPECT_EQ(p[15 * kSide + 15], 0xF800);
}

TEST_F(Direct3DTest, DrawingOutsideASceneIsDrawnAndCounted) {
    Open(Target(kSide, kSide));
    Rect(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(platform::Direct3DCalls("DrawOutsideScene"), 1);
    ASSERT_EQ(device->BeginScene(), DD_OK);
    Rect(0, 0, 2, 2, 0xFFFFFFFF);
    ASSERT_EQ(device->EndScene(), DD_OK);
    // Still 1: a draw between BeginScene and EndScene does not add to the count.
    EXPECT_EQ(platform::Direct3DCalls("DrawOutsideScene"), 1);
    EXPECT_EQ(Pixels()[0], 0xFFFF);
}

TEST_F(Direct3DTest, IndicesPastTheVerticesAreRefused) {
    Open(Target(kSide, kSide));
    D3DTLVERTEX v[3] = {Vertex(0, 0), Vertex(8, 0), Vertex(8, 8)};
    // Three vertices allow indices 0 to 2, so the 3 is one too far.
    WORD bad[3] = {0, 1, 3};
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, bad, 3, 0xC), DDERR_INVALIDPARAMS);
    // The call names a vertex type other than the transformed and lit one that the data has, and
    // it is refused too.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, v, 3, 0), DDERR_INVALIDPARAMS);
    // Refusal comes before drawing, so not even part of a triangle is counted.
    EXPECT_EQ(platform::Direct3DTrianglesDrawn(), 0u);
}

TEST_F(Direct3DTest, CreationRefusesTheRampDeviceEightBitTargetsAndAHalWithoutThreeDCaps) {
    IDirect3DDevice2* d = nullptr;
    EXPECT_NE(d3d->CreateDevice(IID_IDirect3DRampDevice, Target(8, 8), &d), DD_OK);
    EXPECT_NE(d3d->CreateDevice(IID_IDirect3DRGBDevice, Target(8, 8, platform::TextureFormatIndexed8()), &d), DD_OK);
    // This surface has only the plain offscreen capability, without the one that marks a 3D
    // target.
    EXPECT_NE(d3d->CreateDevice(IID_IDirect3DHALDevice, Surface(8, 8, d3dtest::Rgb565(), DDSCAPS_OFFSCREENPLAIN), &d),
              DD_OK);
    // Starts from the default configuration and takes away only MMX, so the refusal below has a
    // single cause. The RGB device must still be created.
    platform::Direct3DConfig c = platform::DefaultDirect3DConfig();
    c.mmx = false;
    platform::SetDirect3DConfig(c);
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DMMXDevice, Target(8, 8), &d), DDERR_UNSUPPORTED);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, Target(8, 8), &d), DD_OK);
    D3DDEVICEDESC hw{}, hel{};
    // The caller sets dwSize before GetCaps, as DirectX structures of this kind require.
    hw.dwSize = hel.dwSize = sizeof hw;
    ASSERT_EQ(d->GetCaps(&hw, &hel), DD_OK);
    EXPECT_EQ(hw.dpcTriCaps.dwTextureCaps, 0u) << "an emulated device describes itself as emulation";
    EXPECT_NE(hel.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE, 0u);
    d->Release();
}

TEST_F(Direct3DTest, RenderStatesAreLoggedInOrder) {
    Open(Target(4, 4));
    // Drops states logged while the device was being set up, so that the log holds just the two
    // set below.
    platform::ClearRenderStateLog();
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, 1);
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x123456);
    ASSERT_EQ(platform::RenderStateLog().size(), 2u);
    EXPECT_EQ(platform::RenderStateLog()[1].state, DWORD(D3DRENDERSTATE_FOGCOLOR));
    EXPECT_EQ(platform::RenderStateLog()[1].value, 0x123456u);
    DWORD value = 0;
    ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_CULLMODE, &value), DD_OK);
    // The test has not set this state, so the value is the default, the one that the culling test
    // relies on.
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
}

TEST_F(Direct3DTest, ViewportClearFillsTheBackgroundColourInsideTheViewportOnly) {
    IDirectDrawSurface* t = Target(kSide, kSide);
    Open(t);
    Fill(t, 0);
    IDirect3DMaterial2* m = nullptr;
    ASSERT_EQ(d3d->CreateMaterial(&m, nullptr), DD_OK);
    objects.push_back(m);
    D3DMATERIAL desc{};
    desc.dwSize = sizeof desc;
    desc.diffuse = {1, 0.5f, 0, 1};
    ASSERT_EQ(m->SetMaterial(&desc), DD_OK);
    D3DMATERIALHANDLE h = 0;
    ASSERT_EQ(m->GetHandle(device, &h), DD_OK);
    ASSERT_EQ(viewport->SetBackground(h), DD_OK);
    // Reaches past the left and bottom edges on purpose: clipped to the 16 x 16 target it becomes
    // columns 0 to 5 and rows 2 to 15.
    D3DRECT r{-4, 2, 6, 40};
    ASSERT_EQ(viewport->Clear(1, &r, D3DCLEAR_TARGET), DD_OK);
    // Diffuse 1 gives red 31, and 0.5 of 63 is 31.5, rounded up to 32 for green.
    EXPECT_EQ(Covered(Pixels(), uint16_t(31 << 11 | 32 << 5), 0, 2, 6, kSide), 0);
}

// Texels decoded by the device, one texture format a row: what a 2 x 2
// texture of the given texels shows at each corner of a decal draw.
struct DecodeCase {
    const char* name;
    DDPIXELFORMAT format;
    // In the order top left, top right, bottom left, bottom right, the same as in expected. A
    // format of 8 bits uses only the low byte of an entry.
    uint16_t texels[4];
    bool keyed;
    uint16_t expected[4];  // 0xFFFF: the background shows (keyed)
};

class TextureDecode : public Direct3DTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(TextureDecode, DecalShowsTheDecodedTexels) {
    const DecodeCase& c = GetParam();
    IDirectDrawSurface* t = Target(kSide, kSide);
    Open(t);
    // A white background, so that a texel left out by the colour key shows up as 0xFFFF.
    Fill(t, 0xFFFF);
    IDirectDrawSurface* tex = Surface(2, 2, c.format, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    int bytes = int(c.format.dwRGBBitCount / 8);
    for (int i = 0; i < 4; ++i) {
        // Steps from row to row by lPitch, since a surface row may be longer than its two texels.
        BYTE* p = static_cast<BYTE*>(d.lpSurface) + (i / 2) * d.lPitch + (i % 2) * bytes;
        std::memcpy(p, &c.texels[i], size_t(bytes));
    }
    tex->Unlock(nullptr);
    if (bytes == 1) {
        PALETTEENTRY entries[256] = {};
        // Indices 1, 2 and 3 become red, green and blue. Index 0 stays black in the palette, but
        // the key hides it.
        entries[1] = {255, 0, 0, 0};
        entries[2] = {0, 255, 0, 0};
        entries[3] = {0, 0, 255, 0};
        IDirectDrawPalette* pal = nullptr;
        ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256, entries, &pal, nullptr), DD_OK);
        tex->SetPalette(pal);
        // The surface holds its own reference to the palette, so the local one can go.
        pal->Release();
    }
    if (c.keyed) {
        // The key is compared with the stored texel: in the Keyed565 row 0x0000 vanishes while
        // 0x0001, one step away, is still drawn.
        DDCOLORKEY key{0, 0};
        tex->SetColorKey(DDCKEY_SRCBLT, &key);
        device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    }
    IDirect3DTexture2* face = nullptr;
    ASSERT_EQ(tex->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&face)), DD_OK);
    objects.push_back(face);
    D3DTEXTUREHANDLE h = 0;
    ASSERT_EQ(face->GetHandle(device, &h), DD_OK);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, h);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    // Two triangles cover the whole target, so a texel fills 8 x 8 pixels and the corners lie well
    // inside their own texels. The black vertices would darken the picture if the decal mode used
    // their colour.
    Triangles({Vertex(0, 0, 0xFF000000, 0, 0), Vertex(16, 0, 0xFF000000, 1, 0), Vertex(16, 16, 0xFF000000, 1, 1),
               Vertex(0, 0, 0xFF000000, 0, 0), Vertex(16, 16, 0xFF000000, 1, 1), Vertex(0, 16, 0xFF000000, 0, 1)});
    std::vector<uint16_t> p = Pixels();
    int at[4] = {0, 15, 15 * kSide, 15 * kSide + 15};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[size_t(at[i])], c.expected[i]) << "corner " << i;
}

// Expected values are in the 5-6-5 of the target. In the 1555 row 0x83E0 loses its alpha bit and
// its full 5-bit green widens to 0x07E0; in the 4444 row the digit 8 is repeated to 0x88. The last
// argument makes the name of a row part of the test name.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextureDecode,
    ::testing::Values(
        DecodeCase{"Rgb565", platform::TextureFormat565(), {0xF800, 0x07E0, 0x001F, 0x0000}, false,
                   {0xF800, 0x07E0, 0x001F, 0x0000}},
        DecodeCase{"Keyed565", platform::TextureFormat565(), {0x0000, 0x07E0, 0x001F, 0x0001}, true,
                   {0xFFFF, 0x07E0, 0x001F, 0x0001}},
        DecodeCase{"Argb1555", platform::TextureFormat1555(), {0xFC00, 0x83E0, 0x801F, 0x8000}, false,
                   {0xF800, 0x07E0, 0x001F, 0x0000}},
        DecodeCase{"Argb4444", platform::TextureFormat4444(), {0xFF00, 0xF0F0, 0xF00F, 0xF888}, false,
                   {0xF800, 0x07E0, 0x001F, Pack565(0x88, 0x88, 0x88)}},
        DecodeCase{"Indexed", platform::TextureFormatIndexed8(), {1, 2, 3, 0}, true, {0xF800, 0x07E0, 0x001F, 0xFFFF}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Direct3DTest, VertexFogBlendsTowardTheFogColourBySpecularAlpha) {
    Open(Target(kSide, kSide));
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x0000FF);
    // The alpha of the specular colour says how much of the vertex colour remains: 0 gives pure
    // fog, 0xFF none. The first triangle therefore turns blue and the second stays white, though
    // both have white vertices.
    D3DCOLOR white = 0xFFFFFFFF, fogged = 0x00000000, clear = 0xFF000000;
    Triangles({Vertex(0, 0, white, 0, 0, fogged), Vertex(8, 0, white, 0, 0, fogged), Vertex(8, 8, white, 0, 0, fogged),
               Vertex(8, 0, white, 0, 0, clear), Vertex(16, 0, white, 0, 0, clear), Vertex(16, 8, white, 0, 0, clear)});
    std::vector<uint16_t> p = Pixels();
    EXPECT_EQ(p[7], 0x001F);
    EXPECT_EQ(p[15], 0xFFFF);
}

TEST_F(Direct3DTest, AlphaBlendMixesWithTheMemoryUnderIt) {
    IDirectDrawSurface* t = Target(kSide, kSide);
    Open(t);
    Fill(t, 0x001F);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Rect(0, 0, 16, 16, 0x40FF0000);  // a quarter red over blue
    uint16_t p = Pixels()[40];
    // 0x40 / 255 is about 0.25, so red is 31 x 0.25, nearly 8, and blue 31 x 0.75, about 23. The
    // margin of 1 allows for rounding.
    EXPECT_NEAR(p >> 11, 8, 1);
    EXPECT_NEAR(p & 0x1F, 23, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCCOLOR);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // Replaces the first result, so the second blend starts from blue 16 alone.
    Fill(t, 0x0010);
    Rect(0, 0, 16, 16, 0xFF808080);  // adds a quarter grey: src x (1 - src) + dst
    p = Pixels()[40];
    // 0x80 is about a half, and 0.5 x (1 - 0.5) adds a quarter: about 8 of 31 to red, 16 of 63 to
    // green, and 8 to the blue already there, giving 24.
    EXPECT_NEAR(p >> 11, 8, 1);
    EXPECT_NEAR((p >> 5) & 0x3F, 16, 1);
    EXPECT_NEAR(p & 0x1F, 24, 1);
}

TEST_F(Direct3DTest, WireFrameDrawsEdgesNotInteriors) {
    IDirectDrawSurface* t = Target(kSide, kSide);
    Open(t);
    device->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    Triangles({Vertex(1, 1, 0xFFFFFFFF), Vertex(14, 1, 0xFFFFFFFF), Vertex(14, 14, 0xFFFFFFFF)});
    std::vector<uint16_t> p = Pixels();
    // Column 13, row 11: one pixel left of the vertical edge and two right of the diagonal, so no
    // edge passes through it.
    EXPECT_EQ(p[11 * kSide + 13], 0u) << "inside stays";
    int lit = 0;
    for (uint16_t v : p) lit += v == 0xFFFF;
    // Three edges of about 13 pixels give some 39. The wide bounds leave room for how line ends
    // are drawn and still exclude a filled triangle.
    EXPECT_GT(lit, 20);
    EXPECT_LT(lit, 60);
}

TEST_F(Direct3DTest, LoadCopiesTexelsPaletteAndKeyIntoTheVideoTexture) {
    Open(Target(4, 4));
    IDirectDrawSurface* sys = Surface(4, 4, platform::TextureFormatIndexed8(), DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    IDirectDrawSurface* vid = Surface(4, 4, platform::TextureFormatIndexed8(), DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
    PALETTEENTRY entries[256] = {};
    entries[7] = {1, 2, 3, 0};
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &pal, nullptr), DD_OK);
    sys->SetPalette(pal);
    pal->Release();
    DDCOLORKEY key{0, 0};
    sys->SetColorKey(DDCKEY_SRCBLT, &key);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(sys->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // Byte 5 is row 1, column 1 when the rows lie 4 bytes apart. The copy is looked up below by
    // its own pitch, which may differ.
    static_cast<BYTE*>(d.lpSurface)[5] = 7;
    sys->Unlock(nullptr);
    IDirect3DTexture2 *from = nullptr, *to = nullptr;
    ASSERT_EQ(sys->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&from)), DD_OK);
    ASSERT_EQ(vid->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&to)), DD_OK);
    objects.push_back(from);
    objects.push_back(to);
    // Load is called on the destination and takes the source as its argument.
    ASSERT_EQ(to->Load(from), DD_OK);
    platform::SurfaceMemory m;
    platform::SurfaceMemoryOf(vid, m);
    EXPECT_EQ(m.bits[m.pitch + 1], 7);
    // The video texture was given no palette or key of its own, so what is found here came over
    // with Load.
    ASSERT_NE(m.palette, nullptr);
    EXPECT_EQ(m.palette[7].peBlue, 3);
    EXPECT_TRUE(m.keyed);
}

}  // namespace
