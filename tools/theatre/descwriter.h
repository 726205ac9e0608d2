// The writer of a theatre description (the record of campaign/theatdesc.h)
// from its readable source (data/theatre/theatdesc.txt, lines described in
// data/theatre/README.md), for the data-set builder, tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "campaign/theatdesc.h"
#include "tools/nob/nobwriter.h"

namespace descwriter {

struct Description {
    static constexpr int kGameTypes = TheatreDesc::kGameTypes;

    std::string languageFormat, sideTableArchive, theatreFile, nodeGridFile;
    std::string theatreFiles[kGameTypes], overlayFiles[kGameTypes], nodeGridFiles[kGameTypes];  // "": none
    int32_t nameId = 0;
    int32_t textIds[2] = {};
    int32_t selectorImage = 0, selectorFrames = 0, debriefingImage = 0, debriefingImages = 0;
    int32_t descriptionTextId = 0;
    int32_t cellSize = 0, cellsY = 0, cellsX = 0;
    int32_t dawn = 0, sunrise = 0, sunset = 0, dusk = 0;
    int32_t redTable = 0, blueTable = 0;
    int32_t redTables[kGameTypes] = {}, blueTables[kGameTypes] = {};
    int16_t pointsPerNode = 0;
    int32_t frontBudget = 0;
    std::vector<std::pair<std::string, int32_t>> songs;  // file, music id
    std::string name, texts[2];

    // The render, terrain, sky and map part ("" or empty: none).
    std::string modelArchives[2], renderArchive, movingMapArchive;
    int32_t paletteId = 0, colourIndexId = 0, jpegTableId = 0;
    std::vector<std::string> terrainArchives;
    int32_t terrainColumns = 0, terrainRows = 0, uniqueColumns = 0, uniqueRows = 0;
    int32_t heightBase = 0, textureStep = 0, pageSize = 0, lowHeight = 0, highHeight = 0;
    int32_t textureLevels = 0, pageSamples = 0, pageTableId = 0;
    std::vector<uint8_t> pageTable, defaultHeight, defaultTexture;
    std::vector<uint8_t> skyBands[2], hazeBands[2];  // by day, by night
    float gradientAngle = 0;
    int32_t groundMapId = 0, mapImageWidth = 0, mapImageHeight = 0;
    std::vector<uint8_t> heightImage, mapRamp;
    // "groundmap ... terrain": both images are made from the theatre's
    // terrain (FillGroundMap), the map image kept in the archive as
    // resource kGroundMapId.
    bool groundMapFromTerrain = false;
    std::vector<uint8_t> groundMapImage;
    float mapNorth = 0, mapWest = 0, mapPixelsPerLatitude = 0, mapPixelsPerLongitude = 0;
    int32_t mapTileRows = 0, mapTileColumns = 0, mapTileBase = 0;
};

// The ground map's image beside the description, in its archive.
inline constexpr int32_t kGroundMapId = theatredesc::kResourceId + 2;
inline constexpr uint32_t kGroundMapType = 0x50414D47;  // "GMAP"
// The ground-mapping radar's scale: metres of ground a map pixel covers.
inline constexpr double kGroundMapMetresPerPixel = 720.0;

// False, with the line number in error, for a malformed line or a value out
// of range.
bool Parse(const std::string& text, Description& out, std::string* error);

// The ground map's two images, width x height from the north-west corner,
// from the terrain's height byte at a world point (metres; 0 the sea): the
// heights as they are, and a radar return that is faint over water and
// brighter with height on land, lit on slopes facing the north-west.
void FillGroundMap(Description& description, int (*heightByte)(double x, double y, void* user), void* user);

// The record, its texts and song lists after it, their words relocated.
nob::Blob Write(const Description& description);
// The archive of theatredesc::kArchive: the record as resource kResourceId,
// and a ground-map image as kGroundMapId.
nob::Archive BuildArchive(const Description& description);

}  // namespace descwriter
