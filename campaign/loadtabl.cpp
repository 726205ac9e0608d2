// The stand-in's reading of the campaign tables, apart from the rest of it so
// that only programs with the resource system link it.
#include "campaign/loadout.h"
#include "campaign/manager.h"
#include "outside/settings/settings.h"
#include "shell/resource.h"

void LoadoutStandIn::ReadCampaignTables() {
    const int32_t size = ResSize(kTablesId);
    if (size <= 0) return;  // the campaign tables are not mounted
    void* data = ResLoad(kTablesId);
    if (data) Read(data, size_t(size));
    ResFree(data);
}

campaigntables::Source campaigntables::ResourceSource(int objectTypes) {
    Source source;
    source.load = [](int id, size_t* size) -> void* {
        const int32_t bytes = ResSize(id);
        if (bytes <= 0) return nullptr;  // not mounted
        *size = size_t(bytes);
        return ResLoad(id);
    };
    source.release = [](void* block) { ResFree(block); };
    source.mount = [](const char* archive) {
        const char* path = FileSettings::Find(archive, false);
        return path && ResAdd(path, 1) >= 0;  // mounted once however often asked
    };
    source.objectTypes = objectTypes;
    return source;
}
