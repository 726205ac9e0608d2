// The description of one theatre, read in place from its resource. First
// form: only the fields the shell reads, each answering "none".
#pragma once

class TheatreDesc {
public:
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
};
