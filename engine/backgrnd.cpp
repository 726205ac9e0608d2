// Sky, horizon band and ground band: what lies beyond the terrain, painted
// before it. The far rectangle of the view is cut at three heights into the
// sky, the band and the ground; software targets fill the sky's box with one
// rectangle before the back buffer is locked.
#include <cmath>
#include <cstring>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/rcseam.h"
#include "engine/skyseam.h"
#include "engine/system.h"
#include "engine/tscene.h"

namespace {

constexpr int32_t kRampSteps = 16;
constexpr int32_t kRamp16Length = kChannelTableSize;
// Stands for a lower limit so far down that cutting at it removes nothing from the ground polygon.
constexpr double kNoGround = -1e20;
constexpr uint8_t kLayerNoGroundBand = 0x2;
constexpr float kTwoPi = 6.2831853f;

// The lowest byte fills the first member and the highest byte the fourth, whatever the byte order
// of the machine.
EngineColour FromWord(uint32_t word) {
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

// The colour with the device palette's nearest index, when there is one.
EngineColour Indexed(const RenderContext* context, EngineColour colour) {
    int count = 0;
    if (const uint8_t* palette = RenderContextDevicePalette(context, &count)) PaletteNearestColour(palette, count, &colour);
    return colour;
}

// A background material of the context's own: flags 1, the colour, ambient
// 1 and diffuse 0, an empty device state, prepared for the engine.
EngineStatus MakeMaterial(RenderContext* context, Material** slot, EngineColour colour) {
    // A material already in the slot is reused and prepared again, so pointers to it stay valid
    // when the colours change.
    Material* material = *slot;
    if (!material) {
        material = EngineNewRecord<Material>();
        auto* state = EngineNewRecord<MaterialDeviceState>();
        // Both allocations are tested together and the slot is written after both succeed, so a
        // failure never leaves a half-built material behind.
        if (!material || !state) {
            EngineFree(material);
            EngineFree(state);
            return kStatusNoMemory;
        }
        material->deviceState.set(state);
        *slot = material;
    }
    material->flags = kMaterialBackground;
    material->colour = Indexed(context, colour);
    material->ambient = 1.0f;
    material->diffuse = 0.0f;
    if (context->engine) return EngineSystemPrepareMaterial(context->engine, material);
    return kStatusOk;
}

// A copy of length bytes and one more repeating the last.
EngineStatus CopyRamp(uint8_t** ramp, int32_t* rampLength, const uint8_t* bytes, int32_t length) {
    // Bad input leaves the old ramp in place, unlike a failed allocation below, which drops it and
    // sets the length to 0.
    if (!bytes || length <= 0) return kStatusUnsupported;
    auto* copy = static_cast<uint8_t*>(EngineMalloc(size_t(length) + 1));
    if (!copy) {
        EngineFree(*ramp);
        *ramp = nullptr;
        *rampLength = 0;
        return kStatusNoMemory;
    }
    // The new copy is complete before the old ramp is freed, so bytes may even point into the old
    // ramp. The length stored by the caller's pointer leaves out the extra byte: 16 steps occupy
    // 17 bytes and report 16.
    std::memcpy(copy, bytes, size_t(length));
    copy[length] = bytes[length - 1];
    EngineFree(*ramp);
    *ramp = copy;
    *rampLength = length;
    return kStatusOk;
}

// The 8-bit ramp of 16 palette indices from one colour to another, and a
// copy of the last; the last two are then the given index.
EngineStatus Ramp8(const RenderContext* context, uint8_t** ramp, int32_t* length, const EngineColour& from,
                   const EngineColour& to, uint8_t lastIndex) {
    int count = 0;
    const uint8_t* palette = RenderContextDevicePalette(context, &count);
    if (!palette) return kStatusNoPalette;
    uint8_t steps[kRampSteps];
    for (int i = 0; i < kRampSteps; ++i) {
        auto channel = [i](uint8_t a, uint8_t b) {
            // Linear steps with both ends included, hence 15 intervals for 16 entries. From 100 to
            // 130, step 5 gives 100 + int(10.5) = 110.
            return uint8_t(a + int(float(i) * float(b - a) / 15.0f + 0.5f));
        };
        EngineColour c{0, channel(from.blue, to.blue), channel(from.green, to.green), channel(from.red, to.red)};
        PaletteNearestColour(palette, count, &c);
        steps[i] = c.index;
    }
    // The far end is the colour's own index, in the copy of the last too.
    steps[kRampSteps - 1] = lastIndex;
    return CopyRamp(ramp, length, steps, kRampSteps);
}

EngineStatus Ramp16(RenderContext* context, uint8_t** ramp, int32_t* length, const EngineColour& towards) {
    // A ramp of another length, such as one set through RenderContextSetSkyRamp, is dropped first.
    // The table builder thus gets either null or a buffer of the full table length, and the length
    // stored afterwards follows the pointer rather than the status.
    if (*ramp && *length != kRamp16Length) {
        EngineFree(*ramp);
        *ramp = nullptr;
    }
    EngineStatus status = RenderContextBuildFogTable16(context, ramp, &towards);
    *length = *ramp ? kRamp16Length : 0;
    return status;
}

// Needs the haze material to exist with its final colour, because the 8-bit ground ramp starts
// from it. The ramps also run differently by pixel class: the 8-bit ones hold palette indices from
// one colour to another, the others are fog tables built towards a single colour.
EngineStatus BuildRamps(RenderContext* context) {
    RenderBackground& b = context->background;
    int32_t pixelClass = context->device->pixelClass;
    if (pixelClass == kPixelTrueColour3D) return kStatusOk;
    if (pixelClass == kPixelTrueColour) {
        EngineStatus status = Ramp16(context, &b.skyRamp, &b.skyRampLength, b.horizon);
        if (status == kStatusOk) status = Ramp16(context, &b.groundRamp, &b.groundRampLength, b.groundHaze);
        return status;
    }
    EngineStatus status = Ramp8(context, &b.skyRamp, &b.skyRampLength, b.horizon, b.sky, b.sky.index);
    if (status != kStatusOk) return status;
    return Ramp8(context, &b.groundRamp, &b.groundRampLength, b.hazeMaterial->colour, b.groundHaze,
                 Indexed(context, b.groundHaze).index);
}

// Geometry of one frame's background.
struct Point {
    float x, y, z;
};

// A rectangle starts with 4 corners and a cut of a convex polygon adds at most one, so the sky
// needs up to 5 points and the twice-cut band and ground up to 6.
struct Polygon {
    int count = 0;
    Point points[kFanMaxVertices];
};

// The part of a convex polygon at or above (keepAbove) or at or below a
// height, crossings interpolated in all three coordinates.
Polygon Slab(const Polygon& in, float level, bool keepAbove) {
    // Walks the edges once, keeping corners inside the limit and adding a point wherever an edge
    // crosses it. A corner exactly on the level counts as inside for both directions, so
    // neighbouring slabs share that edge. Empty input gives empty output.
    Polygon out;
    for (int i = 0; i < in.count; ++i) {
        const Point& a = in.points[i];
        const Point& b = in.points[(i + 1) % in.count];
        bool aIn = keepAbove ? a.z >= level : a.z <= level;
        bool bIn = keepAbove ? b.z >= level : b.z <= level;
        if (aIn && out.count < kFanMaxVertices) out.points[out.count++] = a;
        if (aIn != bIn && out.count < kFanMaxVertices) {
            // The ends lie on different sides here, so their heights differ and the division is
            // defined. For a.z = -10, b.z = 30 and level 0, t is 10 / 40 = 0.25, a quarter of the
            // way from a to b.
            float t = (level - a.z) / (b.z - a.z);
            out.points[out.count++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), level};
        }
    }
    return out;
}

// Heights are relative to the camera: zt is the bottom of the sky, zh the horizon and top of the
// ground, zg the bottom of the ground. Situation 0 is a scene without a layer, 1 a camera above
// the layer, 2 a camera at or below it.
struct Background {
    int situation = 0;
    float zh = 0, zt = 0, zg = 0;
    bool groundBand = true;
    Polygon sky, band, ground;
};

// Chooses the situation, the three heights and the distance of the far rectangle. A negative
// distance tells Cut that this scene paints no background.
void Levels(const RenderContext* context, const TerrainScene* scene, Background* g, float* far) {
    const CameraData* camera = context->cameraData;
    const RenderBackground& b = context->background;
    double c = context->cameraPosition[2];
    float f = camera->farDistance;
    float h = b.horizonDistance;
    // Similar triangles: ground at distance f + h and c below the eye appears at this height on
    // the far rectangle. With c = 1000, f = 9000 and h = 1000 the horizon is at -900. A negative
    // h, the default after RenderContextSetBackground, puts it at eye level.
    g->zh = h >= 0.0f ? float(-c * f / (f + h)) : 0.0f;
    g->zt = g->zh + b.bandTangent * f;
    uint32_t flags = scene ? scene->flags : 0;
    if (flags & kSceneIsLayer) {
        const TerrainScene* parent = scene->parentScene;
        float altitude = parent ? parent->layerHeight : 0.0f;
        float unit = parent ? parent->heightUnit : scene->heightUnit;
        // In a layer scene c is measured from the layer, since the depth of the ground below is
        // taken as c plus the layer's height. Above the layer this scene paints nothing; the scene
        // that has the layer does so in its own branch below.
        if (c > 0.0) {
            g->situation = 1;
            g->groundBand = false;
            g->zh = g->zt = g->zg = 0;
            *far = -1.0f;
            return;
        }
        // The far distance is rescaled for the layer, so the horizon computed above with the old
        // distance has to be worked out again. The sky then starts right at the horizon, which
        // leaves no room for a band.
        f *= TerrainSceneLayerFarScale(parent, c);
        g->zh = h > 0.0f ? float((-c - altitude) * f / (f + h)) : 0.0f;
        g->zt = g->zh;
        g->zg = float(-c - altitude - 4.0 * unit);
        g->situation = 2;
    } else if (flags & kSceneHasLayer) {
        // At or below the layer the background is left to the layer scene, whose test on c is the
        // opposite of this one.
        if (c <= scene->layerHeight) {
            g->situation = 2;
            *far = -1.0f;
            return;
        }
        g->zg = float(kNoGround);
        g->groundBand = !(scene->layerOptions & kLayerNoGroundBand);
        g->situation = 1;
    } else {
        // The bottom limit lies four height units below zero height, seen from the camera.
        g->zg = float(-c - 4.0 * (scene ? scene->heightUnit : 0.0f));
        g->situation = 0;
    }
    *far = f;
}

// Cuts the far rectangle into the three polygons; false when there is no
// background at all in this situation.
bool Cut(const RenderContext* context, const TerrainScene* scene, Background* g) {
    const CameraData* camera = context->cameraData;
    float f = 0;
    Levels(context, scene, g, &f);
    if (f < 0.0f) return false;
    // With the horizon at or below the bottom limit there is no height left for the ground
    // polygon.
    if (g->zh <= g->zg) {
        g->groundBand = false;
        g->zg = g->zh;
    }
    // Half the view angle, from degrees to radians: the factor is pi / 360, so 90 degrees gives a
    // tangent of 1.
    float t = std::tan(camera->viewAngle * 0.008726646f);
    if (g->groundBand && camera->width && camera->height) {
        // These are half a pixel's height and width on the far rectangle, so twice the larger one
        // lowers the ground's bottom edge by a whole pixel. With t = 1, f = 1000 and 500 rows,
        // across is 2 and the edge moves down by 4.
        float across = t * f / float(camera->height);
        float wide = camera->aspect * t * f / float(camera->width);
        g->zg -= 2.0f * (across > wide ? across : wide);
    }
    float x0 = -1, x1 = 1, y0 = -1, y1 = 1;
    if (camera->flags & kCameraWindow) {
        x0 = camera->windowX0, x1 = camera->windowX1;
        y0 = camera->windowY0, y1 = camera->windowY1;
    }
    // The matrix supplies the right, up and backward axes, hence the minus before f. The camera
    // position is not added, which keeps the corners relative to the camera like the heights from
    // Levels.
    const float* m = context->cameraNode->matrix.m;
    Polygon far;
    far.count = 4;
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) {
        // Window y grows down the screen, the up axis up the world.
        float right = xs[k] * camera->aspect * t * f, up = -ys[k] * t * f;
        Point& p = far.points[k];
        p.x = right * m[0] + up * m[4] - f * m[8];
        p.y = right * m[1] + up * m[5] - f * m[9];
        p.z = right * m[2] + up * m[6] - f * m[10];
    }
    g->sky = Slab(far, g->zt, true);
    // A band exists just when zt is above zh; the division by their difference in
    // RenderContextDrawBackground relies on this.
    if (g->zt - g->zh > 0.0f) g->band = Slab(Slab(far, g->zh, true), g->zt, false);
    if (g->groundBand) g->ground = Slab(Slab(far, g->zg, true), g->zh, false);
    return true;
}

// Projected clip vertices for a polygon: flags 0 and fog 1 after the
// projection, which a background vertex only needs for its screen place.
EngineStatus MakeFan(RenderContext* context, const Polygon& polygon, bool reverse, ClipFan* fan) {
    // The vertices come from the context's allocator and the fan merely points at them. With
    // reverse set, the corners are taken last to first, which flips the winding; the sky is built
    // that way, the band and ground are not.
    fan->word = 0;
    fan->count = 0;
    for (int i = 0; i < polygon.count; ++i) {
        const Point& p = polygon.points[reverse ? polygon.count - 1 - i : i];
        ClipVertex* v = nullptr;
        EngineStatus status = RenderContextAllocClipVertex(context, &v);
        if (status != kStatusOk) return status;
        v->x = p.x, v->y = p.y, v->z = p.z;
        v->flags = kClipUnprojected;
        ClipVertexProject(context, v);
        v->flags = 0;
        v->fog = 1.0f;
        v->u = v->v = 0.0f;
        v->light = 1.0f;
        fan->vertices[fan->count++] = v;
    }
    return kStatusOk;
}

float HeightOf(const ClipVertex* v) { return v->z; }

struct Box {
    int32_t x0, y0, x1, y1;
    bool empty = true;
};

// The box has inclusive corners in whole pixels, cut off at 0 on the left and top but not on the
// right or bottom. An empty fan gives an empty box.
Box ScreenBox(const RenderContext* context, const ClipFan& fan) {
    Box box;
    bool software = context->flags & kContextSoftware;
    for (int i = 0; i < fan.count; ++i) {
        int32_t x = int32_t(fan.vertices[i]->screenX), y = int32_t(fan.vertices[i]->screenY);
        // Software screen coordinates carry five fraction bits, so 3200 means pixel 100.
        if (software) x >>= 5, y >>= 5;
        x = x < 0 ? 0 : x;
        y = y < 0 ? 0 : y;
        if (box.empty) {
            box = {x, y, x, y, false};
        } else {
            box.x0 = x < box.x0 ? x : box.x0, box.x1 = x > box.x1 ? x : box.x1;
            box.y0 = y < box.y0 ? y : box.y0, box.y1 = y > box.y1 ? y : box.y1;
        }
    }
    return box;
}

// A software target is locked whatever happened before: the frame goes on.
EngineStatus Finish(RenderContext* context, EngineStatus status) {
    // For returns taken before the normal Lock call. An earlier error wins over the lock's own,
    // but the lock is still attempted.
    if (!context->direct3D && context->device) {
        EngineStatus locked = DisplayDeviceLock(context->device, &context->device->target.pixels);
        if (status == kStatusOk) status = locked;
    }
    return status;
}

bool Overlap(const Box& a, const Box& b) {
    // Corners are inclusive, so boxes that share a single row overlap: one ending at row 99 meets
    // one starting at 99, but not one starting at 100.
    return !a.empty && !b.empty && a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

EngineStatus Fill(RenderContext* context, const Box& box, const Material* material) {
    if (box.empty || !material) return kStatusOk;
    // Inclusive corners need the extra 1: columns 10 to 19 are 10 wide. The callers clear before
    // they take the lock.
    return DisplayDeviceClearRect(context->device, box.x0, box.y0, box.x1 - box.x0 + 1, box.y1 - box.y0 + 1,
                                  EngineColourWord(material->colour));
}

EngineStatus Lock(RenderContext* context) {
    if (context->direct3D || !context->device) return kStatusOk;
    return DisplayDeviceLock(context->device, &context->device->target.pixels);
}

// The fan through the triangle slot, triangle by triangle.
EngineStatus DrawFan(RenderContext* context, TerrainScene* scene, const Material* material, const ClipFan& fan) {
    // Five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4. Fewer than three draw nothing and
    // succeed, so an empty sky needs no test by the caller.
    for (int k = 1; k + 1 < fan.count; ++k) {
        ClipVertex* triangle[3] = {fan.vertices[0], fan.vertices[k], fan.vertices[k + 1]};
        EngineStatus status = context->slots.triangle(context, scene, material, triangle);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// A 16-bit ramp stands in for the fog table while its fan is drawn.
EngineStatus DrawFogged(RenderContext* context, TerrainScene* scene, const Material* material, const ClipFan& fan,
                        uint8_t* ramp) {
    // The context's own table is put back before the status is returned, so a failed draw does not
    // leave the ramp installed.
    uint8_t* saved = context->fogTable;
    context->fogTable = ramp;
    EngineStatus status = DrawFan(context, scene, material, fan);
    context->fogTable = saved;
    return status;
}

// The layer's material, made on first need from the layer colour of the
// scene, or of its parent for a layer scene.
EngineStatus LayerMaterial(RenderContext* context, const TerrainScene* scene, Material** out) {
    RenderBackground& b = context->background;
    // Once made, the material is kept until RenderContextFreeBackground, so the scene's layer
    // colour is read a single time.
    if (!b.layerMaterial && scene) {
        const TerrainScene* owner = (scene->flags & kSceneIsLayer) && scene->parentScene ? scene->parentScene : scene;
        EngineStatus status = MakeMaterial(context, &b.layerMaterial, FromWord(owner->layerColour));
        if (status != kStatusOk) return status;
    }
    *out = b.layerMaterial;
    return kStatusOk;
}

}  // namespace

EngineStatus RenderContextSetBackground(RenderContext* context, const EngineColour* sky, const EngineColour* horizon) {
    if (!context->device) return kStatusNoDevice;
    RenderBackground& b = context->background;
    // A material supplied by the program is let go first; otherwise MakeMaterial would find it in
    // the slot and overwrite its colour and flags.
    if (b.flags & kBackgroundGroundMaterial) b.groundMaterial = nullptr;
    // This also switches off the band and the program's ground material, so
    // RenderContextSetBandAngle and RenderContextSetGroundMaterial have to be called after this
    // function. The haze colours are the reverse case: they are read here, so
    // RenderContextSetHazeColours comes before.
    b.flags = 0;
    b.sky = *sky;
    b.horizon = *horizon;
    b.bandTangent = 0.0f;
    b.horizonDistance = -1.0f;
    EngineStatus status = MakeMaterial(context, &b.skyMaterial, *sky);
    if (status == kStatusOk) status = MakeMaterial(context, &b.hazeMaterial, context->fogColour);
    // Must precede BuildRamps, which starts the 8-bit ground ramp from this colour rather than
    // from the context's fog colour.
    if (status == kStatusOk) b.hazeMaterial->colour = Indexed(context, b.bandFog);
    if (status == kStatusOk) status = MakeMaterial(context, &b.groundMaterial, EngineColour{0, 255, 255, 255});
    if (status == kStatusOk) {
        context->flags |= kContextBackgroundDefined | kContextBackgroundShown;
        status = BuildRamps(context);
    }
    // Any failure undoes the whole background, including the flags just set, so it is never left
    // partly defined.
    if (status != kStatusOk) RenderContextFreeBackground(context);
    return status;
}

void RenderContextFreeBackground(RenderContext* context) {
    RenderBackground& b = context->background;
    EngineFree(b.skyRamp);
    EngineFree(b.groundRamp);
    MaterialFree(b.skyMaterial);
    // A ground material the program supplied stays the program's.
    if (!(b.flags & kBackgroundGroundMaterial)) MaterialFree(b.groundMaterial);
    MaterialFree(b.hazeMaterial);
    MaterialFree(b.layerMaterial);
    // The reset also wipes the haze colours, the band settings and the pointers just freed; the
    // haze colours must be given again before the next definition.
    b = RenderBackground{};
    context->flags &= ~(kContextBackgroundDefined | kContextBackgroundShown);
}

// The colours are just stored. Ramps already built keep the old ones until
// RenderContextSetBackground builds them anew.
EngineStatus RenderContextSetHazeColours(RenderContext* context, const EngineColour* fog,
                                         const EngineColour* groundHaze) {
    context->background.bandFog = *fog;
    context->background.groundHaze = *groundHaze;
    return kStatusOk;
}

EngineStatus RenderContextSetBandAngle(RenderContext* context, float angle, float horizonDistance) {
    RenderBackground& b = context->background;
    // The angle is in radians. Zero or less leaves the band flag as it was, but the zero tangent
    // makes zt equal zh, so Cut produces no band.
    if (angle > 0.0f) {
        b.bandTangent = std::tan(angle);
        b.flags |= kBackgroundBand;
    } else {
        b.bandTangent = 0.0f;
    }
    b.horizonDistance = horizonDistance;
    return kStatusOk;
}

EngineStatus RenderContextGetBandAngle(RenderContext* context, float* angle, float* horizonDistance) {
    *angle = std::atan(context->background.bandTangent);
    *horizonDistance = context->background.horizonDistance;
    return kStatusOk;
}

EngineStatus RenderContextSetGroundMaterial(RenderContext* context, Material* material) {
    RenderBackground& b = context->background;
    // The context frees its own material here, unless it is the very one being set. From then on
    // the flag marks the material as the program's, and RenderContextFreeBackground leaves it
    // alone.
    if (!(b.flags & kBackgroundGroundMaterial) && b.groundMaterial != material) MaterialFree(b.groundMaterial);
    b.groundMaterial = material;
    b.flags |= kBackgroundGroundMaterial;
    return kStatusOk;
}

EngineStatus RenderContextGetBackgroundColours(RenderContext* context, EngineColour* sky, EngineColour* horizon) {
    if (!(context->flags & kContextBackgroundDefined)) return kStatusNoBackground;
    *sky = context->background.sky;
    *horizon = context->background.horizon;
    return kStatusOk;
}

int RenderContextIsBackgroundShown(const RenderContext* context) {
    return context->flags & kContextBackgroundShown ? 1 : 0;
}

// Hiding keeps the materials and ramps, so showing again costs nothing.
// RenderContextDrawBackground tests the defined flag and not this one, so skipping a hidden
// background is up to its caller.
EngineStatus RenderContextToggleBackground(RenderContext* context) {
    if (context->flags & kContextBackgroundShown) {
        context->flags &= ~kContextBackgroundShown;
    } else if (context->flags & kContextBackgroundDefined) {
        context->flags |= kContextBackgroundShown;
    } else {
        return kStatusNoBackground;
    }
    return kStatusOk;
}

// Call this after RenderContextSetBackground, which builds its own ramps over it on targets that
// use them. Direct3D ignores the bytes and reports success.
EngineStatus RenderContextSetSkyRamp(RenderContext* context, const uint8_t* bytes, int32_t length) {
    if (context->direct3D) return kStatusOk;
    return CopyRamp(&context->background.skyRamp, &context->background.skyRampLength, bytes, length);
}

EngineStatus RenderContextSetGroundRamp(RenderContext* context, const uint8_t* bytes, int32_t length) {
    if (context->direct3D) return kStatusOk;
    return CopyRamp(&context->background.groundRamp, &context->background.groundRampLength, bytes, length);
}

// Paints the sky, then the ground, then the band. The order matters on software targets, where the
// sky is filled as a whole screen box that can reach past its polygon, and the later parts cover
// the excess. Each software path must also reach a lock, directly or through Finish, since drawing
// goes on after the background.
EngineStatus RenderContextDrawBackground(RenderContext* context, TerrainScene* scene) {
    RenderBackground& b = context->background;
    const bool direct3D = context->direct3D != nullptr;
    const bool software = !direct3D;
    const bool eight = software && context->device && context->device->pixelClass == kPixelIndexed;
    bool wireFrame = context->engine && (context->engine->debugFlags & kEngineDebugWireFrame);
    if ((context->flags & kContextExplicitFrame) || wireFrame || !context->cameraData || !context->cameraNode ||
        !(context->flags & kContextBackgroundDefined)) {
        return Finish(context, kStatusOk);
    }
    Background g;
    if (!Cut(context, scene, &g)) return Finish(context, kStatusOk);

    ClipFan sky, band, ground;
    EngineStatus status = MakeFan(context, g.sky, true, &sky);
    if (status == kStatusOk && (b.flags & kBackgroundBand)) status = MakeFan(context, g.band, false, &band);
    if (status == kStatusOk) status = MakeFan(context, g.ground, false, &ground);
    if (status != kStatusOk) return Finish(context, status);
    // The band fan was not filled in without the flag, so its count is set here before the loops
    // below read it.
    if (!(b.flags & kBackgroundBand)) band.count = 0;

    const bool ownGround = b.flags & kBackgroundGroundMaterial;
    for (int i = 0; i < band.count; ++i) {
        ClipVertex* v = band.vertices[i];
        // Runs from 0 at the horizon to 1 where the sky begins: with zh = -900 and zt = 100, a
        // vertex at -400 gets 0.5.
        float t = (HeightOf(v) - g.zh) / (g.zt - g.zh);
        if (ownGround) {
            v->v = t;
            // The direction round the camera becomes a texture coordinate from 0 to 8 for a full
            // turn. Straight along x gives 4, a quarter turn towards y gives 6.
            v->u = 8.0f * (0.5f + std::atan2(v->y, v->x) / kTwoPi);
        } else {
            v->light = t;
        }
    }
    if (ownGround) {
        // Across the rear seam the texture must not run backwards.
        bool upper = false, lower = false;
        for (int i = 0; i < band.count; ++i) {
            if (band.vertices[i]->x < 0.0f) (band.vertices[i]->y >= 0.0f ? upper : lower) = true;
        }
        if (upper && lower) {
            for (int i = 0; i < band.count; ++i) {
                if (band.vertices[i]->x < 0.0f && band.vertices[i]->y < 0.0f) band.vertices[i]->u += 1.0f;
            }
        }
    }
    const float nearDistance = context->cameraData->nearDistance;
    for (int i = 0; i < ground.count; ++i) {
        ClipVertex* v = ground.vertices[i];
        // Runs from 0 at the bottom to 1 at the horizon, and is 0 when the two heights coincide.
        // With zg at kNoGround the float result is 1 throughout, so a layer seen from above is
        // evenly lit.
        float t = g.zh - g.zg > 0.0f ? (HeightOf(v) - g.zg) / (g.zh - g.zg) : 0.0f;
        v->light = t;
        v->depth = t;
        // Replaces the projected value by one that follows t. With a near distance of 1 it falls
        // from 1 at the bottom to 0.5 at the horizon.
        v->rhw = 1.0f / (t + nearDistance);
    }

    Material* skyMaterial = b.skyMaterial;
    Material* lower = b.hazeMaterial;
    if (g.situation == 1 || g.situation == 2) {
        Material* layer = nullptr;
        status = LayerMaterial(context, scene, &layer);
        if (status != kStatusOk) return Finish(context, status);
        // Seen from above, the layer takes the place of the ground; seen from below, it takes the
        // place of the sky.
        if (g.situation == 1) {
            lower = layer;
        } else {
            skyMaterial = layer;
        }
    }

    Box skyBox;
    if (direct3D) {
        status = DrawFan(context, scene, skyMaterial, sky);
    } else {
        skyBox = ScreenBox(context, sky);
        // The rectangle is cleared while the back buffer is still unlocked, which is why the Lock
        // calls come later.
        status = Fill(context, skyBox, skyMaterial);
    }
    if (status != kStatusOk) return Finish(context, status);

    if (g.situation != 1) {
        status = Lock(context);
        if (status == kStatusOk && ground.count >= 3) {
            if (eight) {
                // The flag is set for this call alone; the band goes through the same function
                // further down and needs it clear.
                b.flags |= kBackgroundGroundRamp;
                status = SoftwareSkyFan(context, &ground);
                b.flags &= ~kBackgroundGroundRamp;
            } else if (software) {
                for (int i = 0; i < ground.count; ++i) {
                    ClipVertex* v = ground.vertices[i];
                    // Fog is the reverse of the height fraction, 1 at the bottom and 0 at the
                    // horizon. It has to be taken from light before light is set to full.
                    v->fog = 1.0f - v->light;
                    v->light = 1.0f;
                    v->flags |= kClipFogged;
                }
                status = DrawFogged(context, scene, lower, ground, b.groundRamp);
            } else {
                status = Direct3DDrawGradientFan(context, b.hazeMaterial, &ground, &b.hazeMaterial->colour,
                                                 &b.groundHaze);
            }
        }
    } else if (direct3D) {
        if (ground.count >= 3) status = DrawFan(context, scene, lower, ground);
    } else if (ground.count >= 3) {
        Box groundBox = ScreenBox(context, ground);
        // With the camera banked, the two boxes can overlap, and a filled ground rectangle would
        // paint over the sky. The exact triangles are drawn then; separate boxes allow the plain
        // fill before locking.
        if (Overlap(groundBox, skyBox)) {
            status = Lock(context);
            if (status == kStatusOk) status = DrawFan(context, scene, lower, ground);
        } else {
            status = Fill(context, groundBox, lower);
            // The lock is taken even if the fill failed, as in Finish, and the first error is the
            // one reported.
            EngineStatus locked = Lock(context);
            if (status == kStatusOk) status = locked;
        }
    } else {
        status = Lock(context);
    }
    // Software targets have been through a Lock call by now, so returns from here on no longer
    // need Finish.
    if (status != kStatusOk || band.count < 3) return status;

    if (eight) {
        if (ownGround) return DrawFan(context, scene, b.groundMaterial, band);
        return SoftwareSkyFan(context, &band);
    }
    if (direct3D) return Direct3DDrawGradientFan(context, b.groundMaterial, &band, &b.horizon, &b.sky);
    if (ownGround) return DrawFan(context, scene, b.groundMaterial, band);
    for (int i = 0; i < band.count; ++i) {
        ClipVertex* v = band.vertices[i];
        // What remains is a software target that is not palette-based, without a program material.
        // Here fog equals the height fraction, 0 at the horizon and 1 at the sky, opposite in
        // direction to the ground's.
        v->fog = v->light;
        v->light = 1.0f;
        v->flags |= kClipFogged;
    }
    return DrawFogged(context, scene, skyMaterial, band, b.skyRamp);
}
