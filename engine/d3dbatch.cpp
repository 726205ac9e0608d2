// The Direct3D primitive batch, the viewport over the back surface, the
// view and projection transforms, the render states that follow the
// context's options and fog, and the palettes of palettised textures.
#include <cstring>

#include "engine/alloc.h"
#include "engine/d3ddev.h"
#include "engine/ddtext.h"
#include "engine/rcseam.h"
#include "engine/system.h"

namespace {

// The last view and projection given to Direct3D.
D3DMATRIX g_view;
// One pair of matrices serves the whole process, not one per context, so the last call from any
// context is what they hold.
D3DMATRIX g_projection;

// Rows and columns are copied as they stand, without a transpose.
D3DMATRIX ToDirect3D(const Matrix44& m) {
    D3DMATRIX out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = m(r, c);
    return out;
}

DWORD MapBlend(uint32_t options) {
    // A field value without a case of its own, such as 0, gives plain modulation.
    switch (options & kOptionTextureBlend) {
    case 0x20: return D3DTBLEND_DECAL;
    case 0x40: return D3DTBLEND_MODULATEALPHA;
    case 0x60: return D3DTBLEND_DECALALPHA;
    default: return D3DTBLEND_MODULATE;
    }
}

void SetFogColourState(IDirect3DDevice2* device, const RenderContext* context) {
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, Direct3DFogColour(context));
}

void SetFogStates(IDirect3DDevice2* device, const RenderContext* context) {
    device->SetRenderState(D3DRENDERSTATE_FOGENABLE, context->fogDistance > 0.0f ? 1 : 0);
    SetFogColourState(device, context);
    // With table fog off, Direct3D takes the fog factor from each vertex, where it sits in the
    // alpha byte of the specular colour.
    device->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
}

// Sends its states without comparing them to the old ones, for moments when the device's state
// cannot be assumed. Direct3DSetOptions later sends only differences from lastOptions, so whatever
// is set here must agree with the value stored at the end.
void ApplyStates(const RenderContext* context, Direct3DDevice* d) {
    IDirect3DDevice2* dev = d->device;
    uint32_t options = context->renderOptions;
    bool wireFrame = context->engine && (context->engine->debugFlags & kEngineDebugWireFrame3D);
    dev->SetRenderState(D3DRENDERSTATE_SHADEMODE, options & kOptionGouraud ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    dev->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    dev->SetRenderState(D3DRENDERSTATE_FILLMODE, wireFrame ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    dev->SetRenderState(D3DRENDERSTATE_LASTPIXEL, 0);
    dev->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, options & kOptionPerspective);
    dev->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP);
    dev->SetRenderState(D3DRENDERSTATE_WRAPU, 0);
    dev->SetRenderState(D3DRENDERSTATE_WRAPV, 0);
    dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    dev->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, MapBlend(options));
    dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, options & kOptionBilinear ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
    // With depth test and depth writes off, drawing order alone decides what covers what.
    dev->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    dev->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    dev->SetRenderState(D3DRENDERSTATE_ZFUNC, 1);
    SetFogStates(dev, context);
    // What the device now has: blending on and the alpha blend, whatever
    // bits 0x10 and 0x80 say, and no edge anti-aliasing.
    d->lastOptions = (options & ~(kOptionAdditive | kOptionAntiAlias)) | kOptionBlend;
}

}  // namespace

EngineStatus Direct3DBatchCreate(Direct3DDevice* device) {
    device->vertexCapacity = kBatchVertices;
    device->indexCapacity = kBatchIndices;
    device->vertices = static_cast<D3DTLVERTEX*>(EngineMallocZeroed(kBatchVertices, sizeof(D3DTLVERTEX)));
    device->indices = static_cast<uint16_t*>(EngineMallocZeroed(kBatchIndices, sizeof(uint16_t)));
    if (!device->vertices || !device->indices) {
        // Either allocation may have failed; this gives back the other and leaves both capacities
        // at 0.
        Direct3DBatchFree(device);
        return kStatusNoMemory;
    }
    return Direct3DBatchReset(device);
}

// Vertices still waiting are dropped, not drawn; flush first if they must appear.
EngineStatus Direct3DBatchFree(Direct3DDevice* device) {
    EngineFree(device->vertices);
    EngineFree(device->indices);
    device->vertices = nullptr;
    device->indices = nullptr;
    device->vertexCapacity = device->indexCapacity = 0;
    return Direct3DBatchReset(device);
}

// Only the counters and the kind are cleared. The arrays stay allocated, and flushStamp does not
// move.
EngineStatus Direct3DBatchReset(Direct3DDevice* device) {
    device->batchKind = kBatchEmpty;
    device->vertexCount = 0;
    device->indexCount = 0;
    return kStatusOk;
}

EngineStatus Direct3DBatchFlush(Direct3DDevice* device) {
    // An empty batch makes no Direct3D call and leaves flushStamp alone.
    if (device->batchKind == kBatchEmpty || device->vertexCount == 0) return Direct3DBatchReset(device);
    DWORD type = device->batchKind == kBatchFan ? D3DPT_TRIANGLEFAN : D3DPT_TRIANGLELIST;
    device->device->DrawIndexedPrimitive(type, D3DVT_TLVERTEX, device->vertices, DWORD(device->vertexCount),
                                         device->indices, DWORD(device->indexCount),
                                         D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
    // Asks Direct3D to submit the primitives it may itself be holding back.
    device->device->SetRenderState(D3DRENDERSTATE_FLUSHBATCH, 0);
    // Clip vertices remember their converted copy by this stamp. After a flush those copies are no
    // longer in the batch, so a new stamp makes each vertex convert again.
    ++device->flushStamp;
    return Direct3DBatchReset(device);
}

// Makes room for count vertices and count indices of one kind, flushing first if they do not fit
// or another kind is waiting. The counters do not move here; the caller advances them as it fills
// the arrays. The count must fit an empty batch, since the result is kStatusOk either way. With a
// vertex capacity of 1000, an index count of 998 and a count of 3, 998 is above 997 and the batch
// is flushed.
EngineStatus Direct3DBatchReserve(Direct3DDevice* device, int32_t kind, int32_t count) {
    // Beyond the room test of old, the vertices and indices must both fit.
    bool full = device->indexCount > device->vertexCapacity - count ||
                device->vertexCount + count > device->vertexCapacity ||
                device->indexCount + count > device->indexCapacity;
    if (full || (device->batchKind != kind && device->batchKind != kBatchEmpty)) Direct3DBatchFlush(device);
    device->batchKind = kind;
    return kStatusOk;
}

EngineStatus Direct3DDeviceSetViewport(Direct3DDevice* device, DisplayState* display) {
    DDSURFACEDESC desc{};
    // DirectDraw requires the structure's size to be filled in before the call.
    desc.dwSize = sizeof desc;
    if (!display || !display->back || display->back->GetSurfaceDesc(&desc) != DD_OK) return kStatusViewportFailed;
    D3DVIEWPORT2 v{};
    v.dwSize = sizeof v;
    v.dwWidth = desc.dwWidth;
    v.dwHeight = desc.dwHeight;
    // The clip rectangle starts at 0, 0 and has the surface's size, so its units are pixels; depth
    // runs from 0 to 1.
    v.dvClipWidth = float(desc.dwWidth);
    v.dvClipHeight = float(desc.dwHeight);
    v.dvMaxZ = 1.0f;
    if (device->viewport->SetViewport2(&v) != DD_OK) return kStatusViewportFailed;
    device->device->SetCurrentViewport(device->viewport);
    return kStatusOk;
}

// The batch holds vertices that are already transformed, which Direct3D does not pass through
// these matrices. A failure returns at once, with the earlier matrices already set and the render
// states not applied.
EngineStatus Direct3DDeviceSetIdentityTransforms(RenderContext* context, Direct3DDevice* device) {
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    for (DWORD state : {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_VIEW, D3DTRANSFORMSTATE_PROJECTION}) {
        HRESULT hr = device->device->SetTransform(state, &identity);
        if (hr != DD_OK) {
            EngineDebugPrint(device, "setting world matrix\n%s", DisplayErrorText(hr));
            return kStatusDirect3DFailed;
        }
    }
    ApplyStates(context, device);
    return kStatusOk;
}

EngineStatus Direct3DDeviceApplyRenderStates(RenderContext* context) {
    if (context->direct3D) ApplyStates(context, context->direct3D);
    return kStatusOk;
}

// Does not flush the batch: vertices already waiting will be drawn with the new states unless the
// caller flushes first. Without a device nothing is stored, renderOptions included.
EngineStatus Direct3DSetOptions(RenderContext* context, uint32_t options) {
    Direct3DDevice* d = context->direct3D;
    if (!d) return kStatusOk;
    IDirect3DDevice2* dev = d->device;
    // The comparison is with what the device has, not with renderOptions. After ApplyStates,
    // lastOptions lacks the additive bit, so options that contain it still cause the blend factors
    // to be sent.
    uint32_t changed = options ^ d->lastOptions;
    if (changed & kOptionGouraud)
        dev->SetRenderState(D3DRENDERSTATE_SHADEMODE, options & kOptionGouraud ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    if (changed & kOptionPerspective) dev->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, options & kOptionPerspective ? 1 : 0);
    if (changed & kOptionBilinear)
        dev->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, options & kOptionBilinear ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
    if (changed & kOptionAntiAlias) dev->SetRenderState(D3DRENDERSTATE_ANTIALIAS, options & kOptionAntiAlias ? 1 : 0);
    if (changed & kOptionBlend) dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, options & kOptionBlend ? 1 : 0);
    if (changed & kOptionTextureBlend) dev->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, MapBlend(options));
    if (changed & kOptionAdditive) {
        bool additive = options & kOptionAdditive;
        dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, additive ? D3DBLEND_INVSRCCOLOR : D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    }
    d->lastOptions = options;
    context->renderOptions = options;
    return kStatusOk;
}

D3DCOLOR Direct3DFogColour(const RenderContext* context) {
    const EngineColour& c = context->fogColour;
    uint32_t r = c.red, g = c.green, b = c.blue;
    const Direct3DDevice* d = context->direct3D;
    // The scales apply only while a lighting mode is on; otherwise the fog colour goes out
    // unchanged.
    if (d && d->lightingMode != 0) {
        // A scale past 1 saturates the channel.
        auto scaled = [](uint32_t channel, float scale) {
            float x = float(channel) * scale;
            // Written as a negated test so that a scale that is not a number gives 0, as a
            // negative one does. A channel of 200 at scale 1.5 would be 300 and becomes 255.
            return !(x > 0.0f) ? 0u : x >= 255.0f ? 255u : uint32_t(x);
        };
        r = scaled(r, d->redScale);
        g = scaled(g, d->greenScale);
        b = scaled(b, d->blueScale);
    }
    // The top byte stays 0; only red, green and blue are packed.
    return r << 16 | g << 8 | b;
}

EngineStatus Direct3DDeviceSetFogColour(RenderContext* context) {
    if (context->direct3D) SetFogColourState(context->direct3D->device, context);
    return kStatusOk;
}

EngineStatus Direct3DDeviceSetFogStates(RenderContext* context) {
    if (context->direct3D) SetFogStates(context->direct3D->device, context);
    return kStatusOk;
}

EngineStatus Direct3DDeviceFrameHook(RenderContext*) { return kStatusOk; }

EngineStatus Direct3DDeviceSetView(RenderContext* context, const Matrix44* view) {
    // The copy is updated even when the context has no device to receive it.
    g_view = ToDirect3D(*view);
    if (context->direct3D) context->direct3D->device->SetTransform(D3DTRANSFORMSTATE_VIEW, &g_view);
    return kStatusOk;
}

EngineStatus Direct3DDeviceSetProjection(RenderContext* context, const Matrix44* projection) {
    g_projection = ToDirect3D(*projection);
    if (context->direct3D) context->direct3D->device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &g_projection);
    return kStatusOk;
}

namespace {

// The device's own material as the background of the viewport, in the
// colour's red, green and blue.
HRESULT SetBackground(Direct3DDevice* device, uint32_t colour, const char** step) {
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    // Red is the top byte and the lowest byte is not used here: 0xFF800000 gives red 1.0, green
    // about 0.5 and blue 0.
    float r = float(colour >> 24) / 255.0f, g = float((colour >> 16) & 0xFF) / 255.0f, b = float((colour >> 8) & 0xFF) / 255.0f;
    m.diffuse = {r, g, b, 1.0f};
    m.ambient = {r, g, b, 0.0f};
    m.dwRampSize = 1;
    *step = "setting material\n%s";
    HRESULT hr = device->defaultMaterial->material->SetMaterial(&m);
    if (hr != DD_OK) return hr;
    *step = "setting background\n%s";
    return device->viewport->SetBackground(device->defaultMaterial->handle);
}

}  // namespace

// The low byte of the colour chooses the method. Above 0, two triangles are blended over the
// picture with that alpha; at 0, the area is filled outright through the viewport's background.
// Neither way flushes the batch, so triangles still waiting there land on top of the cleared area.
EngineStatus Direct3DClear(Direct3DDevice* device, int32_t width, int32_t height, uint32_t colour) {
    IDirect3DDevice2* dev = device->device;
    uint32_t alpha = colour & 0xFF;
    if (alpha > 0) {
        DWORD texture = 0;
        // The current texture handle is saved and put back after drawing, so the clear leaves the
        // texture selection as it found it.
        dev->GetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, &texture);
        dev->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        dev->SetRenderState(D3DRENDERSTATE_MONOENABLE, 0);
        // Moves alpha from the lowest byte to the highest, as Direct3D wants it: 0x11223380
        // becomes 0x80112233.
        D3DCOLOR c = alpha << 24 | (colour >> 24) << 16 | ((colour >> 16) & 0xFF) << 8 | ((colour >> 8) & 0xFF);
        float w = float(width), h = float(height);
        // The specular alpha of 0xFF means no fog, so the clear colour is not mixed with the fog
        // colour. The two triangles share the diagonal from the top left to the bottom right
        // corner.
        D3DTLVERTEX first[3] = {{0, 0, 0, 0, c, 0xFF000000, 0, 0}, {w, 0, 0, 0, c, 0xFF000000, 0, 0},
                                {w, h, 0, 0, c, 0xFF000000, 0, 0}};
        D3DTLVERTEX second[3] = {{0, 0, 0, 0, c, 0xFF000000, 0, 0}, {w, h, 0, 0, c, 0xFF000000, 0, 0},
                                 {0, h, 0, 0, c, 0xFF000000, 0, 0}};
        constexpr DWORD flags = D3DDP_WAIT | D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS;
        dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, first, 3, flags);
        dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, second, 3, flags);
        dev->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, texture);
    } else {
        const char* step = nullptr;
        SetBackground(device, colour, &step);
        D3DRECT r{0, 0, width, height};
        HRESULT hr = device->viewport->Clear(1, &r, D3DCLEAR_TARGET);
        if (hr != DD_OK) {
            EngineDebugPrint(device, "clearing fb\n%s", DisplayErrorText(hr));
            return kStatusViewportFailed;
        }
    }
    dev->SetRenderState(D3DRENDERSTATE_FLUSHBATCH, 0);
    return kStatusOk;
}

EngineStatus Direct3DClearRect(Direct3DDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t colour) {
    // The size must shrink before the origin is set to 0: x -10 with width 50 becomes x 0 with
    // width 40.
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    const char* step = nullptr;
    HRESULT hr = SetBackground(device, colour, &step);
    if (hr == DD_OK) {
        D3DRECT r{x, y, x + width, y + height};
        step = "clearing region\n%s";
        // A rectangle with nothing left after that cut counts as success and clears nothing.
        hr = width > 0 && height > 0 ? device->viewport->Clear(1, &r, D3DCLEAR_TARGET) : DD_OK;
    }
    if (hr != DD_OK) {
        EngineDebugPrint(device, step, DisplayErrorText(hr));
        return kStatusViewportFailed;
    }
    device->device->SetRenderState(D3DRENDERSTATE_FLUSHBATCH, 0);
    return kStatusOk;
}

EngineStatus Direct3DDeviceRetarget(RenderContext* context, IDirectDrawSurface* surface) {
    Direct3DDevice* d = context->direct3D;
    if (!d) return kStatusOk;
    d->device->SetRenderTarget(surface, 0);
    // Texture handles are obtained per device, so after the change of target each resident texture
    // with a video copy is asked for its handle again. One whose request fails keeps the handle it
    // had.
    for (DeviceTexture* t = d->resident; t; t = t->residentNext) {
        D3DTEXTUREHANDLE handle = 0;
        if (t->videoTexture && static_cast<IDirect3DTexture2*>(t->videoTexture)->GetHandle(d->device, &handle) == DD_OK)
            t->handle = handle;
    }
    // Sends the states in full, so that the device and lastOptions agree again whatever the change
    // of target did.
    ApplyStates(context, d);
    return kStatusOk;
}

EngineStatus Direct3DTextureCreatePalette(EngineSystem* engine, DeviceTexture* texture, const PALETTEENTRY* colours) {
    const DisplayState* display = engine ? engine->primaryDisplay : nullptr;
    if (!display || !display->directDraw || !texture->surface) return kStatusSurfaceFailed;
    PALETTEENTRY entries[256];
    // CreatePalette takes a pointer to writable entries, hence the local copy. The caller must
    // supply 256 colours, as that many are read regardless of how many the texture uses.
    std::memcpy(entries, colours, sizeof entries);
    if (display->directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256, entries,
                                           &texture->palette, nullptr) != DD_OK) {
        texture->palette = nullptr;
        return kStatusSurfaceFailed;
    }
    // If attaching fails, the new palette still stays in texture->palette.
    return texture->surface->SetPalette(texture->palette) == DD_OK ? kStatusOk : kStatusSurfaceFailed;
}

// Gives the video copy the palette that Direct3DTextureCreatePalette made, so that call has to
// come first; without a palette this succeeds and does nothing.
EngineStatus Direct3DTextureAttachPalette(DeviceTexture* texture) {
    if (!texture->palette) return kStatusOk;  // a texture of RGB texels has none
    if (!texture->videoSurface) return kStatusSurfaceFailed;
    HRESULT hr = texture->videoSurface->SetPalette(texture->palette);
    if (hr != DD_OK) {
        DisplayErrorText(hr);
        return kStatusSurfaceFailed;
    }
    return kStatusOk;
}
