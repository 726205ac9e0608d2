/*
 * Keeps a window of decoded map tiles around the aircraft and paints them, stretched, beneath the
 * symbology inherited from HsiPage. Draw drives it: PlaceWindow sets the window in map pixels,
 * DrawTiles requests, drops and blits tiles, and DecodeTiles then runs the decode queue, so a new
 * tile passes through Loaded and DecodeDone before a later frame shows it. These steps share
 * per-tile arrays of state, pixels, decoded flag and compressed data, indexed row by row.
 * MapPosition and RangeNm read the same window, so PlaceWindow has to run before them.
 */
#include "cockpit/mfdmmap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "campaign/campaign.h"
#include "campaign/theatdesc.h"
#include "cockpit/avionics.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/primitives.h"
#include "outside/jpeg/jpeg.h"
#include "outside/settings/settings.h"
#include "render/rendman.h"
#include "shell/resource.h"
#include "shell/resqueue.h"

namespace {

constexpr int kMapInk = 12;
// Display pixels per map pixel. The 0.66666 in PlaceWindow is its reciprocal; the two have to
// change together or the aircraft leaves the display's centre.
constexpr float kMapStretch = 1.5f;

// Used when no g_mapLatLong hook is set. Without a campaign the outputs stay as they were.
bool CampaignLatLong(const WOPosition& at, float& latitude, float& longitude) {
    const Campaign* campaign = Campaign::Instance();
    if (!campaign) return false;
    latitude = longitude = 0.0f;
    campaign->GetLatLongFromXY(at, &latitude, &longitude);
    return true;
}

bool CampaignWorld(float latitude, float longitude, WOPosition& out) {
    const Campaign* campaign = Campaign::Instance();
    if (!campaign) return false;
    campaign->ComputeWorldLocation(latitude, longitude, &out);
    return true;
}

MovingMapSheet TheatreSheet() {
    const TheatreDesc& d = FlightTheatre();
    MovingMapSheet s;
    s.archive = d.MapArchiveName();
    s.rows = d.MapTilesDown(), s.columns = d.MapTilesAcross(), s.firstTile = d.MapFirstTile();
    s.north = d.MapNorth(), s.west = d.MapWest();
    s.pixelsPerLatitude = d.MapPixelsPerDegreeLatitude(), s.pixelsPerLongitude = d.MapPixelsPerDegreeLongitude();
    return s;
}

}  // namespace

MovingMapPage::MovingMapPage() : MovingMapPage(TheatreSheet()) {}

MovingMapPage::MovingMapPage(const MovingMapSheet& given) : sheet(given), queue_(std::make_unique<JpegQueue>()) {
    // Each side is bounded before the product is formed, and the scales have to be positive
    // because RangeNm divides by them. A sheet that fails ends with no rows or columns, so the
    // per-tile arrays stay empty and DrawTiles returns at once.
    const bool usable = sheet.archive && sheet.rows > 0 && sheet.columns > 0 && sheet.rows <= TheatreDesc::kMostPages &&
                        sheet.columns <= TheatreDesc::kMostPages && sheet.rows * sheet.columns <= TheatreDesc::kMostPages &&
                        sheet.pixelsPerLatitude > 0.0f && sheet.pixelsPerLongitude > 0.0f;
    if (!usable) {
        // A null archive means there is no map to show, which is not reported as an error.
        if (sheet.archive)
            debug("ERROR: MovingMapPage: the theatre's map is %d x %d tiles at %g and %g pixels a degree: no map is "
                  "shown\n",
                  sheet.rows, sheet.columns, double(sheet.pixelsPerLatitude), double(sheet.pixelsPerLongitude));
        sheet.rows = sheet.columns = 0;
        return;
    }
    const size_t n = size_t(sheet.rows) * size_t(sheet.columns);
    tiles_.resize(n), states_.assign(n, kReady), decoded_.assign(n, 0), data_.assign(n, nullptr);
    // An archive someone else mounted (the planning screen's map) stays
    // theirs: the page unmounts only what it mounted.
    if (ResSize(sheet.firstTile + 1) > 0) {
        // Id firstTile + 1 is tile 0, so a size above zero shows the archive is mounted already.
        // owned_ stays false and the destructor leaves it mounted.
        mounted_ = true;
        return;
    }
    const char* found = FileSettings::Find(sheet.archive, false);
    archivePath_ = found ? found : sheet.archive;
    const int code = ResAdd(archivePath_.c_str(), 1);
    mounted_ = code == 0;
    owned_ = mounted_;
    if (!mounted_) debug("ERROR: MovingMapPage: the map archive \"%s\" does not mount (%d): no map is shown\n", sheet.archive, code);
}

// The tiles go first, while the queue and the archive still exist.
MovingMapPage::~MovingMapPage() {
    ReleaseAll();
    if (owned_) ResRemove(archivePath_.c_str());
}

// Takes a tile back from whatever stage it has reached. A decoding tile leaves the queue before
// its data and pixels are freed, because the queue was handed pointers to both. With its buffer
// gone, DrawTiles will request the tile again when the window needs it.
void MovingMapPage::Release(int tile) {
    const size_t i = size_t(tile);
    if (states_[i] == kRequested) ResCancelRequest(sheet.firstTile + 2 * tile + 1);
    if (states_[i] == kDecoding) {
        queue_->RemoveFromQueue(tile);
        if (data_[i]) ResFree(data_[i]);
    }
    data_[i] = nullptr;
    tiles_[i].clear(), tiles_[i].shrink_to_fit();
    states_[i] = kReady, decoded_[i] = 0;
}

void MovingMapPage::ReleaseAll() {
    for (int t = 0; t < TileCount(); ++t) Release(t);
}

// Tile ids run in steps of two from firstTile + 1: with firstTile 1000, id 1007 gives offset 6 and
// so tile 3. Data for an id that is no tile, or for a tile no longer requested, is freed and
// dropped.
void MovingMapPage::Loaded(int id, void* data, void* user) {
    auto* page = static_cast<MovingMapPage*>(user);
    const int offset = id - page->sheet.firstTile - 1;
    const int tile = offset / 2;
    if (offset < 0 || offset % 2 != 0 || tile >= page->TileCount() || page->states_[size_t(tile)] != kRequested) {
        if (data) ResFree(data);
        return;
    }
    const size_t i = size_t(tile);
    if (!data) {
        debug("ERROR: MovingMapPage: map tile %d does not load: the hatch shows there\n", id);
        // The buffer stays while decoded_ is 0, so the tile is neither blitted nor requested again
        // until Release drops it.
        page->states_[i] = kReady;
        return;
    }
    const int c = page->TileSide();
    // The blit copies tile bytes to the surface unconverted, so the decoder is given the palette
    // of the display's own buffer if it has one.
    const Palette* palette = page->display && page->display->buffer ? page->display->buffer->GetPalette() : nullptr;
    if (!palette) palette = g_FlightPalette;
    // Recorded before Add, so that DecodeDone or Release can free the bytes.
    page->data_[i] = data;
    page->states_[i] = kDecoding;
    if (!page->queue_->Add(static_cast<const uint8_t*>(data), size_t(std::max(0, ResSize(id))), page->tiles_[i].data(), c,
                           c, palette, tile, page, DecodeDone)) {
        ResFree(data);
        page->data_[i] = nullptr;
        page->states_[i] = kReady;
    }
}

// A failed decode also returns to kReady, but with decoded_ 0; the blit therefore tests both.
void MovingMapPage::DecodeDone(int32_t index, void* user, bool decoded) {
    auto* page = static_cast<MovingMapPage*>(user);
    if (index < 0 || index >= page->TileCount()) return;
    const size_t i = size_t(index);
    if (page->data_[i]) ResFree(page->data_[i]);
    page->data_[i] = nullptr;
    page->states_[i] = kReady;
    page->decoded_[i] = decoded;
}

void MovingMapPage::DecodeTiles(int count, int64_t budgetMicroseconds) { queue_->Process(count, budgetMicroseconds); }

// Pixels count east and south from the sheet's north-west corner. At factor 2 and 400 pixels a
// degree, a point half a degree east of the west edge has x = 0.5 * 400 / 2 = 100. On false, x and
// y are untouched.
bool MovingMapPage::MapPoint(const WOPosition& at, int& x, int& y) const {
    float latitude = 0.0f, longitude = 0.0f;
    if (!(mfd::g_mapLatLong ? mfd::g_mapLatLong : CampaignLatLong)(at, latitude, longitude)) return false;
    x = mfd::Trunc((longitude - sheet.west) * sheet.pixelsPerLongitude / float(factor));
    y = mfd::Trunc((sheet.north - latitude) * sheet.pixelsPerLatitude / float(factor));
    return true;
}

// With windowLeft 400 and the display's left at 10, map pixel 500 lands at 10 + 1.5 * 100 = 160.
void MovingMapPage::MapPosition(const WOPosition& at, int& x, int& y) const {
    int mx = 0, my = 0;
    MapPoint(at, mx, my);
    const int left = display ? display->left : 0, top = display ? display->top : 0;
    x = mfd::Trunc(float(left) + kMapStretch * float(mx - windowLeft));
    y = mfd::Trunc(float(top) + kMapStretch * float(my - windowTop));
}

// Measures from the aircraft to the middle of the window's top edge, taken back from map pixels to
// degrees and then to a world position. The factor 0.00054 turns metres into nautical miles: 74080
// gives 40. The result is 0 when the edge cannot be placed.
int MovingMapPage::RangeNm() const {
    if (sheet.pixelsPerLatitude <= 0.0f || sheet.pixelsPerLongitude <= 0.0f) return 0;
    const float latitude = sheet.north - float(factor) * float(windowTop) / sheet.pixelsPerLatitude;
    const float longitude =
        float(mfd::Trunc(float(windowLeft + windowRight) * 0.5f)) * float(factor) / sheet.pixelsPerLongitude + sheet.west;
    WOPosition edge;
    if (!(mfd::g_mapWorld ? mfd::g_mapWorld : CampaignWorld)(latitude, longitude, edge)) return 0;
    const WOPosition own = g_Avionics ? g_Avionics->ownPosition : WOPosition();
    const float dx = edge.x.Float() - own.x.Float(), dy = edge.y.Float() - own.y.Float();
    return mfd::Trunc(std::sqrt(dx * dx + dy * dy) * 0.00054f);
}

// On a display 300 wide with the aircraft at its centre and at map pixel 500, the window runs from
// 400 to 599. On failure the previous window is kept.
bool MovingMapPage::PlaceWindow() {
    int mx = 0, my = 0;
    if (!MapPoint(g_Avionics ? g_Avionics->ownPosition : WOPosition(), mx, my)) return false;
    const float cx = float(display->centreX), cy = float(display->centreY);
    windowLeft = mfd::Trunc(float(mx) - (cx - float(display->left)) * 0.66666f);
    windowTop = mfd::Trunc(float(my) - (cy - float(display->top)) * 0.66666f);
    windowRight = mfd::Trunc(float(mx) + (float(display->right) - cx) * 0.66666f);
    windowBottom = mfd::Trunc(float(my) + (float(display->bottom) - cy) * 0.66666f);
    return true;
}

// Two sets of parallel lines, one on each side of the diagonal from top right to bottom left. On a
// 200 by 200 display, k = 3 joins the point 60 down the left edge to the one 60 along the top, and
// 60 down the right edge to 60 along the bottom.
void MovingMapPage::DrawHatch(const DrawingSurface& s) {
    const int a = display->height / 10, b = display->width / 10, ink = Ink(inkEntry);
    const int left = display->left, top = display->top, right = display->right, bottom = display->bottom;
    for (int k = 0; k < 10; ++k) {
        s.primitives->Line(s, left, top + k * a, left + k * b, top, ink);
        s.primitives->Line(s, right, top + k * a, left + k * b, bottom, ink);
    }
}

namespace {

// Floor division: a window edge left of or above the map lies in tile -1.
int TileOf(int pixel, int c) { return pixel >= 0 ? pixel / c : -((-pixel + c - 1) / c); }

}  // namespace

void MovingMapPage::DrawTiles(const DrawingSurface& s) {
    const int rows = sheet.rows, columns = sheet.columns;
    if (rows <= 0 || columns <= 0) return;
    const int c = TileSide();
    // The tiles in view, clamped to the map. A window wholly off the map gives an empty range, and
    // nothing is blitted.
    const int r0 = std::max(TileOf(windowTop, c), 0), r1 = std::min(TileOf(windowBottom, c), rows - 1);
    const int c0 = std::max(TileOf(windowLeft, c), 0), c1 = std::min(TileOf(windowRight, c), columns - 1);
    // Tiles are held for 5 map pixels beyond the view, so they are requested slightly early. With
    // c = 64 and windowLeft 66 the view starts in column 1, yet column 0 is kept because 61 / 64
    // is 0.
    const int k0 = TileOf(windowTop - 5, c), k1 = TileOf(windowBottom + 5, c);
    const int q0 = TileOf(windowLeft - 5, c), q1 = TileOf(windowRight + 5, c);
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < columns; ++col) {
            const int tile = r * columns + col;
            const bool keep = r >= k0 && r <= k1 && col >= q0 && col <= q1;
            if (!keep) {
                if (HasBuffer(tile) || states_[size_t(tile)] != kReady) Release(tile);
                continue;
            }
            if (HasBuffer(tile) || !mounted_) continue;
            // Loaded accepts a tile only in kRequested and passes its buffer to the decoder, so
            // both are set before the request.
            tiles_[size_t(tile)].assign(size_t(c) * size_t(c), 0);
            states_[size_t(tile)] = kRequested;
            decoded_[size_t(tile)] = 0;
            ResRequest(sheet.firstTile + 2 * tile + 1, Loaded, this);
        }
    // The stretch: source pixel (u, v) of the window lands at display
    // pixels trunc(1.5 u) up to trunc(1.5 (u + 1)).
    const int left = display->left, top = display->top;
    // Clipped to the surface. Map pixels are still counted from the unclipped left and top, so a
    // partly hidden display shows the right part of the map.
    const int dl = std::max(left, 0), dt = std::max(top, 0);
    const int dr = std::min(display->right, s.width), db = std::min(display->bottom, s.height);
    if (s.bytesPerPixel != 1 || !s.memory) return;
    auto* memory = static_cast<uint8_t*>(s.memory);
    // Each display column's tile column and texel column, once a frame.
    std::vector<int>& across = columnTile_;
    std::vector<int>& texel = columnTexel_;
    across.assign(size_t(std::max(0, dr - dl)), -1), texel.assign(across.size(), 0);
    for (int x = dl; x < dr; ++x) {
        // Display offsets 0 to 5 read window pixels 0, 0, 1, 2, 2, 3.
        const int u = windowLeft + mfd::Trunc(float(x - left) / kMapStretch);
        // Skipped columns keep tile column -1, which leaves the hatch visible there.
        if (u < 0 || u / c < c0 || u / c > c1) continue;
        across[size_t(x - dl)] = u / c, texel[size_t(x - dl)] = u % c;
    }
    for (int y = dt; y < db; ++y) {
        const int v = windowTop + mfd::Trunc(float(y - top) / kMapStretch);
        if (v < 0) continue;
        const int r = v / c;
        if (r < r0 || r > r1) continue;
        uint8_t* row = memory + size_t(y) * size_t(s.pitchPixels) + dl;
        const size_t line = size_t(v % c) * size_t(c);
        const int n = dr - dl;
        // Runs of one tile column at a time.
        for (int x = 0; x < n;) {
            const int col = across[size_t(x)];
            int end = x + 1;
            while (end < n && across[size_t(end)] == col) ++end;
            const size_t tile = size_t(r * columns + col);
            // Off the map col is -1 and tile is no usable index, so col has to be tested first.
            if (col >= 0 && decoded_[tile] && states_[tile] == kReady) {
                const uint8_t* source = tiles_[tile].data() + line;
                const int* t = texel.data();
                for (int i = x; i < end; ++i) row[i] = source[t[i]];
            }
            x = end;
        }
    }
}

void MovingMapPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    if (!d || !s.primitives) return;
    if (d != display || roseRadius == 0) Activate(d);
    inkEntry = kMapInk;
    const bool placed = PlaceWindow();
    DrawHatch(s);
    // Nothing places the aircraft on the map: the hatch alone.
    if (placed)
        DrawTiles(s);
    else
        ReleaseAll();
    // Comes after the blit, so a tile decoded here appears from the next frame on.
    DecodeTiles(2);
    DrawRose(s);
    DrawAircraft(s);
    DrawNavigation(s);
    DrawRangeText(s);
}

// Non-zero doubles the reduction up to 8, zero halves it down to 1. Buffers are sized by TileSide,
// 64 at factor 2 but 32 at factor 4, so a change releases them; at either limit the tiles are
// kept.
void MovingMapPage::Zoom(int direction) {
    const int before = factor;
    if (direction != 0) {
        if (factor != 8) factor *= 2;
    } else if (factor != 1) {
        factor /= 2;
    }
    if (factor != before) ReleaseAll();
}
