// The pilot roster's pictures: the opening picture and the pages' paper,
// the three tabs, the killed and captured pictures, the rank insignia, the
// air-wing and squadron patches, and three pilots' portraits.
#include "tools/uiart/page10art.h"

#include <cstdio>
#include <cstdlib>

#include "outside/graphics/font.h"
#include "tools/uiart/pen.h"

namespace uiart {

namespace {

constexpr int Tone(int r, int g, int b) { return 16 + 36 * r + 6 * g + b; }
constexpr int kInk = 2, kWhite = 4;
constexpr int kDesk = Tone(2, 2, 1), kFolder = Tone(5, 5, 4), kLine = Tone(3, 3, 2), kTabPaper = Tone(4, 4, 3);
constexpr int kNavy = Tone(0, 0, 2), kGold = Tone(5, 4, 0), kSilver = 14;

Image Sheet(int id, int width, int height, int paper) {
    return Image{id, width, height, std::vector<uint8_t>(size_t(width) * height, uint8_t(paper))};
}

void Label(const Font* font, Image& image, const std::string& text, int x, int y, int index) {
    Pen{image}.Text(font, text, x, y, index);
}

// The pages' paper: a folder on the desk, ruled where the lists and the
// file's rows lie, its id in the corner.
Image Folder(const Font* font, int id, const char* title) {
    Image image = Sheet(id, 1024, 768, kDesk);
    Pen pen{image};
    pen.Fill(60, 96, 964, 724, kFolder);
    pen.Frame(60, 96, 964, 724, kInk);
    pen.Fill(512, 100, 514, 650, kLine);  // the fold
    Label(font, image, title, 80, 70, kWhite);
    Label(font, image, std::to_string(id), 8, 752, kFolder);
    return image;
}

Image TabFace(const Font* font, int id) {
    Image image = Sheet(id, 124, 30, kTabPaper);
    Pen pen{image};
    pen.Frame(0, 0, 124, 30, kInk);
    Label(font, image, std::to_string(id), 90, 20, kLine);
    return image;
}

// Killed (a black band across) and captured (bars) in the portrait's place.
Image Mark(const Font* font, int id, bool killed) {
    Image image = Sheet(id, 192, 270, killed ? 12 : kTabPaper);
    Pen pen{image};
    pen.Frame(0, 0, 192, 270, kInk);
    if (killed) {
        pen.Fill(0, 120, 192, 150, kInk);
    } else {
        for (int x = 16; x < 192; x += 32) pen.Fill(x, 0, x + 6, 270, kInk);
    }
    pen.Centred(font, killed ? "KILLED IN ACTION" : "CAPTURED", killed ? kWhite : kInk);
    Label(font, image, std::to_string(id), 4, 256, killed ? kWhite : kInk);
    return image;
}

// Rank 0-6: one gold bar, one silver, two silver, a gold leaf, a silver
// leaf, an eagle's bars, a star.
Image Insignia(const Font* font, int id, int rank) {
    Image image = Sheet(id, 40, 40, kNavy);
    Pen pen{image};
    pen.Frame(0, 0, 40, 40, kInk);
    switch (rank) {
        case 0: pen.Fill(8, 16, 32, 24, kGold); break;
        case 1: pen.Fill(8, 16, 32, 24, kSilver); break;
        case 2: pen.Fill(8, 10, 32, 17, kSilver), pen.Fill(8, 23, 32, 30, kSilver); break;
        case 3:
        case 4:
            for (int y = 6; y < 34; ++y) {
                const int half = 12 - std::abs(y - 20) * 12 / 14;
                pen.Fill(20 - half, y, 20 + half, y + 1, rank == 3 ? kGold : kSilver);
            }
            break;
        case 5: pen.Fill(6, 10, 34, 14, kSilver), pen.Fill(10, 18, 30, 22, kSilver), pen.Fill(14, 26, 26, 30, kSilver); break;
        default:
            for (int y = 6; y < 34; ++y) {
                const int half = (y < 20 ? y - 6 : 34 - y) * 14 / 14;
                pen.Fill(20 - half / 2, y, 20 + half / 2 + 1, y + 1, kGold);
            }
            pen.Fill(6, 16, 34, 20, kGold);
            break;
    }
    (void)font;
    return image;
}

// A patch: a shield of the unit's colour with its name across.
Image Patch(const Font* font, int id, const char* name, int colour, int edge) {
    Image image = Sheet(id, 150, 177, kFolder);  // on the folder's paper
    Pen pen{image};
    for (int y = 4; y < 172; ++y) {
        const int inset = y < 110 ? 6 : 6 + (y - 110) * 66 / 62;
        pen.Fill(inset, y, 150 - inset, y + 1, colour);
        pen.Fill(inset, y, inset + 3, y + 1, edge);
        pen.Fill(150 - inset - 3, y, 150 - inset, y + 1, edge);
    }
    pen.Fill(6, 4, 144, 7, edge);
    pen.Fill(20, 40, 130, 60, edge);
    Label(font, image, name, 75 - pen.TextWidth(font, name) / 2, 46, kInk);
    Label(font, image, std::to_string(id), 60, 140, edge);
    return image;
}

// A pilot in a flight suit: the face, the hair, the collar and the name
// tag; each portrait has colours of its own.
Image Face(const Font* font, int id, int skin, int hair, int suit, int backdrop) {
    Image image = Sheet(id, 192, 270, backdrop);
    Pen pen{image};
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 192; ++x) {
            const int dx = x - 96, dy = y - 110;
            if (dx * dx * 100 / (52 * 52) + dy * dy * 100 / (66 * 66) < 100) pen.Fill(x, y, x + 1, y + 1, skin);
            const int hy = y - 78;
            if (y < 90 && dx * dx * 100 / (58 * 58) + hy * hy * 100 / (46 * 46) < 100) pen.Fill(x, y, x + 1, y + 1, hair);
        }
    pen.Fill(70, 100, 86, 106, kInk), pen.Fill(106, 100, 122, 106, kInk);  // the eyes
    pen.Fill(84, 140, 108, 144, Tone(3, 1, 1));                            // the mouth
    for (int y = 190; y < 270; ++y) {
        const int half = 40 + (y - 190) * 56 / 80;
        pen.Fill(96 - half, y, 96 + half, y + 1, suit);
    }
    pen.Fill(84, 176, 108, 196, skin);  // the neck
    pen.Fill(112, 220, 162, 236, kWhite);
    pen.Frame(0, 0, 192, 270, kInk);
    char name[16];
    std::snprintf(name, sizeof name, "PPVEXSIM%02d", id);
    Label(font, image, name, 6, 256, kWhite);
    return image;
}

}  // namespace

void AddRosterImages(std::vector<Image>& images, const Font* font) {
    images.push_back(Folder(font, 10165, "PILOT ROSTER"));
    images.push_back(Folder(font, 10175, "PILOT ROSTER"));
    for (int id : {10177, 10179, 10181}) images.push_back(TabFace(font, id));
    images.push_back(Mark(font, 10171, true));
    images.push_back(Mark(font, 10173, false));
    for (int rank = 0; rank < 7; ++rank) images.push_back(Insignia(font, 10507 + 2 * rank, rank));
    // The air wings' patches, then their squadrons', as the settings name
    // them.
    images.push_back(Patch(font, 10183, "CVW-1", Tone(0, 1, 4), kGold));
    images.push_back(Patch(font, 10185, "CVW-2", Tone(3, 0, 0), kSilver));
    images.push_back(Patch(font, 10197, "VFA-21", Tone(1, 1, 1), Tone(5, 5, 5)));
    images.push_back(Patch(font, 10199, "VFA-34", Tone(0, 2, 5), kWhite));
    images.push_back(Patch(font, 10201, "VFA-86", Tone(0, 3, 1), kGold));
    images.push_back(Patch(font, 10203, "VFA-115", Tone(4, 3, 0), kInk));
}

std::vector<Portrait> Portraits(const Font* font) {
    std::vector<Portrait> portraits;
    const struct {
        int skin, hair, suit, backdrop;
    } looks[] = {{Tone(5, 4, 3), Tone(2, 1, 0), Tone(2, 3, 1), Tone(3, 4, 5)},
                 {Tone(4, 3, 2), Tone(0, 0, 0), Tone(1, 2, 1), Tone(4, 4, 4)},
                 {Tone(5, 4, 4), Tone(5, 4, 1), Tone(2, 2, 3), Tone(3, 3, 4)}};
    for (int i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "PPVEXSIM%02d", i + 1);
        portraits.push_back({name, Face(font, i + 1, looks[i].skin, looks[i].hair, looks[i].suit, looks[i].backdrop)});
    }
    return portraits;
}

}  // namespace uiart
