// The library's load and unload: the singletons are made in this order and
// destroyed in the same order; the program functions are bound by name.
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/module.h"
#include "uidata/uidata.h"

namespace {

UIProgramFunctions g_functions;

template <class F>
F Bind(HMODULE program, const char* name, std::string& missing) {
    F function = reinterpret_cast<F>(GetProcAddress(program, name));
    if (!function) missing += missing.empty() ? name : std::string(", ") + name;
    return function;
}

__attribute__((constructor)) void BrieflibAttach() {
    UICommonData::Create();
    UICampaignBriefingData::Create();
    UIBriefingData::Create();
    UIDebriefingData::Create();
    UIMissionPlanningData::Create();
    HMODULE program = GetModuleHandleA(nullptr);
    std::string missing;
    g_functions.is = Bind<UIIsFunction>(program, "Is", missing);
    g_functions.getUTMFromXY = Bind<UIGetUTMFunction>(program, "GetUTMFromXY", missing);
    g_functions.getLatLongFromXY = Bind<UIGetLatLongFunction>(program, "GetLatLongFromXY", missing);
    if (!missing.empty())
        debug("ERROR: brieflib: the program exports no %s; the debriefing sums count nothing and grid squares "
              "read \"??\"",
              missing.c_str());
}

__attribute__((destructor)) void BrieflibDetach() {
    UICommonData::Destroy();
    UICampaignBriefingData::Destroy();
    UIBriefingData::Destroy();
    UIDebriefingData::Destroy();
    UIMissionPlanningData::Destroy();
    g_functions = {};
}

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

const UIProgramFunctions& UIBoundProgramFunctions() { return g_functions; }

UIProgramFunctions UISetProgramFunctions(const UIProgramFunctions& functions) {
    const UIProgramFunctions old = g_functions;
    g_functions = functions;
    return old;
}

bool UIIs(int objectType, uint32_t flags) { return g_functions.is && g_functions.is(objectType, flags); }

void UIGetUTM(int x, int y, char zone[3], int* easting, int* northing) {
    char column = '?', row = '?';
    *easting = *northing = 0;
    if (g_functions.getUTMFromXY) g_functions.getUTMFromXY(x, y, &column, &row, easting, northing);
    // Always two letters, whatever the program wrote.
    zone[0] = IsLetter(column) ? column : '?';
    zone[1] = IsLetter(row) ? row : '?';
    zone[2] = '\0';
}

void UIGetLatLong(int x, int y, float* latitude, float* longitude) {
    *latitude = *longitude = 0.0f;
    if (g_functions.getLatLongFromXY) g_functions.getLatLongFromXY(x, y, latitude, longitude);
}
