// The battle manager of a side (1 or 2). First form: the two instances and
// their life cycle; detection passes and flight reactions come with the
// controllers.
#pragma once

#include "world/objman.h"

class BattleMgr {
public:
    // Creates the side's instance once (later calls return it); null for a
    // side other than 1 or 2.
    static BattleMgr* Create(int side);
    static void Destroy(int side);
    static BattleMgr* Get(int side);

    int Side() const { return side_; }
    // Per frame: no detection pass before there are sensors and flights.
    void Process() {}
    // End of a flight: nothing is kept between flights yet.
    void Clear() {}
    // A group of this side lost its last member. First form: every kind goes
    // to the object manager; rescheduling destroyed flights comes with the
    // detection passes. Inline, so that the controllers' library needs the
    // world's only where a group calls it.
    void GroupDestroyed(WOGroup* group) {
        if (g_ObjectManager) g_ObjectManager->GroupDestroyed(group);
    }
    // A flight of this side was made; one reached its end. First form:
    // the battle manager keeps no flights yet.
    void RegisterFlight(Flight* flight) { (void)flight; }
    void FlightDone(Flight* flight) { (void)flight; }
    // Takes the side's waiting transport flight; true when one was taken.
    // None waits before the object manager has flights.
    bool LaunchTransport() { return false; }

private:
    explicit BattleMgr(int side) : side_(side) {}

    int side_;
};
