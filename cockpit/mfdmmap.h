// Display page 3: the moving map. The theatre map's JPEG tiles around the
// aircraft are requested from the resource system, decoded at one of four
// reductions and stretched 1.5 times onto the display, centred on the
// aircraft; where no tile is ready a hatch shows through. Over the map the
// page draws the horizontal situation symbology, placed by latitude and
// longitude.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cockpit/mfdhsi.h"

class JpegQueue;

namespace mfd {
// World position to latitude and longitude (degrees) and back; false when
// nothing can place them. By default the campaign's.
inline bool (*g_mapLatLong)(const WOPosition& at, float& latitude, float& longitude) = nullptr;
inline bool (*g_mapWorld)(float latitude, float longitude, WOPosition& out) = nullptr;
}  // namespace mfd

// What the page reads of the theatre's map.
struct MovingMapSheet {
    const char* archive = nullptr;  // null: no map
    int rows = 0, columns = 0, firstTile = 0;
    float north = 0.0f, west = 0.0f, pixelsPerLatitude = 0.0f, pixelsPerLongitude = 0.0f;
};

class MovingMapPage : public HsiPage {
public:
    // The sheet by default from the flight's theatre description.
    MovingMapPage();
    explicit MovingMapPage(const MovingMapSheet& sheet);
    ~MovingMapPage() override;

    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
    void Zoom(int direction) override;
    int RangeNm() const override;
    void MapPosition(const WOPosition& at, int& x, int& y) const override;

    // The map pixel (at the current reduction) of a world position.
    bool MapPoint(const WOPosition& at, int& x, int& y) const;
    // False when nothing places the aircraft on the map.
    bool PlaceWindow();
    // Requests, keeps and lets go of tiles, then blits the ready ones.
    void DrawTiles(const DrawingSurface& s);
    void DrawHatch(const DrawingSurface& s);
    // Decodes what the page's queue holds: at most count tiles, none
    // started once the budget has passed.
    void DecodeTiles(int count, int64_t budgetMicroseconds = 4000);
    void ReleaseAll();

    enum TileState { kReady = 0, kRequested = 1, kDecoding = 2 };
    int TileCount() const { return int(states_.size()); }
    int State(int tile) const { return tile >= 0 && tile < TileCount() ? states_[size_t(tile)] : -1; }
    bool HasBuffer(int tile) const { return tile >= 0 && tile < TileCount() && !tiles_[size_t(tile)].empty(); }
    bool Decoded(int tile) const { return tile >= 0 && tile < TileCount() && decoded_[size_t(tile)]; }
    int TileSide() const { return 128 / factor; }

    // The reduction (1, 2, 4 or 8), the program's for every flight.
    static inline int factor = 2;
    int windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;
    MovingMapSheet sheet;

private:
    static void Loaded(int id, void* data, void* user);
    static void DecodeDone(int32_t index, void* user, bool decoded);
    void Release(int tile);

    std::vector<std::vector<uint8_t>> tiles_;
    std::vector<int> states_;
    std::vector<uint8_t> decoded_;
    std::vector<void*> data_;
    std::vector<int> columnTile_, columnTexel_;  // the compressed tile while it decodes
    std::unique_ptr<JpegQueue> queue_;
    bool mounted_ = false, owned_ = false;
    std::string archivePath_;
};
