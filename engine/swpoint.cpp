// Points and lines on the software path, written straight into the locked
// back buffer, and the line, outline and ramp fill routines behind them and
// the 8-bit sky fan.
#include <algorithm>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/swprim.h"
#include "raster/walkcore.h"

namespace {

// A pixel coordinate of a line end or fan vertex: negative becomes 0.
int32_t PixelOf(float position) {
    // Five bits of fraction are dropped: 100 becomes pixel 3. PointPixel differs here, since it
    // refuses a negative position instead of moving it to 0.
    int32_t t = TruncateToInt(position);
    return t < 0 ? 0 : t >> 5;
}

// The light or fog level of a lit or fogged vertex, limited to the range,
// with the table it reads; false for a vertex that is neither.
bool VertexLevel(const RenderContext* context, const Material* material, const ClipVertex* v, int32_t* level,
                 const uint8_t** table) {
    float range = float(context->lightRange);
    int32_t l;
    // Fog is tested before light, as in the triangle code, so a vertex with both flags reads the
    // fog table.
    if (v->flags & kClipFogged) {
        l = TruncateToInt((1.0f - v->fog) * range);
        *table = context->fogTable;
    } else if (v->flags & kClipLit) {
        l = TruncateToInt((material->diffuse * v->light + material->ambient) * range);
        *table = context->lightTable;
    } else {
        return false;
    }
    if (l < 0 || l >= context->lightRange) l = context->lightRange - 1;
    *level = l;
    // A missing table gives the same answer as an unlit vertex, so the callers draw the colour
    // unshaded instead of reading through null.
    return *table != nullptr;
}

uint8_t Shade8(const RenderContext* context, const Material* material, const ClipVertex* v, uint8_t index) {
    int32_t level;
    const uint8_t* table;
    if (!VertexLevel(context, material, v, &level, &table)) return index;
    // One table row of 256 colour indices per 32 units of level, 16 rows in all. Level 200 picks
    // row 6, so index 10 reads entry 1546.
    return table[((level >> 5) & 15) * 256 + index];
}

struct Channel {
    // Pack and Shade16 find a channel by its width in bits and the position of its lowest bit.
    int32_t bits, mask, shift;
};

// The device's three channels (red, green, blue), when they make a 16-bit
// pixel: at most 8 bits each and inside the pixel.
bool Channels(const RasterTarget& t, Channel* out) {
    // The limits checked below are what keep the shifts in Pack and Shade16 valid: more than 8
    // bits would make the shift 8 - bits negative. Callers draw nothing when this fails.
    out[0] = {t.bits1, t.mask1, t.shift1};
    out[1] = {t.bits2, t.mask2, t.shift2};
    out[2] = {t.bits3, t.mask3, t.shift3};
    for (int i = 0; i < 3; ++i)
        if (out[i].bits < 0 || out[i].bits > 8 || out[i].shift < 0 || out[i].shift + out[i].bits > 16) return false;
    return true;
}

uint16_t Pack(const Channel* ch, const uint8_t* rgb) {
    uint32_t pixel = 0;
    // Keeps the upper bits of each 8-bit component. With widths 5, 6, 5 and shifts 11, 5, 0, the
    // colour 255, 128, 0 becomes 31 << 11 plus 32 << 5, which is 64512.
    for (int i = 0; i < 3; ++i) pixel |= (uint32_t(rgb[i]) >> (8 - ch[i].bits)) << ch[i].shift;
    return uint16_t(pixel);
}

// The pixel through a table row channel by channel: each channel's value,
// reduced to its width, indexes its section of the row.
uint16_t Shade16(const RenderContext* context, const Material* material, const ClipVertex* v, const Channel* ch,
                 uint16_t pixel) {
    int32_t level;
    const uint8_t* table;
    if (!VertexLevel(context, material, v, &level, &table)) return pixel;
    // The three sections must fit in one row of 256 bytes. Widths 5, 6, 5 need 32 + 64 + 32 = 128;
    // three channels of 8 bits would need 768, and the pixel is then left unshaded.
    if ((1 << ch[0].bits) + (1 << ch[1].bits) + (1 << ch[2].bits) > 256) return pixel;
    const uint8_t* row = table + ((level >> 5) & 255) * 256;
    uint32_t out = 0;
    int32_t section = 0;
    // The sections follow one another in channel order: for widths 5, 6, 5 the first starts at
    // entry 0, the second at 32 and the third at 96.
    for (int i = 0; i < 3; ++i) {
        uint32_t width = 1u << ch[i].bits;
        uint32_t value = (uint32_t(pixel) >> ch[i].shift) & (width - 1);
        // Masked to the channel's width, so that a larger table entry cannot spill into the
        // neighbouring channel.
        out |= (uint32_t(row[section + value]) & (width - 1)) << ch[i].shift;
        section += int32_t(width);
    }
    return uint16_t(out);
}

// The texel under the point's texture coordinates, column and row clamped
// to the texture; false without a usable texture.
bool PointTexel(const Material* material, const ClipVertex* v, uint8_t* texel) {
    const TextureImage* image = material->image.get();
    // A row size below the width is refused as well, since the last columns would then read into
    // the next row, or past the data on the last one.
    if (!image || !image->pixels || !image->pixels->data || image->width <= 0 || image->height <= 0 ||
        image->rowSize < image->width)
        return false;
    // The clamp matters at the far edge: u = 1 on a width of 64 gives column 64, which becomes 63.
    int32_t column = std::clamp(TruncateToInt(float(image->width) * v->u), 0, image->width - 1);
    int32_t row = std::clamp(TruncateToInt(float(image->height) * v->v), 0, image->height - 1);
    *texel = image->pixels->data[int64_t(row) * image->rowSize + column];
    return true;
}

// The point's pixel, or false when it lies at a negative position or
// beyond the target.
bool PointPixel(const RasterTarget& t, const ClipVertex* v, int32_t* x, int32_t* y) {
    // The sign is tested on the truncated value, so a position between -1 and 0 counts as 0 and
    // still lands on the first pixel.
    int32_t sx = TruncateToInt(v->screenX), sy = TruncateToInt(v->screenY);
    if (sx < 0 || sy < 0) return false;
    *x = sx >> 5;
    *y = sy >> 5;
    return *x < t.width && *y < t.height;
}

bool IsRgb(const RenderContext* context) { return context->device->pixelClass == kPixelTrueColour; }

// A line end may lie at most one target's size beyond the target, so that a
// hostile position cannot make a line of millions of steps.
bool LineInReach(const RasterTarget& t, int32_t x, int32_t y) {
    // Upper bounds are enough, because PixelOf has already turned negative coordinates into 0. A
    // target 640 wide accepts columns up to 1280.
    return x <= 2 * t.width && y <= 2 * t.height;
}

// Steps one pixel at a time along the longer axis and moves along the shorter one when the error
// term runs below zero. The final end point is not plotted, so a line whose two ends coincide
// draws nothing.
template <typename Pixel>
void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Pixel colour, uint8_t* buffer, int32_t pitch,
              int32_t width, int32_t height) {
    if (!buffer) return;
    int64_t rowPixels = pitch / int32_t(sizeof(Pixel));
    // Each pixel is clipped by itself, so a line that leaves the target keeps its slope and the
    // pixels inside it stay where they were.
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            reinterpret_cast<Pixel*>(buffer)[y * rowPixels + x] = colour;
    };
    // Ordering the ends so that dx + dy is not negative makes the longer axis run forward, and the
    // loops can count up. From (10,0) to (2,3) the sum is -5; swapped, dx is 8 and dy is -3, and
    // the second loop takes eight steps. The swap also changes which end is left unplotted.
    if ((int64_t{x1} - x0) + (int64_t{y1} - y0) < 0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    int64_t x = x0, y = y0;
    if (dy >= dx) {
        // Starting at half the length centres the steps of the shorter axis along the line. Since
        // adx is at most dy here, one correction per row is enough to bring the error back to zero
        // or above.
        int64_t error = dy >> 1, adx = dx < 0 ? -dx : dx;
        for (int64_t i = 0; i < dy; ++i) {
            plot(x, y);
            error -= adx;
            ++y;
            if (error < 0) {
                x += dx >= 0 ? 1 : -1;
                error += dy;
            }
        }
    } else if (dx != 0) {
        int64_t error = dx >> 1, ady = dy < 0 ? -dy : dy;
        for (int64_t i = 0; i < dx; ++i) {
            plot(x, y);
            error -= ady;
            ++x;
            if (error < 0) {
                y += dy >= 0 ? 1 : -1;
                error += dx;
            }
        }
    }
}

}  // namespace

void DrawLine8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour, uint8_t* buffer, int32_t pitch,
               int32_t width, int32_t height) {
    DrawLine<uint8_t>(x0, y0, x1, y1, colour, buffer, pitch, width, height);
}

void DrawLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, uint8_t* buffer, int32_t pitch,
                int32_t width, int32_t height) {
    DrawLine<uint16_t>(x0, y0, x1, y1, colour, buffer, pitch, width, height);
}

void DrawTriangleOutline8(PixelPoint a, PixelPoint b, PixelPoint c, uint8_t* buffer, int32_t pitch, uint8_t colour,
                          int32_t width, int32_t height) {
    DrawLine8(a.x, a.y, b.x, b.y, colour, buffer, pitch, width, height);
    DrawLine8(a.x, a.y, c.x, c.y, colour, buffer, pitch, width, height);
    DrawLine8(b.x, b.y, c.x, c.y, colour, buffer, pitch, width, height);
}

EngineStatus SoftwarePoint(RenderContext* context, TerrainScene*, const Material* material, ClipVertex** list) {
    if (!list || !material || !context->device) return kStatusOk;
    DisplayDevice* device = context->device;
    if (IsRgb(context)) {
        if (device->bitsPerPixel != 16) return kStatusUnsupported;
        return SoftwarePoint16(context, material, list[0]);
    }
    const ClipVertex* v = list[0];
    int32_t x, y;
    if (!PointPixel(device->target, v, &x, &y)) return kStatusOk;
    uint8_t index;
    // Without a usable texture the material's own colour index is drawn.
    if (!PointTexel(material, v, &index)) index = material->colour.index;
    uint8_t colour = Shade8(context, material, v, index);
    uint8_t* pixels = nullptr;
    // The colour is settled before the lock, so a point outside the target never locks the buffer.
    EngineStatus status = DisplayDeviceLock(device, &pixels);
    if (status != kStatusOk) return status;
    if (!pixels) return kStatusOk;
    pixels[int64_t(y) * device->target.pitch + x] = colour;
    return kStatusOk;
}

EngineStatus SoftwarePoint16(RenderContext* context, const Material* material, ClipVertex* v) {
    DisplayDevice* device = context->device;
    Channel ch[3];
    int32_t x, y;
    if (!Channels(device->target, ch) || !PointPixel(device->target, v, &x, &y)) return kStatusOk;
    uint16_t pixel;
    uint8_t texel;
    if (PointTexel(material, v, &texel)) {
        // Texels are palette indices. The palette's own converted table is preferred, then the
        // device's; with neither there is no 16-bit value for the texel and the point is not
        // drawn.
        const TexturePalette* own = material->image.get()->pixels->palette;
        const void* lookup = own && own->converted ? own->converted : device->pixelLookup;
        if (!lookup) return kStatusOk;
        pixel = static_cast<const uint16_t*>(lookup)[texel];
    } else {
        const uint8_t rgb[3] = {material->colour.red, material->colour.green, material->colour.blue};
        pixel = Pack(ch, rgb);
    }
    pixel = Shade16(context, material, v, ch, pixel);
    uint8_t* pixels = nullptr;
    EngineStatus status = DisplayDeviceLock(device, &pixels);
    if (status != kStatusOk) return status;
    if (!pixels) return kStatusOk;
    // The pitch is in bytes, so it is halved to count 16-bit pixels.
    reinterpret_cast<uint16_t*>(pixels)[int64_t(y) * (device->target.pitch / 2) + x] = pixel;
    return kStatusOk;
}

EngineStatus SoftwareLine(RenderContext* context, TerrainScene*, const Material* material, ClipVertex** list) {
    if (!list || !material || !context->device) return kStatusOk;
    DisplayDevice* device = context->device;
    if (IsRgb(context)) {
        if (device->bitsPerPixel != 16) return kStatusUnsupported;
        return SoftwareLine16(context, material, list);
    }
    const RasterTarget& t = device->target;
    int32_t x0 = PixelOf(list[0]->screenX), y0 = PixelOf(list[0]->screenY);
    int32_t x1 = PixelOf(list[1]->screenX), y1 = PixelOf(list[1]->screenY);
    if (!LineInReach(t, x0, y0) || !LineInReach(t, x1, y1)) return kStatusOk;
    // The whole line has one colour, shaded by its first vertex alone; the light and fog of the
    // second are not read.
    uint8_t colour = Shade8(context, material, list[0], material->colour.index);
    DrawLine8(x0, y0, x1, y1, colour, t.pixels, t.pitch, t.width, t.height);
    return kStatusOk;
}

EngineStatus SoftwareLine16(RenderContext* context, const Material* material, ClipVertex** list) {
    const RasterTarget& t = context->device->target;
    Channel ch[3];
    // Checked before any colour is made, because Pack and Shade16 rely on the channel limits.
    if (!Channels(t, ch)) return kStatusOk;
    int32_t x0 = PixelOf(list[0]->screenX), y0 = PixelOf(list[0]->screenY);
    int32_t x1 = PixelOf(list[1]->screenX), y1 = PixelOf(list[1]->screenY);
    if (!LineInReach(t, x0, y0) || !LineInReach(t, x1, y1)) return kStatusOk;
    const uint8_t rgb[3] = {material->colour.red, material->colour.green, material->colour.blue};
    uint16_t colour = Shade16(context, material, list[0], ch, Pack(ch, rgb));
    DrawLine16(x0, y0, x1, y1, colour, t.pixels, t.pitch, t.width, t.height);
    return kStatusOk;
}

namespace {

// Ramp steps in sixteenths by row and column, added before the ramp
// position is cut to its entry.
// Vertices beyond this (pixels) draw nothing: the products stay in 64 bits.
constexpr int32_t kRampReach = 1 << 24;

// The values 0 to 15 occur once each, so over a 4 by 4 block a ramp position 5/16 of the way to
// the next entry reaches that entry on exactly five pixels.
constexpr int32_t kRampDither[4][4] = {{15, 7, 13, 5}, {3, 11, 1, 9}, {12, 4, 14, 6}, {0, 8, 2, 10}};

// The column of an edge at a row, stepped in 12.20 from its top vertex.
struct RampEdge {
    // Columns with 20 fraction bits. An edge from (10,0) to (20,4) has a slope of 2.5 and is at
    // column 15 on row 2. A horizontal edge gets slope 0 instead of a division by zero.
    int64_t x20, slope;
    int64_t top;
    RampEdge(const RampPoint& from, const RampPoint& to)
        : x20(int64_t{from.x} << 20),
          slope(to.y != from.y ? (int64_t{to.x - from.x} << 20) / (int64_t{to.y} - from.y) : 0),
          top(from.y) {}
    // Computed from the top vertex for each row rather than accumulated, so the fill can begin at
    // a clipped row without stepping through those above it.
    int64_t At(int64_t row) const { return (x20 + slope * (row - top)) >> 20; }
};

}  // namespace

// Fills one triangle with a dithered ramp, where z is the ramp position with 20 fraction bits. It
// sorts the vertices by row, derives constant z steps per column and row, and then fills each row
// between the long edge and one of the two short ones.
void FillRampTriangle8(const RampPoint& a, const RampPoint& b, const RampPoint& c, uint8_t* buffer, int32_t pitch,
                       const uint8_t* ramp, int32_t count, int32_t width, int32_t height) {
    if (!buffer || !ramp || count <= 0 || width <= 0 || height <= 0) return;
    for (const RampPoint* v : {&a, &b, &c})
        if (v->x < -kRampReach || v->x > kRampReach || v->y < -kRampReach || v->y > kRampReach) return;
    const RampPoint* p[3] = {&a, &b, &c};
    int order[3];
    // Sorting can reverse the winding, and odd records whether it did, so that the sign test below
    // still judges the order the caller gave.
    bool odd = raster_detail::SortOrderByY(a.y, b.y, c.y, order);
    const RampPoint &t = *p[order[0]], &m = *p[order[1]], &bottom = *p[order[2]];
    if (t.y == bottom.y) return;
    int64_t dxB = int64_t{bottom.x} - t.x, dyB = int64_t{bottom.y} - t.y;
    int64_t dxM = int64_t{m.x} - t.x, dyM = int64_t{m.y} - t.y;
    int64_t cross = dxB * dyM - dyB * dxM;
    // Draws one winding only. A cross product of 0 is refused in either case, which also keeps the
    // two divisions below from dividing by zero.
    if (odd ? cross <= 0 : cross >= 0) return;
    int64_t dzB = int64_t{bottom.z} - t.z, dzM = int64_t{m.z} - t.z;
    // Solves the plane through the three z values. With the top at (0,0), the middle at (10,5) and
    // the bottom at (0,10), cross is -100; z of ten entries at the middle and 0 elsewhere gives
    // dzdx = 1 << 20, one ramp entry per column.
    int64_t dzdx = (dzB * dyM - dzM * dyB) / cross;
    int64_t dzdy = (dzM * dxB - dzB * dxM) / cross;
    RampEdge longEdge(t, bottom), upper(t, m), lower(m, bottom);
    // The top row is included and the bottom row is not, so triangles stacked on a common row do
    // not both paint it.
    int64_t first = std::max<int64_t>(t.y, 0), end = std::min<int64_t>(bottom.y, height);
    for (int64_t row = first; row < end; ++row) {
        int64_t xLong = longEdge.At(row);
        // From the middle vertex's row on, the lower edge applies. With a flat top the condition
        // is never true, so the upper edge goes unused.
        int64_t xShort = row < m.y ? upper.At(row) : lower.At(row);
        // Taken at the unclipped column of the long edge. The pixel loop measures from that same
        // column, so clipping on the left does not shift the ramp.
        int64_t zLong = t.z + dzdx * (xLong - t.x) + dzdy * (row - t.y);
        int64_t left = std::max<int64_t>(std::min(xLong, xShort), 0);
        // The right column is included, so a span whose edges meet in one column still draws a
        // pixel, and triangles sharing an edge both paint its column.
        int64_t right = std::min<int64_t>(std::max(xLong, xShort), width - 1);
        uint8_t* line = buffer + row * pitch;
        for (int64_t x = left; x <= right; ++x) {
            // The dither goes by screen position, so its pattern runs on across neighbouring
            // triangles. At ramp position 2.5 a step of 8 sixteenths reaches 3.0 and picks entry
            // 3, while a step of 7 gives 2.94 and picks entry 2.
            int64_t z = zLong + dzdx * (x - xLong) + (int64_t{kRampDither[row & 3][x & 3]} << 16);
            // The clamp covers both columns just outside the true edge and the dither pushing the
            // last entry past the ramp's end.
            line[x] = ramp[std::clamp<int64_t>(z >> 20, 0, count - 1)];
        }
    }
}
