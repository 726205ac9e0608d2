// Short intervals measured with the processor's time-stamp counter. A timer
// sums the cycles of any number of start-stop intervals; a read converts the
// sum to nanoseconds with the cycle length calibrated once per run.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct CycleTimer {
    // Low 32 bits of the counter at the last start; intervals wrap modulo
    // 2^32.
    int32_t start;
    uint32_t total;
    int32_t count;
};

// The process-wide calibration.
struct CycleTimerCalibration {
    // Nanoseconds per cycle; negative until calibrated.
    double cycleLength = -1.0;
    // Nanoseconds one start-stop pair and one read add to a measurement.
    int32_t stopCost = 0;
    int32_t readCost = 0;
};
CycleTimerCalibration& CycleTimerGlobals();

// Where the counter comes from: corekit's rdtsc unless a test sets its own
// (null puts rdtsc back).
using CycleCounterFn = double (*)();
void CycleTimerUseCounter(CycleCounterFn counter);

// Calibrates on the first call of the run; 1 when memory runs out.
EngineStatus CycleTimerCreate(CycleTimer** out);
EngineStatus CycleTimerStart(CycleTimer* timer);
EngineStatus CycleTimerStop(CycleTimer* timer);
// Clears total and count; the start stays.
EngineStatus CycleTimerReset(CycleTimer* timer);
// elapsed = total x cycle length - cost, cost = count x stop cost + read
// cost, both in nanoseconds.
EngineStatus CycleTimerRead(const CycleTimer* timer, int32_t* elapsed, int32_t* cost);
EngineStatus CycleTimerDestroy(CycleTimer* timer);
// Times an empty loop against the C clock, snaps the measured rate to the
// nominal clock rates of the processors the table knows and sets the cycle
// length. Returns the rate in MHz.
int CycleTimerCalibrate();
// Cycles per microsecond over a number of ticks of the C clock.
double CycleTimerMeasuredRate(double cycles, long clockTicks);
// The nominal rate for a measured one (MHz). A rate the table does not
// cover (every processor of today) is kept as measured.
double CycleTimerNominalRate(double measuredMHz);
// Sets the stop and read costs.
EngineStatus CycleTimerMeasureCosts();
