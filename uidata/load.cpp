// The library's load and unload: the singletons are made in this order and
// destroyed in the same order; the program functions are bound by name.
#include "platform/module.h"
#include "uidata/uidata.h"

namespace {

UIProgramFunctions g_functions;

template <class F>
F Bind(HMODULE program, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(program, name));
}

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

}  // namespace

const UIProgramFunctions& UIBoundProgramFunctions() { return g_functions; }
