// What the simulation reads of a mission's theatre beyond the theatre
// manager (theatre/theatrmn.h): the traffic-control adapters of the air
// bases, the squadrons and the battle-group records, which the campaign's
// air bases and side tables will hold, and what the test mission
// (campaign/testmission.h) gives its groups besides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "campaign/theatdesc.h"
#include "shell/matrix.h"
#include "shell/parkid.h"
#include "shell/woid.h"
#include "shell/wopos.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatre.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "world/waypoint.h"

class ATC;
class PilotSettings;

// The mission's traffic-control adapter of one air base: what the
// simulation's controls (world/atc.h) ask of the base. Every answer is the
// theatre's air base's, in the base's coordinates (a carrier's deck);
// TheatreBaseCATC (campaign/airbase.h) puts each question to the base's own
// adapter (theatre/catc.h). The mission keeps its own id, side, basing and
// name for the base.
class CATC {
public:
    enum Basing : int { kOffMap = 3, kCarrier = 4 };
    // The status of a base that cannot serve (the controls' out of service).
    static constexpr int kOutOfService = 4;

    virtual ~CATC();

    // The simulation's control of the base, made at mission start; null
    // leaves it to the world (an airfield or a carrier control by basing).
    virtual ATC* CreateATC() { return nullptr; }
    // The control of a place no base names: the base takes it in.
    virtual ATC* FindATC(ParkID id) { return (void)id, atc_; }
    // The controller whose base id equals the id's low 6 bits, or none.
    virtual ATC* ForParkID(ParkID id) { return (id.Value() & 63) == airBaseId ? atc_ : nullptr; }
    ATC* Control() const { return atc_; }
    // The adapter keeps the control made for it (null when it goes).
    void SetControl(ATC* control) { atc_ = control; }

    virtual int Basing() const { return basing; }
    virtual int Side() const { return side; }
    virtual int AirBaseId() const { return airBaseId; }
    virtual const char* Name() const { return name.c_str(); }
    // The base's damage.
    virtual int Status() const = 0;
    // A carrier's deck above the waterline; 0 for an airfield.
    virtual float DeckHeight() const = 0;
    virtual float GlideSlope() const = 0;  // degrees
    // Seconds between the take-offs of a flight's members.
    virtual float TakeoffInterval() const = 0;
    // The home test: the squadron (a flight's) flies from this base; a
    // mission's squadron asks for its base by the mission's id.
    virtual bool IsHomeOf(const Squadron* squadron) const {
        return squadron && squadron->RequestedBaseId() == airBaseId;
    }
    // Second 16-bit field: the carrier's battle group number times two.
    virtual const uint16_t* ShipGroup() const { return shipGroup; }

    // A place on a runway of this base for the id (take-off or landing);
    // null when there is no room.
    virtual ParkID AssignRunway(ParkID id, bool takeoff) = 0;
    // Bit 0: take-off, bit 1: landing.
    virtual int RunwayPermissions(ParkID id) const = 0;
    virtual WOPosition RunwayInitialPoint(ParkID id) const = 0;
    virtual WOPosition RunwaySecondApproachPoint(ParkID id) const = 0;
    virtual WOPosition RunwayThreshold(ParkID id) const = 0;
    virtual WOPosition RunwayFarEnd(ParkID id) const = 0;
    virtual Vectort<float> RunwayDirection(ParkID id) const = 0;
    virtual WOPosition RunwayOuterGlidePoint(ParkID id) const = 0;
    virtual WOPosition RunwayInnerGlidePoint(ParkID id) const = 0;
    virtual WOPosition RunwayPatternPoint(ParkID id) const = 0;
    // A taxi route: each id names the next place; the place's position.
    virtual ParkID StartTaxiOut(ParkID id) = 0;
    virtual ParkID NextTaxiOutPoint(ParkID id) = 0;
    virtual bool IsAirborne(ParkID id) const = 0;
    virtual ParkID StartTaxiIn(ParkID id) = 0;
    virtual ParkID NextTaxiInPoint(ParkID id) = 0;
    virtual WOPosition TaxiPointPosition(ParkID id) const = 0;
    virtual WOPosition ParkingSpotPosition(ParkID id) const = 0;
    virtual Vectort<float> ParkingSpotDirection(ParkID id) const = 0;
    virtual bool IsOverRunway(const WOPosition& at) const = 0;
    // at and orientation in deck coordinates: the arresting wire taken.
    virtual int DeckQuery(const WOPosition& at, const Mat3x3& orientation) const = 0;
    virtual bool ParkingQuery(const WOPosition& at) const = 0;
    // On a carrier's deck (deck coordinates).
    virtual bool IsOverDeck(const WOPosition& at) const = 0;
    // Landing grade 1-5 and wire (0 none) of a campaign pilot's landing that
    // nobody watched, by his combat hours and rank (none: a pilot new to
    // the squadron) and the attempt (1 the first).
    virtual void RandomLandingResult(const PilotSettings* pilot, int attempt, int* grade, int* wire) const = 0;

    std::string name;
    int basing = 0;
    int side = 0;
    int airBaseId = 0;
    WOPosition position;
    uint16_t shipGroup[2] = {};

protected:
    ATC* atc_ = nullptr;  // kept by the adapter once made
};

// What the test mission gives a group that the campaign's records do not
// hold: the world's value of the group and a battle group's course.
struct MissionExtra {
    int32_t value = 0;
    float heading = 0.0f;  // radians
};

// The test mission's own theatre: a theatre manager of its own over the
// mission's groups and nodes (none of them the campaign's), and around it
// what the mission gives that the campaign will keep elsewhere. It owns the
// squadrons and the battle-group records; the registry owns flights and
// ground groups, the manager the nodes.
class MissionTheatre : public TheatreMan {
public:
    MissionTheatre() = default;
    ~MissionTheatre() override;

    int CATCCount() const { return static_cast<int>(airBases.size()); }
    CATC* CATCAt(int index) const;
    // The extent of the map the mission is flown on; null when the mission
    // names none (the campaign's theatre description holds it then).
    const TheatreDesc* Description() const { return hasDescription ? &description : nullptr; }

    // Carrier bases on the battle groups the mission's carriers name, each
    // deck the carrier airfield its carrier's type names in decks (the
    // campaign's theatre, which reads them; without known types the one of
    // the carrier's name), and their adapters; once, and none without decks.
    void MakeCarrierBases(const TheatreMan* decks);

    // A battle-group record in the low arena, built in place; the theatre
    // keeps it until it goes.
    StdBattleGroup* NewBattleGroup();
    // Zero for a group the mission gave nothing.
    MissionExtra ExtraOf(WOID id) const;
    void SetExtra(WOID id, const MissionExtra& extra) { extras_[id.Word()] = extra; }

    std::vector<std::unique_ptr<CATC>> airBases;
    std::vector<std::unique_ptr<Squadron>> squadrons;
    TheatreDesc description;
    bool hasDescription = false;

private:
    std::vector<StdBattleGroup*> battleRecords_;
    std::unordered_map<uint32_t, MissionExtra> extras_;
};
