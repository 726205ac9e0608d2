// The pilot file's texts: heights in feet and inches, typed numbers, the
// callsign's sound name, and the names the roster trusts from files.
#include <fnmatch.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screens/page10/page10.h"

namespace page10 {

// Decides whether the page counts as edited, so a new field of PilotFile has to be compared here
// too, or a change to it would go unnoticed.
bool SameFile(const PilotFile& a, const PilotFile& b) {
    return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.portrait, b.portrait) == 0 &&
           std::strcmp(a.callsign, b.callsign) == 0 && std::strcmp(a.callsignSound, b.callsignSound) == 0 &&
           a.age == b.age && a.weight == b.weight && a.height == b.height && a.gender == b.gender &&
           std::strcmp(a.homeTown, b.homeTown) == 0 && a.service == b.service;
}

std::string HeightText(int inches) {
    char text[48];
    std::snprintf(text, sizeof text, "%d' %d\"", inches / 12, inches % 12);
    return text;
}

int ParseNumber(const char* text) {
    if (!text) return 0;
    errno = 0;
    // Reading stops at the first character that is not part of the number, so "12abc" gives 12 and
    // "abc" gives 0.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int ParseHeight(const char* text) {
    if (!text) return 0;
    std::string feet, inches;
    // Parts feet from inches: 6' 2" gives "6" and "2", so 2 + 12 * 6 = 74. Without a blank or
    // apostrophe the whole text is feet, and "6" gives 72.
    const char* cut = std::strpbrk(text, " '");
    auto keep = [](const char* from, const char* to, std::string& into) {
        for (const char* c = from; c < to; ++c)
            if (*c != ' ' && *c != '\'' && *c != '"') into.push_back(*c);
    };
    const char* end = text + std::strlen(text);
    keep(text, cut ? cut : end, feet);
    if (cut) keep(cut + 1, end, inches);
    // Added up in long long, because twelve times a clamped number can exceed an int.
    const long long height = static_cast<long long>(ParseNumber(inches.c_str())) + 12LL * ParseNumber(feet.c_str());
    if (height > INT_MAX) return INT_MAX;
    if (height < INT_MIN) return INT_MIN;
    return static_cast<int>(height);
}

std::string CallsignSoundName(const char* callsign) {
    std::string sound = callsign ? callsign : "";
    // The cast to unsigned char is needed because toupper is undefined for negative characters.
    // "Red Dog" becomes "RED_DOG".
    for (char& c : sound) c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return sound;
}

bool BarePortraitName(const char* name) {
    return name && *name && !std::strpbrk(name, "\\/:") && std::strcmp(name, "..") != 0;
}

bool SavedCampaignDataName(const char* name) {
    return name && !std::strpbrk(name, "\\/:") && fnmatch("TESSELSettings_*.Tag", name, FNM_CASEFOLD) == 0;
}

void CopyField(char* field, size_t size, const char* text) {
    if (!field || size == 0) return;
    // A null text gives length 0 and so an empty field. The copy uses memmove, so text may overlap
    // the field.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) std::memmove(field, text, n);
    field[n] = '\0';
}

}  // namespace page10
