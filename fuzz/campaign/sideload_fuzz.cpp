// Fuzzes the sides' records inside a saved campaign: each input is a tagged
// file whose "Campaign Manager" record replays into a manager holding two
// sides, each planning from a side table with a battle group (so stored
// battle groups are read), which then check their squadrons, schedule
// their orders and are saved again.
#include <cstdint>

#include "fuzz/support/tagfile.h"
#include "tests/campaign/sidetabfix.h"

namespace {

void Load(Fieldbook& file) {
    sidetabfix::Tables tables;
    sidefix::Campaign campaign;
    tables.Attach(campaign);
    while (file.AtRecord())
        if (!campaign.manager.LoadWithinScope(file)) break;
    file.Close();
    for (int side = 1; side <= 2; ++side) {
        SideManager& s = *campaign.sides.Side(side);
        s.CheckSquadrons();
        s.ScheduleATO(3600);
    }
    Fieldbook out;
    out.OpenForWrite();
    campaign.manager.SaveWithinScope(out);
    (void)out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexfuzz::TryTagFile(data, size, Load);
    return 0;
}
