// Fakes of the three program functions the data library binds, installed
// for the life of the object: Is answers by a category per object type and
// counts its calls; the grid square is "CK" at (x mod 100000, y mod 100000);
// latitude and longitude are x / 1000 and y / 1000.
#pragma once

#include <cstdint>
#include <map>

#include "shell/woflags.h"
#include "uidata/program.h"

namespace uitest {

struct FakeProgram {
    static inline std::map<int, int> categories;  // object type -> category bits
    static inline int isCalls = 0;

    static bool FakeIs(int type, uint32_t flags) {
        ++isCalls;
        const auto it = categories.find(type);
        const WOFlags mask = WOFlags::FromWord(flags);
        return it != categories.end() && (it->second & ~mask.CategoryBits()) == 0;
    }
    static void FakeUTM(int x, int y, char* column, char* row, int* easting, int* northing) {
        *column = 'C';
        *row = 'K';
        *easting = ((x % 100000) + 100000) % 100000;
        *northing = ((y % 100000) + 100000) % 100000;
    }
    static void FakeLatLong(int x, int y, float* latitude, float* longitude) {
        *latitude = float(y) / 1000;
        *longitude = float(x) / 1000;
    }

    FakeProgram() : old(UISetProgramFunctions({FakeIs, FakeUTM, FakeLatLong})) {
        categories.clear();
        isCalls = 0;
    }
    ~FakeProgram() { UISetProgramFunctions(old); }
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

    UIProgramFunctions old;
};

}  // namespace uitest
