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

namespace mfd {
// The player's radar contacts and target list; by default the controller's
// last scan. Tests put their own here.
inline void (*g_tacticalContacts)(std::vector<TacticalContact>& contacts, std::vector<TacticalContact>& targets) =
    nullptr;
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
    void DrawRoute(const DrawingSurface& s);
    void DrawSprite(const DrawingSurface& s, int n, int x, int y);

    std::vector<TacticalContact> contacts_, targets_;
    std::vector<HsiWaypoint> route_;
};
