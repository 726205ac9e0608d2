// The theatre map of the planning screen and its conversions.
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "campaign/campaign.h"
#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/graphics.h"
#include "outside/jpeg/jpeg.h"
#include "outside/settings/settings.h"
#include "shell/campsys.h"
#include "shell/miscexp.h"
#include "shell/resource.h"

namespace {

// The last map's north edge (A), west edge (B) and pixels per degree of
// latitude (C) and longitude (D).
float g_north = 0, g_west = 0, g_pixelsPerLatitude = 0, g_pixelsPerLongitude = 0;
// Size of the largest tile block met so far. It is not reset between maps, so it only grows;
// DecodeTile uses it as the upper bound for a tile's data.
int32_t g_largestTile = 0;
// 2 while a tile decodes, 1 when its callback has run.
int32_t g_tileDecoded = 0;
// Whether the last tile decoded completely; it means something only once g_tileDecoded is 1.
bool g_tileWhole = false;
// Keeps the missing-scale warning to one per map; CreateTheaterMap clears it.
bool g_warnedScale = false;

// How long one tile may take; decoding one is a matter of milliseconds.
constexpr auto kTileWait = std::chrono::seconds(2);
constexpr int64_t kProcessBudget = 5000000;
// The division rounds down, so a map of this many tiles a side never exceeds Buffer::kMaxSide
// pixels.
constexpr int kMaxTiles = Buffer::kMaxSide / kMapTileSide;

// Once a source has been queued, this callback frees its resource, so DecodeTile must not touch
// the data after g_tileDecoded has become 1. The result is stored before that flag is set.
void TileDone(void* data, bool whole) {
    ResFree(data);
    g_tileWhole = whole;
    g_tileDecoded = 1;
}

// Decodes one tile into the tile buffer; false (logged) leaves it black.
bool DecodeTile(JpegQueue& queue, MemoryBuffer& tile, int id, const Palette* palette) {
    auto* pixels = static_cast<uint8_t*>(tile.GetMemoryPtr(true, true));
    void* data = ResLoad(id);
    if (!data) {
        debug("WARNING: theatre map tile %d is missing: left black", id);
        // The one tile buffer serves the whole map and may still hold the previous tile, so it has
        // to be cleared. Black is looked up in the palette because index 0 need not be black.
        tile.Clear(JpegIndexOf(palette, 0, 0, 0));
        return false;
    }
    // Each tile is read within its own data (never up to the largest tile's
    // size, which would run past a smaller one).
    const size_t size = size_t(std::min(ResSize(id), g_largestTile));
    // Both flags are set before the source is queued, so that a callback run early is not
    // overwritten.
    g_tileDecoded = 2;
    g_tileWhole = false;
    JpegQueue::Source source;
    source.data = static_cast<const uint8_t*>(data);
    source.size = size;
    source.destination = pixels;
    source.width = source.height = kMapTileSide;
    source.palette = palette;
    source.callback = TileDone;
    source.user = data;
    if (!queue.AddSource(source)) {
        // A refused source gets no callback from the queue, so the resource is freed here.
        ResFree(data);
        tile.Clear(JpegIndexOf(palette, 0, 0, 0));
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kTileWait;
    // The loop ends when the callback has run, when the queue is empty or when the time is up. An
    // empty queue without a callback counts as unfinished below.
    while (g_tileDecoded != 1 && queue.Pending() > 0 && std::chrono::steady_clock::now() < deadline)
        queue.Process(1, kProcessBudget);
    if (g_tileDecoded != 1) {
        debug("WARNING: theatre map tile %d did not finish decoding: left black", id);
        // The queue must let go of the data before it is freed; TileDone has not run, so the free
        // falls to this function.
        queue.Cancel(data);
        ResFree(data);
        tile.Clear(JpegIndexOf(palette, 0, 0, 0));
        return false;
    }
    if (!g_tileWhole) debug("WARNING: theatre map tile %d cannot be decoded: left black", id);
    return g_tileWhole;
}

// A float result truncated toward zero, held within int.
int Truncate(float value) {
    // The negated test also catches NaN, which ends up as INT_MIN. float(INT_MAX) rounds up to
    // 2147483648, so the strict comparison keeps the cast within int. In range, 3.9 gives 3 and
    // -3.9 gives -3.
    if (!(value > float(INT_MIN) && value < float(INT_MAX))) return value > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

MemoryBuffer* CreateTheaterMap(const TheatreMapSource& s) {
    // This check comes before the globals change, so a refused source leaves the conversions
    // working on the previous map.
    if (!s.archive || s.tilesAcross < 1 || s.tilesDown < 1 || s.tilesAcross > kMaxTiles || s.tilesDown > kMaxTiles) {
        debug("ERROR: the theatre has no usable map (%s, %d x %d tiles)", s.archive ? s.archive : "no archive",
              s.tilesAcross, s.tilesDown);
        return nullptr;
    }
    g_north = s.north;
    g_west = s.west;
    g_pixelsPerLatitude = s.pixelsPerDegreeLatitude;
    g_pixelsPerLongitude = s.pixelsPerDegreeLongitude;
    g_warnedScale = false;

    auto tile = std::unique_ptr<MemoryBuffer>(new (std::nothrow) MemoryBuffer(kMapTileSide, kMapTileSide, 8));
    auto* result = new (std::nothrow) MemoryBuffer(s.tilesAcross * kMapTileSide, s.tilesDown * kMapTileSide, 8);
    QX_MemAssert(tile != nullptr && result != nullptr, 0, result);
    auto queue = std::make_unique<JpegQueue>();
    Palette* palette = Buffer::lastPrimary ? Buffer::lastPrimary->GetPalette() : nullptr;
    tile->SetSrcRect(0, 0, kMapTileSide, kMapTileSide);
    tile->SetPalette(palette);
    // With no colour key every pixel of a tile is copied, black ones included.
    tile->SetXColor(-1, false);
    tile->SetTarget(result);

    const char* path = FileSettings::Find(s.archive, false);
    // A failure here does not stop the map: each tile that ResLoad cannot find is drawn black.
    if (!path || ResAdd(path, 1) < 0) debug("ERROR: Could not add resource data file: %s\n", s.archive);
    const int tiles = s.tilesAcross * s.tilesDown;
    // Tiles sit at every second id, starting one above firstTile: with firstTile 100, tiles 0, 1
    // and 2 are 101, 103 and 105.
    auto tileId = [&](int n) { return s.firstTile + 1 + 2 * n; };
    // All sizes must be known before the first decode, because DecodeTile cuts each tile's data to
    // g_largestTile.
    for (int n = 0; n < tiles; ++n) g_largestTile = std::max(g_largestTile, ResBlockSize(tileId(n)));

    for (int i = 0; i < s.tilesDown; ++i) {
        for (int j = 0; j < s.tilesAcross; ++j) {
            // Tiles are numbered row by row: on a map 4 tiles across, row 1 and column 2 is tile
            // 6, drawn at 256, 128 to 384, 256. The result is ignored, so one bad tile does not
            // end the map.
            DecodeTile(*queue, *tile, tileId(i * s.tilesAcross + j), palette);
            tile->Promote8To16(true);
            tile->Finish();
            tile->SetDestRect(j * kMapTileSide, i * kMapTileSide, (j + 1) * kMapTileSide, (i + 1) * kMapTileSide);
            tile->Blit();
        }
    }
    queue.reset();
    result->Finish();
    return result;
}

MemoryBuffer* MiscellaneousCreateTheaterMap() {
    const TheatreDesc* desc = Campaign::Instance()->CurrentTheatreDesc();
    if (!desc) {
        debug("ERROR: no current theatre description: no theatre map");
        return nullptr;
    }
    // The description is read only here, so after a change of theatre the conversions keep the old
    // edges and scale until a new map is made.
    TheatreMapSource source;
    source.archive = desc->MapArchiveName();
    source.tilesAcross = desc->MapTilesAcross();
    source.tilesDown = desc->MapTilesDown();
    source.firstTile = desc->MapFirstTile();
    source.north = desc->MapNorth();
    source.west = desc->MapWest();
    source.pixelsPerDegreeLatitude = desc->MapPixelsPerDegreeLatitude();
    source.pixelsPerDegreeLongitude = desc->MapPixelsPerDegreeLongitude();
    return CreateTheaterMap(source);
}

int MiscellaneousComputeMapLocation(int x, int y, int* px, int* py) {
    float latitude = 0, longitude = 0;
    // Pixels count right from the west edge and down from the north edge. With west 120, north 40
    // and 100 pixels per degree, longitude 121.5 and latitude 39.25 give 150, 75. Points off the
    // map give negative or larger pixels; nothing holds them to the map.
    Campaign::Instance()->GetLatLongFromXY(UIWorldPosition(x, y, 0), &latitude, &longitude);
    *px = Truncate((longitude - g_west) * g_pixelsPerLongitude);
    *py = Truncate((g_north - latitude) * g_pixelsPerLatitude);
    return *py;
}

int MiscellaneousComputeWorldLocation(int px, int py, int* x, int* y) {
    // Both scales are divisors below. They are 0 before the first map and for a theatre without a
    // scale.
    if (g_pixelsPerLatitude == 0 || g_pixelsPerLongitude == 0) {
        if (!g_warnedScale) debug("WARNING: the theatre map has no scale: map pixels give the world origin");
        g_warnedScale = true;
        *x = *y = 0;
        return 0;
    }
    // The reverse of the map conversion: pixel 150, 75 in the same example gives 121.5 and 39.25.
    // A round trip can still shift a little, since pixels were truncated.
    const float longitude = float(px) / g_pixelsPerLongitude + g_west;
    const float latitude = g_north - float(py) / g_pixelsPerLatitude;
    WOPosition position;
    // The raw coordinates carry 8 fraction bits, which the shift drops: raw 2560 is 10 whole
    // units.
    Campaign::Instance()->ComputeWorldLocation(latitude, longitude, &position);
    *x = position.x.Raw() >> 8;
    *y = position.y.Raw() >> 8;
    return *y;
}
