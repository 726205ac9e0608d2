// The waypoint table from the program's resource system (the shell
// installs this source; programs without resources have none).
#include "campaign/waypgen.h"
#include "shell/resource.h"

const WaypointTableSource* WaypointTableSource::ResourceSystem() {
    static const WaypointTableSource source{
        [] { return ResLoad(WaypointTable::kResourceId); },
        [] {
            const int32_t size = ResSize(WaypointTable::kResourceId);
            return size_t(size > 0 ? size : 0);
        },
        [](void* block) { ResFree(block); }};
    return &source;
}
