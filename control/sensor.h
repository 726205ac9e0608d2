// Which groups one object can detect and how well. A sensor is a small
// record its owner embeds; a detection pass asks the sector grid for the
// groups near the owner, tests each against the owner's radar, infrared and
// visual channels as its type defines them, and yields each detected group
// with a level from 0 (not detected) to 7 (certain).
//
// Every pass shares one scan state: a pass opened with a Begin... call must
// be closed with EndScan before the next one begins.
#pragma once

#include <cstdint>
#include <span>

#include "shell/blocklist.h"
#include "shell/woflags.h"

class Sensor;
class WOGroup;
class WorldObject;

// A detection model that stands in for the sensors' own rules: tests of the
// sensors' users install one to decide what is seen. With none installed
// (the program's case) the sensors measure for themselves.
class SensorModel {
public:
    virtual ~SensorModel() = default;
    // The level 0-7 at which the sensor detects the group.
    virtual int DetectGroup(const Sensor& sensor, WOGroup* group) = 0;
    // The airborne flights a BeginScan looks at (range in whole units,
    // already resolved against the sensor's own).
    virtual void AirborneFlightsInRange(const Sensor& sensor, int32_t range, BlockList<WOGroup*>& out) {
        (void)sensor, (void)range, (void)out;
    }
    // The range a bound sensor takes from its owner's type.
    virtual int32_t OwnerRange(const Sensor& sensor) const { return (void)sensor, 0; }
};

// Null: the sensors' own rules.
void SetSensorModel(SensorModel* model);
SensorModel* CurrentSensorModel();

class Sensor {
public:
    // Request bits of Configure.
    static constexpr int kUseSideMarks = 1;  // class 1 only
    static constexpr int kAllAspect = 2;     // not class 1
    static constexpr int kVisual = 4;
    static constexpr int kRadar = 8;
    static constexpr int kInfrared = 16;
    static constexpr int kCloseIn = 32;
    // Channel codes.
    static constexpr int kVisualChannel = 4;
    static constexpr int kRadarChannel = 8;
    static constexpr int kInfraredChannel = 16;

    static constexpr int32_t kOwnRange = 2147483647;  // a range standing for the sensor's own
    static constexpr int32_t kRangeFloor = 8000;
    static constexpr int32_t kClassTwoCap = 64000;
    static constexpr int kCertain = 7;

    Sensor() = default;

    void Configure(WorldObject* owner, int request, int sensorClass, bool anySide, bool omni, bool reportAll);
    // Binds to the owner and recomputes the range; a null owner changes
    // nothing else.
    void Bind(WorldObject* owner);

    void BeginScanFor(const WOFlags& mask, int32_t range);
    void BeginScan(int32_t range);
    void BeginScanAll(int32_t range);
    void BeginScanList(std::span<WOGroup* const> groups);
    void BeginScanList(const BlockList<WOGroup*>& groups) {
        BeginScanList(std::span<WOGroup* const>(groups.Count() ? &groups[0] : nullptr, size_t(groups.Count())));
    }
    WOGroup* NextGroup(int& level);
    WOGroup* NextEnemyGroup(int& level);
    WOGroup* NextFromList(int& level);
    void EndScan();

    WorldObject* Owner() const { return owner_; }
    int Side() const { return a_ & kSideBits; }
    int SensorClass() const { return (a_ >> 3) & 3; }
    bool SeekerMode() const { return (a_ & kSeeker) != 0; }
    bool ChannelEnabled(int request) const;
    bool RadarWide() const { return (b_ & kRadarWideBit) != 0; }
    bool VisualWide() const { return (b_ & kVisualWideBit) != 0; }
    int CloseInRange() const { return closeIn_; }
    int32_t Range() const { return range_; }

    // The distance of the last member tested, whole units (largest axis).
    static int32_t LastDistance();

private:
    // Byte A.
    static constexpr uint8_t kSideBits = 0x07;
    static constexpr uint8_t kAnySide = 0x20;
    static constexpr uint8_t kOmni = 0x40;
    static constexpr uint8_t kSeeker = 0x80;
    // Byte B.
    static constexpr uint8_t kReportAll = 0x01;
    static constexpr uint8_t kRadarBit = 0x02;
    static constexpr uint8_t kInfraredBit = 0x04;
    static constexpr uint8_t kVisualBit = 0x08;
    static constexpr uint8_t kSideMarksBit = 0x10;
    static constexpr uint8_t kAllAspectBit = 0x20;
    static constexpr uint8_t kRadarWideBit = 0x40;
    static constexpr uint8_t kVisualWideBit = 0x80;

    void ComputeRange();
    void OpenPass(int32_t range);
    bool SkipsSide(const WOGroup* group) const;
    int DetectGroup(WOGroup* group);
    bool NextMember(WOGroup* group);
    void TestMember(WOGroup* group);
    bool InCone(int code, double azimuth, double elevation);
    void DetectionLevel(WOGroup* group);
    void NotifyDetected(WOGroup* group);

    WorldObject* owner_ = nullptr;
    uint8_t a_ = 0;
    uint8_t b_ = 0;
    uint16_t closeIn_ = 0;
    int32_t range_ = 0;
};
