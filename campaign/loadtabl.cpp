// The stand-in's reading of the campaign tables, apart from the rest of it so
// that only programs with the resource system link it.
#include "campaign/loadout.h"
#include "shell/resource.h"

void LoadoutStandIn::ReadCampaignTables() {
    const int32_t size = ResSize(kTablesId);
    if (size <= 0) return;  // the campaign tables are not mounted
    void* data = ResLoad(kTablesId);
    if (data) Read(data, size_t(size));
    ResFree(data);
}
