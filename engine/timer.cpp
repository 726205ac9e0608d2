/*
 * Adds up processor cycles between start and stop calls and turns the sum into nanoseconds. A
 * start keeps the low 32 bits of the counter, a stop adds the difference to the timer's total, and
 * a read multiplies that by the cycle length and takes off the overhead. Cycle length and overhead
 * costs are shared by the timers through one static record. Creating a timer runs the calibration
 * if none was done; the costs start at 0 and are set by a separate measuring pass, which uses a
 * timer itself.
 */
#include "engine/timer.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "engine/alloc.h"
#include "outside/corekit/corekit.h"

namespace {

constexpr int kCalibrationLoops = 30'000'000;
constexpr int kCostLoops = 10'000'000;

// Measured rate to nominal rate. Bounds are exclusive; where two ranges
// overlap the later row wins.
struct RateRow {
    double low;
    double high;
    double nominal;
};
constexpr RateRow kRates[] = {
    {-std::numeric_limits<double>::infinity(), 70, 60},
    {70, 80, 75},
    {85, 95, 90},
    {95, 105, 100},
    {114, 126, 120},
    {126, 140, 133},
    {142, 158, 150},
    {157, 180, 166},
    {179, 215, 200},
    {214, 242, 233},
    {241, 256, 250},
    {255, 280, 266},
    {279, 316, 300},
    {315, 340, 333},
};

CycleCounterFn g_counter = rdtsc;

uint32_t Counter() {
    // Goes through int64 because converting a double beyond the range of uint32 straight to it is
    // undefined; the second cast then keeps the low 32 bits.
    return static_cast<uint32_t>(static_cast<int64_t>(g_counter()));
}

// A nanosecond count as an int32, held at the ends instead of overflowing.
int32_t Nanoseconds(double ns) {
    // The negated test also catches NaN, which would fail a plain comparison.
    if (!(ns >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (ns >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ns);
}

}  // namespace

CycleTimerCalibration& CycleTimerGlobals() {
    static CycleTimerCalibration calibration;
    return calibration;
}

void CycleTimerUseCounter(CycleCounterFn counter) { g_counter = counter ? counter : rdtsc; }

EngineStatus CycleTimerCreate(CycleTimer** out) {
    if (CycleTimerGlobals().cycleLength < 0) CycleTimerCalibrate();
    auto* timer = EngineNewRecord<CycleTimer>();
    if (!timer) return kStatusNoMemory;
    *out = timer;
    return kStatusOk;
}

EngineStatus CycleTimerStart(CycleTimer* timer) {
    timer->start = static_cast<int32_t>(Counter());
    return kStatusOk;
}

EngineStatus CycleTimerStop(CycleTimer* timer) {
    // Unsigned subtraction survives a wrap: from 0xFFFFFFF0 to 0x10 is 32 cycles. An interval of
    // 2^32 cycles or more loses the excess.
    timer->total += Counter() - static_cast<uint32_t>(timer->start);
    ++timer->count;
    return kStatusOk;
}

EngineStatus CycleTimerReset(CycleTimer* timer) {
    timer->total = 0;
    timer->count = 0;
    return kStatusOk;
}

EngineStatus CycleTimerRead(const CycleTimer* timer, int32_t* elapsed, int32_t* cost) {
    const CycleTimerCalibration& c = CycleTimerGlobals();
    // Widened before multiplying so the product cannot overflow. With 1000 cycles of 0.5 ns, 2
    // intervals, stop cost 30 and read cost 40, cost is 100 and elapsed 400.
    const int64_t paid = int64_t{timer->count} * c.stopCost + c.readCost;
    *cost = Nanoseconds(static_cast<double>(paid));
    *elapsed = Nanoseconds(std::trunc(timer->total * c.cycleLength) - static_cast<double>(paid));
    return kStatusOk;
}

EngineStatus CycleTimerDestroy(CycleTimer* timer) {
    EngineFree(timer);
    return kStatusOk;
}

double CycleTimerMeasuredRate(double cycles, long clockTicks) {
    // An interval shorter than one tick of the clock counts as one tick, so
    // the rate stays finite.
    const double ticks = clockTicks > 0 ? static_cast<double>(clockTicks) : 1.0;
    return cycles / (ticks * 1e6 / CLOCKS_PER_SEC);
}

double CycleTimerNominalRate(double measuredMHz) {
    double nominal = measuredMHz;
    for (const RateRow& row : kRates) {
        // There is no break, so the last match counts: 157.5 fits two rows and gives 166.
        if (measuredMHz > row.low && measuredMHz < row.high) nominal = row.nominal;
    }
    return nominal;
}

int CycleTimerCalibrate() {
    const std::clock_t t0 = std::clock();
    const double c0 = g_counter();
    // The volatile flag keeps the compiler from removing the loop.
    volatile bool flag = false;
    for (int i = 0; i < kCalibrationLoops; ++i) flag = !flag;
    const double c1 = g_counter();
    const std::clock_t t1 = std::clock();
    const double nominal = CycleTimerNominalRate(CycleTimerMeasuredRate(c1 - c0, t1 - t0));
    // Cycles per microsecond to nanoseconds per cycle: 200 MHz gives 5.
    CycleTimerGlobals().cycleLength = 1000.0 / nominal;
    return static_cast<int>(std::lround(nominal));
}

EngineStatus CycleTimerMeasureCosts() {
    CycleTimer* timer = nullptr;
    if (EngineStatus status = CycleTimerCreate(&timer)) return status;
    CycleTimerCalibration& c = CycleTimerGlobals();
    int32_t elapsed = 0, cost = 0;
    CycleTimerReset(timer);
    for (int i = 0; i < kCostLoops; ++i) {
        CycleTimerStart(timer);
        CycleTimerStop(timer);
    }
    CycleTimerRead(timer, &elapsed, &cost);
    c.stopCost = static_cast<int32_t>(static_cast<uint32_t>(elapsed) / kCostLoops);
    CycleTimerReset(timer);
    CycleTimerStart(timer);
    // All the reads fall inside a single interval, so only one stop cost, set just above, is taken
    // off.
    for (int i = 0; i < kCostLoops; ++i) CycleTimerRead(timer, &elapsed, &cost);
    CycleTimerStop(timer);
    CycleTimerRead(timer, &elapsed, &cost);
    c.readCost = static_cast<int32_t>(static_cast<uint32_t>(elapsed) / kCostLoops);
    CycleTimerDestroy(timer);
    return kStatusOk;
}
