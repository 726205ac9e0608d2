// The front end's proportional fonts, one file per face and height, from the
// stroke design (data/fonts/strokes.txt) and the flight font's cells (for the
// smallest), as the table data/fonts/uifonts.txt lists them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace uifonts {

struct FontFile {
    std::string name;  // e.g. "ARIAL16.FNT"
    std::vector<uint8_t> bytes;
};

// Every font of the table; empty, logged, when a source is malformed.
std::vector<FontFile> Build(std::string_view table, std::string_view strokes, std::string_view cells);

}  // namespace uifonts
