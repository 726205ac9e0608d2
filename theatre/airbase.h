// Air bases: the campaign's view of a place that bases squadrons. Each
// stands on an airfield, belongs to a side, counts its parking spaces
// against the squadrons based there, carries its basing kind and distance
// from the front, and forwards every question of the traffic control to
// its airfield. A LandAirBase stands at a node and owns the static group
// that draws the airfield; a CarrierAirBase is a battle group's carrier on
// the carrier airfield of its class.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/parkid.h"
#include "shell/woflags.h"
#include "shell/woid.h"
#include "shell/wopos.h"
#include "theatre/persist.h"

class Airfield;
class CarrierAirfield;
class LandAirBase;
class CarrierAirBase;
class MultiStaticGroup;
class RandSeed;
class Squadron;
class StaticGroup;
class TheatreMan;
class TheatreZone;
struct StdBattleGroup;
namespace theatre {
class CATC;
}

// What an air base's turn tells its side (the side manager's loss records,
// not built yet; tests give their own).
class AirBaseSide {
public:
    virtual ~AirBaseSide() = default;
    virtual void RecordBulkLoss(uint16_t aircraftType, int lost) = 0;
};

class AirBase : public Persistent {
public:
    enum BasingKind : int { kNoBasing = 0, kForward = 1, kRear = 2, kOffMap = 3, kCarrier = 4 };
    enum ClassTypeCode : int { kClassBase = 0, kClassLand = 1, kClassCarrier = 2 };
    static constexpr int32_t kMissionInterval = 120000;
    static constexpr int kContested = 4;

    AirBase() = default;
    ~AirBase() override = default;
    AirBase(const AirBase&) = delete;
    AirBase& operator=(const AirBase&) = delete;

    // The theatre the bases of this campaign stand in (the campaign
    // cache's theatre manager): their zones, battle groups and airfields.
    // The first theatre made holds the place until it goes; a mission's own
    // theatre made beside it does not take it.
    static void SetTheatre(TheatreMan* theatre);
    static TheatreMan* Theatre();

    virtual WOID ObjectId() const { return WOID(); }
    virtual const char* Name() const { return ""; }
    virtual const char* ZoneName() const;
    virtual ::StaticGroup* StaticGroup() const { return nullptr; }
    virtual ::StaticGroup* TheatreStaticGroup() const { return nullptr; }
    virtual float DeckSpeed() const { return 0.0f; }
    virtual int TacanChannel() const;
    virtual const char* TacanId() const;
    virtual LandAirBase* AsLandAirBase() { return nullptr; }
    virtual CarrierAirBase* AsCarrierAirBase() { return nullptr; }
    virtual uint16_t Damage() const { return 0; }
    virtual void ApplyDamage(int member, int amount) { (void)member, (void)amount; }
    // Neither kind repairs yet: the side's repair budget buys nothing here.
    virtual void Repair(int amount) { (void)amount; }
    virtual void Initialise() {}
    virtual WOPosition Position() const;
    virtual TheatreZone* Zone() const { return nullptr; }
    virtual void AttachToZone(TheatreZone* zone);
    virtual bool IsOverRunway(const WOPosition& position) const;
    virtual int ArrestingWire(ParkID id, const WOPosition& position) const { return (void)id, (void)position, 1; }
    virtual void UpdateBasing(AirBaseSide* side, RandSeed& random);

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassBase; }
    static TagScope& Scope();

    // 1 land, 2 carrier; null for another code.
    static AirBase* Make(int classType);
    static AirBase* Create(int classType) { return CreateKnown<AirBase>(classType); }
    static AirBase* LoadByType(Fieldbook& file) { return Persistent::LoadByType<AirBase>(file); }
    // A saved base read into that theatre: its airfield and node are the
    // theatre's, whichever theatre was made last.
    static AirBase* LoadInto(Fieldbook& file, TheatreMan& theatre);

    int Id() const { return id_; }
    void SetIndex(int id) { id_ = static_cast<uint8_t>(id); }
    int Side() const { return side_; }
    void SetSide(int side) { side_ = static_cast<uint8_t>(side); }
    int32_t MissionInterval() const { return missionInterval_; }
    void SetMissionInterval(int32_t interval) { missionInterval_ = interval; }
    int Basing() const { return basing_; }
    ::Airfield* Airfield() const { return airfield_; }
    ::Airfield* GetAirfield() const { return airfield_; }
    int32_t DistanceFromFrontLine() const { return distance_; }
    void SetDistanceFromFrontLine(int32_t distance) { distance_ = distance; }
    int FreeParkingSpaces() const { return free_; }
    int NumSquadrons() const { return static_cast<int>(squadrons_.size()); }
    Squadron* SquadronAt(int i) const { return i >= 0 && i < NumSquadrons() ? squadrons_[i] : nullptr; }
    bool IsDamaged() const { return Damage() != 0; }
    theatre::CATC* Controller() const { return controller_; }
    void SetController(theatre::CATC* controller) { controller_ = controller; }

    void SetAirfield(::Airfield* airfield);
    int ParkingCapacity() const;
    bool ReserveParking(int n);
    int RecountParking();
    void AddSquadron(Squadron* squadron) { squadrons_.push_back(squadron); }
    // The squadron leaves the base (its own base pointer is the caller's).
    void RemoveSquadron(const Squadron* squadron);
    void UpdateSquadrons(AirBaseSide* side, RandSeed& random);
    void EvictSquadrons(int n);
    void SetBasing(int kind);
    bool CanBase(const WOFlags& aircraft) const;

    // ---- the airfield's answers ----
    ParkID AssignRunway(bool takeoff, bool landing);
    ParkID DefaultParkID();
    void RunwayPermissions(ParkID id, bool& landing, bool& takeoff) const;
    WOPosition ParkingSpotPosition(ParkID id) const;
    Vectort<float> ParkingSpotDirection(ParkID id) const;
    void StartTaxiOut(WOPosition& point, ParkID& id) const;
    void NextTaxiOutPoint(WOPosition& point, ParkID& id) const;
    void StartTaxiIn(WOPosition& point, ParkID& id) const;
    void NextTaxiInPoint(WOPosition& point, ParkID& id) const;
    static bool IsAirborne(ParkID id);
    static bool IsParked(ParkID id);
    WOPosition LandingPoint(ParkID id) const;
    WOPosition RunwayFarEnd(ParkID id) const;
    Vectort<float> RunwayDirection(ParkID id) const;
    WOPosition RunwayInitialPoint(ParkID id) const;
    WOPosition RunwayApproachEntry(ParkID id) const;
    WOPosition RunwayOuterGlidePoint(ParkID id) const;
    WOPosition RunwayInnerGlidePoint(ParkID id) const;
    WOPosition RunwayTouchdownPoint(ParkID id) const;
    float RunwayGlideAngle(ParkID id) const;
    int NumRunways() const;

    // The side manager's order of its bases: 1 when b is nearer the front.
    static int CompareDistance(const AirBase* a, const AirBase* b) {
        return b->distance_ < a->distance_ ? 1 : -1;
    }

protected:
    void UnbaseAll();
    void ReleaseAtRandom(RandSeed& random);

    uint8_t id_ = 0;
    uint8_t side_ = kContested;
    uint16_t free_ = 0;
    int32_t missionInterval_ = kMissionInterval;
    int32_t basing_ = kNoBasing;
    ::Airfield* airfield_ = nullptr;  // not owned
    int32_t distance_ = 0;
    theatre::CATC* controller_ = nullptr;  // the theatre's
    std::vector<Squadron*> squadrons_;  // not owned
};

class LandAirBase : public AirBase {
public:
    LandAirBase() = default;
    // The base on an airfield at a node: its group draws the airfield.
    LandAirBase(::Airfield* airfield, TheatreZone* node);
    ~LandAirBase() override;

    WOID ObjectId() const override;
    const char* Name() const override;
    ::StaticGroup* StaticGroup() const override;
    ::StaticGroup* TheatreStaticGroup() const override { return StaticGroup(); }
    LandAirBase* AsLandAirBase() override { return this; }
    uint16_t Damage() const override;
    void ApplyDamage(int member, int amount) override;
    TheatreZone* Zone() const override;
    void AttachToZone(TheatreZone* zone) override;
    void UpdateBasing(AirBaseSide* side, RandSeed& random) override;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassLand; }
    static TagScope& Scope();

    MultiStaticGroup* Group() const { return group_; }
    // The theatre's registry holds the group from now on.
    void GiveGroupToTheatre() { ownsGroup_ = false; }

private:
    MultiStaticGroup* group_ = nullptr;
    bool ownsGroup_ = true;
};

class CarrierAirBase : public AirBase {
public:
    static constexpr float kDeckSpeed = 11.0f;
    static constexpr uint16_t kLostDamage = 255;

    CarrierAirBase() = default;
    CarrierAirBase(CarrierAirfield* airfield, WOID battleGroup);

    WOID ObjectId() const override { return carrier_; }
    const char* Name() const override;
    const char* ZoneName() const override { return "Carrier"; }
    float DeckSpeed() const override { return kDeckSpeed; }
    // The side tables will give the battle group's own; until then the deck's.
    int TacanChannel() const override;
    const char* TacanId() const override;
    CarrierAirBase* AsCarrierAirBase() override { return this; }
    uint16_t Damage() const override;
    WOPosition Position() const override;
    TheatreZone* Zone() const override;
    bool IsOverRunway(const WOPosition& position) const override;
    int ArrestingWire(ParkID id, const WOPosition& position) const override;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassCarrier; }
    static TagScope& Scope();

    WOID Carrier() const { return carrier_; }
    // The carrier's battle group; null (one ERROR per base) once it is gone.
    StdBattleGroup* BattleGroup() const;
    // The theatre whose battle groups and sea zones the base asks (null: the
    // campaign's one theatre); a mission's own theatre holds its groups.
    void SetGroupTheatre(const TheatreMan* theatre) { groups_ = theatre; }

private:
    const TheatreMan* GroupTheatre() const;

    WOID carrier_;
    const TheatreMan* groups_ = nullptr;  // not owned
    mutable bool lostReported_ = false;
};
