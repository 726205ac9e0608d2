// The battle manager of a side (1 or 2): once a minute of simulation time it
// works out which flights the side detects (its early-warning flight's
// sensor, then its ground sensor platforms with a terrain line of sight)
// and marks them; it reacts to the ends of flights (regeneration, the end
// of the player's flight, a capture-the-flag transport) and launches the
// side's transport and interceptors on request.
#pragma once

#include <cstdint>

#include "control/sensor.h"
#include "shell/blocklist.h"
#include "world/wodview.h"

class Flight;
class Simulator;
class WOD;
class WOGroup;

class BattleMgr {
public:
    static constexpr uint32_t kDetectionInterval = 60000;  // ms of simulation time
    static constexpr int kEarlyWarningMission = 14;
    static constexpr int kInterceptMission = 8;
    static constexpr int kTransportMission = 13;
    static constexpr int kEarlyWarningLost = 24739;  // radio message
    // Detected-by-side marks of a group's flag byte.
    static uint8_t DetectedMark(int side) { return side == 1 ? 4 : 8; }

    // Creates the side's instance once (later calls return it); null for a
    // side other than 1 or 2. The platform view joins the program's
    // world-object database.
    static BattleMgr* Create(int side);
    static void Destroy(int side);
    static BattleMgr* Get(int side);
    // The simulator whose flight states the ends of flights set (the main
    // window's); none: the states are left alone.
    static void UseSimulator(Simulator* simulator) { s_simulator = simulator; }

    ~BattleMgr();
    BattleMgr(const BattleMgr&) = delete;
    BattleMgr& operator=(const BattleMgr&) = delete;

    int Side() const { return side_; }
    // Every flight's constructor: the side's early-warning flight (mission
    // 14) lends its lead to the early-warning sensor.
    void RegisterFlight(Flight* flight);
    // Per frame: the detection passes when due.
    void Process();
    // A flight entered STATE_DONE.
    void FlightDone(Flight* flight);
    // A group of this side lost its last member.
    void GroupDestroyed(WOGroup* group);
    // A flight heads for a group of mission 8: the side's waiting
    // interceptors take off. True when a flight was launched.
    bool LaunchWaitingFlight(Flight* flight);
    // Takes the side's waiting transport flight; true when one was taken.
    bool LaunchTransport();
    bool HasEarlyWarning() const { return earlyWarning_ != nullptr; }
    // The end of a flight: the next pass is due at once.
    void Clear();
    // The early-warning flight is lost: the side detects nothing.
    void ClearDetection();

    uint32_t NextDetectionTime() const { return nextDetection_; }
    Flight* EarlyWarningFlight() const { return earlyWarning_; }
    const BlockList<Flight*, 100>& Undetected() const { return undetected_; }
    const GroupView& PlatformView() const { return platforms_; }

private:
    BattleMgr(int side, WOD* database);

    void EarlyWarningPass();
    void PlatformPass();
    void RemoveUndetected(const Flight* flight);
    void Mark(WOGroup* group, bool detected);

    int side_;
    uint32_t nextDetection_ = 0;
    Flight* earlyWarning_ = nullptr;  // not owned
    Sensor earlyWarningSensor_;
    Sensor platformSensor_;
    GroupView platforms_;
    BlockList<Flight*, 100> undetected_;
    WOD* database_;

    static inline Simulator* s_simulator = nullptr;
};
