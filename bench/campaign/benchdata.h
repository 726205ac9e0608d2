// What the campaign benchmarks over the build's test data set share: a
// quiet log, the data set (VEXDATA names another) and a settings store of
// the benchmark's own beside it.
#pragma once

#include <cstdlib>
#include <string>

#include "outside/corekit/corekit.h"

namespace benchdata {

struct Quiet {
    Quiet() { debug_set_sink([](const char*, void*) {}, nullptr), debug_open("/dev/null", false, 0); }
};

inline std::string DataSet() {
    const char* set = std::getenv("VEXDATA");
    return set && *set ? set : VEX_TEST_DATA;
}

inline std::string Store(const char* bench) { return std::string(VEX_TEST_DATA) + "/../" + bench + ".ini"; }

}  // namespace benchdata
