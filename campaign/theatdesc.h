// The description of one theatre, read in place from its resource. First
// form: the fields the shell, the world and the renderers read; the render
// fields name the data set's render archive and its tables until the
// descriptions are read from the theatre archives.
#pragma once

#include <cstdint>

class TheatreDesc {
public:
    TheatreDesc() = default;
    TheatreDesc(int32_t scale, int32_t width, int32_t height) : scale_(scale), width_(width), height_(height) {}

    // The theatre's extent: width by height counts of scale whole units.
    int32_t Scale() const { return scale_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // The render archive (mounted for a flight) and the resources in it:
    // the flight palette (256 entries of 4 bytes), the colour-index table
    // (a 4-byte header, then 65,536 bytes: 5-6-5 colour to palette index;
    // 0 for none) and the table the JPEG queue takes.
    const char* RenderArchiveName() const { return "render.nob"; }
    int32_t PaletteId() const { return 4015; }
    int32_t ColourIndexTableId() const { return 4017; }
    int32_t JpegTableId() const { return 4019; }

    // File name of the theatre's archive; null when it has none.
    const char* ArchiveName() const;

    // The map picture of the planning screen: 128 x 128 JPEG tiles in the
    // named archive, row by row from the north-west corner, tile (row i,
    // column j) being resource MapFirstTile() + 1 + 2 x (i x across + j).
    const char* MapArchiveName() const;  // null: no map
    int MapTilesAcross() const;
    int MapTilesDown() const;
    int MapFirstTile() const;
    // Latitude of the top edge and longitude of the left edge (degrees), and
    // pixels per degree of latitude and of longitude.
    float MapNorth() const;
    float MapWest() const;
    float MapPixelsPerDegreeLatitude() const;
    float MapPixelsPerDegreeLongitude() const;

private:
    int32_t scale_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
