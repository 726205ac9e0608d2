// Fuzzes the attitude ball's hemisphere map reader: each input is one map;
// an accepted map is drawn as both halves of a ball at a few attitudes.
#include <cstdint>
#include <cstddef>

#include "cockpit/flightball.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HemisphereMap map;
    const char* reason = "";
    if (!flightball::ParseMap(data, size, map, &reason)) return 0;
    CockpitFlightBallInstrument ball(nullptr, {0, 0, 64, 64}, &map, &map, false, 8);
    ball.Layout({0, 0, 64, 64});
    for (float pitch : {-1.5707964f, -0.3f, 0.0f, 0.7f, 1.5707964f}) {
        ball.SetAttitude(pitch, pitch * 2.0f);
        ball.Render();
    }
    return 0;
}
