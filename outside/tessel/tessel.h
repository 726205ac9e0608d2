// tessel: the campaign-generation library. A GenerationRequest describes the
// mission the generator is asked for; the program reads back what the
// request allows (custom loadouts) and which destroyed flights come back
// (the regeneration rules). See README.md.
#pragma once

#include <cstdint>

class GenerationRequest {
public:
    static constexpr int kMissionTypes = 256;

    // Allows no custom loadouts; no mission regenerates.
    GenerationRequest();

    bool AllowCustomLoadouts() const { return customLoadouts_; }
    void SetAllowCustomLoadouts(bool allow) { customLoadouts_ = allow; }

    // A destroyed flight of this mission type is flown again.
    bool MissionIsRegeneratable(uint8_t mission) const { return delays_[mission] >= 0; }
    // Simulation milliseconds until a regenerated flight starts again; 0 for
    // a mission that does not regenerate or a type beyond 0-255.
    int RegenerationDelay(int mission) const;
    // The mission regenerates after delayMs (a negative delay counts as 0);
    // ClearMission takes it off again. Types beyond 0-255 are ignored.
    void SetRegeneration(int mission, int delayMs);
    void ClearMission(int mission);
    // No mission regenerates.
    void ClearRegeneration();

private:
    bool customLoadouts_ = false;
    int32_t delays_[kMissionTypes];  // -1: not regeneratable
};
