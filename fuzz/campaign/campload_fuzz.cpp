// Fuzzes the loading of a saved campaign: each input is a tagged file whose
// "Campaign Manager" record replays into a manager over a running campaign,
// which is then saved again. An input is tried as a whole file, then as the
// body of a file with a header made to fit it.
#include <cstdint>

#include "campaign/manager.h"
#include "fuzz/support/tagfile.h"

namespace {

void Load(Fieldbook& file) {
    CampaignManager manager(4);
    manager.Seed().SetSeed(1);
    manager.SelectGenerationType(1);
    manager.SelectTheatre(0);
    manager.StartClock();
    manager.BeginMissionGeneration();
    while (file.AtRecord())
        if (!manager.LoadWithinScope(file)) break;
    file.Close();
    Fieldbook out;
    out.OpenForWrite();
    manager.SaveWithinScope(out);
    (void)out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexfuzz::TryTagFile(data, size, Load);
    return 0;
}
