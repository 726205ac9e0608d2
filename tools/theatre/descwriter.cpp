/*
 * Turns the text source of a theatre description into a Description, then into a binary record
 * with its tables, and wraps that in an archive. Parse reads line by line, handling the general
 * keys itself and passing the remaining ones to RenderLine. Write copies the fields into a fixed
 * record, then appends the texts and tables and points the record's words at them. When the source
 * asks for a ground map made from terrain, the caller must run FillGroundMap between Parse and
 * BuildArchive, because both images are taken from the Description. The Description is the only
 * state these steps share.
 */
#include "tools/theatre/descwriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/lib/vextools.h"

namespace descwriter {
namespace {

// Returns false so that a caller can report and leave in one statement; error may be null.
bool Fail(std::string* error, int line, const char* what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// The whole word must be a decimal number: "12x" stops strtol at the x and is refused, as is an
// empty word. The value is stored even when the result is false, so it counts only after true.
bool Number(const std::string& word, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == 0 && value >= low && value <= high;
}

// Works like Number, but takes forms such as "1e3". "nan" is refused because its comparisons with
// the bounds are false, and "inf" because it lies beyond finite bounds.
bool Real(const std::string& word, double low, double high, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == 0 && value >= low && value <= high;
}

// Palette indices from word `from` on: false when one is not 0-255 or
// there are more than the checker takes.
bool Indices(const std::vector<std::string>& w, size_t from, std::vector<uint8_t>& out) {
    out.clear();
    // The first test refuses an empty list and also keeps the unsigned subtraction after it from
    // wrapping.
    if (w.size() <= from || w.size() - from > size_t(TheatreDesc::kMostBand)) return false;
    // A bad word leaves the indices before it in the output, so the list is of use only after
    // true.
    for (size_t i = from; i < w.size(); ++i) {
        long v = 0;
        if (!Number(w[i], 0, 255, v)) return false;
        out.push_back(uint8_t(v));
    }
    return true;
}

// A table appended after the record, its word at offset `at` relocated
// (word aligned: an odd word would read as a resource id).
void PutBytes(nob::Blob& blob, size_t at, const std::vector<uint8_t>& bytes) {
    // An empty table leaves its word in the record untouched. Otherwise the blob is aligned first,
    // so that its size is then the exact offset where the table will start.
    if (bytes.empty()) return;
    blob.Align(4);
    blob.SetRef(at, uint32_t(blob.size()));
    blob.Append(bytes.data(), bytes.size());
}

// A text appended after the record, its word at offset `at` relocated. An
// odd word would read as a resource id: texts start on even offsets.
void PutText(nob::Blob& blob, size_t at, const std::string& text) {
    if (text.empty()) return;
    blob.Align(2);
    // The offset is taken after the alignment and before the text goes in. The append counts one
    // byte more than the text, for the closing zero.
    const auto target = uint32_t(blob.size());
    blob.Append(text.c_str(), text.size() + 1);
    blob.SetRef(at, target);
}

// The render, terrain, sky and map part's lines; false for none of them.
bool RenderLine(const std::vector<std::string>& w, Description& out);

}  // namespace

// Stops at the first bad line, and what earlier lines stored stays in the output. A repeated key
// overwrites its former value, except for lists such as songs, which grow.
bool Parse(const std::string& text, Description& out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank lines are counted too, so the number in an error matches the line in the source.
        ++number;
        const std::vector<std::string> w = vextools::Words(line);
        if (w.empty()) continue;
        const std::string& key = w[0];
        long a = 0, b = 0, c = 0, d = 0;
        // Counts the words after the key. It stands before any w[1] or w[2] in a condition, so
        // that a short line is refused before a missing word is read.
        auto texts = [&](size_t n) { return w.size() == n + 1; };
        // Number fills a to d inside the conditions, and each body reads what its own condition
        // has just checked.
        if (key == "name" && texts(2) && Number(w[1], 0, 65535, a)) {
            out.nameId = int32_t(a), out.name = w[2];
        } else if (key == "text" && w.size() == 4 && Number(w[1], 0, 1, a) && Number(w[2], 0, 65535, b)) {
            out.textIds[a] = int32_t(b), out.texts[a] = w[3];
        } else if (key == "language" && texts(1) && w[1].find("%s") != std::string::npos) {
            out.languageFormat = w[1];
        } else if (key == "sidetables" && texts(3) && Number(w[2], 0, 1 << 30, a) && Number(w[3], 0, 1 << 30, b)) {
            out.sideTableArchive = w[1], out.redTable = int32_t(a), out.blueTable = int32_t(b);
        } else if (key == "sidetable" && texts(3) && Number(w[1], 0, 8, a) && Number(w[2], 0, 1 << 30, b) &&
                   Number(w[3], 0, 1 << 30, c)) {
            out.redTables[a] = int32_t(b), out.blueTables[a] = int32_t(c);
        } else if (key == "theatre" && texts(1)) {
            out.theatreFile = w[1];
        } else if (key == "nodegrid" && texts(1)) {
            out.nodeGridFile = w[1];
        } else if ((key == "gametheatre" || key == "overlay" || key == "gamenodegrid") && texts(2) &&
                   Number(w[1], 0, 8, a)) {
            // The three keys share one line form and differ only in the array they fill; the
            // number picks the entry.
            std::string* files = key == "gametheatre" ? out.theatreFiles
                                 : key == "overlay"   ? out.overlayFiles
                                                      : out.nodeGridFiles;
            files[a] = w[2];
        } else if (key == "map" && texts(3) && Number(w[1], 1, 1 << 24, a) && Number(w[2], 1, 1 << 20, b) &&
                   Number(w[3], 1, 1 << 20, c)) {
            out.cellSize = int32_t(a), out.cellsX = int32_t(b), out.cellsY = int32_t(c);
        } else if (key == "daylight" && texts(4) && Number(w[1], 0, 86400, a) && Number(w[2], a, 86400, b) &&
                   Number(w[3], b, 86400, c) && Number(w[4], c, 86400, d)) {
            // Each time was the lower bound of the next, which works because && runs from left to
            // right: a dawn of 18000 refuses a sunrise of 17999. Equal times pass.
            out.dawn = int32_t(a), out.sunrise = int32_t(b), out.sunset = int32_t(c), out.dusk = int32_t(d);
        } else if (key == "points" && texts(1) && Number(w[1], 0, 32767, a)) {
            out.pointsPerNode = int16_t(a);
        } else if (key == "front" && texts(1) && Number(w[1], 0, 1 << 30, a)) {
            out.frontBudget = int32_t(a);
        } else if (key == "selector" && texts(2) && Number(w[1], 0, 1 << 30, a) && Number(w[2], 0, 1024, b)) {
            out.selectorImage = int32_t(a), out.selectorFrames = int32_t(b);
        } else if (key == "debriefing" && texts(2) && Number(w[1], 0, 1 << 30, a) && Number(w[2], 0, 1024, b)) {
            out.debriefingImage = int32_t(a), out.debriefingImages = int32_t(b);
        } else if (key == "description" && texts(1) && Number(w[1], 0, 65535, a)) {
            out.descriptionTextId = int32_t(a);
        } else if (key == "song" && texts(2) && !w[1].empty() && Number(w[2], 0, 1 << 30, a)) {
            // Songs keep the order of their lines, and Write builds the file list and the id list
            // in that same order.
            out.songs.emplace_back(w[1], int32_t(a));
        } else if (!RenderLine(w, out)) {
            // A key known above but with bad values also ends here: it falls past its branch, and
            // RenderLine does not know it either.
            return Fail(error, number, "not a description line, or a value out of range");
        }
    }
    return true;
}

namespace {

// Parse calls this for each line its own branches did not take. The conditions fill v and f as
// they check, so a body must use the slots its own condition filled.
bool RenderLine(const std::vector<std::string>& w, Description& out) {
    const std::string& key = w[0];
    long v[11] = {};
    double f[4] = {};
    // Wants exactly n numbers from word `from` to the end of the line, so an extra word refuses
    // it. They land in v from slot 0 whatever `from` is, and n may be at most 11, the size of v.
    auto numbers = [&](size_t from, size_t n, long low, long high) {
        if (w.size() != from + n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!Number(w[from + i], low, high, v[i])) return false;
        return true;
    };
    // Gives 0 for day and 1 for night, the index into the pairs of band lists. Another word also
    // sets 0, so the result must be tested.
    auto night = [&](const std::string& word, long& which) {
        which = word == "night";
        return word == "day" || word == "night";
    };
    constexpr long kWide = 1L << 30;
    if (key == "models" && w.size() == 3 && !w[1].empty() && !w[2].empty()) {
        out.modelArchives[0] = w[1], out.modelArchives[1] = w[2];
    } else if (key == "render" && w.size() == 5 && !w[1].empty() && numbers(2, 3, 0, kWide)) {
        out.renderArchive = w[1], out.paletteId = int32_t(v[0]), out.colourIndexId = int32_t(v[1]);
        out.jpegTableId = int32_t(v[2]);
    } else if (key == "terrain" && numbers(1, 11, -kWide, kWide) && v[4] >= 0 && v[5] >= 0 && v[6] >= 1 &&
               v[0] >= 1 && v[1] >= 1 &&
               v[0] <= TheatreDesc::kMostPages && v[1] <= TheatreDesc::kMostPages && v[2] >= 1 && v[3] >= 1 &&
               v[2] <= v[0] && v[3] <= v[1] && v[8] >= v[7] && v[9] <= TheatreDesc::kMostArchives &&
               v[10] >= 2 && v[10] <= TheatreDesc::kMostSamples && ((v[10] - 1) & (v[10] - 2)) == 0) {
        // The samples must be a power of two plus one: 33 passes as 32 & 31 is 0, while 34 fails
        // as 33 & 32 is 32. The unique block may not be larger than the terrain, and the high
        // height may equal the low one but not lie under it.
        out.terrainColumns = int32_t(v[0]), out.terrainRows = int32_t(v[1]);
        out.uniqueColumns = int32_t(v[2]), out.uniqueRows = int32_t(v[3]);
        out.heightBase = int32_t(v[4]), out.textureStep = int32_t(v[5]), out.pageSize = int32_t(v[6]);
        out.lowHeight = int32_t(v[7]), out.highHeight = int32_t(v[8]);
        out.textureLevels = int32_t(v[9]), out.pageSamples = int32_t(v[10]);
    } else if (key == "terrainarchive" && w.size() == 2 && !w[1].empty() &&
               out.terrainArchives.size() < size_t(TheatreDesc::kMostArchives)) {
        // Once kMostArchives names are held, a further line fails the condition and is reported as
        // an error.
        out.terrainArchives.push_back(w[1]);
    } else if (key == "pagetable" && numbers(1, 1, 1, kWide)) {
        out.pageTableId = int32_t(v[0]);
    } else if (key == "defaultheight" && out.pageSamples > 0 && numbers(1, 1, 0, 255)) {
        // A flat page: the sample exponent, 0, then the samples.
        const size_t n = size_t(out.pageSamples);
        // The size comes from the terrain line, so that line must stand earlier in the source;
        // without it pageSamples is 0 and this key is refused. 33 samples make 33 * 33 + 2 = 1091
        // bytes.
        out.defaultHeight.assign(n * n + 2, uint8_t(v[0]));
        // Finds the exponent k with 2^k + 1 samples: 33 gives 5, and the least size, 2, gives 0.
        int k = 0;
        while ((1 << k) + 1 < out.pageSamples) ++k;
        out.defaultHeight[0] = uint8_t(k), out.defaultHeight[1] = 0;
    } else if (key == "defaulttexture" && numbers(1, 1, 0, 255)) {
        // The fill runs over the two leading size bytes as well, so they are set after it.
        out.defaultTexture.assign(TheatreDesc::kDefaultTextureBytes, uint8_t(v[0]));
        out.defaultTexture[0] = out.defaultTexture[1] = 7;  // 128 x 128
    } else if ((key == "sky" || key == "haze") && w.size() >= 3 && night(w[1], v[0])) {
        std::vector<uint8_t>* bands = key == "sky" ? out.skyBands : out.hazeBands;
        // A bad index refuses the whole line, though the old list for that time of day is already
        // gone.
        return Indices(w, 2, bands[v[0]]);
    } else if (key == "gradient" && w.size() == 2 && Real(w[1], 0.0, 90.0, f[0])) {
        out.gradientAngle = float(f[0]);
    } else if (key == "groundmap" && w.size() == 5 && w[4] == "terrain") {
        // The images are the archive's own, beside the record.
        if (!Number(w[1], kGroundMapId, kGroundMapId, v[0]) || !Number(w[2], 1, TheatreDesc::kMostImageSide, v[1]) ||
            !Number(w[3], 1, TheatreDesc::kMostImageSide, v[2]))
            return false;
        // The id has to be kGroundMapId itself, hence the equal bounds: BuildArchive keeps the
        // made image under that id, and the record must name the same one.
        out.groundMapId = int32_t(v[0]), out.mapImageWidth = int32_t(v[1]), out.mapImageHeight = int32_t(v[2]);
        // Only a request: the images stay empty until the caller runs FillGroundMap, which needs
        // the width and height stored here.
        out.groundMapFromTerrain = true;
    } else if (key == "groundmap" && numbers(1, 3, 0, kWide) && v[1] <= TheatreDesc::kMostImageSide &&
               v[2] <= TheatreDesc::kMostImageSide) {
        out.groundMapId = int32_t(v[0]), out.mapImageWidth = int32_t(v[1]), out.mapImageHeight = int32_t(v[2]);
    } else if (key == "ramp") {
        // The map ramp obeys the same rules as a sky or haze band: 0 to 255, not empty, and no
        // longer than kMostBand.
        return Indices(w, 1, out.mapRamp);
    } else if (key == "movingmap" && w.size() == 9 && !w[1].empty() && Real(w[2], -90, 90, f[0]) &&
               Real(w[3], -180, 180, f[1]) && Real(w[4], 0, 1e6, f[2]) && Real(w[5], 0, 1e6, f[3]) &&
               Number(w[6], 0, TheatreDesc::kMostPages, v[0]) && Number(w[7], 0, TheatreDesc::kMostPages, v[1]) &&
               Number(w[8], 0, kWide, v[2])) {
        out.movingMapArchive = w[1];
        out.mapNorth = float(f[0]), out.mapWest = float(f[1]);
        out.mapPixelsPerLatitude = float(f[2]), out.mapPixelsPerLongitude = float(f[3]);
        out.mapTileRows = int32_t(v[0]), out.mapTileColumns = int32_t(v[1]), out.mapTileBase = int32_t(v[2]);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Fills the whole record first, counts included, because the blob gets a copy of it. After that
// only its reference words change, through SetRef.
nob::Blob Write(const Description& in) {
    TheatreDesc record;
    record.nameId = in.nameId;
    for (int i = 0; i < 2; ++i) record.textIds[i] = in.textIds[i];
    record.selectorImage = in.selectorImage, record.selectorFrames = in.selectorFrames;
    record.debriefingImage = in.debriefingImage, record.debriefingImages = in.debriefingImages;
    record.descriptionTextId = in.descriptionTextId;
    record.cellSize = in.cellSize, record.cellsY = in.cellsY, record.cellsX = in.cellsX;
    record.dawn = in.dawn, record.sunrise = in.sunrise, record.sunset = in.sunset, record.dusk = in.dusk;
    record.redTable = in.redTable, record.blueTable = in.blueTable;
    for (int t = 0; t < Description::kGameTypes; ++t)
        record.redTables[t] = in.redTables[t], record.blueTables[t] = in.blueTables[t];
    record.pointsPerNode = in.pointsPerNode;
    record.frontBudget = in.frontBudget;
    record.songCount = int32_t(in.songs.size());
    // A longer text is cut to kTextLength - 1 characters. The copy adds no closing zero of its
    // own.
    in.name.copy(record.name, TheatreDesc::kTextLength - 1);
    for (int i = 0; i < 2; ++i) in.texts[i].copy(record.texts[i], TheatreDesc::kTextLength - 1);

    nob::Blob blob;
    record.paletteId = in.paletteId, record.colourIndexId = in.colourIndexId, record.jpegTableId = in.jpegTableId;
    record.terrainArchiveCount = int32_t(in.terrainArchives.size());
    record.terrainColumns = in.terrainColumns, record.terrainRows = in.terrainRows;
    record.uniqueColumns = in.uniqueColumns, record.uniqueRows = in.uniqueRows;
    record.heightBase = in.heightBase, record.textureStep = in.textureStep;
    record.lowHeight = in.lowHeight, record.highHeight = in.highHeight;
    record.textureLevels = in.textureLevels, record.pageSamples = in.pageSamples;
    record.pageTableId = in.pageTableId;
    record.pageSize = in.pageSize;
    for (int n = 0; n < 2; ++n)
        record.skyCounts[n] = int32_t(in.skyBands[n].size()), record.hazeCounts[n] = int32_t(in.hazeBands[n].size());
    record.gradientAngle = in.gradientAngle;
    record.groundMapId = in.groundMapId;
    record.mapImageWidth = in.mapImageWidth, record.mapImageHeight = in.mapImageHeight;
    record.mapRampCount = int32_t(in.mapRamp.size());
    record.mapNorth = in.mapNorth, record.mapWest = in.mapWest;
    record.mapPixelsPerLatitude = in.mapPixelsPerLatitude, record.mapPixelsPerLongitude = in.mapPixelsPerLongitude;
    record.mapTileRows = in.mapTileRows, record.mapTileColumns = in.mapTileColumns;
    record.mapTileBase = in.mapTileBase;

    // The record must go in first: the offsetof values below serve as offsets into the blob, which
    // holds only if the record starts at 0.
    blob.Put(record);
    PutText(blob, offsetof(TheatreDesc, languageFormat), in.languageFormat);
    PutText(blob, offsetof(TheatreDesc, sideTableArchive), in.sideTableArchive);
    PutText(blob, offsetof(TheatreDesc, theatreFile), in.theatreFile);
    PutText(blob, offsetof(TheatreDesc, nodeGridFile), in.nodeGridFile);
    for (size_t t = 0; t < size_t(Description::kGameTypes); ++t) {
        // The reference words are 4 bytes each, so the word for game type 2 lies 8 bytes into its
        // array.
        PutText(blob, offsetof(TheatreDesc, theatreFiles) + 4 * t, in.theatreFiles[t]);
        PutText(blob, offsetof(TheatreDesc, overlayFiles) + 4 * t, in.overlayFiles[t]);
        PutText(blob, offsetof(TheatreDesc, nodeGridFiles) + 4 * t, in.nodeGridFiles[t]);
    }
    if (!in.songs.empty()) {
        blob.Align(4);
        // Both song arrays must be unbroken, so the name words are reserved as zeros, the ids
        // follow, and the texts come last. With three songs the names take 12 bytes and the ids
        // start at files + 12.
        const size_t files = blob.size();
        blob.SetRef(offsetof(TheatreDesc, songFiles), uint32_t(files));
        for (size_t s = 0; s < in.songs.size(); ++s) blob.Put(uint32_t{0});
        blob.SetRef(offsetof(TheatreDesc, songIds), uint32_t(blob.size()));
        for (const auto& song : in.songs) blob.Put(song.second);
        // Only now is the place of each text known, so the reserved words are filled here, one per
        // song.
        for (size_t s = 0; s < in.songs.size(); ++s) PutText(blob, files + 4 * s, in.songs[s].first);
    }
    PutText(blob, offsetof(TheatreDesc, modelArchives), in.modelArchives[0]);
    PutText(blob, offsetof(TheatreDesc, modelArchives) + 4, in.modelArchives[1]);
    PutText(blob, offsetof(TheatreDesc, renderArchive), in.renderArchive);
    PutText(blob, offsetof(TheatreDesc, movingMapArchive), in.movingMapArchive);
    if (!in.terrainArchives.empty()) {
        blob.Align(4);
        // Built like the song names: the reserved words first, then the texts they point to, so
        // that no text lands between two words of the list.
        const size_t list = blob.size();
        blob.SetRef(offsetof(TheatreDesc, terrainArchives), uint32_t(list));
        for (size_t a = 0; a < in.terrainArchives.size(); ++a) blob.Put(uint32_t{0});
        for (size_t a = 0; a < in.terrainArchives.size(); ++a) PutText(blob, list + 4 * a, in.terrainArchives[a]);
    }
    // Parse does not fill the page table; a caller that wants one stored sets it in the
    // Description before this.
    PutBytes(blob, offsetof(TheatreDesc, pageTable), in.pageTable);
    PutBytes(blob, offsetof(TheatreDesc, defaultHeight), in.defaultHeight);
    PutBytes(blob, offsetof(TheatreDesc, defaultTexture), in.defaultTexture);
    for (size_t n = 0; n < 2; ++n) {
        // Entry 0 is day and entry 1 night, the same order as the counts put in the record above.
        PutBytes(blob, offsetof(TheatreDesc, skyBands) + 4 * n, in.skyBands[n]);
        PutBytes(blob, offsetof(TheatreDesc, hazeBands) + 4 * n, in.hazeBands[n]);
    }
    PutBytes(blob, offsetof(TheatreDesc, heightImage), in.heightImage);
    PutBytes(blob, offsetof(TheatreDesc, mapRamp), in.mapRamp);
    // Byte tables may end anywhere, so the blob is padded to a whole number of words.
    blob.Align(4);
    return blob;
}

// Calls heightByte for each pixel, and on land again for its north-west neighbour, handing `user`
// through unchanged. Both images are replaced, whatever they held.
void FillGroundMap(Description& d, int (*heightByte)(double x, double y, void* user), void* user) {
    // A negative side counts as 0, which gives empty images. The loops then never call `at`, whose
    // clamps need sides of at least 1.
    const int w = std::max(0, d.mapImageWidth), h = std::max(0, d.mapImageHeight);
    d.heightImage.assign(size_t(w) * size_t(h), 0);
    d.groundMapImage.assign(size_t(w) * size_t(h), 0);
    const double m = kGroundMapMetresPerPixel;
    // Row 0 is the north edge: pixel (i, j) covers x from i m, y down from (h - j) m.
    auto at = [&](int i, int j) {
        // Holds a neighbour beyond the edge to the nearest pixel inside. The north-west corner is
        // thus compared with itself and gets no slope.
        i = std::clamp(i, 0, w - 1), j = std::clamp(j, 0, h - 1);
        // Samples the middle of the pixel: with 10 rows, pixel (0, 0) is read at x = 360 m and y =
        // 9.5 * 720 = 6840 m.
        return std::clamp(heightByte((i + 0.5) * m, (h - j - 0.5) * m, user), 0, 255);
    };
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int height = at(i, j);
            const size_t k = size_t(j) * size_t(w) + size_t(i);
            d.heightImage[k] = uint8_t(height);
            if (height == 0) {
                // Darker than any land pixel, whose value cannot fall under the lower clamp of 40.
                d.groundMapImage[k] = 24;  // the sea returns little
                continue;
            }
            // Ground higher than its north-west neighbour faces that way and is lit. A byte of
            // difference counts 8, and from 8 bytes on the effect stays at 64.
            const int slope = std::clamp((height - at(i - 1, j - 1)) * 8, -64, 64);
            // Height 50 beside a neighbour of 47 gives 120 + 25 + 24 = 169. The sum can reach 120
            // + 127 + 64 = 311, so the upper clamp is needed before the cast to a byte.
            d.groundMapImage[k] = uint8_t(std::clamp(120 + height / 2 + slope, 40, 255));
        }
    }
}

nob::Archive BuildArchive(const Description& description) {
    nob::Archive archive(theatredesc::kIdBase);
    // The record goes in first so that it takes the archive's first id.
    archive.Add(theatredesc::kResourceType, Write(description));
    // The image is added only if the next free id is the one the record names; otherwise it is
    // left out without an error, since it would be stored under a different number.
    if (!description.groundMapImage.empty() && description.groundMapId == archive.NextId()) {
        nob::Blob image;
        image.Append(description.groundMapImage.data(), description.groundMapImage.size());
        archive.Add(kGroundMapType, image);
    }
    return archive;
}

}  // namespace descwriter
