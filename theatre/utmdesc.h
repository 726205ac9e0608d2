// The theatre's map references: a UTM structure ties a grid zone to a world
// position and gives the grid's rotation; a LatLong structure pairs a world
// position with its latitude and longitude.
#pragma once

#include <cstdint>

#include "shell/wopos.h"
#include "theatre/persist.h"

class UTMDesc : public Persistent {
public:
    // The grid's angle from the anchor towards the direction point; a
    // direction point on the anchor gives 0 (WARNING).
    void ComputeRotation();

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

    WOPosition anchor;
    WOPosition direction;
    char zoneX = 0;
    char zoneY = 0;
    int32_t xCoordinate = 0;
    int32_t yCoordinate = 0;
    float rotation = 0.0f;
    float sinRotation = 0.0f, cosRotation = 1.0f;
    float sinNegRotation = 0.0f, cosNegRotation = 1.0f;
};

class LatLong : public Persistent {
public:
    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

    // Degrees, negative south; and degrees, positive only east (direction 2).
    double Latitude() const;
    double Longitude() const;

    WOPosition position;
    int32_t degreesLatitude = 0, minutesLatitude = 0, secondsLatitude = 0;
    int32_t degreesLongitude = 0, minutesLongitude = 0, secondsLongitude = 0;
    int32_t latitudeDirection = 0, longitudeDirection = 0;
};
