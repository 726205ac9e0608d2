// Screen 3, training: the parts its tests and fuzz target reach.
#pragma once

namespace page03 {

constexpr int kMissions = 8;
constexpr int kFirstRow = 13006;
constexpr int kFirstDescription = 10496, kFirstFollowUp = 10504;
// The time-of-day bits of the stored choice.
constexpr int kFirstTimeBit = 16, kSecondTimeBit = 32;
// The box shown when the chosen mission cannot be made.
constexpr int kNoMission = 4874;

// The pilot's stored choice: a mission index OR one time-of-day bit.
struct StoredChoice {
    int mission = 0;
    int time = kFirstTimeBit;
};
// Bit 16 chooses the first time of day, anything else the second; an index
// outside the eight missions reads as mission 0.
StoredChoice ReadStoredChoice(int stored);

}  // namespace page03
