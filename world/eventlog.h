// The STATUS lines of what a flight shows: take-offs, weapon launches,
// kills, landings and the player's catapult launch and trap. Each names the
// simulation time, the object and its side, so a run's log can be counted
// (scripts/run prints the counts).
#pragma once

#include <cstdint>
#include <string>

class WorldObject;
class WOGroup;

namespace eventlog {

// "aircraft 3/0 (Vex) of side 1": the kind, group and member numbers, the
// type's name and the side. A weapon has no group: "missile (Sparrow) of
// side 1".
std::string Label(const WorldObject& object);

// "STATUS: <event> at <s> s: <object>" and tail (which starts with its own
// separator, e.g. ", wire 3"), at the current game time.
// "bomb (Mk-84)": a weapon type by its kind and name, for a weapon spent
// with no object of its own.
std::string TypeLabel(uint16_t type);

void Object(const char* event, const WorldObject& object, const std::string& tail = {});
// The same for a group: "flight 3 of side 1" (or legion, cluster, battle
// group).
std::string GroupLabel(const WOGroup& group);
// The tail of a flight's event far from the player, where it moves and
// fights as one body.
inline constexpr const char* kLowFidelity = " (low fidelity)";
void Group(const char* event, const WOGroup& group, const std::string& tail = {});

}  // namespace eventlog
