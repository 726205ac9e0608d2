// The cockpit's two drawing routines on the rasterizer's fillers: a
// rectangle of an instrument's buffer mapped onto four corners of a
// surface, and a flat triangle in a palette colour. 8-bit surfaces take
// 8-bit texels, 16-bit ones 16-bit texels.
#pragma once

#include <cstdint>

#include "render/rendpit.h"

struct DrawingSurface;

// corners: top-left, top-right, bottom-right, bottom-left of the source
// picture, in surface pixels; pitch is the texels' row length in bytes and
// picks the filler (32-512 texels wide, else nothing); source is left, top,
// right, bottom in texels, right and bottom exclusive. False (logged once)
// when nothing could be drawn.
// An unturned quad the size of its source is copied row by row: the
// fillers' pixels at a fraction of their cost.
bool QuadBlit(const DrawingSurface& surface, const CockpitPoint* corners, int cornerCount, const void* texels,
              int pitch, const CockpitRect& source);
// The same, through the fillers whatever the quad unless copyWhenUnturned.
bool QuadBlitFilled(const DrawingSurface& surface, const CockpitPoint* corners, int cornerCount, const void* texels,
                    int pitch, const CockpitRect& source, bool copyWhenUnturned);
void DrawTriangle(const DrawingSurface& surface, int colour, int x0, int y0, int x1, int y1, int x2, int y2);
