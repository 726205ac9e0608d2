// Writes saved campaigns with side records into the fuzz corpus folder
// given as argument: squadrons only, and squadrons with planned flights,
// a player flight and mission percentages.
#include <cstdio>
#include <string>

#include "fuzz/campaign/sidefix.h"
#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sideload_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int n = 0; n < 2; ++n) {
        CampaignManager manager(4);
        TheatreMan theatre;
        sidefix::Types types;
        CampaignSides sides(manager, theatre, types);
        manager.SetSideRecords(&sides);
        sidefix::Start(manager, sides);
        for (int side = 1; side <= 2; ++side) {
            SideManager& s = *sides.Side(side);
            s.CreateSquadrons();
            s.SetScore(10 * side);
            s.SetCurrentPercentage(side, 25);
            if (n == 0) continue;
            for (int i = 0; i < s.NumSquadrons(); ++i) {
                auto* flight = new AirTaskingOrderElement(2 + i, s.SquadronAt(i), nullptr);
                flight->SetSquadron(s.SquadronAt(i));
                flight->AssignAircraft(2, false);
                flight->SetTimes(60000 * i, 600000);
                Waypoint point;
                point.type = 0;
                flight->Waypoints().Append(point);
                point.type = 1;
                point.position.x = Fint(5000.0);
                flight->Waypoints().Append(point);
                if (!s.AddMission(flight)) delete flight;
            }
            s.SetPlayerFlight(s.MissionAt(0));
        }
        Fieldbook file;
        file.OpenForWrite();
        manager.SaveWithinScope(file);
        manager.SetSideRecords(nullptr);
        if (!vexfuzz::WriteTagSeeds(folder + "/sides" + std::to_string(n), file.Bytes())) return 1;
    }
    return 0;
}
