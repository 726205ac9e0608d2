// Clip vertices become transformed and lit vertices of the Direct3D batch,
// once per batch and material; the background's gradient fans are drawn at
// once. The emitters (d3demit.cpp) build their triangles from these.
#include <cmath>

#include "engine/d3ddev.h"
#include "engine/rcseam.h"

namespace {

struct Rgb {
    float red, green, blue;
};

// The monochrome mode turns the colour into its brightness (or its
// inverse) tinted by the channel scales.
Rgb Monochrome(const Direct3DDevice* d, Rgb c) {
    if (d->lightingMode == 0) return c;
    float e = (c.red + c.green + c.blue) * 255.0f;
    if (d->lightingMode < 0) e = 765.0f - e;
    auto scaled = [e](float scale) { return scale > 0.0f ? scale * e / 765.0f : 0.0f; };
    return {scaled(d->redScale), scaled(d->greenScale), scaled(d->blueScale)};
}

// Limited to 0-255: a colour or scale past 1 stays bright.
uint32_t Byte(float v) {
    float x = v * 255.0f;
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255u : uint32_t(x);
}

D3DCOLOR Pack(float alpha, Rgb c) {
    return Byte(alpha) << 24 | Byte(c.red) << 16 | Byte(c.green) << 8 | Byte(c.blue);
}

D3DCOLOR FogWord(const ClipVertex* v) {
    float f = v->fog < 0.0f ? 0.0f : v->fog > 1.0f ? 1.0f : v->fog;
    return uint32_t(f * 255.0f) << 24;
}

// Texture co-ordinates pulled in by half a texel at the edges of an image of
// the bound material's width (no pull with device flag 2).
void TextureCoordinates(const Direct3DDevice* d, const Material* material, const ClipVertex* v, D3DTLVERTEX* out) {
    const TextureImage* image = material ? material->image.get() : nullptr;
    if (!image || image->width < 2) {
        out->tu = v->u;
        out->tv = v->v;
        return;
    }
    float span = float(image->width - 1);
    float scale = 1.0f - 1.0f / span, offset = d->flags & kDirect3DNoHalfTexel ? 0.0f : 0.5f / span;
    out->tu = v->u * scale + offset;
    out->tv = v->v * scale + offset;
}

}  // namespace

// Appends the vertex converted for the bound material; its batch index.
uint16_t Direct3DConvertVertex(Direct3DDevice* d, ClipVertex* v) {
    const Material* material = d->boundMaterial;
    uint32_t stamp = v->flushStamp >> 16;
    uint16_t index = uint16_t(v->flushStamp & 0xFFFF);
    if (stamp == d->flushStamp && index < d->vertexCount) {
        if (v->convertedFor == material) return index;
        // The same position for another material: the colour (and the
        // texture's edge pull) anew.
        D3DTLVERTEX copy = d->vertices[index];
        copy.color = Direct3DVertexColour(d, material, v);
        TextureCoordinates(d, material, v, &copy);
        auto fresh = uint16_t(d->vertexCount++);
        d->vertices[fresh] = copy;
        v->flushStamp = uint32_t(d->flushStamp) << 16 | fresh;
        v->convertedFor = material;
        return fresh;
    }
    auto fresh = uint16_t(d->vertexCount++);
    D3DTLVERTEX& out = d->vertices[fresh];
    out.sx = v->screenX;
    out.sy = v->screenY;
    out.sz = v->depth;
    out.rhw = v->rhw;
    out.color = Direct3DVertexColour(d, material, v);
    out.specular = FogWord(v);
    TextureCoordinates(d, material, v, &out);
    v->flushStamp = uint32_t(d->flushStamp) << 16 | fresh;
    v->convertedFor = material;
    return fresh;
}

// One clockwise triangle of the batch's list, a, b, c as they are.
void Direct3DAppendTriangle(Direct3DDevice* d, ClipVertex* a, ClipVertex* b, ClipVertex* c) {
    Direct3DBatchReserve(d, kBatchList, 3);
    uint16_t ia = Direct3DConvertVertex(d, a), ib = Direct3DConvertVertex(d, b), ic = Direct3DConvertVertex(d, c);
    d->indices[d->indexCount++] = ia;
    d->indices[d->indexCount++] = ib;
    d->indices[d->indexCount++] = ic;
}

// A copy from the pool that converts afresh.
ClipVertex* Direct3DCopyVertex(RenderContext* context, const ClipVertex* v) {
    ClipVertex* copy = nullptr;
    if (RenderContextAllocClipVertex(context, &copy) != kStatusOk) return nullptr;
    *copy = *v;
    copy->flushStamp = 0;
    copy->convertedFor = nullptr;
    return copy;
}

D3DCOLOR Direct3DVertexColour(const Direct3DDevice* d, const Material* material, const ClipVertex* v) {
    if (!material) return Pack(1.0f, Monochrome(d, {1.0f, 1.0f, 1.0f}));
    const EngineColour& m = material->colour;
    Rgb c{m.red / 255.0f, m.green / 255.0f, m.blue / 255.0f};
    if (material->flags & kMaterialVertexColour)
        c = {m.red * v->red / 65025.0f, m.green * v->green / 65025.0f, m.blue * v->blue / 65025.0f};
    c = Monochrome(d, c);
    if (!d->fullBright) {
        float light = material->ambient + material->diffuse * v->light;
        if (light > 1.0f) light = 1.0f;
        c = {c.red * light, c.green * light, c.blue * light};
    }
    const MaterialDeviceState* state = material->deviceState.get();
    float alpha = state ? state->alpha : 1.0f;
    if (material->flags & kMaterialVertexAlpha) alpha = alpha * v->alpha / 255.0f;
    return Pack(alpha, c);
}

EngineStatus Direct3DDrawGradientFan(RenderContext* context, const Material* material, const ClipFan* fan,
                                     const EngineColour* from, const EngineColour* to) {
    Direct3DDevice* d = context->direct3D;
    if (!d || !fan || fan->count < 3) return kStatusOk;
    if (material) {
        if (EngineStatus st = Direct3DBindTexture(context, material, context->renderOptions & ~kOptionAntiAlias);
            st != kStatusOk)
            return st;
    } else {
        Direct3DBatchFlush(d);
    }
    int n = fan->count > kFanMaxVertices ? kFanMaxVertices : fan->count;
    D3DTLVERTEX vertices[kFanMaxVertices];
    for (int i = 0; i < n; ++i) {
        const ClipVertex* v = fan->vertices[i];
        float t = v->light;
        auto blend = [t](uint8_t a, uint8_t b) { return (a * (1.0f - t) + b * t) / 255.0f; };
        Rgb c = Monochrome(d, {blend(from->red, to->red), blend(from->green, to->green), blend(from->blue, to->blue)});
        D3DTLVERTEX& out = vertices[i];
        out.sx = v->screenX;
        out.sy = v->screenY;
        out.sz = v->depth;
        out.rhw = v->rhw;
        out.color = Pack(1.0f, c);
        out.specular = FogWord(v);
        TextureCoordinates(d, material, v, &out);
    }
    for (int k = 1; k + 1 < n; ++k) {
        D3DTLVERTEX triangle[3] = {vertices[0], vertices[k], vertices[k + 1]};
        d->device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, triangle, 3,
                                 D3DDP_WAIT | D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
    }
    d->device->SetRenderState(D3DRENDERSTATE_FLUSHBATCH, 0);
    return kStatusOk;
}
