// Fuzzes the reading of a generation request from its file: each input is a
// tagged file whose "Generation Request" records load into fresh requests,
// which are then read through and written again. An input is tried as a
// whole file, then as the body of a file with a header made to fit it.
#include <cstdint>

#include "fuzz/support/tagfile.h"
#include "outside/tessel/tessel.h"

namespace {

volatile long sink;

void Load(Fieldbook& file) {
    while (file.AtRecord()) {
        GenerationRequest request;
        if (!request.LoadFromFieldbook(file)) break;
        long sum = request.RandomSeed() + request.TheatreId() + request.TimeOfDay() + request.PlayerStartLocation();
        for (int side = 0; side < GenerationRequest::kSides; ++side)
            for (const ObjectAvailability* squadron : request.SideDetails(side)->SquadronDetails()) sum += squadron->total;
        for (int mission = 0; mission < GenerationRequest::kMissionTypes; ++mission)
            sum += request.RegenerationDelay(mission);
        sink = sum;
        Fieldbook out;
        out.OpenForWrite();
        request.SaveToFieldbook(out);
        (void)out.Bytes();
    }
    file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexfuzz::TryTagFile(data, size, Load);
    return 0;
}
