// Fuzzes the height queries over a height archive: the input's first byte
// picks the sample count (2^k + 1), the rest is the archive; every height
// resource is read at a few points of its page and a line is walked. The
// page table comes from the archive's resource 20009 when the first byte's
// high bit is set. The window of pages is loaded, moved and let go of too;
// with bit 0x40 the manager is bound to an engine terrain scene first, which
// asks for every page's heights and texture (the one texture level a JPEG
// from B + T + 1 on).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/system.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "render/terrpage.h"
#include "shell/resource.h"

namespace {
volatile int32_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !vexfuzz::StartResources()) return 0;
    const std::string path =
        vexfuzz::WriteScratch("terrh.nob", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string folder = path.substr(0, path.rfind('/'));
    setenv("VEXDATA", folder.c_str(), 1);
    TheatreTerrain theatre;
    theatre.archives = {"terrh.nob"};
    theatre.columns = theatre.rows = 4;
    theatre.uniqueColumns = theatre.uniqueRows = 2;
    theatre.heightBase = 20000;
    theatre.textureStep = 64;
    theatre.pageSize = 1000;
    theatre.high = 3000;
    theatre.samples = (1 << (data[0] % 7)) + 1;
    if (data[0] & 0x80) theatre.pageTableId = 20009;
    const bool bound = data[0] & 0x40;
    if (bound) {
        theatre.levels = 1;
        theatre.defaultHeight.assign(2 + size_t(theatre.samples) * size_t(theatre.samples), 7);
        theatre.defaultHeight[0] = uint8_t(data[0] % 7);
        theatre.defaultTexture.assign(2 + 16 * 16, 3);
        theatre.defaultTexture[0] = theatre.defaultTexture[1] = 4;
    }
    EngineSystem* engine = nullptr;
    TerrainScene* scene = nullptr;
    if (bound && (EngineSystemCreate(&engine) != kStatusOk || TerrainSceneCreate(engine, &scene) != kStatusOk)) {
        if (engine) EngineSystemDestroy(engine);
        return 0;
    }
    {
        TerrainPageManager pages;
        if (pages.SetTheatreTerrain(theatre)) {
            if (bound) pages.InitScene(engine, scene, nullptr, nullptr);
            int32_t sum = 0;
            for (double x : {0.0, 499.9, 999.99, -0.001, 2500.0})
                for (double y : {0.0, 750.0, 999.999, -3999.0})
                    sum += pages.TerrainHeight(WOPosition(Fint(x), Fint(y), Fint(0.0))).Raw();
            sum += pages.LineAboveTerrain(WOPosition(Fint(-10.0), Fint(0.0), Fint(100.0)),
                                          WOPosition(Fint(3900.0), Fint(2000.0), Fint(10.0)), 5.0f);
            sum += pages.PageMaxHeight(WOPosition(Fint(1500.0), Fint(500.0), Fint(0.0))).Raw();
            pages.LoadAreaPages(WOPosition(Fint(500.0), Fint(500.0), Fint(0.0)));
            const WOPosition moved(Fint(1600.0), Fint(500.0), Fint(0.0));
            pages.UpdateAt(1, &moved, 1);
            sum += pages.TerrainHeight(moved).Raw();
            if (pages.Bound()) {
                for (int32_t r = 0; r < 4; ++r)
                    for (int32_t c = 0; c < 4; ++c) {
                        TerrainPage* page = nullptr;
                        if (TerrainSceneGetPage(scene, &page, c, r, kPageCreate) != kStatusOk) continue;
                        if (scene->textureRequest) scene->textureRequest(r, c, 0, scene->textureRequestUser);
                        sum += page->heightEntry ? page->heightEntry->id : 0;
                    }
            }
            pages.ClearScene();
            pages.UnbindScene();
            sink = sum;
        }
    }
    if (scene) TerrainSceneDestroy(scene);
    if (engine) EngineSystemDestroy(engine);
    ResRemove(path.c_str());
    return 0;
}
