/*
 * Turns events into single lines of the debug log. Object and Group take the name of an event, get
 * a label for the object or group concerned, and print both with the game time and the caller's
 * tail. The labels come back as strings, so other lines can be built from them as well. Nothing is
 * kept from one call to the next.
 */
#include "world/eventlog.h"

#include <cstdio>

#include "outside/corekit/corekit.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "world/weapon.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

const char* WeaponKind(int subcategory) {
    switch (subcategory) {
        case Weapon::kBomb: return "bomb";
        case Weapon::kMissile: return "missile";
        case Weapon::kBullet: return "gun round";
        case Weapon::kDecoy: return "decoy";
        default: return "weapon";
    }
}

// The tests run in order and the first match gives the word, so their order decides for an object
// that passes more than one. A weapon is named more closely by its subcategory.
const char* Kind(const WorldObject& object) {
    if (object.IsA(WOFlags::kAircraft)) return "aircraft";
    if (object.IsA(WOFlags::kNaval)) return "ship";
    if (object.IsA(WOFlags::kGroundForce)) return "ground unit";
    if (object.IsA(WOFlags::kWeapon)) return WeaponKind(object.Flags().SubCategory());
    if (object.IsA(WOFlags::kEffect)) return "effect";
    if (object.IsA(WOFlags::kPassive)) return "structure";
    return "object";
}

// The clock counts milliseconds; dividing by 1000.0 instead of 1000 keeps the fraction, so 12500
// prints as 12.5.
double Seconds() { return GameClock::GameTime() / 1000.0; }

}  // namespace

namespace eventlog {

std::string Label(const WorldObject& object) {
    const ObjectProperty* p = object.Property();
    // A missing property record and an empty display name both read "unknown".
    const char* name = p && p->displayName[0] ? p->displayName : "unknown";
    // The name is cut at 255 characters, which leaves room here for the kind, the numbers and the
    // side.
    char text[384];
    if (object.IsA(WOFlags::kWeapon))
        std::snprintf(text, sizeof text, "%s (%.255s) of side %d", Kind(object), name, object.Side());
    else
        std::snprintf(text, sizeof text, "%s%s %d/%d (%.255s) of side %d", object.IsPlayer() ? "player " : "",
                      Kind(object), object.Id().GroupNumber(), object.Id().Member(), name, object.Side());
    return text;
}

std::string TypeLabel(uint16_t type) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* p = properties ? properties->Get(type) : nullptr;
    const char* name = p && p->displayName[0] ? p->displayName : "unknown";
    // A type with no record, or one whose record is not a weapon's, is called plain "weapon".
    const char* kind = p && p->category == WOFlags::kWeapon ? WeaponKind(p->subcategory) : "weapon";
    char text[300];
    std::snprintf(text, sizeof text, "%s (%.255s)", kind, name);
    return text;
}

void Object(const char* event, const WorldObject& object, const std::string& tail) {
    debug("STATUS: %s at %.1f s: %s%s\n", event, Seconds(), Label(object).c_str(), tail.c_str());
}

std::string GroupLabel(const WOGroup& group) {
    const char* kind = group.Kind() == WOGroup::kFlight        ? "flight"
                       : group.Kind() == WOGroup::kLegion      ? "legion"
                       : group.Kind() == WOGroup::kCluster     ? "cluster"
                       : group.Kind() == WOGroup::kBattleGroup ? "battle group"
                                                               : "group";
    return std::string(kind) + " " + std::to_string(group.GroupNumber()) + " of side " + std::to_string(group.Side());
}

void Group(const char* event, const WOGroup& group, const std::string& tail) {
    debug("STATUS: %s at %.1f s: %s%s\n", event, Seconds(), GroupLabel(group).c_str(), tail.c_str());
}

}  // namespace eventlog
