// The media and map callback exports: sounds, bitmaps and palettes from the
// resource archives, movies, the front end's music, direct resource access,
// the art archives (shell/miscart.h) and the theatre map of the planning
// screen. The user-interface modules reach them through hostlink's
// miscellaneous table, whose slots follow the order of this header
// (outside/hostlink/hostlink.h lists it). Main thread only.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"
#include "shell/miscart.h"

class Buffer;
class MemoryBuffer;
class Palette;
class Sound;

// A drawing order, passed by value: what to draw (a bitmap resource id, or
// a memory buffer), the target buffer, the source and destination
// rectangles, the colour key (-1: none) and the blit mode set on the source
// buffer for this blit.
template <class What>
struct DrawBitmapRecord {
    What what;
    Buffer* target;
    RECT source;
    RECT destination;
    int32_t colourKey;
    bool blitMode;
};
using DrawBitmapByIDRecord = DrawBitmapRecord<int32_t>;
using DrawBufferRecord = DrawBitmapRecord<MemoryBuffer*>;

extern "C" {
// 0-5: sounds, bitmaps and palettes. Ids below 10002 are raw images, the
// others TGA images. The caller owns what it gets.
Sound* MiscellaneousLoadSoundByID(int id);
// An all-zero source (left and right 0) is the image up to the
// destination's right and bottom.
bool MiscellaneousDrawBitmapByID(DrawBitmapByIDRecord record);
Palette* MiscellaneousLoadPaletteByID(int id);
MemoryBuffer* MiscellaneousLoadBitmap(int id);
bool MiscellaneousDrawBitmap(DrawBufferRecord record);
void MiscellaneousFreeBitmap(MemoryBuffer* buffer);
// 6-13: movies, when the settings show them.
bool MiscellaneousMovieInit(HWND window, const char* fileName, int left, int top, int right, int bottom);
void MiscellaneousMoviePlay();
void MiscellaneousMovieStop();
void MiscellaneousMoviePause();
void MiscellaneousMovieRewind();
void MiscellaneousMoviePaint();
void MiscellaneousMovieTerm();
void MiscellaneousMoviePaletteChanged(int first, int second);
// 14-15: the front end's music. Play stops what plays; a volume below 1
// (returned as it is) starts nothing, otherwise the result is whether the
// music started.
int MiscellaneousMusicPlay(const char* fileName, int volume);
void MiscellaneousMusicStop();
// 16-17: resources by id.
void* MiscellaneousResLoad(int id);
void MiscellaneousResFree(void* data);
// 18-21: the art archives, shell/miscart.h.
// 22-25: shadow maps and the theatre map. The caller owns the buffers.
MemoryBuffer* MiscellaneousCreateShadowMap(int id);
MemoryBuffer* MiscellaneousCreateTheaterMap();
// World whole units to a pixel of the last theatre map; returns py.
int MiscellaneousComputeMapLocation(int x, int y, int* px, int* py);
// A pixel of the last theatre map to world whole units; returns y.
int MiscellaneousComputeWorldLocation(int px, int py, int* x, int* y);
}

// What the theatre map is made from (the current theatre description's map
// fields; campaign/theatdesc.h).
struct TheatreMapSource {
    const char* archive = nullptr;
    int tilesAcross = 0, tilesDown = 0;
    int firstTile = 0;
    float north = 0, west = 0;  // degrees at the top and left edges
    float pixelsPerDegreeLatitude = 0, pixelsPerDegreeLongitude = 0;
};
constexpr int kMapTileSide = 128;
// Builds the map and makes it the one the conversions use; null, logged,
// for a source that describes no map.
MemoryBuffer* CreateTheaterMap(const TheatreMapSource& source);
