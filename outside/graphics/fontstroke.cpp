// Proportional bitmap fonts drawn from glyph strokes, one design for every
// face and size of the front end (source format in README.md).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/graphics/writers.h"

namespace {

struct StrokePoint {
    double x, y;
};

// One parsed source line, in design units. A glyph without strokes is valid and gives a blank with
// a width, as a space needs.
struct StrokeGlyph {
    int code = 0;
    double width = 0;
    std::vector<std::vector<StrokePoint>> strokes;
};

// The design's grid: the cap line at 0, the baseline at 6, descenders to 8;
// a line of text is ten units, one above the caps and one below.
constexpr double kGridTop = -1.0;
// Dividing the pixel height by this gives the scale: a font 20 pixels high has 2 pixels to the
// unit.
constexpr double kGridLines = 10.0;
constexpr double kBaseline = 6.0;
constexpr int kMaxStrokeCount = 16;
constexpr int kMaxPoints = 64;

std::string_view NextStrokeLine(std::string_view& text) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

void SkipSpaces(std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// Takes a number off the front of s, which moves on only on success. The range check bounds
// coordinates and widths alike, and the finite check also turns away NaN, which would pass both
// comparisons.
bool ReadNumber(std::string_view& s, double& value) {
    SkipSpaces(s);
    auto [next, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || !std::isfinite(value) || value < -4 || value > 16) return false;
    s.remove_prefix(static_cast<size_t>(next - s.data()));
    return true;
}

bool ReadGlyphCode(std::string_view& s, int& code) {
    SkipSpaces(s);
    // Tested with >= because the width follows on the same line. Quotes also allow a space as the
    // character, code 32, the lowest one accepted.
    if (s.size() >= 3 && s[0] == '\'' && s[2] == '\'') {
        code = static_cast<unsigned char>(s[1]);
        s.remove_prefix(3);
        return code >= 32;
    }
    auto [next, ec] = std::from_chars(s.data(), s.data() + s.size(), code);
    if (ec != std::errc() || code < 32 || code > 255) return false;
    s.remove_prefix(static_cast<size_t>(next - s.data()));
    return true;
}

// "65 4 : 0 6 2 0 4 6 | 0.8 4 3.2 4": code, width, then strokes of x y pairs.
bool ReadStrokeGlyph(std::string_view line, StrokeGlyph& glyph) {
    // Each reader shortens line, so the calls must stand in the order of the source: code, then
    // width, then the colon.
    if (!ReadGlyphCode(line, glyph.code) || !ReadNumber(line, glyph.width) || glyph.width < 0) return false;
    SkipSpaces(line);
    if (line.empty() || line.front() != ':') return false;
    line.remove_prefix(1);
    std::vector<StrokePoint> stroke;
    for (;;) {
        SkipSpaces(line);
        // A bar and the end of the line both close the current stroke. Empty strokes are dropped,
        // so nothing after the colon means no strokes.
        if (line.empty() || line.front() == '|') {
            if (!stroke.empty()) glyph.strokes.push_back(std::move(stroke));
            // A moved-from vector has no promised content, so it is cleared before it collects the
            // next stroke.
            stroke.clear();
            if (line.empty()) break;
            line.remove_prefix(1);
            // Looked at only on a bar, when another stroke may follow: sixteen strokes pass if the
            // line ends after the last one.
            if (glyph.strokes.size() >= kMaxStrokeCount) return false;
            continue;
        }
        StrokePoint p{};
        if (!ReadNumber(line, p.x) || !ReadNumber(line, p.y) || stroke.size() >= kMaxPoints) return false;
        stroke.push_back(p);
    }
    return true;
}

// Projects the point onto the line through a and b and clamps the result to the segment. For (0,0)
// to (4,0) and the point (6,0), t is 24/16 = 1.5, clamped to 1, and the distance is 2. A segment
// of no length keeps t at 0, which avoids a division by zero and measures to the point itself.
double SegmentDistance(double px, double py, StrokePoint a, StrokePoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    double t = length > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Pixel positions of a design point: strokes of an odd pen sit on pixel
// centres, of an even pen on pixel edges, so that they stay crisp.
double Snap(double v, int pen) { return pen % 2 ? std::floor(v) + 0.5 : std::round(v); }

}  // namespace

// Reads all glyphs first, because the code range and the widest cell must be known before Blank
// can allocate. A second pass places each glyph's points, snaps them to the pen and sets the
// pixels whose centres lie close enough to a stroke. One bad line makes the whole result an empty
// font.
Font FontFromStrokes(std::string_view text, const StrokeStyle& style) {
    if (style.height < 4 || style.height > Font::kMaxHeight || style.pen < 1 || style.pen > 6 || style.wide <= 0.2 ||
        style.wide > 3 || style.slant < 0 || style.slant > 1 || style.mono < 0 || !style.face[0]) {
        debug("ERROR: stroke font \"%s\" %d: the style is out of range", style.face, style.height);
        return Font{};
    }
    std::vector<StrokeGlyph> glyphs;
    int lineNumber = 0;
    while (!text.empty()) {
        std::string_view line = NextStrokeLine(text);
        ++lineNumber;
        SkipSpaces(line);
        if (line.empty() || line[0] == ';') continue;
        StrokeGlyph glyph;
        if (!ReadStrokeGlyph(line, glyph)) {
            debug("ERROR: stroke font source line %d: expected code, width, ':' and x y pairs split by '|'", lineNumber);
            return Font{};
        }
        glyphs.push_back(std::move(glyph));
    }
    if (glyphs.empty()) {
        debug("ERROR: stroke font source: no glyphs");
        return Font{};
    }
    const double unit = style.height / kGridLines;
    // Keeps the pen inside the cell with a blank column at its left: for pen 2 an upright stroke
    // at x 0 lands on 1.5, snaps to 2 and inks columns 1 and 2.
    const double pad = style.pen * 0.5 + 0.5;
    // Design units to pixels, before snapping.
    auto place = [&](StrokePoint p) {
        // The slant grows with the height above the baseline. At 0.2 a point on the cap line moves
        // 6 * 0.2 = 1.2 units right, one on the baseline stays, and descenders move left.
        return StrokePoint{pad + (p.x * style.wide + style.slant * (kBaseline - p.y)) * unit, (p.y - kGridTop) * unit};
    };
    auto advanceOf = [&](const StrokeGlyph& g) {
        if (style.mono > 0) return static_cast<int>(std::lround(style.mono * unit));
        // The added unit is the gap to the next glyph. Width 4 at 20 pixels, normal width and pen
        // 2 gives (4 + 1) * 2 + 2 = 12 pixels.
        return static_cast<int>(std::lround((g.width * style.wide + 1.0) * unit + style.pen));
    };
    int first = 255, last = 0, cell = 1;
    for (const StrokeGlyph& g : glyphs) {
        first = std::min(first, g.code), last = std::max(last, g.code);
        // The room the ink may need, with the slant taken at the top of the grid. A slanted glyph
        // can reach past its advance, so the cell takes the larger of the two.
        const double reach = pad * 2 + (g.width * style.wide + style.slant * (kBaseline - kGridTop)) * unit;
        cell = std::max({cell, advanceOf(g), static_cast<int>(std::ceil(reach))});
    }
    if (cell > Font::kMaxWidth) {
        debug("ERROR: stroke font \"%s\" %d: glyphs %d pixels wide", style.face, style.height, cell);
        return Font{};
    }
    Font font = Font::Blank(cell, style.height, first, last - first + 1);
    // Codes in the range that have no glyph keep this advance, that of a blank 2.5 units wide.
    font.widths.assign(static_cast<size_t>(font.charCount), static_cast<uint8_t>(advanceOf(StrokeGlyph{0, 2.5, {}})));
    // A face name is cut to what the font's field holds.
    const size_t faceLength = strnlen(style.face, Font::kFaceSize - 1);
    std::memcpy(font.face, style.face, faceLength);
    font.face[faceLength] = 0;
    font.weight = style.weight;
    // Pen 2 on the edge at 5 reaches the centres 4.5 and 5.5, so two columns; pen 1 on the centre
    // 5.5 reaches only its own column. The small extra absorbs rounding.
    const double reachOfPen = style.pen / 2.0 + 0.01;
    for (const StrokeGlyph& g : glyphs) {
        const auto code = static_cast<unsigned char>(g.code);
        const int advance = advanceOf(g);
        font.widths[size_t(code - first)] = static_cast<uint8_t>(std::clamp(advance, 1, cell));
        // A fixed pitch centres each glyph in its advance.
        const double shift =
            style.mono > 0 ? std::max(0.0, std::floor((advance - (g.width * style.wide * unit + pad * 2)) / 2)) : 0;
        std::vector<std::vector<StrokePoint>> placed;
        for (const auto& stroke : g.strokes) {
            std::vector<StrokePoint> points;
            for (StrokePoint p : stroke) {
                StrokePoint q = place(p);
                // The shift is a whole number of pixels, so adding it before the snap does not
                // alter how a point rounds.
                points.push_back({Snap(q.x + shift, style.pen), Snap(q.y, style.pen)});
            }
            placed.push_back(std::move(points));
        }
        for (int y = 0; y < font.charHeight; ++y)
            for (int x = 0; x < font.charWidth; ++x) {
                bool on = false;
                for (const auto& points : placed) {
                    for (size_t i = 0; i < points.size() && !on; ++i) {
                        // The last point is paired with itself, so a stroke of a single point
                        // still draws a dot.
                        const StrokePoint b = points[i + 1 < points.size() ? i + 1 : i];
                        on = SegmentDistance(x + 0.5, y + 0.5, points[i], b) <= reachOfPen;
                    }
                    if (on) break;
                }
                if (on) font.SetPixel(code, x, y, true);
            }
    }
    return font;
}

// Copies a fixed-cell font and measures each glyph's ink for its advance. The bits are not moved,
// so blank columns at the left remain part of the glyph.
Font ProportionalFont(const Font& cells, const char* face, int weight) {
    if (cells.charCount == 0 || !face || !face[0]) return Font{};
    Font font = cells;
    // strncpy fills the rest of the copied length with zeros, so no tail of a longer earlier name
    // remains.
    std::strncpy(font.face, face, Font::kFaceSize - 1);
    font.weight = weight;
    font.widths.assign(static_cast<size_t>(font.charCount), 1);
    for (int i = 0; i < font.charCount; ++i) {
        const auto code = static_cast<unsigned char>(font.firstChar + i);
        int lastColumn = -1;
        for (int x = 0; x < font.charWidth; ++x)
            for (int y = 0; y < font.charHeight; ++y)
                if (font.Pixel(code, x, y)) lastColumn = std::max(lastColumn, x);
        // Ink up to column 5 gives 7: six columns and a blank one. A glyph without ink gets half
        // the cell, 4 of 8. The clamp drops the blank column when ink reaches the cell's last one.
        const int advance = lastColumn < 0 ? (font.charWidth + 1) / 2 : lastColumn + 2;
        font.widths[size_t(i)] = static_cast<uint8_t>(std::clamp<int>(advance, 1, font.charWidth));
    }
    return font;
}
