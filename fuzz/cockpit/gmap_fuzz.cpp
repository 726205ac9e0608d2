// Fuzzes the ground map's image intake and its painter: the input gives the
// images' size, the ramp, the aircraft's place, height and heading, the
// sweep and the range, then the map and height bytes; whatever is
// accepted is painted, faded and its dots collected on a 200 x 150 display.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/mfdbase.h"
#include "cockpit/mfdgmap.h"
#include "outside/graphics/primitives.h"

namespace {

void NoItems(std::vector<GroundItem>& out) { out.clear(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    GroundMapImage image;
    image.width = int(data[0]) - 8, image.height = int(data[1]) - 8;
    const int rampCount = data[2] % 12;
    image.metresPerStep = float(data[3]) * 4.0f;
    size_t at = 12;
    for (int i = 0; i < rampCount && at < size; ++i) image.ramp.push_back(data[at++]);
    const size_t half = (size - at) / 2;
    image.map.assign(data + at, data + at + half);
    image.heights.assign(data + at + half, data + size);
    mfd::g_groundItems = NoItems;

    static Avionics avionics;
    g_Avionics = &avionics;
    avionics.ownPosition = {Fint(float(int(data[4]) - 64) * 720.0f), Fint(float(int(data[5]) - 64) * 720.0f),
                            Fint(float(data[6]) * 40.0f)};
    avionics.headingAngle = float(data[7]) * 0.0246f;
    avionics.headingSine = 0.0f, avionics.headingCosine = 1.0f;

    std::vector<uint8_t> pixels(232 * 182, 0);
    DrawingSurface s;
    s.memory = pixels.data(), s.primitives = PrimitiveManager::s_primitives8;
    s.width = 232, s.height = 182, s.pitch = 232, s.pitchPixels = 232;
    MFDDisplay record;
    record.left = record.top = 16, record.right = 216, record.bottom = 166;
    record.centreX = 116, record.centreY = 91, record.width = 200, record.height = 150, record.radius = 75;

    GroundMapPage page;
    page.Activate(&record);
    page.SetImage(image, (data[8] & 1) != 0, (data[8] & 2) != 0);
    page.rangeUnits = 5 << (data[9] % 5);
    page.sweepAngle = 47.0f + float(data[10] % 87);
    page.SetMapRange(float(page.rangeUnits) * 1852.0f);
    // The page's own update, without a placement: the fields it sets.
    page.ownMapX = float(data[4]), page.ownMapY = float(data[5]);
    page.ownAltitude = int(data[6]) * 40;
    page.sweepEndX = int(-std::cos(page.sweepAngle * 0.017453292f) * page.radius);
    page.sweepEndY = int(-std::sin(page.sweepAngle * 0.017453292f) * page.radius);
    page.rayEndX = page.ownMapX + float(int(data[11]) - 128);
    page.rayEndY = page.ownMapY - page.rangePixels;
    for (int i = 0; i < 3; ++i) {
        page.PaintRay(s);
        page.fadeAccumulator = 100.0f;
        page.Fade(s);
    }
    for (int x : {0, 116, 215, 300})
        for (int y : {0, 91, 165, 400}) (void)page.InsideSector(x, y, data[3] % 8);
    g_Avionics = nullptr;
    mfd::g_groundItems = nullptr;
    return 0;
}
