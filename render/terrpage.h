// The terrain page manager: keeps the current theatre's terrain paged in
// around the player. First form: the life cycle and the answers of a manager
// with no theatre set; paging comes with the render manager.
#pragma once

#include "outside/corekit/corekit.h"
#include "shell/belowterr.h"
#include "shell/wopos.h"

class WOPosition;

class TerrainPageManager {
public:
    TerrainPageManager();
    ~TerrainPageManager();
    TerrainPageManager(const TerrainPageManager&) = delete;
    TerrainPageManager& operator=(const TerrainPageManager&) = delete;

    // Drops the loaded terrain; true (nothing can fail with none loaded).
    bool RemoveTerrain();
    // After a flight: drops every loaded page; true when the engine's
    // terrain closed cleanly, which it does with none open.
    bool ClearScene();
    // Per frame; returns 0.
    int Update(int frames);
    // Runs the terrain load queue for the budget (none without a theatre).
    void ProcessLoadQueue(int milliseconds);
    // Highest terrain of the theatre in whole units: 0 without a theatre.
    int TheatreMaxHeight() const { return 0; }
    // The height page under the position is resident: never without a
    // theatre.
    bool IsPageLoaded(const WOPosition& position) const { return (void)position, false; }
    // The coarse height under the position and the highest terrain of its
    // page: without a theatre, the flat ground (or a test's heights).
    Fint CoarseHeight(const WOPosition& position) const { return TerrainHeight(position); }
    Fint PageMaxHeight(const WOPosition& position) const { return ::PageMaxHeight(position); }
    // False as soon as the straight line between the positions falls below
    // a crossed page's highest terrain plus the margin (whole units): the
    // installed terrain heights, flat ground at 0 without a theatre.
    bool LineAboveTerrain(const WOPosition& from, const WOPosition& to, float margin) const {
        return ::LineAboveTerrain(from, to, Fint(margin));
    }

    // The timing sections the manager registers.
    enum Section { kRemove, kAddNew, kPredHi, kRemoveHi, kAddNewHi, kPredict, kFree, kSections };
    TimingSection SectionOf(Section s) const { return sections_[s]; }

private:
    TimingSection sections_[kSections];
};

// The one terrain page manager, made by the main window (and by the flight
// start-up when missing).
extern TerrainPageManager* g_TerrainPageManager;
