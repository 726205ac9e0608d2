// Fuzzes the aircraft configuration coefficient reader: each input is the
// data of resource 2101; a table read whole is installed, a flight's sums
// taken from it, and taken out again.
#include <cstdint>
#include <string>

#include "world/aircoef.h"

namespace {

volatile float sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    aircoef::Table table;
    std::string error;
    if (!aircoef::Read(data, size, table, &error)) return 0;
    float sum = 0;
    for (const auto& [type, coefficients] : table) {
        SetAircraftCoefficients(type, &coefficients);
        const AircraftCoefficients& used = CoefficientsOf(type);
        for (int i = 0; i < AircraftCoefficients::kValues; ++i) sum += used.clean[i] + used.items[0][i];
        SetAircraftCoefficients(type, nullptr);
    }
    sink = sum;
    return 0;
}
