// Fuzzes the side tables: each input is a side-table archive, mounted, its
// resource 60101 built into a side table and every lookup and pick run.
#include <cstdint>
#include <string>
#include <string_view>

#include "campaign/sideplan.h"
#include "campaign/sidetabl.h"
#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "shell/resource.h"
#include "shell/woflags.h"
#include "theatre/randseed.h"

namespace {

volatile long sink;
// Ratings keep a sink of their own because converting a double that is out of range, or not a
// number, to long would be undefined.
volatile double ratingSink;

void Touch(SideTable& table) {
    long sum = table.PlayerAircraftType() + table.PlayerSquadronAircraftType() + table.NumBattleGroups();
    // The fixed seed makes the random picks repeat for the same input, so a failure can be
    // reproduced.
    RandSeed seed(77);
    for (int t = 0; t < 64; ++t) {
        if (const sidetable::Capability* c = table.Capability(t)) sum += c->general + c->missions[7];
        if (ObjectAvailability* a = table.Availability(t)) sum += a->Free();
        // One object of the type is taken here and one recovered on the next line, so both calls
        // run for every type from 0 to 63, known to the table or not.
        sum += table.TypeValue(t) + table.TakeObject(t, 1);
        table.Recover(t, 1);
    }
    for (int f = 0; f < sidetable::kForceTables; ++f) sum += table.PickStandardForce(f, seed);
    for (int id = 0; id < 256; ++id) {
        const sidetable::StandardForce* force = table.StandardForce(id);
        if (!force) continue;
        sum += force->unitCount + force->name[0];
        // The groups handed back belong to this loop: each is deleted once its members are
        // counted, or they would pile up from input to input.
        for (PlacedGroup* group : table.CreateForceGroups(*force, nullptr, seed, 0.5f)) {
            sum += group->NumMembers();
            delete group;
        }
    }
    double ratings = table.RandomAirRating(seed);
    // Gives 32 flag sets: for each category the second argument is a single bit from 1 to 128,
    // while sub % 5 runs 0 to 4 and then 0 to 2.
    for (int category : {1, 2, 16, 32})
        for (int sub = 0; sub < 8; ++sub)
            ratings += table.RatingFor(WOFlags::FromObjectType(category, 1 << sub, sub % 5, false));
    ratingSink = ratings;
    table.IndexDefaultLoadouts({}, SideTypes::Database());
    for (int t = 0; t < 200; ++t) {
        const sidetable::DefaultLoadout d = table.DefaultLoadoutOf(t);
        // Reads the first byte and a far one, so a composition record must span at least 984 bytes
        // and a record of another kind at least 44.
        if (d.record) sum += d.record[0] + d.record[d.kind == sidetable::DefaultLoadout::kComposition ? 983 : 43];
    }
    table.Reset();
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path = vexfuzz::WriteScratch("sidetabl.nob", std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    const int32_t length = ResSize(60101);
    if (void* block = length > 0 ? ResLoad(60101) : nullptr) {
        {
            // The table must be gone before ResFree gives back the block it was built from, hence
            // the inner scope.
            SideTable table(block, size_t(length), 1, 200);
            Touch(table);
        }
        ResFree(block);
    }
    ResRemove(path.c_str());
    return 0;
}
