// Runways: an airfield's landing strips with the approach geometry the
// traffic control flies aircraft along, the outline that tells whether an
// aircraft is over the runway, and on a carrier's deck (CarrierRunway,
// heights counted downward) the deck landing point and the arresting
// wires. Each runway heads its part of the taxi network.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/parkid.h"
#include "shell/wopos.h"
#include "theatre/persist.h"

class CompositeGroundObject;
class Taxiway;

class Runway : public Persistent {
public:
    static constexpr int32_t kDefaultWidth = 60;
    static constexpr float kLandInset = 457.0f;

    ~Runway() override = default;

    // The terrain under a land runway's ends (given by the airfield).
    using Terrain = Fint (*)(const WOPosition& position);
    void Place(bool land, float inset, Terrain terrain);
    void ComputeOutline();

    const WOPosition& Threshold() const { return end1_; }
    const WOPosition& FarEnd() const { return end2_; }
    const WOPosition& Endpoint1() const { return end1_; }
    const WOPosition& Endpoint2() const { return end2_; }
    void SetEnds(const WOPosition& end1, const WOPosition& end2) { end1_ = end1, end2_ = end2; }
    const Vectort<float>& Direction() const { return direction_; }
    const WOPosition& ApproachEntry() const { return approachEntry_; }
    const WOPosition& InitialPoint() const { return initialPoint_; }
    const WOPosition& OuterGlidePoint() const { return outerGlide_; }
    const WOPosition& InnerGlidePoint() const { return innerGlide_; }
    const WOPosition& TouchdownPoint() const { return touchdown_; }
    const WOPosition& DeckLandingPoint() const { return deckLanding_; }
    bool LandingAllowed() const { return landing_; }
    bool TakeoffAllowed() const { return takeoff_; }
    void SetPermissions(bool landing, bool takeoff) { landing_ = landing, takeoff_ = takeoff; }
    uint32_t Id() const { return id_; }
    void SetId(uint32_t id) { id_ = id; }
    int32_t Width() const { return width_; }
    void SetWidth(int32_t width) { width_ = width; }
    // Ends that coincide leave the runway without a direction.
    bool Degenerate() const { return degenerate_; }

    float GlideAngle() const;
    bool Contains(const WOPosition& position) const;
    // Wires 1-4 by the distance from Endpoint1; -1 short of them, 0 past.
    int ArrestingWire(const WOPosition& position) const;

    // Appended by the airfield's linking; false (ERROR) past four.
    bool LinkTaxiway(Taxiway* taxiway, const char* airfield, int index);
    int TaxiwayCount() const { return static_cast<int>(taxiways_.size()); }
    Taxiway* TaxiwayAt(int i) const { return i >= 0 && i < TaxiwayCount() ? taxiways_[i] : nullptr; }
    bool FindSpace(ParkID& id, bool large);
    int Spaces() const;
    void ClearSpaces();
    void NextTaxiOutPoint(WOPosition& point, ParkID& id) const;
    void NextTaxiInPoint(WOPosition& point, ParkID& id) const;

    // The object type 58 that draws the runway; the caller owns it.
    CompositeGroundObject* Component() const;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

protected:
    virtual void ComputeApproach();
    virtual WOPosition ApproachPoint(float distance, float slope) const;
    void ComputeDirection();

    std::vector<Taxiway*> taxiways_;  // not owned
    uint32_t id_ = 0;
    WOPosition end1_, end2_;
    WOPosition approachEntry_, outerGlide_, innerGlide_, touchdown_, initialPoint_, deckLanding_;
    Vectort<float> direction_;
    int32_t width_ = kDefaultWidth;
    bool landing_ = true;
    bool takeoff_ = true;
    bool degenerate_ = false;
    struct Edge {
        double a, b, c;
    };
    Edge outline_[4] = {};
    float inset_ = kLandInset;
};

class CarrierRunway : public Runway {
protected:
    void ComputeApproach() override;
    WOPosition ApproachPoint(float distance, float slope) const override;
};

// Rounded half away from zero, as a 24.8 raw value.
int32_t RoundRaw(float value);
