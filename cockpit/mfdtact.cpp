/*
 * Draws a plan view around an origin four fifths down the display and answers mouse clicks on its
 * symbols. Update takes the range from the avionics. Draw turns a click into a hook or designate
 * request, sets the scale, refills the contact, group and weapon lists and paints them layer by
 * layer. The group and contact methods also answer the request, so the symbol under the click
 * changes hooked or the player's current target. The lists come from replaceable functions in mfd
 * or, where none is set, from the player's radar and the object manager.
 */
#include "cockpit/mfdtact.h"

#include <cmath>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "render/rendpit.h"
#include "world/objman.h"
#include "world/weapon.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

// The contacts and target list of the player's last radar scan.
void TacticalScanContacts(std::vector<TacticalContact>& contacts, std::vector<TacticalContact>& targets) {
    // Emptied before the player is looked up, so a lost controller clears the page instead of
    // leaving old contacts on it.
    contacts.clear();
    targets.clear();
    if (!g_PlayerControl) return;
    const WorldObject* owner = g_PlayerControl->Owner();
    for (int i = 0; i < g_PlayerControl->ContactCount(); ++i)
        if (WorldObject* o = g_PlayerControl->Contact(i))
            contacts.push_back({o, o->Position(), RadarPicture::Describe(*o, owner)});
    for (int i = 0; i < g_PlayerControl->TargetListCount(); ++i)
        if (WorldObject* o = g_PlayerControl->TargetAt(i))
            targets.push_back({o, o->Position(), RadarPicture::Describe(*o, owner)});
}

void TacticalScanGroups(std::vector<TacticalGroup>& radar, std::vector<TacticalGroup>& surface) {
    radar.clear(), surface.clear();
    const PlayerControl* player = g_PlayerControl;
    if (!player) return;
    const WorldObject* owner = player->Owner();
    // Drops a group that is missing, has no members or yields only null ones, so a group that gets
    // through has a members.front(). The group's own position is kept beside those of its members
    // because DrawGroups may show it as one symbol.
    auto take = [&](const WOGroup* g, std::vector<TacticalGroup>& out) {
        if (!g || g->Count() == 0) return;
        TacticalGroup group{g->Position(), {}};
        for (int i = 0; i < g->Count(); ++i)
            if (WorldObject* m = g->Member(i)) group.members.push_back({m, m->Position(), RadarPicture::Describe(*m, owner)});
        if (!group.members.empty()) out.push_back(std::move(group));
    };
    for (int i = 0; i < player->OtherGroupCount(); ++i) take(player->OtherGroup(i), radar);
    for (int i = 0; i < player->HostileGroupCount(); ++i) take(player->HostileGroup(i), surface);
}

// Null answers false, which is why LooseWeapons tests the pointer as well.
bool PlainGround(const WorldObject* o) { return o && o->Flags().Within(WOFlags::kGroundForce, 0x10); }

// Lists the weapons that concern the player's group: colour 12 for one launched by it, 7 for one
// aimed at it. The launcher is tested first, so a weapon fired from the group at one of its own
// members gets 12. If the player has no group, neither test can pass and the list stays empty.
void LooseWeapons(std::vector<TacticalWeapon>& out) {
    out.clear();
    if (!g_ObjectManager) return;
    const WorldObject* self = g_ObjectManager->PlayerAircraft();
    const WOGroup* mine = self ? self->Group() : nullptr;
    DeletionView& loose = g_ObjectManager->LooseObjects();
    for (int i = 0; i < loose.Count(); ++i) {
        const auto* w = dynamic_cast<const Weapon*>(loose.At(i));
        if (!w) continue;
        const WorldObject* launcher = w->Launcher();
        const WorldObject* target = w->Target();
        TacticalWeapon t;
        t.position = w->Position();
        if (launcher && !PlainGround(launcher) && mine && launcher->Group() == mine)
            t.colour = 12;
        else if (target && !PlainGround(target) && mine && target->Group() == mine)
            t.colour = 7;
        else
            continue;
        if (target) t.hasTarget = true, t.targetPosition = target->Position();
        out.push_back(t);
    }
}

// Member i fills slot i - 1, so members 1 to 3 are read and member 0 is passed over. A missing
// member or controller leaves its slot null, and DrawContacts skips null slots.
void GroupWingmenTargets(WorldObject* (&out)[3]) {
    out[0] = out[1] = out[2] = nullptr;
    const WorldObject* self = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    const WOGroup* group = self ? self->Group() : nullptr;
    if (!group) return;
    for (int i = 1; i <= 3; ++i)
        if (const WorldObject* m = group->Member(i))
            if (ControlObject* c = m->Controller()) out[i - 1] = c->CurrentTarget();
}

}  // namespace

TacticalPage::TacticalPage() { range = 80.0f; }

void TacticalPage::Update(InstrumentPlacement& placement, bool) {
    display = mfd::PlacementDisplay(placement, display);
    if (const Avionics* a = g_Avionics) {
        range = a->radarRange > 0.0f ? a->radarRange : range;
        // Without a range in metres it is worked out from nautical miles: 80 gives 80 * 1852 =
        // 148160. inverseRange must change together with rangeMetres, because DrawReleasePoint
        // scales its circle by it.
        rangeMetres = a->radarRangeMetres > 0.0f ? a->radarRangeMetres : range * 1852.0f;
        inverseRange = 1.0f / rangeMetres;
    }
}

void TacticalPage::DrawSprite(const DrawingSurface& s, int n, int x, int y) {
    const MFDColorTable* c = Colors();
    const CockpitImage* sprite = c->pit ? c->pit->GetSprite(n) : nullptr;
    if (!sprite || !sprite->pixels.get()) return;
    // Centred on the point but for one pixel to the right: a sprite 16 wide at x = 100 starts at
    // 93.
    const int left = x - sprite->width / 2 + 1, top = y - sprite->height / 2;
    // Only a sprite wholly inside the display is drawn.
    if (left < display->left || top < display->top || left + sprite->width > display->right ||
        top + sprite->height > display->bottom)
        return;
    s.primitives->Sprite(s, sprite->pixels.get(), sprite->width, sprite->height, left, top);
}

void TacticalPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState& mouse) {
    display = mfd::PlacementDisplay(placement, display);
    const Font* font = LabelFont();
    if (!display || !font || !s.primitives) return;
    const int own = placement.parameter.get() ? *placement.parameter.get() : 0;
    if (mouse.display == own && (mouse.rightClick || mouse.leftClick)) {
        // The click is made relative to the placement's corner before the drawing methods compare
        // it with symbol positions.
        clickX = mouse.x - placement.rect.left, clickY = mouse.y - placement.rect.top;
        // The host's own mouse record: the page takes the click.
        auto& m = const_cast<MFDMouseState&>(mouse);
        // One click is taken per call, the right one first; if both are set, the left one stays in
        // the record.
        if (m.rightClick)
            m.rightClick = 0, hookRequest = 1;
        else
            m.leftClick = 0, designateRequest = 1;
    }
    // The scale must be set before anything is drawn. The radar range spans 0.8 of the height,
    // from the origin up to the top edge: with top 10 and height 200, scopeRadius is 160 and
    // originY 170.
    originX = display->centreX;
    scopeRadius = 0.8f * float(display->height);
    originY = mfd::Trunc(float(display->top) + scopeRadius);
    symbolSize = int16_t(font->charHeight / 3);
    DrawOwnShip(s);
    DrawRangeOverlay(s, true);
    DrawReleasePoint(s);
    (mfd::g_tacticalContacts ? mfd::g_tacticalContacts : TacticalScanContacts)(contacts_, targets_);
    const WorldObject* target = g_PlayerControl ? g_PlayerControl->CurrentTarget() : nullptr;
    DrawWeapons(s);
    // The current target goes before a hooked object. info stays null if that object is not among
    // this frame's contacts; otherwise it points into contacts_, which must not be refilled until
    // DrawTargetData is done.
    if (target || hooked.Get()) {
        const MFDContact* info = nullptr;
        for (const TacticalContact& c : contacts_)
            if (c.object && c.object == (target ? target : hooked.Get())) info = &c.info;
        DrawTargetData(s, info);
    }
    (mfd::g_tacticalGroups ? mfd::g_tacticalGroups : TacticalScanGroups)(radarGroups_, surfaceGroups_);
    // showGroups governs the radar groups alone. Both group passes come before DrawContacts, so a
    // group symbol under the click uses up the request before a contact can.
    if (showGroups) DrawGroups(s, false);
    DrawGroups(s, true);
    if (showContacts) DrawContacts(s);
    const int cw = font->charWidth, ch = font->charHeight, cx = display->centreX, top = display->top;
    // The filled box covers symbols drawn earlier beneath the heading. It is four cells wide, and
    // text starting 1.5 cells left of the centre is centred for three characters.
    s.primitives->FilledBox(s, cx - 2 * cw, top, cx + 2 * cw, mfd::Trunc(float(top) + 1.6f * float(ch)), Ink(13));
    s.primitives->Rectangle(s, cx - 2 * cw, top, cx + 2 * cw, mfd::Trunc(float(top) + 1.6f * float(ch)), Ink(11));
    if (const Avionics* a = g_Avionics) {
        s.primitives->Text(s, a->headingText, font, mfd::Trunc(float(cx) - 1.5f * float(cw)),
                           mfd::Trunc(float(top) + 0.5f * float(ch)), Ink(12));
        const int length = int(std::strlen(a->weaponDisplayName));
        s.primitives->Text(s, a->weaponDisplayName, font, display->right - length * cw - 2, top + 2, Ink(5));
    }
    if (showRoute) DrawRoute(s);
    if (showBattleArea) DrawBattleArea(s);
}

// Answers false for the player's own aircraft, for a point beyond radar range and for one that
// WorldToDisplay turns down; the caller then neither draws it nor tests it for a click. The
// position is passed apart from the contact so that a group can be placed at its own position
// under its first member's identity.
bool TacticalPage::Place(const TacticalContact& c, const WOPosition& at, int& x, int& y) {
    const Avionics* a = g_Avionics;
    const WorldObject* self = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    const WOPosition own = a ? a->ownPosition : WOPosition();
    const float reach = a && a->radarRangeMetres > 0.0f ? a->radarRangeMetres : rangeMetres;
    // The null test keeps a contact without an object from matching a missing player aircraft.
    if (c.object && c.object == self) return false;
    if (own.Distance(at) > reach) return false;
    return WorldToDisplay(at.x.Float(), at.y.Float(), at.z.Float(), float(symbolSize + 5), x, y, true);
}

// Draws four arms around a symbol, leaving a gap so that it stays visible: with symbolSize 4 each
// arm runs from 6 to 18 pixels out. Near the display's edge the arms are cut, not dropped.
void TacticalPage::HookMark(const DrawingSurface& s, int x, int y) {
    const int sz = symbolSize, ink = Ink(12);
    const BufferRect area{display->left, display->top, display->right, display->bottom};
    s.primitives->ClippedLine(s, x - sz - 2, y, x - 4 * sz - 2, y, ink, area);
    s.primitives->ClippedLine(s, x + sz + 2, y, x + 4 * sz + 2, y, ink, area);
    s.primitives->ClippedLine(s, x, y - sz - 2, x, y - 4 * sz - 2, ink, area);
    s.primitives->ClippedLine(s, x, y + sz + 2, x, y + 4 * sz + 2, ink, area);
}

// Makes the object picked by DrawGroups the current target. Clearing the request keeps
// DrawContacts from designating a second object for the same click; if nothing was picked, the
// request stays set for DrawContacts to try.
void TacticalPage::Choose(WorldObject* chosen) {
    if (!chosen || !designateRequest || !g_PlayerControl) return;
    g_PlayerControl->SetCurrentTarget(chosen);
    debug("Selected a target\n");
    designateRequest = 0;
}

// Draws one of the two group lists and answers a pending click on the way. A newly picked object
// is held in chosen until the loop is over, so the target does not switch to it halfway through
// the drawing.
void TacticalPage::DrawGroups(const DrawingSurface& s, bool surface) {
    PlayerControl* player = g_PlayerControl;
    const float ownAltitude = g_Avionics ? g_Avionics->ownPosition.z.Float() : 0.0f;
    const int sz = symbolSize, ink = Ink(12);
    WorldObject* chosen = nullptr;
    for (const TacticalGroup& g : surface ? surfaceGroups_ : radarGroups_) {
        if (g.members.empty()) continue;
        const TacticalContact& first = g.members.front();
        // Read again for each group, since a click handled in an earlier group may have dropped
        // the target.
        WorldObject* designated = player ? player->CurrentTarget() : nullptr;
        bool holdsDesignated = false;
        for (const TacticalContact& m : g.members) holdsDesignated |= designated && m.object == designated;
        // Ships are drawn one by one, other groups once at their place.
        const bool oneByOne = !surface && (first.info.flags.CategoryBits() & ~WOFlags::kNaval) == 0;
        // Handles one symbol: places it, answers the click, then marks and draws it. The last
        // argument tells whether the target is among the objects this symbol stands for, which is
        // one ship or the whole group.
        auto pass = [&](const TacticalContact& c, const WOPosition& at, bool drawnSetHoldsDesignated) {
            int x, y;
            if (!Place(c, at, x, y)) return;
            // The click may be up to 3 pixels off either way, a square of 7 by 7 pixels.
            const bool match = std::abs(clickX - x) <= 3 && std::abs(clickY - y) <= 3;
            if (hookRequest && match) {
                // A symbol that already stands for the target cannot be hooked. Other ships of the
                // target's group still can, and so can a surface group whose target is plain
                // ground. The request is used up either way.
                const bool mayHook = surface ? !(holdsDesignated && !PlainGround(designated))
                                             : (!designated || !holdsDesignated || !drawnSetHoldsDesignated);
                if (mayHook) hooked.Set(c.object);
                hookRequest = 0;
            } else if (designateRequest && match) {
                // Designating the current target again drops it. For a group drawn as one symbol,
                // c is the first member, so that is the object compared and picked.
                if (c.object && c.object == designated) {
                    if (player) player->TargetDel(0);
                    designateRequest = 0;
                } else if (!chosen) {
                    chosen = c.object;
                }
            }
            if (c.object && c.object == hooked.Get()) HookMark(s, x, y);
            // Among ships, only the target's own symbol is marked. Another group is marked for
            // holding the target anywhere in it, except a surface group whose target is plain
            // ground.
            const bool mark = oneByOne ? (c.object && c.object == designated)
                                       : holdsDesignated && !(surface && PlainGround(designated));
            if (mark) s.primitives->Symbol(s, x, y, sz + 2, ink);
            DrawContact(s, x, y, c.info, ownAltitude, false);
        };
        if (oneByOne)
            for (const TacticalContact& m : g.members) pass(m, m.position, m.object && m.object == designated);
        else
            pass(first, g.position, holdsDesignated);
    }
    Choose(chosen);
}

void TacticalPage::DrawWeapons(const DrawingSurface& s) {
    (mfd::g_weaponsInFlight ? mfd::g_weaponsInFlight : LooseWeapons)(weapons_);
    const BufferRect area{display->left, display->top, display->right, display->bottom};
    for (const TacticalWeapon& w : weapons_) {
        // A replacement list may carry other colours; those weapons are left out.
        if (w.colour != 12 && w.colour != 7) continue;
        const int ink = Ink(w.colour);
        int x, y;
        const bool visible =
            WorldToDisplay(w.position.x.Float(), w.position.y.Float(), w.position.z.Float(), float(symbolSize), x, y, true);
        // The line is drawn even when the weapon itself is off the display, so x and y are used
        // whatever WorldToDisplay answered, and clipping keeps the part that shows.
        if (w.hasTarget) {
            int tx, ty;
            WorldToDisplay(w.targetPosition.x.Float(), w.targetPosition.y.Float(), w.targetPosition.z.Float(),
                           float(symbolSize), tx, ty, false);
            s.primitives->ClippedLine(s, x, y, tx, ty, ink, area);
        }
        if (visible) s.primitives->Symbol(s, x, y, symbolSize, ink);
    }
}

void TacticalPage::DrawBattleArea(const DrawingSurface& s) {
    // Cleared first, so without a g_battleArea function nothing is drawn.
    front_.clear();
    if (mfd::g_battleArea) mfd::g_battleArea(front_);
    const BufferRect area{display->left, display->top, display->right, display->bottom};
    const int ink = Ink(5);
    for (const std::vector<WOPosition>& line : front_) {
        int px = 0, py = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            int x, y;
            // The answer is ignored and points off the display are kept, because a segment
            // crossing the edge would otherwise be lost instead of clipped.
            WorldToDisplay(line[i].x.Float(), line[i].y.Float(), line[i].z.Float(), 2.0f, x, y, false);
            // A line's first point has nothing before it; without this test separate lines would
            // not start cleanly but from (0, 0).
            if (i > 0) s.primitives->ClippedLine(s, px, py, x, y, ink, area);
            px = x, py = y;
        }
    }
}

void TacticalPage::DrawReleasePoint(const DrawingSurface& s) {
    const Avionics* a = g_Avionics;
    const WorldObject* target = g_PlayerControl ? g_PlayerControl->CurrentTarget() : nullptr;
    if (!a || !target || a->weaponSubcategory != 1) return;
    int x, y;
    const WOPosition& p = a->impactPoint;
    // An impact point off the display ends the method, so neither the DROP cue nor the circle
    // appears.
    if (!WorldToDisplay(p.x.Float(), p.y.Float(), p.z.Float(), 2.0f, x, y, true)) return;
    const int ink = Ink(12);
    s.primitives->Marker(s, x, y, symbolSize, ink);
    const float R = a->releaseRadius;
    const WOPosition t = target->Position();
    // Height is left out: the cue compares the horizontal distance with the release radius.
    const float dx = t.x.Float() - p.x.Float(), dy = t.y.Float() - p.y.Float();
    const Font* font = LabelFont();
    if (std::sqrt(dx * dx + dy * dy) < R)
        s.primitives->Text(s, "DROP", font, display->centreX - 2 * font->charWidth, display->bottom - 2 * font->charHeight,
                           ink);
    const BufferRect area{display->left, display->top, display->right, display->bottom};
    // Metres become pixels through the scope's scale: a radius of 9260 m at a range of 148160 m
    // with scopeRadius 160 gives 10 pixels.
    s.primitives->ClippedCircle(s, x, y, mfd::Trunc(R * scopeRadius * inverseRange), ink, area);
}

// Draws the single contacts and answers a request that the groups left open, then circles the
// objects of the target list.
void TacticalPage::DrawContacts(const DrawingSurface& s) {
    const Avionics* a = g_Avionics;
    PlayerControl* player = g_PlayerControl;
    const WorldObject* self = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    const WOPosition own = a ? a->ownPosition : WOPosition();
    const float reach = a && a->radarRangeMetres > 0.0f ? a->radarRangeMetres : rangeMetres;
    const int sz = symbolSize, ink = Ink(12);
    const BufferRect area{display->left, display->top, display->right, display->bottom};
    const float ownAltitude = own.z.Float();
    WorldObject* chosen = nullptr;
    (mfd::g_wingmenTargets ? mfd::g_wingmenTargets : GroupWingmenTargets)(wingmenTargets_);
    // Makes the same tests as Place at the contact's own position, with the range and the player's
    // position read once for the whole loop.
    auto place = [&](const TacticalContact& c, int& x, int& y) {
        if (c.object && c.object == self) return false;
        if (own.Distance(c.position) > reach) return false;
        return WorldToDisplay(c.position.x.Float(), c.position.y.Float(), c.position.z.Float(), float(sz + 5), x, y,
                              true);
    };
    for (const TacticalContact& c : contacts_) {
        int x, y;
        if (!place(c, x, y)) continue;
        WorldObject* designated = player ? player->CurrentTarget() : nullptr;
        const bool match = std::abs(clickX - x) <= 3 && std::abs(clickY - y) <= 3;
        if (hookRequest && match) {
            // The current target is not hooked, but the click is still used up.
            if (c.object != designated) hooked.Set(c.object);
            hookRequest = 0;
        } else if (designateRequest && match) {
            if (c.object && c.object == designated) {
                if (player) player->TargetDel(0);
                designateRequest = 0;
            } else if (!chosen) {
                chosen = c.object;
            }
        }
        if (c.object && c.object == hooked.Get()) {
            s.primitives->ClippedLine(s, x - sz - 2, y, x - 4 * sz - 2, y, ink, area);
            s.primitives->ClippedLine(s, x + sz + 2, y, x + 4 * sz + 2, y, ink, area);
            s.primitives->ClippedLine(s, x, y - sz - 2, x, y - 4 * sz - 2, ink, area);
            s.primitives->ClippedLine(s, x, y + sz + 2, x, y + 4 * sz + 2, ink, area);
        }
        if (c.object && c.object == designated) s.primitives->Symbol(s, x, y, sz + 2, ink);
        DrawContact(s, x, y, c.info, ownAltitude, false);
        // Several wingmen may share a target; the break keeps the sprite from being drawn twice on
        // one contact.
        for (WorldObject* w : wingmenTargets_)
            if (w && c.object == w) {
                DrawSprite(s, 7, x, y);
                break;
            }
    }
    // Set after the loop, so this frame's contacts are still marked by the previous target.
    if (chosen && player && designateRequest) {
        player->SetCurrentTarget(chosen);
        debug("Selected a target\n");
        designateRequest = 0;
    }
    // Read again so that a target set just above is already left out of the circles below.
    const WorldObject* designated = player ? player->CurrentTarget() : nullptr;
    for (const TacticalContact& c : targets_) {
        int x, y;
        if (!place(c, x, y) || (c.object && c.object == designated)) continue;
        s.primitives->Circle(s, x, y, sz + 1, ink);
    }
}

// Shows the three approach points while approach steering is switched on and active, otherwise the
// player's route. The approach branch returns, so the two do not appear together.
void TacticalPage::DrawRoute(const DrawingSurface& s) {
    const Avionics* a = g_Avionics;
    PlayerControl* player = g_PlayerControl;
    const int ink = Ink(5);
    const BufferRect area{display->left, display->top, display->right, display->bottom};
    if (a && player && player->SwitchOn(PlayerControl::kApproachSteering) && a->approachActive) {
        // Within 500 m of the first or second point the steering moves on.
        const int choice = player->SteeringChoice();
        if (choice == 0 || choice == 1) {
            const WOPosition& p = a->approachPoints[choice];
            const float dx = p.x.Float() - a->ownPosition.x.Float(), dy = p.y.Float() - a->ownPosition.y.Float();
            // Squares are compared, which needs no root: offsets of 300 and 300 m give 180000,
            // below 250000, and the steering moves on, while 300 and 400 m give exactly 250000 and
            // it does not.
            if (dx * dx + dy * dy < 500.0f * 500.0f) player->WaypointNext(0);
        }
        // Read again because WaypointNext may just have moved the choice; the old value could
        // light the wrong point.
        const int current = player->SteeringChoice();
        int px = 0, py = 0;
        for (int i = 0; i < 3; ++i) {
            const WOPosition& p = a->approachPoints[i];
            int x, y;
            // A point off the display still anchors its clipped lines, while DrawSprite leaves out
            // a sprite that does not fit.
            WorldToDisplay(p.x.Float(), p.y.Float(), p.z.Float(), 0.0f, x, y, false);
            if (i > 0) s.primitives->ClippedLine(s, px, py, x, y, ink, area);
            DrawSprite(s, i == current ? 11 : 10, x, y);
            px = x, py = y;
        }
        return;
    }
    // No index equals -1, so no point is lit unless PlayerRoute sets current.
    int current = -1;
    mfd::PlayerRoute(route_, current);
    int px = 0, py = 0;
    for (size_t i = 0; i < route_.size(); ++i) {
        const WOPosition& p = route_[i].position;
        int x, y;
        WorldToDisplay(p.x.Float(), p.y.Float(), p.z.Float(), 0.0f, x, y, false);
        if (i > 0) s.primitives->ClippedLine(s, px, py, x, y, ink, area);
        const int type = route_[i].type;
        // The sprites come in pairs, the current point taking the higher number: type 3 uses 14 or
        // 15, type 9 uses 12 or 13, and other types 10 or 11.
        DrawSprite(s, (type == 3 ? 14 : type == 9 ? 12 : 10) + (int(i) == current ? 1 : 0), x, y);
        px = x, py = y;
    }
}
