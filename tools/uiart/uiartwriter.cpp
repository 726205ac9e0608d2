#include "tools/uiart/uiartwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/writers.h"
#include "shell/nobfile.h"
#include "tools/uiart/page10art.h"
#include "tools/uiart/page14art.h"
#include "tools/uiart/pen.h"

namespace uiart {

namespace {

// The framework's colours, as its resources make them.
constexpr PaletteEntry kFramework[] = {
    {0, 255, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}, {0, 127, 0, 0}, {198, 198, 198, 0},
};

enum Look { kBox, kRound, kThumbLook, kPlain };

// A square control image: a box (or a disc) with a mark for checked and
// the state's colours, the id small at the bottom.
Image StateImage(const Font* font, int id, Look look, bool checked, bool pushed, bool disabled) {
    constexpr int side = 38, green = 1, white = 4, grey = 6;
    Image image{id, side, side, std::vector<uint8_t>(size_t(side) * side, 2)};
    Pen canvas{image};
    const int colour = disabled ? grey : pushed ? white : green;
    if (look == kRound) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int dx = 2 * x - side + 1, dy = 2 * y - 28 + 1;
                const int d = dx * dx + dy * dy;
                if ((d < 26 * 26 && d >= 22 * 22) || (checked && d < 12 * 12))
                    image.indices[size_t(y) * side + x] = uint8_t(colour);
            }
    } else {
        canvas.Frame(6, 2, side - 6, 28, colour);
        canvas.Frame(7, 3, side - 7, 27, colour);
        if (look == kThumbLook) {
            canvas.Fill(10, 12, side - 10, 18, colour);
        } else if (checked) {
            for (int i = 0; i < 14; ++i) {
                canvas.Fill(11 + i, 8 + i, 13 + i, 10 + i, colour);
                canvas.Fill(side - 13 - i, 8 + i, side - 11 - i, 10 + i, colour);
            }
        }
    }
    canvas.Text(font, std::to_string(id % 1000), 6, 29, disabled ? grey : green);
    return image;
}

// A picture of its own size with a frame and its id in the middle.
Image Picture(const Font* font, int id, int width, int height, int paper) {
    Image image{id, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(paper))};
    Pen canvas{image};
    canvas.Frame(0, 0, width, height, 1);
    const std::string text = std::to_string(id);
    canvas.Text(font, text, (width - int(text.size()) * 6) / 2, (height - 8) / 2, 1);
    return image;
}

// A grey panel of the framework dialog, raised by light and dark edges, its
// id small in the lower right corner: the box (10245) and its buttons.
Image Panel(const Font* font, int id, int width, int height) {
    constexpr int grey = 6, light = 4, dark = 11, black = 2;
    Image image{id, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(grey))};
    Pen canvas{image};
    canvas.Frame(0, 0, width, height, black);
    canvas.Fill(1, 1, width - 1, 3, light);
    canvas.Fill(1, 1, 3, height - 1, light);
    canvas.Fill(1, height - 3, width - 1, height - 1, dark);
    canvas.Fill(width - 3, 1, width - 1, height - 1, dark);
    const std::string text = std::to_string(id);
    if (height >= 40) canvas.Text(font, text, width - 4 - int(text.size()) * 6, height - 12, dark);
    return image;
}

// The background: dark bands with a faint grid.
Image Background(const Font* font) {
    constexpr int width = 1024, height = 768;
    Image image{kBackgroundId, width, height, std::vector<uint8_t>(size_t(width) * height, 0)};
    for (int y = 0; y < height; ++y) {
        const int band = 16 + 36 * 0 + 6 * (y * 2 / height) + 1;
        for (int x = 0; x < width; ++x)
            image.indices[size_t(y) * width + x] = uint8_t((x % 64 == 0 || y % 64 == 0) ? 9 : band);
    }
    Pen{image}.Text(font, std::to_string(kBackgroundId), 8, height - 12, 1);
    return image;
}

// The debriefing (screen 17): its background with the places of its
// buttons framed and named, the text dialogs' two white pages, and the
// default theatre's debriefing picture.
Image DebriefingBackground(const Font* font) {
    Image image = Background(font);
    image.id = 10241;
    Pen canvas{image};
    // The places show dim: a disabled button leaves its place as it is,
    // an enabled one puts its lit picture over it.
    constexpr int dim = 10, label = 12, white = 4;
    const struct {
        int x, y, cx, cy;
        const char* label;
    } places[] = {{0, 72, 330, 606, "CONTINUE"},       {354, 550, 267, 174, "CAMPAIGN SUMMARY"},
                  {643, 556, 264, 168, "MISSION DEBRIEFING"}, {715, 220, 52, 52, "AGAIN"},
                  {851, 164, 162, 268, "BACK"},         {397, 84, 170, 314, ""}};
    for (const auto& p : places) {
        canvas.Fill(p.x + 1, p.y + 1, p.x + p.cx - 1, p.y + p.cy - 1, 16 + 6 * 1);
        canvas.Frame(p.x, p.y, p.x + p.cx, p.y + p.cy, dim);
        const int width = int(std::string(p.label).size()) * 6;
        canvas.Text(font, p.label, p.x + (p.cx - width) / 2, p.y + p.cy / 2 - 4, label);
    }
    canvas.Text(font, "DEBRIEFING", 470, 30, white);
    return image;
}

// A frame of a button's hover animation: the button's place lit, brighter
// frame by frame, with its label, and the frame's id small in a corner.
Image HoverFrame(const Font* font, int id, int width, int height, const std::string& label, int step) {
    constexpr int green = 1, white = 4;
    Image image{id, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(16 + 6 * std::min(step + 1, 5)))};
    Pen canvas{image};
    canvas.Frame(0, 0, width, height, green);
    canvas.Frame(1, 1, width - 1, height - 1, step > 0 ? white : green);
    canvas.Centred(font, label, white);
    if (height >= 24) canvas.Text(font, std::to_string(id), 4, height - 12, green);
    return image;
}

// A frame of the ready room's clock: a dial and a hand that goes round
// once in the frames.
Image ClockFrame(int id, int width, int height, int step, int steps) {
    constexpr int face = 4, ink = 2, rim = 1;
    Image image{id, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(16 + 6 * 1 + 1))};
    Pen canvas{image};
    const int cx = width / 2, cy = height / 2 - 4, r = std::min(cx, cy + 4) - 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d <= r * r) canvas.Fill(x, y, x + 1, y + 1, d >= (r - 2) * (r - 2) ? rim : face);
        }
    // The hand: a line from the centre, turned by the step.
    const double turn = 6.283185307179586 * step / steps;
    for (int i = 0; i < r - 3; ++i) {
        const int x = cx + int(i * std::sin(turn)), y = cy - int(i * std::cos(turn));
        canvas.Fill(x, y, x + 2, y + 2, ink);
    }
    return image;
}

Image TextPages(const Font* font) {
    constexpr int width = 1024, height = 768, white = 4, grey = 6;
    Image image{10243, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(16 + 6 * 1))};
    Pen canvas{image};
    for (int left : {52, 522}) {
        canvas.Fill(left, 45, left + 449, 717, white);
        canvas.Frame(left, 45, left + 449, 717, grey);
    }
    canvas.Text(font, "10243", 8, height - 12, 1);
    return image;
}

// The briefing's ready room (10551): framed places for what its buttons do.
Image ReadyRoom(const Font* font) {
    Image image{10551, 1024, 768, std::vector<uint8_t>(size_t(1024) * 768, uint8_t(16 + 6 * 1 + 1))};
    Pen canvas{image};
    canvas.Frame(0, 0, 1024, 768, 1);
    canvas.Text(font, "10551", 8, 700, 1);
    constexpr int ink = 16 + 36 * 4 + 6 * 5 + 4, lines = 16 + 36 * 2 + 6 * 3 + 3;
    const struct {
        int x, y, cx, cy;
        const char* label;
    } places[] = {{179, 144, 58, 46, "CLOCK"},         {467, 355, 60, 70, "BOOK 8"},
                  {527, 355, 75, 70, "BOOK 9"},        {245, 140, 235, 192, "READY ROOM"},
                  {515, 145, 202, 173, "LANDING GRADES"}, {720, 125, 152, 182, "PILOT RECORDS"},
                  {232, 332, 216, 101, "PLANNING MAP"}, {0, 200, 232, 281, "TAKE OFF"},
                  {875, 190, 101, 189, "BACK"}};
    for (const auto& p : places) {
        canvas.Frame(p.x, p.y, p.x + p.cx, p.y + p.cy, lines);
        canvas.Frame(p.x + 2, p.y + 2, p.x + p.cx - 2, p.y + p.cy - 2, lines);
        const int width = font ? int(std::string(p.label).size()) * (font->charWidth - 2) : 0;
        canvas.Text(font, p.label, p.x + (p.cx - width) / 2, p.y + p.cy / 2 - 4, ink);
    }
    return image;
}


// The training screen (screen 3): the places of its buttons framed and
// named over a dark blue, the list's panel on the left.
Image TrainingBackground(const Font* font) {
    Image image{10889, 1024, 768, std::vector<uint8_t>(size_t(1024) * 768, uint8_t(16 + 1))};
    Pen canvas{image};
    constexpr int ink = 16 + 36 * 4 + 6 * 5 + 4, lines = 16 + 36 * 1 + 6 * 3 + 5, panel = 16 + 36 * 4 + 6 * 4 + 4;
    canvas.Fill(20, 240, 524, 624, panel);
    canvas.Frame(20, 240, 524, 624, lines);
    const struct {
        int x, y, cx, cy;
        const char* label;
    } places[] = {{470, 0, 462, 463, "LAUNCH"}, {900, 310, 124, 127, "BACK"},
                  {780, 582, 84, 85, "AIRCRAFT"}, {878, 600, 81, 82, "WEAPONS"}};
    for (const auto& p : places) {
        canvas.Frame(p.x, p.y, p.x + p.cx, p.y + p.cy, lines);
        canvas.Frame(p.x + 2, p.y + 2, p.x + p.cx - 2, p.y + p.cy - 2, lines);
        const int width = font ? int(std::string(p.label).size()) * (font->charWidth - 2) : 0;
        canvas.Text(font, p.label, p.x + (p.cx - width) / 2, p.y + p.cy / 2 - 4, ink);
    }
    canvas.Text(font, "TRAINING", 40, 200, ink);
    canvas.Text(font, "10889", 8, 700, 1);
    return image;
}

void AddTraining(const Font* font, std::vector<Image>& images) {
    images.push_back(TrainingBackground(font));
    // The text dialogs' page, the selected row's bar and the time buttons,
    // chosen (10873) and not (10871).
    images.push_back(Picture(font, 10869, 1024, 768, 16 + 36 * 4 + 6 * 4 + 4));
    images.push_back(Picture(font, 10875, 480, 32, 16 + 36 * 5 + 6 * 5 + 2));
    images.push_back(StateImage(font, 10873, kRound, true, false, false));
    images.push_back(StateImage(font, 10871, kRound, false, false, false));
}

// ---- the reference books (screens 6 to 9) ---------------------------------------------

struct BookArt {
    int closed, open, tab, marker, previous, next;
    int cover;  // palette index of the binding
    int tabW, tabH, markerW, markerH, previousW, previousH, nextW, nextH;
};
constexpr BookArt kBooks[] = {
    {10117, 10123, 10119, 10121, 10125, 10127, 16 + 36 * 3 + 0 + 0, 57, 64, 42, 49, 101, 108, 99, 116},
    {10129, 10135, 10131, 10133, 10137, 10139, 16 + 0 + 6 * 1 + 3, 87, 187, 59, 159, 74, 98, 122, 99},
    {10141, 10147, 10143, 10145, 10149, 10151, 16 + 0 + 6 * 2 + 1, 81, 75, 51, 54, 90, 92, 88, 93},
    {10153, 10159, 10155, 10157, 10161, 10163, 16 + 36 * 2 + 6 * 1 + 0, 80, 174, 54, 152, 92, 199, 64, 188},
};
constexpr int kPaper = 16 + 36 * 4 + 6 * 4 + 3, kInk = 2, kGold = 16 + 36 * 5 + 6 * 4 + 0, kRibbon = 16 + 36 * 5;
// Black, but not index 0: that is the overlays' clear colour, through which
// the screen drawn before would show.
constexpr int kDesk = 16;

Image Blank(int id, int width, int height, int index) {
    return Image{id, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(index))};
}

void Id(const Font* font, Image& image, int x, int y, int index) {
    Pen{image}.Text(font, std::to_string(image.id), x, y, index);
}

// The closed book: its cover on the desk, framed in gold.
Image ClosedBook(const Font* font, const BookArt& b) {
    Image image = Blank(b.closed, 1024, 768, kDesk);
    Pen c{image};
    c.Fill(262, 84, 762, 684, b.cover);
    c.Fill(262, 84, 292, 684, kInk);  // the spine
    c.Frame(312, 110, 736, 658, kGold);
    c.Frame(316, 114, 732, 654, kGold);
    Id(font, image, 500, 380, kGold);
    return image;
}

// The open book: the binding round two pages of paper and the fold.
Image OpenBook(const Font* font, const BookArt& b) {
    Image image = Blank(b.open, 1024, 768, kDesk);
    Pen c{image};
    c.Fill(60, 30, 964, 738, b.cover);
    c.Fill(96, 46, 508, 722, kPaper);
    c.Fill(516, 46, 928, 722, kPaper);
    c.Fill(508, 40, 516, 728, kInk);
    Id(font, image, 480, 746, kGold);
    return image;
}

// A tab or a ribbon at the book's edge.
Image Tab(const Font* font, int id, int width, int height, int index) {
    Image image = Blank(id, width, height, index);
    Pen{image}.Frame(0, 0, width, height, kGold);
    Id(font, image, 3, height - 11, kGold);
    return image;
}

// An arrow pointing back or on.
Image Arrow(const Font* font, int id, int width, int height, int cover, bool back) {
    Image image = Blank(id, width, height, cover);
    Pen c{image};
    const int half = height / 2, reach = std::max(1, width - 16);
    for (int y = 8; y < height - 8; ++y) {
        const int along = reach * (half - std::abs(y - half)) / std::max(1, half - 8);
        if (back) c.Fill(width - 8 - along, y, width - 8, y + 1, kGold);
        else c.Fill(8, y, 8 + along, y + 1, kGold);
    }
    Id(font, image, 3, height - 11, kInk);
    return image;
}

// A page's picture: framed paper with a mark of its book and its id.
enum class Motif { kMedal, kAircraft, kManual };
Image BookPicture(const Font* font, int id, int width, int height, Motif motif) {
    Image image = Blank(id, width, height, kPaper);
    Pen c{image};
    c.Frame(0, 0, width, height, kInk);
    const int cx = width / 2, cy = height / 2;
    if (motif == Motif::kMedal) {
        c.Fill(cx - 12, 8, cx + 12, cy - 20, kRibbon);
        for (int y = cy - 30; y < cy + 30; ++y)
            for (int x = cx - 30; x < cx + 30; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 30 * 30) c.Fill(x, y, x + 1, y + 1, kGold);
    } else if (motif == Motif::kAircraft) {
        for (int y = 20; y < height - 30; ++y) {
            const int spread = (y - 20) * (width / 2 - 12) / std::max(1, height - 50);
            c.Fill(cx - spread, y, cx + spread + 1, y + 1, kInk);
        }
    } else {
        c.Fill(1, cy, width - 1, cy + 2, kInk);  // a horizon
        c.Frame(cx - 20, cy - 20, cx + 20, cy + 20, kInk);
    }
    const std::string text = std::to_string(id);
    c.Text(font, text, (width - int(text.size()) * 6) / 2, height - 14, kInk);
    return image;
}

void AddBooks(const Font* font, std::vector<Image>& images) {
    for (const BookArt& b : kBooks) {
        images.push_back(ClosedBook(font, b));
        images.push_back(OpenBook(font, b));
        images.push_back(Tab(font, b.tab, b.tabW, b.tabH, b.cover));
        images.push_back(Tab(font, b.marker, b.markerW, b.markerH, kRibbon));
        images.push_back(Arrow(font, b.previous, b.previousW, b.previousH, b.cover, true));
        images.push_back(Arrow(font, b.next, b.nextW, b.nextH, b.cover, false));
    }
    for (int id : {10099, 10101, 10103, 10105, 10107, 10109})
        images.push_back(BookPicture(font, id, 144, 208, Motif::kMedal));
    for (int id = 10923; id <= 10949; id += 2) images.push_back(BookPicture(font, id, 150, 177, Motif::kAircraft));
    // The flight manual's pictures; 10003 is the background already.
    constexpr int kManual[] = {
        10005, 10007, 10009, 10011, 10013, 10015, 10017, 10019, 10043, 10045, 10047, 10049, 10051, 10053, 10055,
        10057, 10059, 10061, 10063, 10097, 10111, 10113, 10115, 10191, 10193, 10195, 10211, 10213, 10225, 10227,
        10229, 10231, 10233, 10235, 10257, 10307, 10309, 10311, 10313, 10315, 10317, 10319, 10321, 10371, 10385,
        10387, 10389, 10393, 10395, 10397, 10399, 10401, 10403, 10405, 10409, 10411, 10413, 10415, 10417, 10419,
        10421, 10423, 10425, 10427, 10429, 10431, 10451, 10453, 10455, 10457, 10459, 10461, 10463, 10465, 10521,
        10523, 10525, 10533, 10535, 10553, 10555, 10557, 10559, 10561, 10563, 10567, 10569, 10571, 10575, 10577,
        10579, 10581, 10583, 10585, 10891, 10893, 10897, 10901, 10903, 10905, 10907, 10909, 10911, 10913, 10915,
        10917, 10919, 10921, 10951,
    };
    for (int id : kManual) images.push_back(BookPicture(font, id, 250, 200, Motif::kManual));
}

}  // namespace

std::vector<PaletteEntry> Palette() {
    std::vector<PaletteEntry> entries{{0, 0, 0, 0}};
    for (const PaletteEntry& e : kFramework) entries.push_back(e);
    entries.push_back({255, 0, 255, 0});
    for (int i = 1; i <= 8; ++i) entries.push_back({uint8_t(28 * i), uint8_t(28 * i), uint8_t(28 * i), 0});
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) entries.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b), 0});
    while (entries.size() < 256) {
        const auto v = uint8_t(8 * (entries.size() - 232) + 40);
        entries.push_back({v, v, v, 0});
    }
    return entries;
}

int Nearest(const std::vector<PaletteEntry>& palette, uint8_t r, uint8_t g, uint8_t b) {
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) best = int(i), bestDistance = d;
    }
    return best;
}

std::vector<Image> Images(const Font* font) {
    std::vector<Image> images{Background(font)};
    images.push_back(Picture(font, 10215, 64, 32, 5));
    // Check boxes 10217-10223 and radio buttons 10537-10543: checked, pushed,
    // unchecked, disabled checked (the framework shows unchecked disabled
    // ones as unchecked).
    for (int base : {10217, 10537}) {
        const Look look = base == 10217 ? kBox : kRound;
        images.push_back(StateImage(font, base, look, true, false, false));
        images.push_back(StateImage(font, base + 2, look, true, true, false));
        images.push_back(StateImage(font, base + 4, look, false, false, false));
        images.push_back(StateImage(font, base + 6, look, true, false, true));
    }
    // The framework dialog's box and its two buttons' faces.
    images.push_back(Panel(font, 10245, 512, 192));
    images.push_back(Panel(font, 10249, 65, 31));
    images.push_back(Panel(font, 10253, 65, 31));
    // Thumbs 10881-10887: focus, pushed, plain, disabled.
    images.push_back(StateImage(font, 10881, kThumbLook, false, false, false));
    images.push_back(StateImage(font, 10883, kThumbLook, false, true, false));
    images.push_back(StateImage(font, 10885, kThumbLook, false, false, false));
    images.push_back(StateImage(font, 10887, kThumbLook, false, false, true));
    AddPlanningMapImages(images, font);
    // The debriefing (screen 17) and the default theatre's picture on it.
    images.push_back(DebriefingBackground(font));
    images.push_back(TextPages(font));
    images.push_back(Picture(font, 10955, 170, 314, 16 + 36 * 1 + 6 * 2 + 1));
    // The briefing (screen 13): the ready room 10551, its boards' white
    // boards and the briefing page's paper, and the landing grades'
    // two pictures each of OK (10377, 10379), fair (10381, 10383) and
    // no-grade (10373, 10375) passes.
    for (const auto& [id, paper] : {std::pair{10391, 16 + 36 * 4 + 6 * 4 + 4}, std::pair{10531, 16 + 36 * 4 + 6 * 4 + 4},
                                    std::pair{10549, 16 + 36 * 5 + 6 * 5 + 4}, std::pair{10565, 16 + 36 * 4 + 6 * 4 + 4}})
        images.push_back(Picture(font, id, 1024, 768, paper));
    images.push_back(ReadyRoom(font));
    for (const auto& [id, paper] : {std::pair{10373, 16 + 36 * 5 + 6 * 3}, std::pair{10375, 16 + 36 * 4 + 6 * 2},
                                    std::pair{10377, 16 + 6 * 5}, std::pair{10379, 16 + 6 * 4},
                                    std::pair{10381, 16 + 36 * 5 + 6 * 5}, std::pair{10383, 16 + 36 * 4 + 6 * 4}})
        images.push_back(Picture(font, id, 27, 24, paper));
    // The take-off button's six frames (12099-12109), shown while the
    // cursor is on it.
    for (int i = 0; i < 6; ++i) images.push_back(Picture(font, 12099 + 2 * i, 232, 281, 16 + 36 * 3 + 6 * 1 + 1));
    // The campaign and mission selection screen (screen 5): its background
    // and the dialogs' picture, then the frames of its animations (every
    // second id from the first, in the colour cube: 16 + 36 r + 6 g + b)
    // and the default theatre's selector picture.
    images.push_back(Picture(font, 10527, 1024, 768, 16 + 1));
    images.push_back(Picture(font, 10529, 1024, 768, 16 + 6 * 1 + 2));
    struct Animation {
        int first, frames, width, height, paper;
    };
    for (const Animation& a : {Animation{12111, 37, 797, 70, 16 + 6 * 2 + 3}, Animation{12505, 6, 122, 548, 16 + 36 * 2},
                               Animation{12517, 28, 59, 34, 16 + 6 * 3}, Animation{12575, 30, 65, 38, 16 + 6 * 3 + 3},
                               Animation{12637, 45, 56, 50, 16 + 36 * 2 + 6 * 2},
                               Animation{12727, 20, 83, 71, 16 + 36 * 1 + 6 * 1 + 3},
                               Animation{12767, 56, 63, 53, 16 + 6 * 2 + 2}, Animation{12327, 8, 154, 324, 16 + 6 * 2 + 4}})
        for (int i = 0; i < a.frames; ++i) images.push_back(Picture(font, a.first + 2 * i, a.width, a.height, a.paper));
    // The session screen (screen 4): its background and the seven frames of
    // each of its four animated buttons (its dialogs use 10549 and 10899).
    images.push_back(Picture(font, 10467, 1024, 768, 16 + 36 * 1 + 6 * 1 + 2));
    for (const Animation& a : {Animation{12185, 7, 268, 466, 16 + 6 * 1 + 1}, Animation{12199, 7, 89, 94, 16 + 36 * 2 + 1},
                               Animation{12213, 7, 88, 75, 16 + 36 * 2 + 6 * 1}, Animation{12283, 7, 177, 569, 16 + 36 * 1}})
        for (int i = 0; i < a.frames; ++i) images.push_back(Picture(font, a.first + 2 * i, a.width, a.height, a.paper));
    AddBooks(font, images);
    AddTraining(font, images);
    AddRosterImages(images, font);
    // The briefing's (screen 13) and the debriefing's (screen 17) hover
    // animations: each button's place lit, and the ready room's clock.
    const struct {
        int first, frames, width, height;
        const char* label;
    } hovers[] = {{12043, 6, 267, 174, "CAMPAIGN SUMMARY"}, {12075, 6, 162, 268, "BACK"},
                  {12087, 6, 52, 52, "AGAIN"},               {12315, 6, 264, 168, "MISSION DEBRIEFING"},
                  {12879, 6, 60, 70, "BOOK 8"},              {12891, 6, 75, 70, "BOOK 9"},
                  {12903, 6, 216, 101, "PLANNING MAP"},      {12915, 6, 101, 189, "BACK"},
                  {13039, 2, 330, 606, "CONTINUE"},          {13043, 2, 235, 192, "READY ROOM"},
                  {13047, 2, 202, 173, "LANDING GRADES"},    {13051, 2, 152, 182, "PILOT RECORDS"}};
    for (const auto& h : hovers)
        for (int i = 0; i < h.frames; ++i)
            images.push_back(HoverFrame(font, h.first + 2 * i, h.width, h.height, h.label, i));
    for (int i = 0; i < 56; ++i) images.push_back(ClockFrame(12927 + 2 * i, 58, 46, i, 56));
    return images;
}

std::vector<uint8_t> TgaOf(const Image& image, const std::vector<PaletteEntry>& palette) {
    TgaPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.type = 1;
    picture.map = palette;
    picture.indices = image.indices;
    return WriteTGA(picture);
}

bool DrawImage(const std::vector<Image>& images, int id, Buffer* target, int left, int top, int right, int bottom) {
    for (const Image& image : images) {
        if (image.id != id || !target) continue;
        const std::vector<uint8_t> tga = TgaOf(image, Palette());
        std::unique_ptr<MemoryBuffer> picture(MemoryBuffer::FromTGAData(tga.data(), tga.size()));
        if (!picture) return false;
        const int width = std::min(image.width, right - left), height = std::min(image.height, bottom - top);
        picture->SetTarget(target);
        picture->SetSrcRect(0, 0, width, height);
        picture->SetDestRect(left, top, left + width, top + height);
        picture->Blit();
        return true;
    }
    return false;
}

nob::Archive Archive(const Font* font, uint8_t version) {
    nob::Archive archive(kBase);
    const std::vector<PaletteEntry> palette = Palette();
    auto fillTo = [&](int id) {
        while (archive.NextId() < id) archive.Add(ResTypeCode("NONE"), nob::Blob());
    };
    const std::vector<uint8_t> paletteData = WritePaletteData(palette);
    nob::Blob paletteBlob;
    paletteBlob.Append(paletteData.data(), paletteData.size());
    archive.Add(ResTypeCode("PALT"), paletteBlob);
    std::vector<Image> images = Images(font);
    std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) { return a.id < b.id; });
    bool versioned = false;
    auto addVersion = [&] {
        fillTo(kVersionId);
        nob::Blob versionBlob;
        versionBlob.Put(version);
        archive.Add(ResTypeCode("VERS"), versionBlob);
        versioned = true;
    };
    for (const Image& image : images) {
        // Images past the version resource follow it.
        if (!versioned && image.id > kVersionId) addVersion();
        fillTo(image.id);
        const std::vector<uint8_t> tga = TgaOf(image, palette);
        nob::Blob blob;
        blob.Append(tga.data(), tga.size());
        archive.Add(ResTypeCode("TGA "), blob);
    }
    if (!versioned) addVersion();
    return archive;
}

}  // namespace uiart
