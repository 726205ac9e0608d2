// Tactical sea zones: circles of the sea around a position, with a zone
// level, each holding at most one naval battle group.
#pragma once

#include <cstdint>

#include "shell/blocklist.h"
#include "theatre/zone.h"

struct StdBattleGroup;

class TactSeaZone : public TheatreZone {
public:
    enum Flag : uint8_t { kMine = 0x01, kHarbour = 0x02 };

    // Draws the zone's values from the campaign's random numbers.
    TactSeaZone();
    ~TactSeaZone() override = default;

    int Side() const override { return kNoSide; }
    void* HostedAirBase() const override { return nullptr; }
    void StepTurn() override { turnMarker_ >>= 1; }
    void SequenceEnd() override { turnMarker_ = 0; }
    // Shifted down each turn: 0 once the last marking has worn off.
    uint8_t TurnMarker() const { return turnMarker_; }
    TactSeaZone* AsTactSeaZone() override { return this; }

    int32_t FunctionalRadius() const { return functionalRadius_; }
    int32_t RadiusBuffer() const { return radiusBuffer_; }
    void SetRadii(int32_t functional, int32_t buffer) {
        functionalRadius_ = functional;
        radiusBuffer_ = buffer;
    }
    int ZoneLevel() const { return zoneLevel_; }
    void SetZoneLevel(int level) { zoneLevel_ = static_cast<uint8_t>(level); }
    bool IsMineZone() const { return (flags_ & kMine) != 0; }
    bool IsHarbour() const { return (flags_ & kHarbour) != 0; }
    void SetFlags(uint8_t flags) { flags_ = flags; }
    StdBattleGroup* BattleGroup() const { return battleGroup_; }
    void SetBattleGroup(StdBattleGroup* group) { battleGroup_ = group; }
    BlockList<TactSeaZone*, 3>& Neighbours() { return neighbours_; }
    BlockList<TactSeaZone*, 3>& MinedNeighbours() { return minedNeighbours_; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 2; }
    static TagScope& Scope();

private:
    int32_t functionalRadius_ = 0;  // statute miles
    int32_t radiusBuffer_ = 0;      // statute miles
    uint8_t zoneLevel_ = 1;
    uint8_t turnMarker_ = 0;
    uint8_t flags_ = 0;
    StdBattleGroup* battleGroup_ = nullptr;  // not owned
    BlockList<TactSeaZone*, 3> neighbours_;
    BlockList<TactSeaZone*, 3> minedNeighbours_;
};
