// A world for flight models under test: flat ground at height 0 with a
// runway along +x from the origin, and a carrier deck standing 20 m above
// the sea further out. Counts crashes.
#pragma once

#include "flight/flightmodel.h"

namespace flighttest {

class TestOwner : public FlightModelOwner {
public:
    static constexpr float kClearance = 2.0f;  // metres
    static constexpr float kDeckHeight = 20.0f;
    // The deck: x from 10000 to 10300 m, |y| < 20 m.
    static constexpr float kDeckStart = 10000.0f;
    static constexpr float kDeckEnd = 10300.0f;
    static constexpr float kDeckHalfWidth = 20.0f;

    float GroundHeight() override { return kClearance; }
    float GroundHeightAt(const WOPosition& p) override {
        ++groundQueries;
        return OverDeck(p) ? kDeckHeight : 0.0f;
    }
    bool RunwayQuery(const WOPosition& p) override { return !OverDeck(p) && p.x.Float() < kDeckStart - 1000.0f; }
    bool DeckQuery(const WOPosition& p) override { return OverDeck(p); }
    bool CarrierState(WOPosition&, float&, float&, WOPosition&, float&) override { return false; }
    void CheckGroundContact(const WOPosition&, float&, float&) override {}
    void RaiseGear() override {}
    void SetFlaps(int) override {}
    void Crash() override { ++crashes; }
    void MarkEvent() override {}

    static bool OverDeck(const WOPosition& p) {
        float x = p.x.Float(), y = p.y.Float();
        return x >= kDeckStart && x <= kDeckEnd && y > -kDeckHalfWidth && y < kDeckHalfWidth;
    }

    int crashes = 0;
    int groundQueries = 0;
};

}  // namespace flighttest
