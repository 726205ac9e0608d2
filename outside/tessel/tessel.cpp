#include "outside/tessel/tessel.h"

namespace {
bool IsMission(int mission) { return mission >= 0 && mission < GenerationRequest::kMissionTypes; }
}  // namespace

GenerationRequest::GenerationRequest() { ClearRegeneration(); }

int GenerationRequest::RegenerationDelay(int mission) const {
    return IsMission(mission) && delays_[mission] > 0 ? delays_[mission] : 0;
}

void GenerationRequest::SetRegeneration(int mission, int delayMs) {
    if (IsMission(mission)) delays_[mission] = delayMs < 0 ? 0 : delayMs;
}

void GenerationRequest::ClearMission(int mission) {
    if (IsMission(mission)) delays_[mission] = -1;
}

void GenerationRequest::ClearRegeneration() {
    for (int32_t& delay : delays_) delay = -1;
}
