// The library's load and unload: the singletons are made in this order and
// destroyed in the same order; the program functions are bound by name.
#include "outside/corekit/corekit.h"
#include "platform/module.h"
#include "uidata/uidata.h"

namespace {

UIProgramFunctions g_functions;

template <class F>
F Bind(HMODULE program, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(program, name));
}

// Said when a missing function is first wanted, not at load: programs that
// never brief (the data tools) link the library too.
void SayMissing(bool& said, const char* name, const char* effect) {
    if (said) return;
    said = true;
    debug("ERROR: brieflib: the program exports no %s; %s", name, effect);
}
bool g_saidIs, g_saidUTM, g_saidLatLong;

__attribute__((constructor)) void BrieflibAttach() {
    UICommonData::Create();
    UICampaignBriefingData::Create();
    UIBriefingData::Create();
    UIDebriefingData::Create();
    UIMissionPlanningData::Create();
    HMODULE program = GetModuleHandleA(nullptr);
    g_functions.is = Bind<UIIsFunction>(program, "Is");
    g_functions.getUTMFromXY = Bind<UIGetUTMFunction>(program, "GetUTMFromXY");
    g_functions.getLatLongFromXY = Bind<UIGetLatLongFunction>(program, "GetLatLongFromXY");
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

bool UIIs(int objectType, uint32_t flags) {
    if (!g_functions.is) {
        SayMissing(g_saidIs, "Is", "the debriefing sums count nothing");
        return false;
    }
    return g_functions.is(objectType, flags);
}

void UIGetUTM(int x, int y, char zone[3], int* easting, int* northing) {
    char column = '?', row = '?';
    *easting = *northing = 0;
    if (g_functions.getUTMFromXY) {
        g_functions.getUTMFromXY(x, y, &column, &row, easting, northing);
    } else {
        SayMissing(g_saidUTM, "GetUTMFromXY", "grid squares read \"??\"");
    }
    // Always two letters, whatever the program wrote.
    zone[0] = IsLetter(column) ? column : '?';
    zone[1] = IsLetter(row) ? row : '?';
    zone[2] = '\0';
}

void UIGetLatLong(int x, int y, float* latitude, float* longitude) {
    *latitude = *longitude = 0.0f;
    if (g_functions.getLatLongFromXY) {
        g_functions.getLatLongFromXY(x, y, latitude, longitude);
    } else {
        SayMissing(g_saidLatLong, "GetLatLongFromXY", "positions read 0, 0");
    }
}
