// Display page 13: the tactical situation, heading up with the own ship
// near the bottom: range rings, the release point, the radar contacts and
// the target list, the hooked and designated targets with the target data
// block, the heading, the selected weapon and the route. A right click
// hooks a contact, a left click designates it (or drops the designated
// one).
#pragma once

#include <vector>

#include "cockpit/mfdhsi.h"
#include "cockpit/mfdpage.h"
#include "shell/woref.h"

// A contact as the tactical page draws it.
struct TacticalContact {
    WorldObject* object = nullptr;
    WOPosition position;
    MFDContact info;
};

// A ground group as the tactical page draws it.
struct TacticalGroup {
    WOPosition position;
    std::vector<TacticalContact> members;  // the first first
};

// A weapon in flight: colour-table entry 12 (the player's group launched
// it), 7 (it flies at the player's group) or 0 (not drawn).
struct TacticalWeapon {
    WOPosition position;
    int colour = 0;
    bool hasTarget = false;
    WOPosition targetPosition;
};

namespace mfd {
// The player's radar contacts and target list; by default the controller's
// last scan. Tests put their own here.
inline void (*g_tacticalContacts)(std::vector<TacticalContact>& contacts, std::vector<TacticalContact>& targets) =
    nullptr;
// The radar groups and the surface groups; by default the controller's
// ground groups of the last scan and its hostile sites seen.
inline void (*g_tacticalGroups)(std::vector<TacticalGroup>& radar, std::vector<TacticalGroup>& surface) = nullptr;
// The weapons in flight; by default the object manager's loose objects.
inline void (*g_weaponsInFlight)(std::vector<TacticalWeapon>& out) = nullptr;
// The current targets of the player's wingmen (members 1-3 of its group).
inline void (*g_wingmenTargets)(WorldObject* (&out)[3]) = nullptr;
// The polylines of the forward edge of the battle area; by default none
// (the campaign draws no front yet).
inline void (*g_battleArea)(std::vector<std::vector<WOPosition>>& out) = nullptr;
}  // namespace mfd

class TacticalPage : public MFDPage {
public:
    TacticalPage();

    void Update(InstrumentPlacement& placement, bool blink) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;

    // The layers: radar groups, contacts and target list, route, battle area.
    bool showGroups = true, showContacts = true, showRoute = true, showBattleArea = true;
    int clickX = 0, clickY = 0;
    WORef hooked;  // the contact hooked for information

private:
    void DrawReleasePoint(const DrawingSurface& s);
    void DrawContacts(const DrawingSurface& s);
    void DrawGroups(const DrawingSurface& s, bool surface);
    void DrawWeapons(const DrawingSurface& s);
    void DrawBattleArea(const DrawingSurface& s);
    void HookMark(const DrawingSurface& s, int x, int y);
    bool Place(const TacticalContact& c, const WOPosition& at, int& x, int& y);
    void Choose(WorldObject* chosen);
    void DrawRoute(const DrawingSurface& s);
    void DrawSprite(const DrawingSurface& s, int n, int x, int y);

    std::vector<TacticalContact> contacts_, targets_;
    std::vector<TacticalGroup> radarGroups_, surfaceGroups_;
    std::vector<TacticalWeapon> weapons_;
    std::vector<std::vector<WOPosition>> front_;
    WorldObject* wingmenTargets_[3] = {};
    std::vector<HsiWaypoint> route_;
};
