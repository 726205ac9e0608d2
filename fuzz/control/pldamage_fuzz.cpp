// Fuzzes the player's damage table reader: each input is an archive, mounted
// as dmgtbl.nob, its table read and a run of hits spread over it.
#include <cstdint>
#include <string>
#include <string_view>

#include "control/pldamage.h"
#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "platform/random.h"

namespace {

volatile int sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path =
        vexfuzz::WriteScratch("dmgtbl.nob", std::string_view(reinterpret_cast<const char*>(data), size));
    platform::SeedRandom(static_cast<uint32_t>(size));
    PlayerDamage damage(path.c_str());
    int sum = 0;
    for (int hit = 0; hit < 12; ++hit) {
        sum += damage.Apply(40 + hit, 140);
        sum += damage.RandomHit(9, 140, hit * 4 - 4);
    }
    for (int system = -1; system <= PlayerDamage::kSystems; ++system) sum += damage.SystemPercent(system);
    sink = sum;
    return 0;
}
