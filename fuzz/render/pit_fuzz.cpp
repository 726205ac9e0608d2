// Fuzzes the cockpit archive's readers: each input is cockpit.nob in the
// data folder; a cockpit renderer loads its tables and layout, walks every
// panel key (making and activating the instruments it names), looks up
// sprites, art and fonts, runs a frame and goes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "render/rendpit.h"
#include "shell/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path =
        vexfuzz::WriteScratch("cockpit.nob", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string folder = path.substr(0, path.rfind('/'));
    setenv("VEXDATA", folder.c_str(), 1);
    {
        PitRenderer pit(nullptr);
        for (int key : {0, 7, 8, 16, 23, 32, 64, 256, 512, 1024, 2048, 5}) {
            pit.SelectPanel(key);
            pit.Calc();
            pit.Render();
            pit.Update();
            (void)pit.FindArt("frame");
            for (const char* font : {"tiny", "big", "button", "fullScreen"}) (void)pit.FindFont(font);
        }
        for (int n = -1; n < 20; ++n) (void)pit.GetSprite(n);
        Vectort<float> eye;
        pit.GetPanelEyeOffset(eye);
    }
    ResRemove(path.c_str());
    return 0;
}
