#include "tools/theatre/descwriter.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/lib/vextools.h"

namespace descwriter {
namespace {

bool Fail(std::string* error, int line, const char* what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

bool Number(const std::string& word, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == 0 && value >= low && value <= high;
}

// A text appended after the record, its word at offset `at` relocated. An
// odd word would read as a resource id: texts start on even offsets.
void PutText(nob::Blob& blob, size_t at, const std::string& text) {
    if (text.empty()) return;
    blob.Align(2);
    const auto target = uint32_t(blob.size());
    blob.Append(text.c_str(), text.size() + 1);
    blob.SetRef(at, target);
}

}  // namespace

bool Parse(const std::string& text, Description& out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::vector<std::string> w = vextools::Words(line);
        if (w.empty()) continue;
        const std::string& key = w[0];
        long a = 0, b = 0, c = 0, d = 0;
        auto texts = [&](size_t n) { return w.size() == n + 1; };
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
            std::string* files = key == "gametheatre" ? out.theatreFiles
                                 : key == "overlay"   ? out.overlayFiles
                                                      : out.nodeGridFiles;
            files[a] = w[2];
        } else if (key == "map" && texts(3) && Number(w[1], 1, 1 << 24, a) && Number(w[2], 1, 1 << 20, b) &&
                   Number(w[3], 1, 1 << 20, c)) {
            out.cellSize = int32_t(a), out.cellsX = int32_t(b), out.cellsY = int32_t(c);
        } else if (key == "daylight" && texts(4) && Number(w[1], 0, 86400, a) && Number(w[2], a, 86400, b) &&
                   Number(w[3], b, 86400, c) && Number(w[4], c, 86400, d)) {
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
            out.songs.emplace_back(w[1], int32_t(a));
        } else {
            return Fail(error, number, "not a description line, or a value out of range");
        }
    }
    return true;
}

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
    in.name.copy(record.name, TheatreDesc::kTextLength - 1);
    for (int i = 0; i < 2; ++i) in.texts[i].copy(record.texts[i], TheatreDesc::kTextLength - 1);

    nob::Blob blob;
    blob.Put(record);
    PutText(blob, offsetof(TheatreDesc, languageFormat), in.languageFormat);
    PutText(blob, offsetof(TheatreDesc, sideTableArchive), in.sideTableArchive);
    PutText(blob, offsetof(TheatreDesc, theatreFile), in.theatreFile);
    PutText(blob, offsetof(TheatreDesc, nodeGridFile), in.nodeGridFile);
    for (size_t t = 0; t < size_t(Description::kGameTypes); ++t) {
        PutText(blob, offsetof(TheatreDesc, theatreFiles) + 4 * t, in.theatreFiles[t]);
        PutText(blob, offsetof(TheatreDesc, overlayFiles) + 4 * t, in.overlayFiles[t]);
        PutText(blob, offsetof(TheatreDesc, nodeGridFiles) + 4 * t, in.nodeGridFiles[t]);
    }
    if (!in.songs.empty()) {
        blob.Align(4);
        const size_t files = blob.size();
        blob.SetRef(offsetof(TheatreDesc, songFiles), uint32_t(files));
        for (size_t s = 0; s < in.songs.size(); ++s) blob.Put(uint32_t{0});
        blob.SetRef(offsetof(TheatreDesc, songIds), uint32_t(blob.size()));
        for (const auto& song : in.songs) blob.Put(song.second);
        for (size_t s = 0; s < in.songs.size(); ++s) PutText(blob, files + 4 * s, in.songs[s].first);
    }
    blob.Align(4);
    return blob;
}

nob::Archive BuildArchive(const Description& description) {
    nob::Archive archive(theatredesc::kIdBase);
    archive.Add(theatredesc::kResourceType, Write(description));
    return archive;
}

}  // namespace descwriter
