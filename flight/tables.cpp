#include "flight/tables.h"

#include <algorithm>

// In the order of DatIndex; the rest of the block is spare.
const float DAT[DatCount] = {
    400.0f,    // wing area
    40.4f,     // wing span
    11.5f,     // chord
    24700.0f,  // empty weight
    10860.0f,  // internal fuel
    2.0f,      // engines
    0.05f,     // idle thrust
    4.0f,      // gear travel time
    0.5f,      // flap rate
    422.0f,    // flap limit (250 knots)
    422.0f,    // gear limit
    300.0f,    // catapult stroke
    113.0f,    // catapult acceleration (3.5 g)
    340.0f,    // wire run-out
    0.02f,     // rolling friction
    0.5f,      // brake friction
    200.0f,    // rotation speed
    12.0f,     // tail-strike pitch
};

const float CL_Base[2 * 23] = {
    -180, -135, -90, -30, -12, 0, 4, 8, 12, 16, 20, 24, 26, 28, 30, 32, 36, 40, 50, 60, 90, 135, 180,
    0, 1, 0, -1.2f, -0.945f, -0.039f, 0.262f, 0.565f, 0.861f, 1.101f, 1.332f, 1.509f, 1.564f, 1.602f, 1.652f,
    1.69f, 1.704f, 1.67f, 1.5f, 1.2f, 0, -1, 0,
};
const float KCL_mach[2 * 7] = {
    0.2f, 0.6f, 0.8f, 1, 1.2f, 1.6f, 2,
    1, 1.0887f, 1.1866f, 1.4039f, 1.239f, 0.9741f, 0.8262f,
};
const float CLdTEF[2 * 6] = {
    -180, -20, 0, 20, 40, 180,
    0, 0.3f, 0.55f, 0.5f, 0.2f, 0,
};
const float CM_Base_Mach[4] = {0, 0.2f, 1, 2};
const float CM_Base_AOA[23] = {-180, -135, -90, -30, -12, 0, 4, 8, 12, 16, 20, 24,
                               26,   28,   30,  32,  36,  40, 50, 60, 90, 135, 180};
const float CM_Base[4 * 23] = {};
// Form drag, rising steeply once the flow separates.
const float CD_Base[2 * 13] = {
    -180, -90, -30, -10, 0, 10, 20, 30, 40, 50, 60, 90, 180,
    0.1f, 1.5f, 0.5f, 0.06f, 0.02f, 0.03f, 0.09f, 0.25f, 0.5f, 0.8f, 1.0f, 1.5f, 0.1f,
};
// The transonic rise: the drag divergence near Mach 0.9, the peak past
// Mach 1 and the slow fall of the wave drag above it.
const float KCD_mach[2 * 9] = {
    0, 0.8f, 0.9f, 0.95f, 1, 1.1f, 1.2f, 1.5f, 2,
    1, 1, 1.3f, 2.0f, 2.45f, 2.8f, 2.8f, 2.25f, 1.9f,
};
const float CDdTEF[2 * 2] = {-180, 180, 0.06f, 0.06f};
const float CDdg[2 * 2] = {-180, 180, 0.025f, 0.025f};
// Thrust falls with the air; above the tropopause the afterburner, fed by
// the ram air of its high speeds, keeps more of it than the dry engine.
const float thrustStatic[2 * 8] = {
    0, 10000, 20000, 30000, 40000, 50000, 60000, 70000,
    10700, 8100, 6000, 3900, 2400, 1100, 400, 150,
};
const float thrustAB[2 * 8] = {
    0, 10000, 20000, 30000, 40000, 50000, 60000, 70000,
    17700, 15000, 12000, 9300, 7300, 2400, 600, 250,
};
// The ram gain by Mach number (machRange), military power and full
// afterburner: the inlet's pressure recovery stops it growing past Mach 1.
const float thrustSlope[2 * 5] = {
    1, 0.97f, 0.97f, 1, 1,
    1, 1.04f, 1.1f, 1.13f, 1.13f,
};
const float machRange[5] = {0, 0.5f, 0.9f, 1.2f, 2};
const float altitudeRange[8] = {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000};
const float thrustFn[2 * 2] = {0, 2, 1, 1};
const float airFlowReq[2 * 2] = {0, 2, 1, 1};
const float machIndexAb[2] = {0, 2};
const float altIndexAb[2] = {0, 50000};
const float tsfcAb[2 * 2] = {1.85f, 1.75f, 2.0f, 1.9f};
const float machIndexFMP[2] = {0, 2};
const float altIndexFMP[2] = {0, 50000};
const float tsfcFMP[2 * 2] = {0.81f, 0.76f, 1.05f, 0.98f};
const float Weight_Bal[2 * 2] = {0, 50000, 0, 0};

#define FLIGHT_DEFINE_COEFFICIENT(name) const float name[2 * 2] = {-180, 180, 0, 0};
#define FLIGHT_DEFINE_ANGLE_FACTOR(name) const float name[2 * 2] = {-180, 180, 1, 1};
#define FLIGHT_DEFINE_MACH_FACTOR(name) const float name[2 * 2] = {0, 2, 1, 1};
FLIGHT_ANGLE_COEFFICIENTS(FLIGHT_DEFINE_COEFFICIENT)
FLIGHT_ANGLE_FACTORS(FLIGHT_DEFINE_ANGLE_FACTOR)
FLIGHT_MACH_FACTORS(FLIGHT_DEFINE_MACH_FACTOR)
#define FLIGHT_DEFINE_ROTARY(name)                   \
    const float name##_wbo2v[2] = {0, 1};            \
    const float name##_alpha[2] = {-180, 180};       \
    const float name[2 * 2] = {};
FLIGHT_ROTARY(FLIGHT_DEFINE_ROTARY)
#define FLIGHT_DEFINE_PARTIAL(band)                             \
    const float machIndexPartialMP##band[2] = {0, 2};          \
    const float thrustIndexPartialMP##band[2] = {0, 20000};    \
    const float tsfcPartialMP##band[2 * 2] = {0.81f, 0.81f, 1.05f, 1.05f};
FLIGHT_PARTIAL_POWER(FLIGHT_DEFINE_PARTIAL)

namespace {

// Index of the segment [i, i + 1] holding x, and the fraction along it,
// held at the ends.
void Locate(const float* breakpoints, int n, float x, int& i, float& t) {
    if (n < 2 || !(x > breakpoints[0])) {
        i = 0;
        t = 0.0f;
        return;
    }
    if (x >= breakpoints[n - 1]) {
        i = n - 2;
        t = 1.0f;
        return;
    }
    i = static_cast<int>(std::upper_bound(breakpoints, breakpoints + n, x) - breakpoints) - 1;
    float span = breakpoints[i + 1] - breakpoints[i];
    t = span > 0.0f ? (x - breakpoints[i]) / span : 0.0f;
}

}  // namespace

float TableLookup(const float* table, int entries, float x) {
    if (entries <= 0) return 0.0f;
    if (entries == 1) return table[1];
    int i;
    float t;
    Locate(table, entries, x, i, t);
    const float* values = table + entries;
    return values[i] + (values[i + 1] - values[i]) * t;
}

float TableLookup2D(const float* rowIndex, int rows, const float* columnIndex, int columns, const float* values,
                    float row, float column) {
    if (rows <= 0 || columns <= 0) return 0.0f;
    int r = 0, c = 0;
    float tr = 0.0f, tc = 0.0f;
    Locate(rowIndex, rows, row, r, tr);
    Locate(columnIndex, columns, column, c, tc);
    int r1 = rows > 1 ? r + 1 : r, c1 = columns > 1 ? c + 1 : c;
    auto at = [&](int i, int j) { return values[i * columns + j]; };
    float low = at(r, c) + (at(r, c1) - at(r, c)) * tc;
    float high = at(r1, c) + (at(r1, c1) - at(r1, c)) * tc;
    return low + (high - low) * tr;
}
