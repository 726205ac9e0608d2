// Fuzzes the render archive's readers: each input is render.nob in the data
// folder; a render manager is made over it (palette, colour-index table,
// orders), runs one frame and goes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "render/rendman.h"
#include "shell/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path =
        vexfuzz::WriteScratch("render.nob", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string folder = path.substr(0, path.rfind('/'));
    setenv("VEXDATA", folder.c_str(), 1);
    setenv("VEXNIGHTMODE", size % 2 ? "1" : "0", 1);
    {
        RenderManager manager;
        manager.Calc();
        manager.Render();
        manager.Update();
    }
    ResRemove(path.c_str());
    return 0;
}
