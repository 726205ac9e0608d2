// A world for flight models under test: flat ground (at height 0 unless a
// test lowers it) with a runway along +x from the origin, and a carrier deck
// standing 20 m above the sea further out. The deck stands still unless a
// test gives its ship a speed. Counts crashes.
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
        return OverDeck(p) ? kDeckHeight : ground;
    }
    bool RunwayQuery(const WOPosition& p) override { return !OverDeck(p) && p.x.Float() < kDeckStart - 1000.0f; }
    bool DeckQuery(const WOPosition& p) override { return OverDeck(p); }
    // The ship steams along +x at shipSpeed (metres per second).
    bool CarrierState(WOPosition&, float& heading, float& speed, WOPosition&, float& deckAngle) override {
        if (shipSpeed <= 0.0f) return false;
        heading = deckAngle = 0.0f;
        speed = shipSpeed;
        return true;
    }
    void CheckGroundContact(const WOPosition&, float&, float&) override {}
    void RaiseGear() override {}
    void SetFlaps(int) override {}
    void Crash() override { ++crashes; }
    void MarkEvent() override {}

    static bool OverDeck(const WOPosition& p) {
        float x = p.x.Float(), y = p.y.Float();
        return x >= kDeckStart && x <= kDeckEnd && y > -kDeckHalfWidth && y < kDeckHalfWidth;
    }

    float ground = 0.0f;     // metres
    float shipSpeed = 0.0f;  // metres per second
    int crashes = 0;
    int groundQueries = 0;
};

}  // namespace flighttest
