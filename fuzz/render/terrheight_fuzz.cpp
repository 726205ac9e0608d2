// Fuzzes the height queries over a height archive: the input's first byte
// picks the sample count (2^k + 1), the rest is the archive; every height
// resource is read at a few points of its page and a line is walked. The
// page table comes from the archive's resource 20009 when the first byte's
// high bit is set. The window of pages is loaded, moved and let go of too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
    {
        TerrainPageManager pages;
        if (pages.SetTheatreTerrain(theatre)) {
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
            pages.ClearScene();
            sink = sum;
        }
    }
    ResRemove(path.c_str());
    return 0;
}
