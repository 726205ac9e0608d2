/*
 * Turns a text table into font files. Each line that is neither empty nor starts with ';' gives a
 * file name, a style and one of two sources, and the files come out in table order. The result is
 * all or nothing: one bad line drops the fonts already made, so a caller need only test for an
 * empty vector.
 */
#include "tools/uiart/uifonts.h"

#include <cstring>
#include <sstream>

#include "outside/corekit/corekit.h"
#include "outside/graphics/writers.h"

namespace uifonts {

std::vector<FontFile> Build(std::string_view table, std::string_view strokes, std::string_view cells) {
    std::vector<FontFile> files;
    std::istringstream lines{std::string(table)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == ';') continue;
        std::istringstream fields(line);
        std::string file, face, source;
        StrokeStyle style;
        fields >> file >> face >> style.height >> style.weight >> source;
        if (source == "strokes") fields >> style.pen >> style.wide >> style.slant >> style.mono;
        // A missing or non-numeric field fails the stream, so !fields also catches a short line. A
        // face may fill all but one byte of style.face, which is left for the terminator.
        if (!fields || file.empty() || face.size() >= sizeof style.face || (source != "strokes" && source != "cells")) {
            debug("ERROR: font table line %d: expected file, face, height, weight and strokes or cells", lineNumber);
            return {};
        }
        // White space separates the fields, so a face name with spaces is spelt with underscores
        // in the table.
        for (char& c : face)
            if (c == '_') c = ' ';
        std::strncpy(style.face, face.c_str(), sizeof style.face - 1);
        const Font font = source == "strokes" ? FontFromStrokes(strokes, style)
                                              : ProportionalFont(FontFromText(cells), style.face, style.weight);
        if (font.charCount == 0 || font.charHeight > style.height) {
            debug("ERROR: font table line %d: font \"%s\" %d could not be made", lineNumber, style.face, style.height);
            return {};
        }
        files.push_back({file, WriteFontFile(font)});
    }
    if (files.empty()) debug("ERROR: the font table lists no fonts");
    return files;
}

}  // namespace uifonts
