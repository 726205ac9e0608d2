// Writes saved campaigns with side records into the fuzz corpus folder
// given as argument: squadrons only, and squadrons with planned flights,
// a player flight and mission percentages, flights whose lineouts carry
// custom loadouts, and sides with their battle groups at sea.
#include <cstdio>
#include <string>

#include "campaign/loadout.h"
#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"
#include "tests/campaign/sidetabfix.h"
#include "theatre/stdbgrp.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sideload_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int n = 0; n < 4; ++n) {
        sidetabfix::Tables tables;
        sidefix::Campaign campaign;
        tables.Attach(campaign);
        for (int side = 1; side <= 2; ++side) {
            SideManager& s = *campaign.sides.Side(side);
            if (n == 3) {
                tables.Of(side).AddBattleGroupsToTheatre(side, campaign.theatre);
                for (int i = 0; i < campaign.theatre.BattleGroupCount(side); ++i)
                    campaign.theatre.BattleGroupAt(side, i)->CreateShips();
            }
            s.CreateSquadrons();
            s.SetScore(10 * side);
            s.SetCurrentPercentage(side, 25);
            if (n == 0 || n == 3) continue;
            sidefix::PlanFlights(s, 1);
            s.SetPlayerFlight(s.MissionAt(0));
            for (int i = 0; n == 2 && i < s.NumMissions(); ++i) {
                AirTaskingOrderElement& flight = *s.MissionAt(i);
                flight.DefineLineout(0);
                auto* custom = new CustomLoadoutComposition;
                custom->AppendEntry(static_cast<uint16_t>(5 + i), 2).AddPair(3, 1);
                if (flight.Lineout(0)) flight.Lineout(0)->SetCustomLoadout(custom);
                else delete custom;
            }
        }
        if (n == 1) campaign.briefing.SelectPlayerMission(0, 1);
        Fieldbook file;
        file.OpenForWrite();
        campaign.manager.SaveWithinScope(file);
        if (!vexfuzz::WriteTagSeeds(folder + "/sides" + std::to_string(n), file.Bytes())) return 1;
    }
    return 0;
}
