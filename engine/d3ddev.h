// The Direct3D device: one for the whole program, kept by the engine root
// and shared by every render context on a 3-D display. The engine
// transforms, lights, clips and projects every vertex itself; the device
// receives screen-space triangles in one batch of transformed and lit
// vertices with an index list, and binds materials and textures on change.
// d3ddev.cpp creation, capabilities, materials and texture residency;
// d3dbatch.cpp the batch, viewport, render states and fog; d3demit.cpp the
// vertex conversion and the emitters; d3dtex.cpp the texture surfaces.
#pragma once

#include <cstdint>

#include "engine/d3dseam.h"
#include "engine/display.h"
#include "engine/material.h"
#include "engine/rcontext.h"
#include "engine/status.h"
#include "platform/d3d.h"

// Device flags.
inline constexpr uint32_t kDirect3DNoTextureFormat = 0x1;  // materials lose their images
inline constexpr uint32_t kDirect3DNoHalfTexel = 0x2;      // from context flag 0x800

// Render option bits the binding adjusts.
inline constexpr uint32_t kOptionTextureBlend = 0x60;
inline constexpr uint32_t kOptionModulateAlpha = 0x40;
inline constexpr uint32_t kOptionAdditive = 0x80;

// Batch kinds.
inline constexpr int32_t kBatchEmpty = 0;
inline constexpr int32_t kBatchList = 1;
inline constexpr int32_t kBatchFan = 2;

inline constexpr int32_t kBatchVertices = 1024;
inline constexpr int32_t kBatchIndices = 2048;

// The device's own material and its handle, made once at creation.
struct Direct3DDefaultMaterial {
    IDirect3DMaterial2* material;
    D3DMATERIALHANDLE handle;
};

// A material's device material: the interface and its handle.
struct Direct3DMaterialRecord {
    IDirect3DMaterial2* material;
    D3DMATERIALHANDLE handle;
};

struct Direct3DDevice {
    uint32_t flags;
    IDirect3D2* direct3D;
    IDirect3DDevice2* device;
    D3DDEVICEDESC description;  // of the hardware device; zero for an emulated one
    DDSURFACEDESC* textureFormat;
    DeviceTexture* resident;  // the textures in video memory, most recent first
    IDirect3DViewport2* viewport;
    Direct3DDefaultMaterial* defaultMaterial;
    const Material* boundMaterial;
    // The primitive batch.
    uint16_t flushStamp;  // batches flushed this frame, from 1
    int32_t batchKind;
    D3DTLVERTEX* vertices;
    int32_t vertexCapacity;
    int32_t vertexCount;
    uint16_t* indices;
    int32_t indexCapacity;
    int32_t indexCount;
    int32_t lightingMode;  // 0 normal; 1 or -1 monochrome
    int32_t fullBright;
    float redScale, blueScale, greenScale;
    // Texture size limits (0 none).
    int32_t maxTextureWidth, maxTextureHeight;
    // Contexts that use the device: the last release frees it.
    int32_t users;
    EngineSystem* engine;
    DisplayDevice* display;
    uint32_t lastOptions;  // the options last sent to the device
};

// Creation and the capability queries.
EngineStatus Direct3DDeviceCreate(RenderContext* context, DisplayDevice* device);
// Drops the context's use; the last user evicts every texture and frees the
// device, and the root forgets it.
EngineStatus Direct3DDeviceDestroy(RenderContext* context);
EngineStatus Direct3DDeviceSetIdentityTransforms(RenderContext* context, Direct3DDevice* device);
EngineStatus Direct3DBeginScene(RenderContext* context);
EngineStatus Direct3DEndScene(RenderContext* context);
// Free texture memory in bytes as DirectDraw reports it, or -1.
int64_t Direct3DFreeTextureMemory(Direct3DDevice* device);
// 0 when the device enumerates an 8-bit palettised texture format, else 512.
EngineStatus Direct3DFindPalettisedFormat(EngineSystem* engine);

// The device enumerated a 4-4-4-4 texture format.
bool Direct3DHas4444Format();
// The image's index 0 is transparent on the device: flagged keyed, of a
// keyed kind, or index and alpha without a 4-4-4-4 format.
bool Direct3DImageKeyed(const TextureImage* image);

// An 8-bit texture surface of the image with the 256 colours for its
// palette (TextureImageMakeSurface8 takes the image's or the display's).
EngineStatus TextureImageMakeSurface8From(EngineSystem* engine, TextureImage* image, const PALETTEENTRY* colours);

// Texture residency.
EngineStatus Direct3DMakeResident(RenderContext* context, TextureImage* image);
void Direct3DEvictTexture(Direct3DDevice* device, DeviceTexture* texture);

// The batch, viewport and states.
EngineStatus Direct3DBatchCreate(Direct3DDevice* device);
EngineStatus Direct3DBatchFree(Direct3DDevice* device);
EngineStatus Direct3DBatchReset(Direct3DDevice* device);
EngineStatus Direct3DBatchFlush(Direct3DDevice* device);
// Room for count indices (and as many new vertices) of the kind.
EngineStatus Direct3DBatchReserve(Direct3DDevice* device, int32_t kind, int32_t count);
EngineStatus Direct3DDeviceSetViewport(Direct3DDevice* device, DisplayState* display);
// The fog colour as the device gets it: 0x00RRGGBB, scaled in the
// monochrome mode.
D3DCOLOR Direct3DFogColour(const RenderContext* context);
EngineStatus Direct3DTextureCreatePalette(EngineSystem* engine, DeviceTexture* texture, const PALETTEENTRY* colours);
EngineStatus Direct3DTextureAttachPalette(DeviceTexture* texture);

// The clears of a display device whose render context has a Direct3D
// device: colour as DisplayDeviceClear takes it (an alpha in the low byte
// paints the view translucently, 0 clears through the viewport).
EngineStatus Direct3DClear(Direct3DDevice* device, int32_t width, int32_t height, uint32_t colour);
EngineStatus Direct3DClearRect(Direct3DDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t colour);
// The device draws into another surface from now on.
EngineStatus Direct3DDeviceRetarget(RenderContext* context, IDirectDrawSurface* surface);

// The device's 32-bit colour of a material for a vertex (for tests too).
D3DCOLOR Direct3DVertexColour(const Direct3DDevice* device, const Material* material, const ClipVertex* vertex);
// The image's device texture, when it has one.
DeviceTexture* Direct3DTextureOf(const TextureImage* image);
// Appends the vertex converted for the bound material (once per batch and
// material); its batch index.
uint16_t Direct3DConvertVertex(Direct3DDevice* device, ClipVertex* vertex);
// One clockwise triangle of the batch's list, a, b, c as they are.
void Direct3DAppendTriangle(Direct3DDevice* device, ClipVertex* a, ClipVertex* b, ClipVertex* c);
// A copy from the context's pool that converts afresh; null when the pool
// is out of room.
ClipVertex* Direct3DCopyVertex(RenderContext* context, const ClipVertex* vertex);
