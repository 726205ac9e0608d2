// A flight's sensor: the detection passes of the lead aircraft's sensor,
// listing the groups it finds for the flight's searches.
#pragma once

#include "control/sensor.h"
#include "world/flight.h"

class FlightSensorPass : public FlightSensor {
public:
    void Configure(WorldObject* lead, int kind, int sideFilter, int report) override;
    float MaximumRange() const override { return static_cast<float>(sensor_.Range()); }
    void Detect(int selector, BlockList<WOGroup*>& out) override;

    const Sensor& Passes() const { return sensor_; }

private:
    Sensor sensor_;
};
