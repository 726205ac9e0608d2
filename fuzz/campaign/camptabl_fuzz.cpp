// Fuzzes the campaign tables: each input is a campaign-table archive,
// mounted, its resource 60001 built into the tables and every lookup read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "campaign/camptabl.h"
#include "outside/tessel/tessel.h"
#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "shell/resource.h"

namespace {

void Quiet(const char*, void*) {}

std::string ArchivePath() {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/vexcamptablfuzz." + std::to_string(getpid()) + ".nob";
}

volatile long sink;

void Touch(const CTMan& tables) {
    long sum = tables.CostFactor() + tables.Spread() + tables.FlightNameValue();
    for (int t = 0; t < 64; ++t)
        for (int n = 0; n < CTMan::kRatings; ++n) sum += tables.BaseObjectRating(t, n) + tables.ObjectRating(t, n);
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < tables.NumMissionsInCategory(c); ++i) sum += tables.MissionInCategory(c, i);
    for (int m = 0; m < 22; ++m)
        if (const MissionDescription* d = tables.Mission(m)) {
            for (int k = 0; k < d->targetKindCount; ++k) sum += d->targetKinds.get()[k];
            sum += d->name[0] + d->description[0];
        }
    for (int g = 0; g < 9; ++g)
        if (const GenerationDescription* d = tables.Generation(g)) sum += d->MakeRequest() ? 1 : 0;
    for (int i = 0; i < tables.NumFlightNames(); ++i) sum += tables.FlightName(i);
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::string path = [] {
        debug_open("/dev/null", false, 0);
        debug_set_sink(Quiet, nullptr);
        ResInit(timeGetTime, false, 0x4000, 200000);
        return ArchivePath();
    }();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes, size) != ssize_t(size)) abort();
    close(fd);
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    const int32_t length = ResSize(60001);
    if (void* block = length > 0 ? ResLoad(60001) : nullptr) {
        {
            CTMan tables(block, size_t(length), 200);
            Touch(tables);
        }
        ResFree(block);
    }
    ResRemove(path.c_str());
    return 0;
}
