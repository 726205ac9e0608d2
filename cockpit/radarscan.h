// The radar picture as the cockpit shows it: the player's contacts (what
// the controller's last scan saw, and its current target) in the form the
// head-up display and the displays' pages draw them.
#pragma once

#include <vector>

#include "cockpit/mfdpage.h"
#include "shell/wopos.h"

class PlayerControl;
class WOGroup;
class WorldObject;

struct RadarContact {
    // Identity for this frame only: the controller holds the reference.
    const WorldObject* object = nullptr;
    WOPosition position;
    MFDContact contact;
    bool air = false;     // one of the air contacts
    bool target = false;  // the controller's current target
};

class RadarPicture {
public:
    // The picture of this frame from the controller; empty without one.
    void Gather(const PlayerControl* player);
    const std::vector<RadarContact>& Contacts() const { return contacts_; }
    int Count() const { return static_cast<int>(contacts_.size()); }
    // The current target's entry, -1 without a target.
    int TargetIndex() const { return target_; }
    // The target list (front first), the radar's ground groups and the
    // hostile sites' groups, as the controller keeps them.
    const std::vector<const WorldObject*>& Targets() const { return targets_; }
    const std::vector<const WOGroup*>& Groups() const { return groups_; }
    const std::vector<const WOGroup*>& SurfaceGroups() const { return surfaceGroups_; }
    // How an object looks to the player's aircraft (null: no own group).
    static MFDContact Describe(const WorldObject& object, const WorldObject* player);

private:
    std::vector<RadarContact> contacts_;
    std::vector<const WorldObject*> targets_;
    std::vector<const WOGroup*> groups_, surfaceGroups_;
    int target_ = -1;
};
