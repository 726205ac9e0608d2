// The software primitive front ends: the slot callbacks of a software render
// context, the conversion of clip vertices into raster vertices, the filler
// selection per material, the perspective subdivision in front of the
// affine fillers, and points, lines and the 8-bit sky fan.
#pragma once

#include <cstdint>

#include "engine/rcontext.h"

struct Material;
struct TextureImage;
struct TerrainCellFan;

// The software slot set.
EngineStatus SoftwarePoint(RenderContext* context, TerrainScene* scene, const Material* material, ClipVertex** list);
EngineStatus SoftwareLine(RenderContext* context, TerrainScene* scene, const Material* material, ClipVertex** list);
EngineStatus SoftwareTriangle(RenderContext* context, TerrainScene* scene, const Material* material,
                              ClipVertex** list);
EngineStatus SoftwareTerrainCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor);
EngineStatus SoftwareTerrainTriangle(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                     ClipVertex** list);
// Facing on the screen positions: a terrain triangle faces the viewer when
// it runs clockwise (y downwards); a cell's fan when one of its triangles
// (centre, a, b) does, its pairs walked from the end for a cell whose
// triangles go out in mirror order.
bool TerrainTriangleFacesViewer(ClipVertex* const* triangle);
bool TerrainFanFacesViewer(const TerrainCellFan* fan, bool mirrored);

// The RGB forms; the device is 16 bits deep.
EngineStatus SoftwarePoint16(RenderContext* context, const Material* material, ClipVertex* vertex);
EngineStatus SoftwareLine16(RenderContext* context, const Material* material, ClipVertex** list);

// Vertex conversion: the index of the vertex's raster vertex, or -1 when
// none can be made (the array cannot grow or the 16-bit index is used up).
// flags is the OR of the primitive's vertex flags.
int32_t TerrainVertexToRaster(RenderContext* context, TerrainScene* scene, ClipVertex* vertex, uint32_t flags);
int32_t ObjectVertexToRaster16(RenderContext* context, const Material* material, ClipVertex* vertex, uint32_t flags);
int32_t ObjectVertexToRaster8(RenderContext* context, const Material* material, ClipVertex* vertex, uint32_t flags);

// The material's mode word as the triangle's vertex flags make it: fogged
// vertices add 0x10000; without lit or fogged vertices the lit shading
// modes fall back to their unlit ones.
uint32_t EffectiveMode(uint32_t materialFlags, uint32_t vertexFlags);
// Converts the three vertices and keeps the filler selection current. 0, or
// 1 when a vertex gets no raster vertex. The selection's status is not
// passed on: a refused selection leaves no filler.
EngineStatus PrepareTriangle16(RenderContext* context, TerrainScene* scene, const Material* material,
                               ClipVertex** triangle, int32_t* indices, uint32_t flags);
EngineStatus PrepareTriangle8(RenderContext* context, TerrainScene* scene, const Material* material,
                              ClipVertex** triangle, int32_t* indices, uint32_t flags);

// Shading modes (bits 0-18 of the mode word) and the bits beside them.
inline constexpr uint32_t kModeMask = 0x7FFFF;
inline constexpr uint32_t kModeFogged = 0x10000;
inline constexpr uint32_t kModeTranslucent = 0x200000;
inline constexpr uint32_t kModeBlended = 0x1000000;

// The filler, its three words and the textured option for a material and
// its effective mode. 0, or 2 when there is no filler for the mode, the
// texture's size or the target, or a table, palette or texture it needs is
// missing; then nothing is current (the triangle draws nothing) and the
// selection is not remembered.
EngineStatus SelectFiller16(RenderContext* context, TerrainScene* scene, const Material* material, uint32_t mode);
EngineStatus SelectFiller8(RenderContext* context, TerrainScene* scene, const Material* material, uint32_t mode);

// Squared distance of two raster vertices in (1/32 pixel)^2.
int64_t RasterDistanceSquared(const RasterVertex* a, const RasterVertex* b);
// Fills the triangle (a, b, c) through args, split while an edge is longer
// than 60 pixels or its ends' depths differ too much. ab, bc, ca are the
// squared edge lengths where known, 0 where not; lengths of 1 never split.
void RasterSubdivideTriangle(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c,
                             RenderContext* context, const FillerArgs* args, int64_t ab, int64_t bc, int64_t ca);
// Fills the converted fan (centre, k - 1, k) through the terrain fillers.
// fanFlags carries the lit (8) and fogged (0x10) bits.
EngineStatus RasterDrawFan(RenderContext* context, TerrainScene* scene, uint32_t fanFlags, const int32_t* indices,
                           int count);

// Lines, outlines and the ramp fill, in pixels, plotted only inside width x
// height. The start point is plotted, the end point is not.
void DrawLine8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour, uint8_t* buffer, int32_t pitch,
               int32_t width, int32_t height);
void DrawLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, uint8_t* buffer, int32_t pitch,
                int32_t width, int32_t height);
struct PixelPoint {
    int32_t x, y;
};
void DrawTriangleOutline8(PixelPoint a, PixelPoint b, PixelPoint c, uint8_t* buffer, int32_t pitch, uint8_t colour,
                          int32_t width, int32_t height);
// A ramp vertex: pixel position and a ramp position in 12.20.
struct RampPoint {
    int32_t x, y, z;
};
// Fills a clockwise triangle with the ramp entries at its dithered ramp
// positions; entries stay within the ramp's count.
void FillRampTriangle8(const RampPoint& a, const RampPoint& b, const RampPoint& c, uint8_t* buffer, int32_t pitch,
                       const uint8_t* ramp, int32_t count, int32_t width, int32_t height);

// (a x b) >> 10 and (a x b) >> 20 on the 64-bit product, low 32 bits.
inline int32_t FixMul10(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((int64_t{a} * b) >> 10)));
}
inline int32_t FixMul20(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((int64_t{a} * b) >> 20)));
}

// A float truncated toward zero, limited to the int32 range; NaN gives
// INT32_MIN, so it counts as negative.
inline int32_t TruncateToInt(float value) {
    if (!(value > -2147483648.0f)) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(value);
}
