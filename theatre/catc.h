// The bridge between the campaign's air bases and the simulation's traffic
// control: one adapter per air base, which the simulation's controllers,
// flights and aircraft ask every question about runways, approach points,
// taxi routes and parking, naming the aircraft's place by its ParkID. Each
// question goes on to the base and its airfield.
//
// The simulation's controls are the world's to make (the campaign's
// libraries may not reach the world's): CreateATC asks the maker the world
// installs, and the landing signal officer's grade table comes the same way.
#pragma once

#include <cstdint>

#include "shell/parkid.h"
#include "shell/woflags.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class AirBase;
class AirTaskingOrderElement;
class ATC;
struct StdBattleGroup;
class TheatreMan;

namespace theatre {

class CATC {
public:
    enum ControlKind : int { kAirfieldControl = 0, kCarrierControl = 1 };
    // Makes the simulation's control of a base (null when it cannot).
    using ControlMaker = ATC* (*)(CATC& adapter, int kind);
    static void SetControlMaker(ControlMaker maker);
    // The landing signal officer's table: grade 1-5 and the wire.
    using GradeTable = int (*)(int combatHours, int rank, int attempt, int* wire);
    static void SetGradeTable(GradeTable table);

    explicit CATC(AirBase* base) : base_(base) {}
    // The control is the simulation's: it stays.
    ~CATC() = default;
    CATC(const CATC&) = delete;
    CATC& operator=(const CATC&) = delete;

    // A carrier control for a carrier base, an airfield control otherwise.
    ATC* CreateATC();
    ATC* Controller() const { return controller_; }
    void SetController(ATC* controller) { controller_ = controller; }
    AirBase* Base() const { return base_; }

    // The control of the base the id names; else (with a WARNING) the id
    // moves to a take-off space at the first base of the side that has one.
    // The bases are those of the theatre given, else the campaign's.
    static ATC* FindATC(ParkID& id, int side, const TheatreMan* theatre = nullptr);
    // Only the first step: the control whose base the id names, or null.
    static ATC* ForParkID(ParkID id, const TheatreMan* theatre = nullptr);
    static ATC* HomeATC(const AirTaskingOrderElement* flight);
    bool IsHomeBaseOf(const AirTaskingOrderElement* flight) const;

    int AirBaseId() const;
    int Side() const;
    int Basing() const;
    int TacanChannel() const;
    const char* TacanId() const;
    WOID ObjectId() const;
    uint16_t Damage() const;
    // The airfield's name; the status is the damage, the deck height the
    // base's altitude.
    const char* Name() const;
    int Status() const { return Damage(); }
    float DeckHeight() const { return BaseAltitude(); }
    // A carrier base's battle group; null for a land base or a lost carrier.
    StdBattleGroup* ShipGroup() const;
    bool CanBase(const WOFlags& aircraft) const;
    ParkID AssignRunway(bool takeoff, bool landing);
    ParkID DefaultParkID();

    void RunwayPermissions(ParkID id, bool& landing, bool& takeoff) const;
    WOPosition RunwayThreshold(ParkID id) const;
    WOPosition RunwayFarEnd(ParkID id) const;
    Vectort<float> RunwayDirection(ParkID id) const;
    WOPosition RunwayInitialPoint(ParkID id) const;
    WOPosition RunwayApproachEntry(ParkID id) const;
    WOPosition RunwayOuterGlidePoint(ParkID id) const;
    WOPosition RunwayInnerGlidePoint(ParkID id) const;
    float RunwayGlideAngle(ParkID id) const;
    WOPosition RunwayPatternPoint(ParkID id) const;
    void StartTaxiOut(WOPosition& point, ParkID& id) const;
    void NextTaxiOutPoint(WOPosition& point, ParkID& id) const;
    void StartTaxiIn(WOPosition& point, ParkID& id) const;
    void NextTaxiInPoint(WOPosition& point, ParkID& id) const;
    bool IsAirborne(ParkID id) const;
    bool IsParked(ParkID id) const;
    void ParkingSpotPosition(WOPosition& point, ParkID id) const;
    void ParkingSpotDirection(Vectort<float>& facing, ParkID id) const;
    bool IsOverRunway(const WOPosition& position) const;
    int ArrestingWire(ParkID id, const WOPosition& position) const;
    // The wire under a deck position, on the runway aircraft land on.
    int DeckQuery(const WOPosition& at) const;
    int NumRunways() const;
    WOPosition BasePosition() const;
    float BaseAltitude() const;
    // A campaign pilot's landing that nobody watched: the grade, and the wire.
    int RandomLandingResult(int combatHours, int rank, int attempt, int* wire) const;

private:
    AirBase* base_;  // not owned
    ATC* controller_ = nullptr;  // the simulation's
};

}  // namespace theatre
