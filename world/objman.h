// The object manager: owner of a mission's world. First form: the life cycle;
// groups, the per-frame passes and the look-ups come with the world objects.
#pragma once

#include <cstdint>

class Theatre;
class WOD;
class WorldObject;

class ObjectManager {
public:
    ObjectManager() = default;
    ~ObjectManager() = default;
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // The local player's object: none while no mission is built.
    WorldObject* Player() const { return nullptr; }

    // First forms of the mission's life and the per-frame passes: without
    // groups there is nothing to build, start, update or resolve.
    void CreateMissionObjects(WOD* database, Theatre* theatre) {
        (void)database;
        (void)theatre;
    }
    void DestroyMissionObjects() {}
    void StartSimulation() {}
    void SynchronizeGroups() {}
    void EndSimulationGroups() {}
    void StartDueFlights() {}
    void UpdateActivity() {}
    void UpdateAll() {}
    void EndFrame() {}
    // Start time of the first waiting flight; -1 when none waits.
    int32_t NextFlightStartTime() const { return -1; }
    // The local player's aircraft: none while no mission is built.
    WorldObject* PlayerAircraft() const { return nullptr; }
};

// The program's object manager, made by the main window.
extern ObjectManager* g_ObjectManager;
