// Compass headings of positions and vectors in the theatre's map frame, and
// where a released weapon can come down. Headings are radians, growing
// clockwise from the map's y axis, with the theatre's grid rotation added.
#pragma once

#include <cstdint>

#include "shell/vectort.h"
#include "shell/wopos.h"

// The compass heading of a direction: 0 along +y, pi/2 along +x.
double HeadingOf(const Vectort<float>& direction);
// The same heading reached through the bearing.
double NormaliseAngle(const Vectort<float>& direction);
// The heading from one position to another.
double WeaponBearing(const WOPosition& from, const WOPosition& to);
// How far (whole units) a weapon of the type can still travel in t seconds:
// free-fall bombs go farther per second of fall than anything else.
float TimeOfFlight(uint16_t weaponType, float t);
// target, or the point reach whole units from impact towards it when the
// target lies farther.
WOPosition ClampTowards(const WOPosition& impact, const WOPosition& target, float reach);
// The point nearest the aim that a weapon released at release with the
// velocity (units per second) can reach; the aim itself when the fall never
// meets the ground.
WOPosition ImpactPoint(uint16_t weaponType, const WOPosition& release, const WOPosition& aim,
                       const Vectort<float>& velocity);
