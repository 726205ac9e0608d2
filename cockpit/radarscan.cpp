/*
 * Rebuilds the cockpit's list of radar contacts from the player's controller. Gather empties the
 * last picture, copies the target and group lists without their null entries, then describes each
 * contact relative to the player's aircraft. The lists hold plain pointers, so a picture must be
 * gathered afresh rather than kept.
 */
#include "cockpit/radarscan.h"

#include "control/playerctl.h"
#include "shell/matrix.h"
#include "world/wobject.h"

MFDContact RadarPicture::Describe(const WorldObject& object, const WorldObject* player) {
    MFDContact c;
    c.flags = object.Flags();
    const WOGroup* group = object.Group();
    // Two objects without a group do not count as sharing one.
    c.ownGroup = player && group && group == player->Group();
    c.side = object.Side();
    Vectort<float> v;
    if (const WOOrient* orient = object.Orient()) v = orient->GetVelocity();
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        // Objects that keep only a speed move along their nose.
        const float speed = object.Speed();
        if (speed != 0.0f) {
            Mat3x3 m;
            object.GetOrientation(m);
            // Row 0 is the nose direction, so a speed of 200 gives a vector 200 long along it.
            v = m.Row(0) * speed;
        }
    }
    c.vx = v.x, c.vy = v.y, c.vz = v.z;
    c.altitude = object.Position().z.Float();
    return c;
}

void RadarPicture::Gather(const PlayerControl* player) {
    contacts_.clear();
    targets_.clear();
    groups_.clear();
    surfaceGroups_.clear();
    target_ = -1;
    if (!player) return;
    for (int i = 0; i < player->TargetListCount(); ++i)
        if (const WorldObject* o = player->TargetAt(i)) targets_.push_back(o);
    for (int i = 0; i < player->OtherGroupCount(); ++i)
        if (const WOGroup* g = player->OtherGroup(i)) groups_.push_back(g);
    for (int i = 0; i < player->HostileGroupCount(); ++i)
        if (const WOGroup* g = player->HostileGroup(i)) surfaceGroups_.push_back(g);
    const WorldObject* owner = player->Owner();
    const WorldObject* current = player->CurrentTargetObject();
    auto add = [&](const WorldObject* o, bool air) {
        RadarContact r;
        r.object = o;
        r.position = o->Position();
        r.contact = Describe(*o, owner);
        r.air = air;
        r.target = o == current;
        // Read before the push, so the count is the index this entry is about to get.
        if (r.target) target_ = Count();
        contacts_.push_back(r);
    };
    for (int i = 0; i < player->ContactCount(); ++i) {
        const WorldObject* o = player->Contact(i);
        if (!o) continue;
        bool air = false;
        for (int j = 0; j < player->AirContactCount() && !air; ++j) air = player->AirContact(j) == o;
        add(o, air);
    }
    // A kept target the radar no longer sees is still shown.
    if (current && target_ < 0) add(current, current->IsA(WOFlags::kAircraft));
}
