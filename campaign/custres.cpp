// The hardpoint slot table from the program's resource system (the shell
// installs this source; programs without resources have none).
#include "campaign/custload.h"
#include "shell/resource.h"

const CustomLoadout::TableSource* CustomLoadout::ResourceSystem() {
    static const TableSource source{[](int id, int32_t* size) -> void* {
                                        *size = ResSize(id);
                                        return ResLoad(id);
                                    },
                                    [](void* block) { ResFree(block); }};
    return &source;
}
