// The three functions of the main program that the data library binds by
// name at load. The program defines them (shell/campsys.cpp); this is their
// one declaration, so the bound types cannot drift from the definitions.
#pragma once

#include <cstdint>

extern "C" {
// Whether the type's category, subcategory and function bits all lie within
// the flags (a WOFlags word); false for a type without a record.
bool Is(int objectType, uint32_t flags);
void GetLatLongFromXY(int x, int y, float* latitude, float* longitude);
void GetUTMFromXY(int x, int y, char* column, char* row, int* easting, int* northing);
}

using UIIsFunction = decltype(&Is);
using UIGetUTMFunction = decltype(&GetUTMFromXY);
using UIGetLatLongFunction = decltype(&GetLatLongFromXY);

struct UIProgramFunctions {
    UIIsFunction is = nullptr;
    UIGetUTMFunction getUTMFromXY = nullptr;
    UIGetLatLongFunction getLatLongFromXY = nullptr;
};

// What the load bound (null where the program exports no such name).
const UIProgramFunctions& UIBoundProgramFunctions();
// Replaces the bound functions (tests bind fakes) and returns the old ones.
UIProgramFunctions UISetProgramFunctions(const UIProgramFunctions& functions);

// The calls the library makes. Without the program's function: Is counts
// nothing, the grid square reads "??" at (0, 0), latitude and longitude 0.
bool UIIs(int objectType, uint32_t flags);
void UIGetUTM(int x, int y, char zone[3], int* easting, int* northing);
void UIGetLatLong(int x, int y, float* latitude, float* longitude);
