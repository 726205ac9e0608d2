// Air tasking order elements (one planned flight of a side: mission,
// target, squadron, times, route, strike package and, once defined, one
// lineout per aircraft) and aircraft lineouts.
#pragma once

#include <cstdint>
#include <string>

#include "shell/parkid.h"
#include "theatre/campgrp.h"
#include "world/waypoint.h"

class AirBase;
class CustomLoadoutComposition;
class MissionTarget;
class Squadron;
class StrikePackage;
class Theatre;

// One aircraft of a flight: without a custom loadout of its own it flies
// its mission's standard stores.
class AircraftLineout : public Persistent {
public:
    enum Owner : uint8_t { kLocalPlayer = 0, kLocalAI = 1, kRemote = 2, kRemotePlayer = 3 };
    static constexpr uint8_t kNoPilot = 255;

    // How a custom loadout is written, read (null for none, the record
    // skipped) and deleted: the campaign's loadout classes, which install
    // them. Without them a lineout keeps no custom loadout.
    struct LoadoutHandlers {
        void (*save)(const CustomLoadoutComposition& loadout, Fieldbook& file);
        CustomLoadoutComposition* (*load)(Fieldbook& file);
        void (*destroy)(CustomLoadoutComposition* loadout);
    };
    static void SetLoadoutHandlers(const LoadoutHandlers* handlers);

    AircraftLineout() = default;
    explicit AircraftLineout(int mission) : mission_(static_cast<uint8_t>(mission)) {}
    ~AircraftLineout() override;
    AircraftLineout(const AircraftLineout&) = delete;
    AircraftLineout& operator=(const AircraftLineout&) = delete;

    // Null: the mission's standard loadout.
    CustomLoadoutComposition* CustomLoadout() const { return custom_; }
    // The lineout owns the loadout (null: none); the one it held is deleted.
    void SetCustomLoadout(CustomLoadoutComposition* loadout);

    uint8_t Owner() const { return owner_; }
    void SetOwner(uint8_t owner) { owner_ = owner; }
    uint8_t Mission() const { return mission_; }
    uint8_t PilotId() const { return pilotId_; }
    void SetPilotId(uint8_t id) { pilotId_ = id; }
    ParkID ParkingPlace() const { return parking_; }
    void SetParkingPlace(ParkID id) { parking_ = id; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

private:
    CustomLoadoutComposition* custom_ = nullptr;  // owned
    ParkID parking_;
    uint8_t owner_ = kLocalAI;
    uint8_t mission_ = 0;
    uint8_t pilotId_ = kNoPilot;
};

class AirTaskingOrderElement : public CampaignGroup {
public:
    static constexpr int kMaxAircraft = 4;
    enum Flag : uint8_t { kRegenerate = 1, kTriggered = 2, kContainsPlayer = 4, kLineoutDefined = 8 };

    AirTaskingOrderElement() = default;
    AirTaskingOrderElement(int mission, Squadron* squadron, MissionTarget* target);
    // Counts, flags but Lineout Defined, route, times, name, squadron (not
    // joined), target and identifier; no lineouts.
    AirTaskingOrderElement(const AirTaskingOrderElement& other);
    AirTaskingOrderElement& operator=(const AirTaskingOrderElement&) = delete;
    // Deletes the lineouts and leaves the squadron.
    ~AirTaskingOrderElement() override;

    int MemberType(int member) const override { return (void)member, aircraftType_; }
    int GroupType() const override { return kFlight; }
    int NumMembers() const override { return (flags_ & kLineoutDefined) ? assigned_ : 0; }
    const char* Name() const override { return name_; }
    int LiveValue() const override;
    float Value(const GroupRatings& attacker) const override;
    int TotalHitPoints() const override;
    int MemberDamage(int member) const override { return (void)member, 0; }
    bool IsMemberAlive(int member) const override { return (void)member, true; }

    int16_t AircraftType() const { return aircraftType_; }
    // A flight without squadron (a mission's own) names its type itself.
    void SetAircraftType(int16_t type) { aircraftType_ = type; }
    int Mission() const { return mission_; }
    void SetMission(int mission) { mission_ = mission; }
    MissionTarget* Target() const { return target_; }
    // The planner's target stays the planner's; a target the element
    // loaded is its own.
    void SetTarget(MissionTarget* target);
    Squadron* GetSquadron() const { return squadron_; }
    // A name the planner keeps alive; the element does not copy it.
    void SetName(const char* name) { name_ = name ? name : kDefaultName; }
    // A name of the flight's own (a copy).
    void SetOwnName(const std::string& name) {
        ownName_ = name;
        name_ = ownName_.c_str();
    }
    int32_t StartTime() const { return startTime_; }
    int32_t EndTime() const { return endTime_; }
    void SetTimes(int32_t start, int32_t end) {
        startTime_ = start;
        endTime_ = end;
    }
    int Recommended() const { return recommended_; }
    int Assigned() const { return assigned_; }
    uint8_t Flags() const { return flags_; }
    void SetFlag(Flag flag, bool on) { flags_ = static_cast<uint8_t>(on ? flags_ | flag : flags_ & ~flag); }
    uint8_t StartPosition() const { return startPosition_; }
    void SetStartPosition(uint8_t code) { startPosition_ = code; }
    AircraftLineout* Lineout(int i) const { return i >= 0 && i < kMaxAircraft ? lineouts_[i] : nullptr; }
    WayList& Waypoints() { return waypoints_; }
    const WayList& Waypoints() const { return waypoints_; }
    StrikePackage* GetStrikePackage() const { return strikePackage_; }
    void SetStrikePackage(StrikePackage* package) { strikePackage_ = package; }

    // Joins the squadron's flights and takes its aircraft type.
    void SetSquadron(Squadron* squadron);
    // Keeps the squadron without joining it (a copy of a flight).
    void AttachSquadron(Squadron* squadron) { squadron_ = squadron; }
    void Setup(Squadron* squadron, int n, int mission, MissionTarget* target);

    // A flight never holds more than four aircraft, forced or not.
    bool AssignAircraft(int n, bool force);
    bool AddAircraft(int n, bool force);
    bool ReleaseAircraft(int n);
    bool AddToFlight(int n, bool force);
    void RemoveFromFlight(int n);
    // One lineout per assigned aircraft, flying mission (the element's own when 0).
    void DefineLineout(int mission);

    void SetLineoutOwner(int i, uint8_t owner);
    void ReplaceLineoutOwner(int from, int to);
    bool HasPlayerLineout() const;
    WOID PlayerLineoutId() const;

    // The collections a loaded flight finds its strike package in.
    static void BeginLoad(const Theatre* theatre);
    static void EndLoad();

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassFlight; }
    static TagScope& Scope();

    static constexpr const char* kDefaultName = "Unnamed Flight";

private:
    uint8_t recommended_ = 0;
    uint8_t assigned_ = 0;
    uint8_t flags_ = 0;
    uint8_t startPosition_ = 0;
    int16_t aircraftType_ = -1;
    int mission_ = 0;
    Squadron* squadron_ = nullptr;          // not owned
    MissionTarget* target_ = nullptr;
    bool ownTarget_ = false;                // loaded with the element
    const char* name_ = kDefaultName;       // the planner's, or ownName_
    std::string ownName_;                   // a loaded name
    int32_t startTime_ = 0;
    int32_t endTime_ = 0;
    AircraftLineout* lineouts_[kMaxAircraft] = {};  // owned
    WayList waypoints_;
    StrikePackage* strikePackage_ = nullptr;  // not owned
    int strikePackageNumber_ = -1;            // as read, while the package is not found
    friend class Squadron;
};
