// Squadrons: a side's unit of aircraft of one type, the flights that draw
// on it, its basing wishes and name. Air bases come with their own work:
// until then a squadron is never based.
#pragma once

#include <cstdint>
#include <string>

#include "shell/blocklist.h"
#include "theatre/persist.h"

class AirBase;
class AirTaskingOrderElement;
class Theatre;
struct ObjectAvailability;

class Squadron {
public:
    static constexpr const char* kDefaultName = "Unnamed Squadron";

    Squadron() = default;
    Squadron(const ObjectAvailability& record, int side);
    // Forgets the flights; each of them is left without a squadron.
    ~Squadron();
    Squadron(const Squadron&) = delete;
    Squadron& operator=(const Squadron&) = delete;

    uint16_t AircraftType() const { return aircraftType_; }
    int NumAircraft() const { return number_; }
    int Assigned() const { return assigned_; }
    int Side() const { return side_; }
    // The air base id the squadron asks to be based at; 255 for none.
    int RequestedBaseId() const { return requestedBaseId_; }
    void SetRequestedBaseId(int id) { requestedBaseId_ = static_cast<uint8_t>(id < 0 ? 255 : id); }
    const char* Name() const { return hasName_ ? name_.c_str() : kDefaultName; }
    // The basing kinds the squadron asks for, first and second choice.
    int PrimaryBasing() const { return static_cast<int>(primaryBase_); }
    int SecondaryBasing() const { return static_cast<int>(secondaryBase_); }
    // n more aircraft (a replenishment), never beyond 255.
    void Reinforce(int n) {
        const int number = number_ + (n > 0 ? n : 0);
        number_ = static_cast<uint8_t>(number > 255 ? 255 : number);
    }
    AirBase* GetAirBase() const { return airBase_; }
    int NumFlights() const { return flights_.Count(); }
    AirTaskingOrderElement* FlightAt(int i) const { return i >= 0 && i < flights_.Count() ? flights_[i] : nullptr; }

    void ClearFlights();
    void SetName(const char* name);
    void SetAirBase(AirBase* base) { airBase_ = base; }
    bool AssignAircraft(int n);
    void UnassignAircraft(int n);
    void AddFlight(AirTaskingOrderElement* element);
    bool HasFlight(const AirTaskingOrderElement* element) const;
    void RemoveFlight(AirTaskingOrderElement* element);
    void ReplaceFlight(AirTaskingOrderElement* old, AirTaskingOrderElement* replacement);
    void LoseAircraft(int n);
    // False, nothing moved, when a limit or the receiver would refuse.
    bool TransferAircraft(int from, int to, int n);
    bool FillMission(int missionType);

    static void BeginLoad(Theatre* theatre, int side);
    static void EndLoad();

    void Save(Fieldbook& file) const;
    void SaveWithinScope(Fieldbook& file) const;
    bool LoadWithinScope(Fieldbook& file);
    static TagScope& Scope();

private:
    static void LoadTag(void* squadron, Fieldbook& file, Tag& tag);

    uint16_t aircraftType_ = 0xFFFF;
    uint8_t number_ = 0;
    uint8_t assigned_ = 0;
    uint8_t side_ = 7;
    uint32_t primaryBase_ = 0;
    uint32_t secondaryBase_ = 0;
    uint8_t requestedBaseId_ = 255;
    bool hasName_ = false;
    std::string name_;
    AirBase* airBase_ = nullptr;  // not owned
    BlockList<AirTaskingOrderElement*, 50> flights_;  // not owned
};

// The empty record every air object of the simulation builds.
class AIPilot {
public:
    AIPilot() = default;
};
