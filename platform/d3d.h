// Direct3D 5 (the immediate mode of IDirect3D2 and IDirect3DDevice2): the
// interfaces, records, states and flags the engine uses, over DirectDraw's
// memory surfaces. A device draws with OpenGL 3.3 through a surfaceless EGL
// context on whatever driver Mesa offers (tests ask for llvmpipe), but the
// surface memory stays the truth: a render target is uploaded before a draw
// when the CPU wrote it since, and read back before any DirectDraw access
// when the device drew since. Records carry dwSize, checked against sizeof.
#pragma once

#include <string>
#include <vector>

#include "platform/d3derr.h"
#include "platform/ddraw.h"

class IDirect3D2;
class IDirect3DDevice2;
class IDirect3DViewport2;
class IDirect3DMaterial2;
class IDirect3DTexture2;
using LPDIRECT3D2 = IDirect3D2*;
using LPDIRECT3DDEVICE2 = IDirect3DDevice2*;
using LPDIRECT3DVIEWPORT2 = IDirect3DViewport2*;
using LPDIRECT3DMATERIAL2 = IDirect3DMaterial2*;
using LPDIRECT3DTEXTURE2 = IDirect3DTexture2*;
using REFCLSID = const GUID&;

extern const GUID IID_IDirect3D2;
extern const GUID IID_IDirect3DTexture2;
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DRGBDevice;
extern const GUID IID_IDirect3DMMXDevice;
extern const GUID IID_IDirect3DRampDevice;

using D3DVALUE = float;
using D3DCOLOR = DWORD;
using D3DTEXTUREHANDLE = DWORD;
using D3DMATERIALHANDLE = DWORD;

// ---- records ------------------------------------------------------------------------

struct D3DTLVERTEX {
    D3DVALUE sx, sy, sz, rhw;
    D3DCOLOR color;     // diffuse, alpha in the top byte
    D3DCOLOR specular;  // the fog factor in the top byte, 255 = no fog
    D3DVALUE tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

struct D3DVIEWPORT2 {
    DWORD dwSize;
    DWORD dwX, dwY, dwWidth, dwHeight;
    D3DVALUE dvClipX, dvClipY, dvClipWidth, dvClipHeight;
    D3DVALUE dvMinZ, dvMaxZ;
};
static_assert(sizeof(D3DVIEWPORT2) == 44);

struct D3DCOLORVALUE {
    D3DVALUE r, g, b, a;
};

struct D3DMATERIAL {
    DWORD dwSize;
    D3DCOLORVALUE diffuse, ambient, specular, emissive;
    D3DVALUE power;
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};
static_assert(sizeof(D3DMATERIAL) == 80);

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

struct D3DMATRIX {
    D3DVALUE m[4][4];
};

struct D3DTRANSFORMCAPS {
    DWORD dwSize, dwCaps;
};
struct D3DLIGHTINGCAPS {
    DWORD dwSize, dwCaps, dwLightingModel, dwNumLights;
};
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps, dwRasterCaps, dwZCmpCaps;
    DWORD dwSrcBlendCaps, dwDestBlendCaps, dwAlphaCmpCaps;
    DWORD dwShadeCaps, dwTextureCaps, dwTextureFilterCaps, dwTextureBlendCaps, dwTextureAddressCaps;
    DWORD dwStippleWidth, dwStippleHeight;
};
static_assert(sizeof(D3DPRIMCAPS) == 56);

struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth, dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize, dwMaxVertexCount;
    DWORD dwMinTextureWidth, dwMinTextureHeight, dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMinStippleWidth, dwMaxStippleWidth, dwMinStippleHeight, dwMaxStippleHeight;
};
static_assert(sizeof(D3DDEVICEDESC) == 204);

#define D3DCOLOR_MONO 1
#define D3DCOLOR_RGB 2

#define D3DPSHADECAPS_ALPHAGOURAUDBLEND 0x00004000
#define D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED 0x00008000
#define D3DPSHADECAPS_ALPHAPHONGBLEND 0x00010000
#define D3DPSHADECAPS_ALPHAPHONGSTIPPLED 0x00020000
#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001
#define D3DPTEXTURECAPS_SQUAREONLY 0x00000020
#define D3DPBLENDCAPS_ZERO 0x00000001
#define D3DPBLENDCAPS_ONE 0x00000002
#define D3DPBLENDCAPS_SRCCOLOR 0x00000004
#define D3DPBLENDCAPS_INVSRCCOLOR 0x00000008
#define D3DPBLENDCAPS_SRCALPHA 0x00000010
#define D3DPBLENDCAPS_INVSRCALPHA 0x00000020

// Primitive and vertex types, draw flags.
#define D3DPT_POINTLIST 1
#define D3DPT_LINELIST 2
#define D3DPT_LINESTRIP 3
#define D3DPT_TRIANGLELIST 4
#define D3DPT_TRIANGLESTRIP 5
#define D3DPT_TRIANGLEFAN 6
#define D3DVT_VERTEX 1
#define D3DVT_LVERTEX 2
#define D3DVT_TLVERTEX 3
#define D3DDP_WAIT 0x1
#define D3DDP_DONOTCLIP 0x4
#define D3DDP_DONOTUPDATEEXTENTS 0x8

#define D3DTRANSFORMSTATE_WORLD 1
#define D3DTRANSFORMSTATE_VIEW 2
#define D3DTRANSFORMSTATE_PROJECTION 3
#define D3DLIGHTSTATE_MATERIAL 1
#define D3DCLEAR_TARGET 0x1

// Render states and their values.
#define D3DRENDERSTATE_TEXTUREHANDLE 1
#define D3DRENDERSTATE_ANTIALIAS 2
#define D3DRENDERSTATE_TEXTUREADDRESS 3
#define D3DRENDERSTATE_TEXTUREPERSPECTIVE 4
#define D3DRENDERSTATE_WRAPU 5
#define D3DRENDERSTATE_WRAPV 6
#define D3DRENDERSTATE_ZENABLE 7
#define D3DRENDERSTATE_FILLMODE 8
#define D3DRENDERSTATE_SHADEMODE 9
#define D3DRENDERSTATE_MONOENABLE 11
#define D3DRENDERSTATE_ZWRITEENABLE 14
#define D3DRENDERSTATE_LASTPIXEL 16
#define D3DRENDERSTATE_TEXTUREMAG 17
#define D3DRENDERSTATE_TEXTUREMIN 18
#define D3DRENDERSTATE_SRCBLEND 19
#define D3DRENDERSTATE_DESTBLEND 20
#define D3DRENDERSTATE_TEXTUREMAPBLEND 21
#define D3DRENDERSTATE_CULLMODE 22
#define D3DRENDERSTATE_ZFUNC 23
#define D3DRENDERSTATE_DITHERENABLE 26
#define D3DRENDERSTATE_ALPHABLENDENABLE 27
#define D3DRENDERSTATE_FOGENABLE 28
#define D3DRENDERSTATE_SPECULARENABLE 29
#define D3DRENDERSTATE_FOGCOLOR 34
#define D3DRENDERSTATE_FOGTABLEMODE 35
#define D3DRENDERSTATE_COLORKEYENABLE 41
#define D3DRENDERSTATE_FLUSHBATCH 50
#define D3DRENDERSTATE_COUNT 64

#define D3DFILL_POINT 1
#define D3DFILL_WIREFRAME 2
#define D3DFILL_SOLID 3
#define D3DSHADE_FLAT 1
#define D3DSHADE_GOURAUD 2
#define D3DTADDRESS_WRAP 1
#define D3DFILTER_NEAREST 1
#define D3DFILTER_LINEAR 2
#define D3DBLEND_ZERO 1
#define D3DBLEND_ONE 2
#define D3DBLEND_SRCCOLOR 3
#define D3DBLEND_INVSRCCOLOR 4
#define D3DBLEND_SRCALPHA 5
#define D3DBLEND_INVSRCALPHA 6
#define D3DTBLEND_DECAL 1
#define D3DTBLEND_MODULATE 2
#define D3DTBLEND_DECALALPHA 3
#define D3DTBLEND_MODULATEALPHA 4
#define D3DCULL_NONE 1
#define D3DCULL_CW 2
#define D3DCULL_CCW 3
#define D3DCMP_NEVER 1
#define D3DFOG_NONE 0

#define D3DENUMRET_CANCEL 0
#define D3DENUMRET_OK 1

// ---- interfaces ---------------------------------------------------------------------

class IDirect3DMaterial2 : public IUnknown {
public:
    virtual HRESULT SetMaterial(D3DMATERIAL* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL* material) = 0;
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DMATERIALHANDLE* handle) = 0;

protected:
    ~IDirect3DMaterial2() = default;
};

class IDirect3DTexture2 : public IUnknown {
public:
    virtual HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DTEXTUREHANDLE* handle) = 0;
    // Copies the texels (and the palette) of a texture of the same format.
    virtual HRESULT Load(LPDIRECT3DTEXTURE2 source) = 0;

protected:
    ~IDirect3DTexture2() = default;
};

class IDirect3DViewport2 : public IUnknown {
public:
    virtual HRESULT SetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT SetBackground(D3DMATERIALHANDLE material) = 0;
    virtual HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags) = 0;

protected:
    ~IDirect3DViewport2() = default;
};

using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(LPDDSURFACEDESC format, LPVOID context);

class IDirect3DDevice2 : public IUnknown {
public:
    virtual HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) = 0;
    virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetTransform(DWORD state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetRenderState(DWORD state, DWORD value) = 0;
    virtual HRESULT GetRenderState(DWORD state, LPDWORD value) = 0;
    virtual HRESULT SetLightState(DWORD state, DWORD value) = 0;
    virtual HRESULT DrawPrimitive(DWORD type, DWORD vertexType, LPVOID vertices, DWORD count, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitive(DWORD type, DWORD vertexType, LPVOID vertices, DWORD vertexCount,
                                         WORD* indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE surface, DWORD flags) = 0;

protected:
    ~IDirect3DDevice2() = default;
};

class IDirect3D2 : public IUnknown {
public:
    virtual HRESULT CreateDevice(REFCLSID type, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* device) = 0;
    virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* viewport, IUnknown* outer) = 0;
    virtual HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* material, IUnknown* outer) = 0;

protected:
    ~IDirect3D2() = default;
};

namespace platform {

// ---- what tests (and a headless run) configure ------------------------------------------

enum class Direct3DDeviceType { kHal, kRgb, kMmx, kRamp };

struct Direct3DConfig {
    bool offered = true;  // DirectDraw answers IID_IDirect3D2 on a 3-D driver
    bool drawing = true;  // false: as a machine without EGL, CreateDevice fails
    // The device types CreateDevice makes; the ramp device is always refused.
    bool hal = true, rgb = true, mmx = true;
    D3DDEVICEDESC halCaps{};  // the hardware description (perspective, blends, alpha shading)
    // Enumerated in this order.
    std::vector<DDPIXELFORMAT> textureFormats;
};
// 5-6-5, 1-5-5-5, 4-4-4-4 and 8-bit palettised; a HAL with perspective
// textures, every blend, alpha Gouraud shading and no size limit.
Direct3DConfig DefaultDirect3DConfig();
void SetDirect3DConfig(const Direct3DConfig& config);
const Direct3DConfig& Direct3DConfiguration();

DDPIXELFORMAT TextureFormat565();
DDPIXELFORMAT TextureFormat1555();
DDPIXELFORMAT TextureFormat4444();
DDPIXELFORMAT TextureFormatIndexed8();

// Every render state set on any device since the last reset, in order.
struct RenderStateChange {
    DWORD state, value;
};
const std::vector<RenderStateChange>& RenderStateLog();
void ClearRenderStateLog();
// Calls of a Direct3D method (its name, e.g. "DrawIndexedPrimitive") since
// the reset; the counts share DirectDraw's table, and FailDirectDrawCall
// fails Direct3D methods the same way.
int Direct3DCalls(const char* method);
// Vertices that reached the rasterizer since the reset (culled ones too).
unsigned Direct3DTrianglesDrawn();
// Direct3D objects alive (devices, viewports, materials, textures).
int Direct3DObjectsAlive();
// Culling of the devices made afterwards: D3DCULL_CCW (the default) or
// D3DCULL_NONE, for looking at a frame whatever its winding.
void SetDefaultCullMode(DWORD mode);

// False when no OpenGL context can be had (no EGL, no driver); the reason
// went to the log once as an ERROR line.
bool Direct3DDrawingAvailable();

// Back to the defaults; objects alive stay alive.
void ResetDirect3D();

}  // namespace platform
