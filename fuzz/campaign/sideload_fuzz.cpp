// Fuzzes the sides' records inside a saved campaign: each input is a tagged
// file whose "Campaign Manager" record replays into a manager holding two
// sides over a theatre, whose sides then plan a turn and are saved again.
#include <cstdint>

#include "campaign/manager.h"
#include "campaign/sides.h"
#include "fuzz/campaign/sidefix.h"
#include "fuzz/support/tagfile.h"
#include "theatre/theatrmn.h"

namespace {

void Load(Fieldbook& file) {
    CampaignManager manager(4);
    TheatreMan theatre;
    sidefix::Types types;
    CampaignSides sides(manager, theatre, types);
    manager.SetSideRecords(&sides);
    sidefix::Start(manager, sides);
    while (file.AtRecord())
        if (!manager.LoadWithinScope(file)) break;
    file.Close();
    for (int side = 1; side <= 2; ++side) {
        SideManager& s = *sides.Side(side);
        s.CheckSquadrons();
        s.ScheduleATO(3600);
    }
    Fieldbook out;
    out.OpenForWrite();
    manager.SaveWithinScope(out);
    (void)out.Bytes();
    manager.SetSideRecords(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexfuzz::TryTagFile(data, size, Load);
    return 0;
}
