// Fuzzes the waypoint generator's reading of its table: each input is a
// campaign-table archive, mounted, its resource 60023 read through the
// resource system as the generator loads it, unmounted.
#include <cstdint>
#include <string>
#include <string_view>

#include "campaign/waypgen.h"
#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "shell/resource.h"

namespace {

volatile unsigned sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path =
        vexfuzz::WriteScratch("waypoints.nob", std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    const WaypointTableSource* source = WaypointTableSource::ResourceSystem();
    void* block = source->load();
    WaypointTable table;
    if (block && table.Read(block, source->size())) {
        unsigned sum = 0;
        for (int i = 0; i < WaypointTable::kEntries; ++i) {
            const WaypointTable::Entry& e = table.At(i);
            sum += e.speedPercent + e.speedVariation + e.radar;
            for (const WaypointTable::Formation& f : e.formations) sum += f.formation + unsigned(f.percent);
        }
        sink = sum;
    }
    source->release(block);
    ResRemove(path.c_str());
    return 0;
}
