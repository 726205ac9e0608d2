// Writes generation requests into the fuzz corpus folder given as argument:
// an empty one and one with every kind of tag (zone requests and their
// forces, default target details and target requests among them).
#include <cstdio>
#include <string>

#include "fuzz/support/tagfile.h"
#include "outside/tessel/tessel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: request_seeds <corpus folder>\n");
        return 2;
    }
    GenerationRequest empty, full;
    full.SetRandomSeed(7);
    full.SetTheatreId(1);
    full.SetTimeOfDay(2);
    full.SetPlayerStartLocation(3);
    full.SetIgnorePlayerStartLocationOptions(true);
    full.SetAllowCustomLoadouts(true);
    full.SetUseSide(1, true);
    full.SetPlayerNumber(1);
    full.SetSideForPlayer(1, 1);
    full.SetRegeneration(7, 60000);
    full.SideDetails(1)->AddSquadron(2, 8);
    full.DefaultZoneSettings().SetGeneratePlaced(false);
    full.AddZoneRequest().SetZoneId(501);
    full.ZoneRequestAt(0)->RequestBattleGroup(1, 2);
    full.AddZoneRequest().SetZoneId(3);
    full.ZoneRequestAt(1)->RequestStandardForce(1, 2);
    full.SideDetails(1)->DefaultTargetDetails().SetGenerate(3, false);
    TargetRequest& target = full.SideDetails(2)->AddTargetRequest();
    target.SetZoneId(4);
    target.SetMission(6);
    target.SetSkipValueChecks(true);
    int n = 0;
    for (const GenerationRequest* request : {&empty, &full}) {
        Fieldbook file;
        file.OpenForWrite();
        request->SaveToFieldbook(file);
        if (!vexfuzz::WriteTagSeeds(std::string(argv[1]) + "/request" + std::to_string(n++), file.Bytes())) return 1;
    }
    return 0;
}
