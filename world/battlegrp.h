// Battle groups: a lead ship and its escorts, made from the campaign's
// battle group record. The escorts keep stations on a reference point that
// roams around the group's home; the group shares one threat picture and
// one pool of weapons, and slows down as its ships take damage. The ships'
// controllers (control/aiship.h) ask it for their stations and speeds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "control/sensor.h"
#include "shell/vectort.h"
#include "shell/woref.h"
#include "shell/wopos.h"
#include "world/weapload.h"
#include "world/wogroup.h"

class AIShip;
struct StdBattleGroup;

// The group's pooled stock seen as a weapon load, so that the allocation
// chooses its stores as every other load does.
class StockWeaponLoad : public WeaponLoad {
public:
    // Types beyond the stock's room are left out (WeaponStock warns).
    void Set(const uint16_t* types, const int32_t* counts, int n);

    const uint16_t* StoreType(int i) const override { return i >= 0 && i < StoreCount() ? &types_[i] : nullptr; }
    int StoreCount() const override { return stock_.Count(); }
    int InitialCount(int i) const override { return stock_.Rounds(i); }
    const StationRecord* Station(int, int) const override { return nullptr; }

private:
    WeaponStock stock_;
    uint16_t types_[WeaponStock::kTypes] = {};
};

// Up to ten distinct store types with their summed counts: what the ships
// carry, gathered into the stock.
struct StoreGathering {
    static constexpr int kTypes = 10;

    // A type beyond the tenth is not gathered (false).
    bool Add(uint16_t type, int32_t count);

    uint16_t types[kTypes] = {};
    int32_t counts[kTypes] = {};
    int count = 0;
};

class BattleGroup : public ForceGroup {
public:
    // Whole units: the threat and the engagement limits, the air search.
    static constexpr int32_t kThreatRange = 74080;
    static constexpr int32_t kAirSearchRange = 148160;
    static constexpr float kEngageRange = 37040.0f;
    static constexpr float kThreatPassInterval = 5.0f;
    static constexpr float kAllocationInterval = 2.0f;
    // Escorts 1-4 keep the inner ring, 5-8 the outer one; any more repeat
    // the outer ring.
    static constexpr int kRingSize = 4;
    static constexpr float kMetresPerMile = 1609.344f;

    struct Threat {
        WORef object;
        uint8_t seen = 0;
        uint8_t ownSideSkipped = 0;  // entered without the own-side test
        int32_t level = 0;           // 1 or 2
        float lastShot = -1.0f;      // game seconds; -1 never
        int32_t spare[2] = {};
        uint8_t shots[WeaponStock::kTypes] = {};  // per store of the stock
    };
    using ThreatList = std::vector<std::unique_ptr<Threat>>;
    enum List : int { kAir = 0, kSurface = 1, kAttackers = 2 };

    // A player owner (0 or 3) ends the program: the mission data is wrong.
    // value and heading (radians, the course it sets out on): what the mission gives.
    explicit BattleGroup(const StdBattleGroup& record, int32_t value = 0, float heading = 0.0f);
    ~BattleGroup() override;

    void Update() override;
    void Synchronize() override;
    void PreStartInitialize() override;
    void DestroyMembers() override;
    int32_t RecordValue() const override { return value_; }
    int32_t RecordValueB() const override { return value_; }
    class Formation* Formation() override { return nullptr; }
    int Mission() const override { return 0; }
    virtual bool IsBattleGroup() const { return true; }

    // 0 for a group made without hit points (no ships).
    float DamageFraction() const;
    // The reference point plus distance along the compass bearing.
    WOPosition StationPoint(double distance, double bearing) const;
    bool IsAlerted() const;
    const Vectort<float>& Heading() const { return heading_; }
    void SetStationKind(int kind);
    void SetAlert(bool alert);
    void ReportIncoming(WorldObject* weapon);
    void DecayMemberCounter(WorldObject* weapon, WorldObject* threat);
    bool HasStore(WorldObject* ship, uint16_t type) const;
    // Draws every escort's station (kind: the row of distances) and with
    // place sets the bearings and moves the ships onto their stations.
    void AssignStations(int kind, bool place);

    bool SimulatedHere() const { return (Flags() & kLocalLogic) != 0; }
    int ControllerIndex() const { return controllerIndex_; }
    const WOPosition& Home() const { return home_; }
    const WOPosition& ReferencePoint() const { return reference_; }
    void SetReferencePoint(const WOPosition& point) { reference_ = point; }
    int32_t InnerRadius() const { return innerRadius_; }
    int32_t OuterRadius() const { return outerRadius_; }
    bool Returning() const { return returning_ != 0; }
    int StationKind() const { return stationKind_; }
    float CruiseSpeed() const { return cruiseSpeed_; }
    float AlertSpeed() const { return alertSpeed_; }
    int32_t InitialHitPoints() const { return initialHitPoints_; }
    int ThreatLevel() const { return threatLevel_; }
    bool Allocates() const { return allocate_; }
    void SetAllocates(bool allocate) { allocate_ = allocate; }
    const ThreatList& Threats(List list) const { return threats_[list]; }
    StockWeaponLoad& Stock() { return stock_; }
    static AIShip* ControllerOf(WorldObject* ship);

private:
    void ThreatPass(float now);
    void AllocationPass(float now);
    void MoveReference(float dt);
    // The level 0-2 the object poses; records it in the list (limit: the
    // threat range).
    int Offer(ThreatList& list, WorldObject* object, bool ownSideTest);
    void Engage(Threat& threat, float now);
    void Fire(WorldObject* shooter, int store, WorldObject* target, Threat& threat, float now);
    void ClearThreats();
    float Now() const;

    WOPosition home_;
    WOPosition reference_;
    Vectort<float> heading_{0.0f, 1.0f, 0.0f};
    Vectort<float> initialHeading_{0.0f, 1.0f, 0.0f};
    int32_t innerRadius_ = 0;
    int32_t outerRadius_ = 0;
    int32_t value_ = 0;
    int32_t initialHitPoints_ = 0;
    int32_t returning_ = 0;
    int32_t stationKind_ = 0;
    float cruiseSpeed_ = 11.0f;
    float alertSpeed_ = 15.0f;
    ThreatList threats_[3];
    float lastUpdate_ = 0.0f;
    float lastThreatPass_ = -50.0f;
    float lastAllocation_ = -50.0f;
    int32_t threatLevel_ = 0;
    bool allocate_ = false;
    Sensor sensor_;
    StockWeaponLoad stock_;
    int controllerIndex_ = 0;
    // Weapons reported while the allocation walks the lists wait for its
    // end: a launch's counter-fire must not change the list being walked.
    bool allocating_ = false;
    std::vector<WORef> deferred_;
};
