// Writes saved campaigns into the fuzz corpus folder given as argument: one
// made before any generation, one after a mission generation, one won, and
// a record that holds a carrier airfield, and one whose sides hold
// squadrons and flights with custom loadouts.
#include <cstdio>
#include <string>

#include "campaign/loadout.h"
#include "campaign/manager.h"
#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"
#include "tests/campaign/sidefix.h"
#include "theatre/airfield.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: campload_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int n = 0; n < 3; ++n) {
        CampaignManager manager(4);
        manager.Seed().SetSeed(uint16_t(100 + n));
        manager.SelectGenerationType(1 + n % 2);
        manager.SelectTheatre(n);
        manager.StartClock();
        if (n > 0) manager.BeginMissionGeneration();
        if (n == 2) manager.SetState(CampaignManager::kRedWon);
        Fieldbook file;
        file.OpenForWrite();
        manager.SaveWithinScope(file);
        if (!vexfuzz::WriteTagSeeds(folder + "/campaign" + std::to_string(n), file.Bytes())) return 1;
    }
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(CampaignManager::Scope());
    file.PutTag(22);
    CarrierAirfield().SaveWithinScope(file);
    file.CloseScope();
    if (!vexfuzz::WriteTagSeeds(folder + "/campaign3", file.Bytes())) return 1;
    sidefix::Campaign campaign;
    for (int side = 1; side <= 2; ++side) {
        SideManager& s = *campaign.sides.Side(side);
        s.CreateSquadrons();
        sidefix::PlanFlights(s, 1);
        for (int i = 0; i < s.NumMissions(); ++i) {
            AirTaskingOrderElement& flight = *s.MissionAt(i);
            flight.DefineLineout(0);
            if (!flight.Lineout(0)) continue;
            auto* custom = new CustomLoadoutComposition;
            custom->AppendEntry(static_cast<uint16_t>(5 + side), 2).AddPair(3, 1);
            flight.Lineout(0)->SetCustomLoadout(custom);
        }
    }
    Fieldbook sides;
    sides.OpenForWrite();
    campaign.manager.SaveWithinScope(sides);
    if (!vexfuzz::WriteTagSeeds(folder + "/campaign4", sides.Bytes())) return 1;
    return 0;
}
