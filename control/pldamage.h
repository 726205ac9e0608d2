// The damage of the player aircraft's systems. Every hit is spread over
// forty systems by the probability table of dmgtbl.nob; the cockpit shows
// the systems' percentages and the controller fails equipment from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One record of the table, for system i: its maximum damage points and,
// per damage band, the cumulative share (percent) of the systems 0..i.
struct DamageTableRecord {
    uint8_t unused0;
    uint8_t maximum;
    uint16_t unused2;
    float share[3];  // total damage below 30, 30 to 59, 60 and more
};
static_assert(sizeof(DamageTableRecord) == 16);

class PlayerDamage {
public:
    static constexpr int kSystems = 40;
    static constexpr int kResourceId = 7001;
    static constexpr const char* kArchive = "dmgtbl.nob";

    // System numbers.
    static constexpr int kAirframe = 0;        // 100 percent destroys the aircraft
    static constexpr int kFirstSurface = 1;    // 1-10: the control surfaces
    static constexpr int kFirstGear = 11;      // 11-13: the landing gear
    static constexpr int kHookAndRadarScan = 14;
    static constexpr int kLeftEngine = 15;     // 100 percent destroys the aircraft
    static constexpr int kRightEngine = 16;
    static constexpr int kFlightControls = 17;
    static constexpr int kFuelCells = 19;
    static constexpr int kGun = 20;
    static constexpr int kRadarEmitter = 25;
    static constexpr int kWarningReceiver = 26;
    static constexpr int kRadio = 28;          // also the datalink picture
    static constexpr int kDatalink = 28;
    static constexpr int kFirstHardpoint = 29;  // 29-39: hardpoints 1-11
    // The names the controller's think and key actions use.
    static constexpr int kEngineLeft = kAirframe;  // engine fires burn the airframe
    static constexpr int kGearFirst = kFirstGear;
    static constexpr int kHook = kHookAndRadarScan;
    static constexpr int kRadar = kRadarEmitter;

    // Damage states Apply and RandomHit answer.
    static constexpr int kIntact = 0;
    static constexpr int kHeavy = 2;
    static constexpr int kLight = 3;
    static constexpr int kDestroyed = 4;

    // Finds dmgtbl.nob among the data files, mounts it and loads the table;
    // without it (WARNING) only the total is kept.
    PlayerDamage();
    // The same with the archive at path (null: no table).
    explicit PlayerDamage(const char* path);
    ~PlayerDamage();
    PlayerDamage(const PlayerDamage&) = delete;
    PlayerDamage& operator=(const PlayerDamage&) = delete;

    // The table's records when data holds exactly forty of them.
    static const DamageTableRecord* CheckTable(const void* data, size_t size);

    bool HasTable() const { return table_ != nullptr; }
    void Reset();
    void ResetCounters() { Reset(); }
    // The damage of a system in percent: 0 intact, 100 destroyed; 0 without
    // a table or for a system that takes no damage.
    int SystemPercent(int system) const;
    int Counter(int system) const { return system >= 0 && system < kSystems ? counters_[system] : 0; }
    int Maximum(int system) const;
    // Accumulated damage in percent of the aircraft's hit points.
    int Total() const { return total_; }

    // A hit of points on an aircraft of hitPoints, spread over the systems
    // by the table; returns the damage state.
    int Apply(int points, int hitPoints);
    // A hit on one system.
    int RandomHit(int points, int hitPoints, int system);
    // The state the damage so far gives.
    int State() const;
    // The system whose share range of band (0-2) holds roll (1-99), or -1.
    int SystemForRoll(int band, int roll) const;

private:
    void Load(const char* path);
    void AddTotal(int points, int hitPoints);

    int total_ = 0;
    const DamageTableRecord* table_ = nullptr;
    uint8_t counters_[kSystems] = {};
    std::string mounted_;  // the archive this object mounted
};
