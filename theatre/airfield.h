// Airfields: the static layout of a place where aircraft take off, land and
// park (runways, taxiways, parkways, parking lots), with its name, id,
// TACAN channel and position. A CarrierAirfield is the same on a carrier's
// deck, in the carrier's coordinates, with a bounding box and a basing
// mask. The air base on an airfield forwards every question of the traffic
// control to it, naming the place by a ParkID.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/parkid.h"
#include "shell/woflags.h"
#include "shell/wopos.h"
#include "theatre/parklot.h"
#include "theatre/persist.h"
#include "theatre/roadway.h"
#include "theatre/runway.h"

class MultiStaticGroup;

class Airfield : public Persistent {
public:
    enum ClassTypeCode : int { kLand = 0, kCarrier = 1 };

    Airfield() = default;
    ~Airfield() override = default;
    Airfield(const Airfield&) = delete;
    Airfield& operator=(const Airfield&) = delete;

    // The terrain height under a position (24.8); until the render world
    // answers, 0 everywhere.
    using Terrain = Runway::Terrain;
    static void SetTerrain(Terrain terrain);
    static Fint TerrainHeight(const WOPosition& position);

    virtual bool CanBase(const WOFlags& aircraft) const { return (void)aircraft, true; }
    virtual WOPosition LandingPoint(ParkID id) const;
    // Heights, links, outlines and parking layouts, once after the load.
    virtual void BuildLayout();
    virtual Runway* NewRunway() const { return new Runway; }
    virtual ParkID FindRunway(bool takeoff, bool landing, bool large);

    // ---- routed by the ParkID's runway field ----
    WOPosition RunwayFarEnd(ParkID id) const;
    Vectort<float> RunwayDirection(ParkID id) const;
    WOPosition RunwayApproachEntry(ParkID id) const;
    WOPosition RunwayInitialPoint(ParkID id) const;
    WOPosition RunwayOuterGlidePoint(ParkID id) const;
    WOPosition RunwayInnerGlidePoint(ParkID id) const;
    WOPosition RunwayTouchdownPoint(ParkID id) const;
    float RunwayGlideAngle(ParkID id) const;
    void RunwayPermissions(ParkID id, bool& landing, bool& takeoff) const;
    int ArrestingWire(ParkID id, const WOPosition& position) const;
    WOPosition ParkingSpotPosition(ParkID id) const;
    Vectort<float> ParkingSpotDirection(ParkID id) const;
    void StartTaxiOut(WOPosition& point, ParkID& id) const;
    void NextTaxiOutPoint(WOPosition& point, ParkID& id) const;
    void StartTaxiIn(WOPosition& point, ParkID& id) const;
    void NextTaxiInPoint(WOPosition& point, ParkID& id) const;
    static bool IsAirborne(ParkID id) { return id.Location() == ParkID::kInAir; }
    static bool IsParked(ParkID id) { return id.Location() == ParkID::kSpace && id.Step() == ParkID::kFinish; }
    bool IsOverRunway(const WOPosition& position) const;

    ParkID DefaultParkID();
    void CountParking();
    void ClearParking();
    // The objects that draw the airfield, appended to its air base's group.
    void AddComponents(MultiStaticGroup& group) const;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kLand; }
    static TagScope& Scope();

    // 1 a carrier airfield; null for another code (a land airfield is
    // never made by type).
    static Airfield* Make(int classType);
    static Airfield* Create(int classType) { return CreateKnown<Airfield>(classType); }

    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    const char* Name() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }
    int32_t NameId() const { return nameId_; }
    int32_t TacanChannel() const { return tacanChannel_; }
    const char* TacanId() const { return tacanId_.c_str(); }
    void SetTacan(int32_t channel, const char* id) { tacanChannel_ = channel, tacanId_ = id ? id : ""; }
    const WOPosition& Position() const { return position_; }
    void SetPosition(const WOPosition& position) { position_ = position; }
    int LandingCapacity() const { return landingCapacity_; }
    int TakeoffCapacity() const { return takeoffCapacity_; }

    int RunwayCount() const { return static_cast<int>(runways_.size()); }
    // The runway aircraft land on: the last that allows landing (the first
    // without one); -1 for an airfield without runways.
    int LandingRunway() const;
    Runway* RunwayAt(int i) const { return i >= 0 && i < RunwayCount() ? runways_[i].get() : nullptr; }
    int TaxiwayCount() const { return static_cast<int>(taxiways_.size()); }
    Taxiway* TaxiwayAt(int i) const { return i >= 0 && i < TaxiwayCount() ? taxiways_[i].get() : nullptr; }
    int ParkwayCount() const { return static_cast<int>(parkways_.size()); }
    Parkway* ParkwayAt(int i) const { return i >= 0 && i < ParkwayCount() ? parkways_[i].get() : nullptr; }
    int LotCount() const { return static_cast<int>(lots_.size()); }
    ParkingLot* LotAt(int i) const { return i >= 0 && i < LotCount() ? lots_[i].get() : nullptr; }
    // Take the component (false, deleted, past the runways a ParkID names).
    bool AddRunway(Runway* runway);
    void AddTaxiway(Taxiway* taxiway) { taxiways_.emplace_back(taxiway); }
    void AddParkway(Parkway* parkway) { parkways_.emplace_back(parkway); }
    void AddLot(ParkingLot* lot) { lots_.emplace_back(lot); }

protected:
    // The ParkID's runway, or null (ERROR) for one the airfield lacks.
    const Runway* RunwayOf(ParkID id) const;
    void Link();
    void FinishLayout();

    WOPosition position_;
    ParkID defaultParkID_;
    int32_t id_ = 0;
    int32_t tacanChannel_ = 0;
    std::string tacanId_;
    std::vector<std::unique_ptr<Runway>> runways_;
    std::vector<std::unique_ptr<Taxiway>> taxiways_;
    std::vector<std::unique_ptr<Parkway>> parkways_;
    std::vector<std::unique_ptr<ParkingLot>> lots_;
    int landingCapacity_ = 0;
    int takeoffCapacity_ = 0;
    std::string name_;
    int32_t nameId_ = -1;
};

class CarrierAirfield : public Airfield {
public:
    static constexpr int kFixedWing = 1, kHelicopter = 2;
    struct Box {
        float minX, maxX, minY, maxY;
    };


    bool CanBase(const WOFlags& aircraft) const override;
    WOPosition LandingPoint(ParkID id) const override;
    void BuildLayout() override;
    Runway* NewRunway() const override { return new CarrierRunway; }
    ParkID FindRunway(bool takeoff, bool landing, bool large) override;

    const Box& BoundingBox() const { return box_; }
    void SetBoundingBox(const Box& box) { box_ = box; }
    static constexpr uint8_t kBasingCategories = 127;
    WOFlags BasingMask() const { return WOFlags::FromBytes(0, 0, kBasingCategories, maskSub_); }
    int NextRunway() const { return nextRunway_; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kCarrier; }
    static TagScope& Scope();

private:
    Box box_ = {};
    uint8_t maskSub_ = 255;
    uint16_t nextRunway_ = 0;
};
