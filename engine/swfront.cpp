// Object and terrain triangles on the software path: clip vertices become
// raster vertices (once per frame and texture), and every triangle reaches
// its affine filler split small enough to look perspective-correct.
#include <algorithm>
#include <cmath>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/swprim.h"
#include "engine/system.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "engine/twalk.h"

namespace {

// Edges longer than 60 pixels split; so do edges over about 12 pixels
// whose ends' depths differ by more than 0.45 : 0.55.
constexpr int64_t kSplitLength = 3686400;
// Both limits are squared lengths in 1/32-pixel units, as RasterDistanceSquared returns them. 60
// pixels are 1920 units, and 1920 squared is 3686400; the root of 150000 is about 387 units, or
// 12.1 pixels.
constexpr int64_t kAffineLength = 150000;
// Ends of equal depth give a ratio of 0.5, and walking the edge the other way turns t into 1 - t,
// so the two limits must stay symmetric around 0.5. Depth values 1.0 and 1.2 give 0.545 and pass;
// 1.0 and 1.3 give 0.565 and split.
constexpr float kRatioLow = 0.45f;
constexpr float kRatioHigh = 0.55f;
// Deeper than any split of a triangle within reach of the target needs.
constexpr int kMaxSplitDepth = 16;
// Known lengths of 1 never split.
constexpr int64_t kNeverSplit = 1;

bool Sixteen(const RenderContext* context) { return context->device->pixelClass == kPixelTrueColour; }

// A context without an engine counts as not wire frame. Callers answer wire frame by clearing the
// filler, so conversion and triangle counting go on while nothing is filled.
bool WireFrame(const RenderContext* context) {
    return context->engine && (context->engine->debugFlags & kEngineDebugWireFrame);
}

// A screen position the fillers can take: finite and no more than one
// target's size outside the target. Clipping never makes another.
bool OnScreen(const RenderContext* context, const ClipVertex* v) {
    const RasterTarget& t = context->device->target;
    // Screen positions are in 1/32 pixel: a target 640 pixels wide gives w = 20480 and accepts x
    // from -20480 to 40960.
    float w = float(t.width) * 32.0f, h = float(t.height) * 32.0f;
    // Written as a test for acceptance, because a NaN fails each comparison and is refused here
    // before TruncateToInt sees it.
    return v->screenX >= -w && v->screenX <= 2.0f * w && v->screenY >= -h && v->screenY <= 2.0f * h;
}

bool TriangleOnScreen(const RenderContext* context, ClipVertex* const* list) {
    return OnScreen(context, list[0]) && OnScreen(context, list[1]) && OnScreen(context, list[2]);
}

// Outside one edge of the view together, or one of them behind the eye.
bool Rejected(uint32_t f0, uint32_t f1, uint32_t f2) {
    // The AND keeps a plane bit only if all three vertices are outside that same plane, so a
    // triangle that straddles an edge of the view passes. The OR refuses a triangle for a single
    // vertex with kOutNear.
    return (f0 & f1 & f2 & kOutViewPlanes) || ((f0 | f1 | f2) & kOutNear);
}

// The reference holds only until the next allocation, which can move the array; take it again or
// copy the vertex across an allocation.
RasterVertex& Raster(RenderContext* context, int32_t index) { return context->rasterVertices[index]; }

// Converted this frame: a mark left from before the array was emptied
// names no raster vertex.
bool Converted(const RenderContext* context, const ClipVertex* v) {
    return v->convertedMark && v->rasterIndex < context->rasterCount;
}

// Object coordinates run from the centre of the first texel to the centre of the last, in 1/32
// texel. With a width of 64, u = 0 gives 16 and u = 1 gives 63.5 * 32 = 2032, so neither end
// reaches past the image.
void SetObjectUV(RasterVertex& r, const TextureImage* texture, const ClipVertex* v) {
    if (!texture) {
        r.u = r.v = 0.5f;
        return;
    }
    r.u = (float(texture->width - 1) * v->u + 0.5f) * 32.0f;
    r.v = (float(texture->height - 1) * v->v + 0.5f) * 32.0f;
}

// A fresh raster vertex with the position, 1/w and the cache set; -1 when
// none can be made.
int32_t NewRaster(RenderContext* context, ClipVertex* v, const TextureImage* texture) {
    int32_t index = RenderContextAllocVertex(context);
    if (index < 0) return -1;
    // Fetched after the allocation, for the reason given at Raster.
    RasterVertex& r = Raster(context, index);
    r.x = TruncateToInt(v->screenX);
    r.y = TruncateToInt(v->screenY);
    // 1/w changes linearly across the screen, which is what lets Midpoint average q and weight the
    // other values by it.
    r.q = v->rhw;
    v->convertedMark = 1;
    v->rasterIndex = uint16_t(index);
    // Remembers which image the texture coordinates will be made for; a later triangle with
    // another image compares against it and remakes them.
    v->rasterTexture = texture;
    return index;
}

// Gives the index of the raster vertex for v, or -1 when none can be allocated. A vertex that is
// already converted keeps its position, shade and opacity from the first conversion; at most its
// texture coordinates are made again.
int32_t ObjectVertexToRaster(RenderContext* context, const Material* material, ClipVertex* v, uint32_t flags,
                             bool sixteen) {
    const TextureImage* texture = material->image.get();
    if (Converted(context, v)) {
        if (!texture || texture == v->rasterTexture) return v->rasterIndex;
        // The coordinates are replaced in place. SoftwareTriangle fills from copies before it
        // returns, so triangles it has already drawn with the former image no longer need the old
        // ones.
        v->rasterTexture = texture;
        SetObjectUV(Raster(context, v->rasterIndex), texture, v);
        return v->rasterIndex;
    }
    int32_t index = NewRaster(context, v, texture);
    if (index < 0) return -1;
    RasterVertex& r = Raster(context, index);
    r.opacity = float(v->alpha) * 32.0f;
    SetObjectUV(r, texture, v);
    float range = float(context->lightRange);
    float shade;
    // Fog takes precedence over light: a vertex with both flags gets the fog shade, matching the
    // order in EffectiveMode and TerrainFiller.
    if (flags & kClipFogged) {
        shade = (1.0f - v->fog) * range;
    } else if (!sixteen) {
        // The 8-bit path uses the vertex light directly, whether or not kClipLit is set; the
        // material's diffuse and ambient enter only in the 16-bit branch below.
        shade = v->light * range;
    } else if (flags & kClipLit) {
        shade = (material->diffuse * v->light + material->ambient) * range;
    } else {
        // Neither lit nor fogged: the colour as it stands.
        shade = range;
    }
    // Diffuse plus ambient can exceed 1: diffuse 0.8, light 1 and ambient 0.4 give 1.2 times the
    // range, which is cut back to the range. The offset of 16 comes after the limit, so the stored
    // shade can reach range + 16.
    if (shade > range) shade = range;
    r.shade = shade + 16.0f;
    return index;
}

// Converts the three vertices and then makes sure the filler matches the material and mode, so
// that SoftwareTriangle can read context->currentFiller afterwards. On failure the vertices
// converted so far remain converted and can be reused.
EngineStatus PrepareTriangle(RenderContext* context, TerrainScene* scene, const Material* material,
                             ClipVertex** triangle, int32_t* indices, uint32_t flags, bool sixteen) {
    for (int i = 0; i < 3; ++i) {
        indices[i] = ObjectVertexToRaster(context, material, triangle[i], flags, sixteen);
        if (indices[i] < 0) return kStatusNoMemory;
    }
    uint32_t mode = EffectiveMode(material->flags, flags);
    // Selection is skipped while material and mode stay the same, so runs of triangles of one
    // material pay for it once. The mode has to be compared too, since light and fog flags can
    // differ between triangles of one material.
    if (material != context->fillerState.material || mode != context->fillerState.mode) {
        if (sixteen) {
            SelectFiller16(context, scene, material, mode);
        } else {
            SelectFiller8(context, scene, material, mode);
        }
    }
    return kStatusOk;
}

// ---- subdivision ----------------------------------------------------------------------

struct Splitter {
    RenderContext* context;
    // Borrowed pointers: the splitter lives on the stack of RasterSubdivideTriangle and must not
    // outlast that call.
    const FillerArgs* args;
    const RasterTarget* target;

    void Fill(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) const {
        if (args->filler) args->filler(&a, &b, &c, target, args->texels, args->table, args->extra);
    }

    // The depth ratio of the edge P-Q toward Q.
    static float Ratio(const RasterVertex& p, const RasterVertex& q) { return q.q / (p.q + q.q); }

    // Long edges split whatever their depths, short ones never do, and only those between are
    // judged by depth ratio. A length of kNeverSplit falls under the short limit. If both q are
    // zero the ratio is NaN, both comparisons fail and the edge stays whole.
    static bool NeedsSplit(const RasterVertex& p, const RasterVertex& q, int64_t length) {
        if (length > kSplitLength) return true;
        if (length <= kAffineLength) return false;
        float t = Ratio(p, q);
        return t < kRatioLow || t > kRatioHigh;
    }

    // Interpolates with perspective at the middle of the screen edge. With q = 1 at P and 3 at Q,
    // t is 0.75, so u is a quarter of P's plus three quarters of Q's: the nearer end weighs more.
    // Plain halves would bring back the affine error that splitting is meant to remove.
    static RasterVertex Midpoint(const RasterVertex& p, const RasterVertex& q) {
        float t = Ratio(p, q);
        if (!std::isfinite(t)) t = 0.5f;
        float s = 1.0f - t;
        RasterVertex m;
        // The sum does not depend on the order of the ends, so a neighbouring triangle that walks
        // the edge the other way gets the same midpoint position. It is taken in 64 bits so that
        // two large coordinates cannot overflow.
        m.x = int32_t((int64_t{p.x} + q.x) >> 1);
        m.y = int32_t((int64_t{p.y} + q.y) >> 1);
        m.q = (p.q + q.q) * 0.5f;
        m.u = s * p.u + t * q.u;
        m.v = s * p.v + t * q.v;
        m.shade = s * p.shade + t * q.shade;
        m.opacity = s * p.opacity + t * q.opacity;
        return m;
    }

    // Recurses until no edge needs a split, then fills. The arguments ab, bc and ca are squared
    // edge lengths, where 0 means not yet known and is measured here. Each child keeps the
    // parent's winding, which the fillers depend on.
    void Split(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int64_t ab, int64_t bc,
               int64_t ca, int depth) const {
        if (ab == 0) ab = RasterDistanceSquared(&a, &b);
        if (bc == 0) bc = RasterDistanceSquared(&b, &c);
        if (ca == 0) ca = RasterDistanceSquared(&c, &a);
        bool splitAB = false, splitBC = false, splitCA = false;
        // At the depth limit the three flags stay false, so the triangle is filled as it is and
        // the recursion ends even if an edge is still long.
        if (depth < kMaxSplitDepth) {
            splitAB = NeedsSplit(a, b, ab);
            splitBC = NeedsSplit(b, c, bc);
            splitCA = NeedsSplit(c, a, ca);
        }
        if (!splitAB && !splitBC && !splitCA) {
            Fill(a, b, c);
            return;
        }
        int next = depth + 1;
        RasterVertex mAB{}, mBC{}, mCA{};
        if (splitAB) mAB = Midpoint(a, b);
        if (splitBC) mBC = Midpoint(b, c);
        if (splitCA) mCA = Midpoint(c, a);
        // Half an edge has a quarter of its squared length: 100 pixels are 10240000, and each half
        // of 50 pixels is 2560000. This saves measuring the halves again; the rounding of the
        // midpoint makes no difference that matters to the thresholds.
        int64_t hAB = ab >> 2, hBC = bc >> 2, hCA = ca >> 2;

        if (splitAB && splitBC && splitCA) {
            // Three corner triangles and the one between the midpoints. The inner edges are new,
            // so their lengths are passed as 0.
            Split(a, mAB, mCA, hAB, 0, hCA, next);
            Split(mAB, b, mBC, hAB, hBC, 0, next);
            Split(mCA, mBC, c, 0, hBC, hCA, next);
            Split(mAB, mBC, mCA, 0, 0, 0, next);
        } else if (splitAB && splitBC) {
            Split(mAB, b, mBC, hAB, hBC, 0, next);
            // Cutting off the corner at b leaves the quad a, mAB, mBC, c. It is divided along its
            // shorter diagonal, which avoids slivers; the two cases below do the same with their
            // own quads.
            if (RasterDistanceSquared(&mAB, &c) >= RasterDistanceSquared(&mBC, &a)) {
                Split(a, mBC, c, 0, hBC, ca, next);
                Split(a, mAB, mBC, hAB, 0, 0, next);
            } else {
                Split(a, mAB, c, hAB, 0, ca, next);
                Split(mAB, mBC, c, 0, hBC, 0, next);
            }
        } else if (splitAB && splitCA) {
            Split(a, mAB, mCA, hAB, 0, hCA, next);
            if (RasterDistanceSquared(&mCA, &b) < RasterDistanceSquared(&mAB, &c)) {
                Split(mCA, b, c, 0, bc, hCA, next);
                Split(mCA, mAB, b, 0, hAB, 0, next);
            } else {
                Split(mAB, b, c, hAB, bc, 0, next);
                Split(mAB, c, mCA, 0, hCA, 0, next);
            }
        } else if (splitBC && splitCA) {
            Split(mCA, mBC, c, 0, hBC, hCA, next);
            if (RasterDistanceSquared(&mCA, &b) < RasterDistanceSquared(&mBC, &a)) {
                Split(a, b, mCA, ab, 0, hCA, next);
                Split(mCA, b, mBC, 0, hBC, 0, next);
            } else {
                Split(a, b, mBC, ab, hBC, 0, next);
                Split(a, mBC, mCA, 0, 0, hCA, next);
            }
        } else if (splitAB) {
            // With one split edge the cut runs from its midpoint to the opposite corner. The
            // untouched edges hand their known lengths on, and only the cut itself is measured.
            Split(a, mAB, c, hAB, 0, ca, next);
            Split(mAB, b, c, hAB, bc, 0, next);
        } else if (splitBC) {
            Split(a, b, mBC, ab, hBC, 0, next);
            Split(a, mBC, c, 0, hBC, ca, next);
        } else {
            Split(a, b, mCA, ab, 0, hCA, next);
            Split(mCA, b, c, 0, bc, hCA, next);
        }
    }
};

// The terrain fillers and their words for a fan's flags.
FillerArgs TerrainFiller(const RenderContext* context, uint32_t fanFlags) {
    // Cleared first, so that the table stays null for a fan that is neither lit nor fogged, and
    // extra stays null on the 8-bit path. The device must exist: RasterDrawFan checks it before
    // calling.
    FillerArgs args{};
    args.filler = context->litFiller;
    if (fanFlags & kClipFogged) {
        args.table = context->fogTable;
    } else if (fanFlags & kClipLit) {
        args.table = context->lightTable;
    } else {
        args.filler = context->unlitFiller;
    }
    const TextureImage* texture = context->currentTexture;
    args.texels = texture && texture->pixels ? texture->pixels->data : nullptr;
    if (Sixteen(context)) args.extra = context->device->pixelLookup;
    // A lit member without its table, or any member without texels, would
    // read nothing it was made for.
    if (!args.texels || ((fanFlags & (kClipFogged | kClipLit)) && !args.table) || WireFrame(context))
        args.filler = nullptr;
    return args;
}

}  // namespace

// Fog adds its bit to the material's mode, and light leaves the mode alone. With neither, shading
// 2 becomes 1, 4 becomes 3 and 9 becomes 7, other values stay, and the bits outside kModeMask are
// kept.
uint32_t EffectiveMode(uint32_t materialFlags, uint32_t vertexFlags) {
    if (vertexFlags & kClipFogged) return materialFlags | kModeFogged;
    if (vertexFlags & kClipLit) return materialFlags;
    uint32_t shading = materialFlags & kModeMask;
    uint32_t unlit = shading == 2 ? 1 : shading == 4 ? 3 : shading == 9 ? 7 : shading;
    return (materialFlags & ~kModeMask) | unlit;
}

int32_t ObjectVertexToRaster16(RenderContext* context, const Material* material, ClipVertex* vertex, uint32_t flags) {
    return ObjectVertexToRaster(context, material, vertex, flags, true);
}

int32_t ObjectVertexToRaster8(RenderContext* context, const Material* material, ClipVertex* vertex, uint32_t flags) {
    return ObjectVertexToRaster(context, material, vertex, flags, false);
}

// Unlike the object version, a change of texture remakes opacity and shade along with the texture
// coordinates; only position and 1/w are kept. The texture comes from context->currentTexture, so
// the page's texture must be selected first.
int32_t TerrainVertexToRaster(RenderContext* context, TerrainScene* scene, ClipVertex* v, uint32_t flags) {
    const TextureImage* texture = context->currentTexture;
    bool converted = Converted(context, v);
    if (converted && (!texture || texture == v->rasterTexture)) return v->rasterIndex;
    int32_t index = converted ? int32_t(v->rasterIndex) : NewRaster(context, v, texture);
    if (index < 0) return -1;
    v->rasterTexture = texture;
    RasterVertex& r = Raster(context, index);
    // The page spans the whole image, so that every texture level of a page
    // puts a texel boundary at the same place on the ground (a smaller level
    // is the larger one halved); the far edge stays 1/32 texel inside the
    // last texel instead of wrapping to the first.
    float width = texture ? float(texture->width) * 32.0f - 1.0f : 0.0f;
    // 256 texels give 8191, so v = 1 lands 31/32 into texel 255. Without a texture the coordinates
    // become 0.
    float height = texture ? float(texture->height) * 32.0f - 1.0f : 0.0f;
    r.u = width * v->u;
    r.v = height * v->v;
    r.opacity = float(v->alpha);
    float range = float(context->lightRange);
    float shade = 0.0f;
    if (flags & kClipFogged) {
        shade = (1.0f - v->fog) * range;
    } else if (flags & kClipLit) {
        float level = scene ? scene->lightLevel2 : 1.0f;
        // On 16-bit targets half the range is a floor that light adds to: light 0.5 at level 1
        // gives three quarters of the range, where the 8-bit path gives half.
        shade = Sixteen(context) ? range * 0.5f + v->light * level * range * 0.5f : v->light * range;
    }
    if (shade > range) shade = range;
    r.shade = shade + 16.0f;
    return index;
}

EngineStatus PrepareTriangle16(RenderContext* context, TerrainScene* scene, const Material* material,
                               ClipVertex** triangle, int32_t* indices, uint32_t flags) {
    return PrepareTriangle(context, scene, material, triangle, indices, flags, true);
}

EngineStatus PrepareTriangle8(RenderContext* context, TerrainScene* scene, const Material* material,
                              ClipVertex** triangle, int32_t* indices, uint32_t flags) {
    return PrepareTriangle(context, scene, material, triangle, indices, flags, false);
}

// The result is in squared 1/32 pixels, the unit of the split limits: points 32 pixels apart give
// 1024 squared, or 1048576.
int64_t RasterDistanceSquared(const RasterVertex* a, const RasterVertex* b) {
    // Limited so that the sum stays in 64 bits for any two positions.
    constexpr int64_t kLimit = INT32_MAX;
    int64_t dx = std::clamp(int64_t{b->x} - a->x, -kLimit, kLimit);
    int64_t dy = std::clamp(int64_t{b->y} - a->y, -kLimit, kLimit);
    return dx * dx + dy * dy;
}

// For each edge the caller passes 0 to have it measured or kNeverSplit to keep it whole. Without a
// filler there is nothing to draw, so the recursion is not started.
void RasterSubdivideTriangle(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c,
                             RenderContext* context, const FillerArgs* args, int64_t ab, int64_t bc, int64_t ca) {
    if (!args->filler || !context->device) return;
    Splitter splitter{context, args, &context->device->target};
    splitter.Split(*a, *b, *c, ab, bc, ca, 0);
}

EngineStatus RasterDrawFan(RenderContext* context, TerrainScene*, uint32_t fanFlags, const int32_t* indices,
                           int count) {
    if (count < 3 || !context->device) return kStatusOk;
    FillerArgs args = TerrainFiller(context, fanFlags);
    // Without the perspective option the three edges are passed as never splitting, and each fan
    // triangle goes to the filler in one affine piece.
    int64_t length = (context->renderOptions & kOptionPerspective) ? 0 : kNeverSplit;
    // Vertex 0 is shared by the fan's triangles: four indices draw 0, 1, 2 and then 0, 2, 3, which
    // is count - 2 triangles.
    for (int k = 2; k < count; ++k) {
        // Copies: no vertex reference outlives a growth of the array.
        RasterVertex centre = Raster(context, indices[0]), previous = Raster(context, indices[k - 1]),
                     current = Raster(context, indices[k]);
        RasterSubdivideTriangle(&centre, &previous, &current, context, &args, length, length, length);
    }
    context->terrainTriangles += uint32_t(count - 2);
    return kStatusOk;
}

EngineStatus SoftwareTriangle(RenderContext* context, TerrainScene* scene, const Material* material,
                              ClipVertex** list) {
    if (!list || !material || !context->device) return kStatusOk;
    uint32_t f0 = list[0]->flags, f1 = list[1]->flags, f2 = list[2]->flags;
    // Both tests come before conversion, so a refused triangle takes no raster vertices and leaves
    // the selected filler alone.
    if (Rejected(f0, f1, f2) || !TriangleOnScreen(context, list)) return kStatusOk;
    // The union decides for the whole triangle: one fogged vertex makes all three take the fog
    // branch.
    uint32_t flags = f0 | f1 | f2;
    int32_t indices[3];
    EngineStatus status = Sixteen(context) ? PrepareTriangle16(context, scene, material, list, indices, flags)
                                           : PrepareTriangle8(context, scene, material, list, indices, flags);
    if (status != kStatusOk) return status;
    // A copy, so that clearing the filler for wire frame does not disturb the selection that later
    // triangles reuse.
    FillerArgs args = context->currentFiller;
    if (WireFrame(context)) args.filler = nullptr;
    bool split = (context->renderOptions & kOptionPerspective) && (context->renderOptions & kOptionPrimitiveState);
    int64_t length = split ? 0 : kNeverSplit;
    // Reversed: an object triangle fills when its own order runs
    // counter-clockwise on the screen.
    RasterVertex a = Raster(context, indices[2]), b = Raster(context, indices[1]), c = Raster(context, indices[0]);
    RasterSubdivideTriangle(&a, &b, &c, context, &args, length, length, length);
    ++context->objectTriangles;
    return kStatusOk;
}

// The cross product of the two edges from vertex 0, with y running down the screen. (0,0), (32,0),
// (0,32) gives 1024 and faces the viewer: clockwise on the screen. A triangle without area gives 0
// and does not face.
bool TerrainTriangleFacesViewer(ClipVertex* const* t) {
    float ax = t[0]->screenX, ay = t[0]->screenY;
    return (t[1]->screenX - ax) * (t[2]->screenY - ay) - (t[1]->screenY - ay) * (t[2]->screenX - ax) > 0.0f;
}

// One facing triangle is enough for the whole fan. A mirrored fan is walked backwards around
// vertex 0: with five vertices the first triangle is 0, 4, 3 instead of 0, 1, 2. Fewer than three
// vertices give false.
bool TerrainFanFacesViewer(const TerrainCellFan* fan, bool mirrored) {
    int32_t n = fan->count;
    for (int32_t k = 1; k + 1 < n; ++k) {
        ClipVertex* triangle[3] = {fan->vertices[0], fan->vertices[mirrored ? n - k : k],
                                   fan->vertices[mirrored ? n - k - 1 : k + 1]};
        if (TerrainTriangleFacesViewer(triangle)) return true;
    }
    return false;
}

EngineStatus SoftwareTerrainCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    // Added before the tests below, so culled cells are counted too.
    context->cellStatistics += 2;
    if (!cursor->page || (cursor->page->flags & kPageCulled)) return kStatusOk;
    TerrainCellFan fan;
    if (EngineStatus status = TerrainBuildCellFan(context, scene, cursor, &fan)) return status;
    if (fan.flags & kFanCulled) return kStatusOk;
    // A fan with a vertex outside a view plane is handed over here; the code below draws whole,
    // unclipped fans.
    if (fan.flags & kOutViewPlanes) return TerrainDrawCellFan(context, scene, cursor, &fan);
    // Must come before the conversions below, which compute texture coordinates from the current
    // texture's size.
    if (EngineStatus status = TerrainSelectPageTexture(context, scene, cursor)) return status;
    const auto* texture = static_cast<const TextureImage*>(cursor->texture);
    if (!texture || (texture->format & kImageHidden) || !context->device) return kStatusOk;
    for (int32_t i = 0; i < fan.count; ++i)
        if (!OnScreen(context, fan.vertices[i])) return kStatusOk;
    int32_t indices[kFanMax];
    indices[0] = TerrainVertexToRaster(context, scene, fan.vertices[0], fan.flags);
    if (indices[0] < 0) return kStatusNoMemory;
    bool mirrored = cursor->windingReversed;
    if (!TerrainFanFacesViewer(&fan, mirrored)) {
        fan.flags |= kFanCulled;
        return kStatusOk;
    }
    for (int32_t k = 1; k < fan.count; ++k) {
        // Same order as the facing test used: with four vertices, a mirrored fan takes 0, 3, 2, 1.
        // Changing one without the other would cull the visible side.
        indices[k] = TerrainVertexToRaster(context, scene, fan.vertices[mirrored ? fan.count - k : k], fan.flags);
        if (indices[k] < 0) return kStatusNoMemory;
    }
    return RasterDrawFan(context, scene, fan.flags, indices, fan.count);
}

EngineStatus SoftwareTerrainTriangle(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                     ClipVertex** list) {
    uint32_t f0 = list[0]->flags, f1 = list[1]->flags, f2 = list[2]->flags;
    // The cheap tests on flags and facing come first, so a refused triangle causes no texture
    // selection.
    if (Rejected(f0, f1, f2) || !TerrainTriangleFacesViewer(list)) return kStatusOk;
    if (EngineStatus status = TerrainSelectPageTexture(context, scene, cursor)) return status;
    const auto* texture = static_cast<const TextureImage*>(cursor->texture);
    if (!texture || (texture->format & kImageHidden) || !context->device) return kStatusOk;
    // Has to follow the device check, because the bounds are read from the device's target.
    if (!TriangleOnScreen(context, list)) return kStatusOk;
    uint32_t flags = f0 | f1 | f2;
    int32_t indices[3];
    for (int i = 0; i < 3; ++i) {
        indices[i] = TerrainVertexToRaster(context, scene, list[i], flags);
        if (indices[i] < 0) return kStatusNoMemory;
    }
    // One triangle: the fan counts it.
    return RasterDrawFan(context, scene, flags, indices, 3);
}
