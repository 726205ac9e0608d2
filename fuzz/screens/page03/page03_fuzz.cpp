// Fuzzes the training screen: the input gives the stored choice, the
// mission names and labels, the description and follow-up texts, the
// chosen mission's file and the screen data; the screen opens and takes
// a few clicks (rows, edges, times of day, launch, back).
#include <cstdio>
#include <iterator>

#include "fuzz/screens/harness.h"
#include "screens/page03/page03.h"

namespace {

constexpr int kClicks[] = {13003, 13004, 13014, 13016, 13018, 13021, 13023, 13026, 13028, 13001, 13002};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace screenfuzz;
    static bool once = [] {
        setenv("VEXJOYSTICK", "1", 1);
        Host();
        G_fpCampaignSystem.GenerateConfigurableMission = [] { return false; };
        vexfuzz::WriteScratch("theater01.thd", "[Theater]\nId=1\nName=Fuzz\nStatus=1\nFiles=0\n");
        // The modules it reaches stay mapped: the fuzzer keeps counting in
        // every instrumented module it has seen.
        for (const char* module : {"PAGE03.DLL", "PAGE08.DLL", "PAGE09.DLL"}) LoadLibraryA(module);
        return true;
    }();
    (void)once;
    HWND host = Host();
    Input in(data, size);
    Texts(in, {10496, 10497, 10498, 10499, 10500, 10501, 10502, 10503, 10504, 10505, 10506, 10507, 10508, 10509,
               10510, 10511},
          {4865, 4866, 4867, 4868, 4869, 4870, 4871, 4872, 4873, 4874, 1545, 1546, 1024, 8214, 8235});
    const int stored = static_cast<int>(in.Number());
    const page03::StoredChoice choice = page03::ReadStoredChoice(stored);
    if (choice.mission < 0 || choice.mission >= page03::kMissions) __builtin_trap();
    char name[32];
    std::snprintf(name, sizeof name, "train%02d.ini", choice.mission);
    vexfuzz::WriteScratch(name, in.fields[2]);
    if (PilotSettings* pilot = PlayerPilotSettings()) pilot->SetTrainingMission(stored);
    UILoadScreen(host, 3, false, static_cast<int>(in.Number() % 3));
    Drain();
    for (uint32_t n = in.Number() % 6; n > 0; --n) {
        const uint32_t pick = in.Number();
        Click(pick & 1 ? static_cast<int>(page03::kFirstRow + pick / 2 % 8) : kClicks[pick / 2 % std::size(kClicks)]);
    }
    platform::AdvanceClock(600);
    Drain();
    ConfigurableMissionSettings::DestroyInstance();
    Close();
    return 0;
}
