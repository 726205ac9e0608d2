// Fuzzes the campaign tables: each input is a campaign-table archive,
// mounted, its resource 60001 built into the tables and every lookup read.
#include <cstdint>
#include <string>
#include <string_view>

#include "campaign/camptabl.h"
#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "shell/resource.h"

namespace {

// Being volatile, this must really be written, so the compiler can't drop the sums and the reads
// that feed them.
volatile long sink;

void Touch(const CTMan& tables) {
    long sum = tables.CostFactor() + tables.Spread() + tables.FlightNameValue();
    for (int t = 0; t < 64; ++t)
        for (int n = 0; n < CTMan::kRatings; ++n) sum += tables.BaseObjectRating(t, n) + tables.ObjectRating(t, n);
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < tables.NumMissionsInCategory(c); ++i) sum += tables.MissionInCategory(c, i);
    for (int m = 0; m < 22; ++m)
        if (const MissionDescription* d = tables.Mission(m)) {
            // Trusts the stored count: if it were larger than the array, this loop would run past
            // the end, where a memory checker can report it.
            for (int k = 0; k < d->targetKindCount; ++k) sum += d->targetKinds.get()[k];
            // One character of each string is enough to follow its pointer; an empty string simply
            // adds its terminating 0.
            sum += d->name[0] + d->description[0];
        }
    for (int g = 0; g < 9; ++g)
        if (const GenerationDescription* d = tables.Generation(g)) sum += d->MakeRequest() ? 1 : 0;
    for (int i = 0; i < tables.NumFlightNames(); ++i) sum += tables.FlightName(i);
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path = vexfuzz::WriteScratch("camptabl.nob", std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    const int32_t length = ResSize(60001);
    // A length of zero or less skips the load, so the cast to size_t below never turns a negative
    // length into a huge one.
    if (void* block = length > 0 ? ResLoad(60001) : nullptr) {
        {
            // The inner braces destroy the tables before ResFree releases the block they were
            // built from.
            CTMan tables(block, size_t(length), 200);
            Touch(tables);
        }
        ResFree(block);
    }
    // Runs whether or not the resource loaded, so the archive doesn't stay mounted when the next
    // input is written under the same scratch name.
    ResRemove(path.c_str());
    return 0;
}
