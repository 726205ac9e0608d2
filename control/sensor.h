// The sensor of an object: which groups it detects and how well (level 0,
// not detected, to 7, certain). One scan is open at a time across the
// program: Begin..., Next... until null, EndScan.
//
// First form: the record, its configuration and the scan walk (own-side
// filter, side marks, report all). How well a group is seen and which
// groups lie near come from the detection model (SensorModel), which comes
// with the AI aircraft's sensors; until then none is installed and nothing
// is detected.
#pragma once

#include <cstdint>

#include "shell/blocklist.h"

class WOGroup;
class WorldObject;

class Sensor;

// The detection model behind every sensor; tests install doubles.
class SensorModel {
public:
    virtual ~SensorModel() = default;
    // The level 0-7 at which the sensor detects the group.
    virtual int DetectGroup(const Sensor& sensor, WOGroup* group) = 0;
    // The airborne flights a sensor's BeginScan looks at (range in whole
    // units, already resolved against the sensor's own).
    virtual void AirborneFlightsInRange(const Sensor& sensor, int32_t range, BlockList<WOGroup*>& out) {
        (void)sensor, (void)range, (void)out;
    }
    // The range a bound sensor takes from its owner's type.
    virtual int32_t OwnerRange(const Sensor& sensor) const { return (void)sensor, 0; }
};

// Null: none (nothing is detected).
void SetSensorModel(SensorModel* model);
SensorModel* CurrentSensorModel();

class Sensor {
public:
    // Request bits of Configure.
    static constexpr int kUseSideMarks = 1;
    static constexpr int kAllAspect = 2;
    static constexpr int kVisual = 4;
    static constexpr int kRadar = 8;
    static constexpr int kInfrared = 16;
    static constexpr int kCloseIn = 32;
    static constexpr int32_t kOwnRange = 2147483647;

    Sensor() = default;

    void Configure(WorldObject* owner, int request, int sensorClass, bool anySide, bool omni, bool reportAll);
    // A null owner leaves the range as it was.
    void Bind(WorldObject* owner);

    // A pass over the airborne flights within range (kOwnRange: the
    // sensor's own range).
    void BeginScan(int32_t range);
    // A pass over the listed groups.
    void BeginScanList(const BlockList<WOGroup*>& list);
    // The next group of a BeginScan pass: own-side groups only with any
    // side; a group marked as detected by the owner's side is returned at
    // once with side marks (level left as it was); else the level is
    // written and the group returned when detected or reporting all.
    WOGroup* NextGroup(int& level);
    // The next entry of a BeginScanList pass, every one detected afresh.
    WOGroup* NextFromList(int& level);
    void EndScan();

    WorldObject* Owner() const { return owner_; }
    int Side() const { return side_; }
    int Class() const { return class_; }
    int Request() const { return request_; }
    bool AnySide() const { return anySide_; }
    bool Omni() const { return omni_; }
    bool ReportAll() const { return reportAll_; }
    uint16_t CloseInRange() const { return closeIn_; }
    int32_t Range() const { return range_; }

private:
    WorldObject* owner_ = nullptr;
    int side_ = 0;
    int class_ = 1;
    int request_ = 0;
    bool anySide_ = false;
    bool omni_ = false;
    bool reportAll_ = false;
    uint16_t closeIn_ = 0;
    int32_t range_ = 0;
};
