// The campaign's 16-bit random numbers. One seed per campaign (the campaign
// manager's); every draw of the world model and the planner steps it, so a
// campaign replays exactly from a saved seed.
#pragma once

#include <cstdint>

class RandSeed {
public:
    explicit RandSeed(uint16_t seed = 0) : seed_(seed) {}

    uint16_t Next() {
        seed_ = static_cast<uint16_t>(seed_ * 25173u + 13849u);
        return seed_;
    }
    // The next draw reduced to 0..n-1; 0 for a range of none (a node
    // narrower than a cell has n = 0).
    int Random(int n) {
        const int draw = Next();
        return n > 0 ? draw % n : 0;
    }
    uint16_t Seed() const { return seed_; }
    void SetSeed(uint16_t seed) { seed_ = seed; }

    // The seed of the campaign being built; the theatre's loads draw from
    // it. Until a campaign manager names its own, a process-wide one.
    static RandSeed& Campaign();
    static void SetCampaign(RandSeed* seed);

private:
    uint16_t seed_;
};
