/*
 * Works out a camera's position and orientation for each frame from a view type, up to two world
 * objects and three angles. A caller fills the requested fields and then calls SetView, which
 * switches the cockpit displays at once and marks the view changed. The next Update copies the
 * request into the working fields through HandOver; later ones just refresh the objects'
 * positions. Update then runs the routine for the type, which builds the camera from the working
 * fields. The rows of an orientation are the camera's forward, side and down axes, and object
 * positions are raw 24.8 fixed point.
 */
#include "render/view.h"

#include <cmath>
#include <cstdlib>

#include "render/renderobj.h"
#include "render/rendpit.h"
#include "render/rendvc.h"
#include "shell/belowterr.h"
#include "shell/orient.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

// Requests hold degrees and the working fields radians; HandOver converts, so 90 becomes about
// 1.5708.
constexpr float kDegrees = 0.017453293f;
// cos 5 degrees, and cos 1 degree.
constexpr double kNearVertical = 0.9961946980917455;
constexpr double kPairVertical = 0.9998476951563912;
constexpr Vectort<float> kDown{0.0f, 0.0f, -1.0f};

Vectort<float> Cross(const Vectort<float>& a, const Vectort<float>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

WorldObject* PlayerObject() { return g_ObjectManager ? g_ObjectManager->Player() : nullptr; }

// Raw fixed point of a value in units, rounded half away from zero.
int32_t RawOf(double units) { return static_cast<int32_t>(std::lround(units * 256.0)); }

Vectort<double> Units(const Vectort<Fint>& p) { return p.ToDouble(); }

// A frame with rows f, s := normalize(f x h), s x f.
Mat3x3 FrameAlong(const Vectort<float>& f, const Vectort<float>& h) {
    // f must have unit length and h must not be parallel to it, or the cross product vanishes and
    // there is no side axis; callers swap h near the vertical for this reason. With f = (1, 0, 0)
    // and h = kDown the rows are (1, 0, 0), (0, 1, 0), (0, 0, -1).
    Mat3x3 m;
    const Vectort<float> s = Cross(f, h).Normalized();
    m.SetRows(f, s, Cross(s, f));
    return m;
}

}  // namespace

View::View() {
    Reset();
    for (WORef& ref : workingObjects) ref.Clear();
    for (Vectort<Fint>& p : workingPositions) p = {};
}

// Lets go of the objects in both sets but leaves the type, the angles and the last working
// positions as they are.
void View::Release() {
    for (WORef& ref : workingObjects) ref.Set(nullptr);
    for (WORef& ref : requestedObjects) ref.Set(nullptr);
}

// Clears the request and cancels a change not yet taken over. The working fields, type and mode
// stay, so a running view goes on, except that the eye offset has no working copy and stops
// counting at once.
void View::Reset() {
    for (WORef& ref : requestedObjects) ref.Set(nullptr);
    requestedCount = 0;
    for (float& a : requestedAngles) a = 0.0f;
    requestedDistance = requestedConeAngle = minimumDistance = 0.0f;
    requestedTrailing = false;
    changed = false;
    eyeOffsetSet = false;
}

// An offset with all three components strictly within 0.001 of zero counts as none, and Eye skips
// it. It takes effect at the next Update without a SetView.
void View::SetEyeOffset(const Vectort<float>& offset) {
    eyeOffset = offset;
    auto small = [](float v) { return v > -0.001f && v < 0.001f; };
    eyeOffsetSet = !(small(offset.x) && small(offset.y) && small(offset.z));
}

// Fill the requested objects and angles first: the choice of panel below reads them.
void View::SetView(int32_t newType, int32_t kind, int32_t newMode) {
    changed = true;
    type = newType;
    // Taken before mode is overwritten at the end, so that leaving the virtual cockpit can hide
    // it.
    const bool wasVirtual = mode == kVirtualCockpit;
    if (newType == kAttached || newType == kLocked) {
        if (newMode == kVirtualCockpit) {
            if (pit_) pit_->SelectPanel(PitRenderer::kNoPanel);
            if (virtualCockpit_) virtualCockpit_->SetShown(true);
        } else {
            if (wasVirtual && virtualCockpit_) virtualCockpit_->SetShown(false);
            WorldObject* player = PlayerObject();
            // A panel is picked from the angles just when the player's object was requested by
            // name. An empty request gets no panel here, although HandOver later puts the player
            // in its place.
            if (kind == 0 && player && requestedObjects[0].Get() == player) {
                if (pit_) pit_->SelectPanelForView(requestedAngles[1], requestedAngles[2]);
            } else if (pit_) {
                pit_->SelectPanel(PitRenderer::kNoPanel);
            }
        }
    } else if (newType >= kChase && newType <= kPair && kind != 0) {
        // With kind 0 this branch is skipped: the displays stay as they were, while the new mode
        // is still stored.
        if (wasVirtual && virtualCockpit_) virtualCockpit_->SetShown(false);
        if (pit_) pit_->SelectPanel(newMode == kOutside ? PitRenderer::kFullScreen : PitRenderer::kNoPanel);
    }
    mode = newMode;
}

void View::HandOver() {
    // The old objects go back to being shown by range before the new ones are forced visible. In
    // the other order, an object in both sets would lose its forced visibility.
    for (WORef& ref : workingObjects) {
        if (WorldObject* object = ref.Get())
            if (RenderObject* r = object->Renderer()) r->SetVisibilityMode(RenderObject::kShownByRange, true);
        ref.Set(nullptr);
    }
    const bool inside = type == kAttached || type == kLocked;
    workingCount = (type == kPair || type == kLocked) ? 2 : 1;
    WorldObject* base = requestedObjects[0].Get();
    // The player stands in when no object was asked for. If requestedCount says one was and it has
    // since gone, the slot stays empty.
    if (!base && inside && requestedCount == 0) base = PlayerObject();
    workingObjects[0].Set(base);
    if (workingCount == 2) workingObjects[1].Set(requestedObjects[1].Get());
    for (int i = 0; i < 3; ++i) {
        WorldObject* object = i < workingCount ? workingObjects[i].Get() : nullptr;
        if (!object) {
            // A slot without an object, or past workingCount, takes its fixed position, so a view
            // can also be aimed at a plain point.
            workingPositions[i] = fixedPositions[i];
            continue;
        }
        workingPositions[i] = object->Position();
        if (RenderObject* r = object->Renderer()) {
            // The object the camera sits in is made inactive; the others are made active.
            r->SetActive(!(i == 0 && inside));
            r->SetVisibilityMode(RenderObject::kAlwaysShown, true);
        }
    }
    for (int i = 0; i < 3; ++i) workingAngles[i] = requestedAngles[i] * kDegrees;
    workingDistance = requestedDistance;
    coneAngle = requestedConeAngle * kDegrees;
    coneCosine = std::cos(coneAngle);
    trailing = requestedTrailing;
}

void View::RefreshPositions() {
    // A view of "the player" follows whichever object is the player now
    // (made after the view was set, or the ejection seat or death view).
    if ((type == kAttached || type == kLocked) && requestedCount == 0 && !requestedObjects[0].Get()) {
        WorldObject* player = PlayerObject();
        if (player && workingObjects[0].Get() != player) {
            if (WorldObject* old = workingObjects[0].Get())
                if (RenderObject* r = old->Renderer()) r->SetVisibilityMode(RenderObject::kShownByRange, true);
            workingObjects[0].Set(player);
            if (RenderObject* r = player->Renderer()) {
                r->SetActive(false);
                r->SetVisibilityMode(RenderObject::kAlwaysShown, true);
            }
        }
    }
    // An object that has gone leaves its last position here, so the camera stays where it was
    // instead of jumping.
    for (int i = 0; i < workingCount && i < 3; ++i)
        if (WorldObject* object = workingObjects[i].Get()) workingPositions[i] = object->Position();
}

// Without a base object, or with one that has no orientation, this gives the default-constructed
// matrix.
Mat3x3 View::BaseMatrix() const {
    Mat3x3 m;
    if (WorldObject* base = workingObjects[0].Get())
        if (const WOOrient* frame = base->Orient()) frame->GetMatrix(m);
    return m;
}

Vectort<double> View::Eye(const Mat3x3& frame) const {
    Vectort<double> eye = Units(workingPositions[0]);
    if (eyeOffsetSet) {
        for (int axis = 0; axis < 3; ++axis) {
            // The offset runs along the frame's own axes: if row 0 is (0, 1, 0), an offset.x of 2
            // moves the eye 2 units along world y.
            const float k = axis == 0 ? eyeOffset.x : axis == 1 ? eyeOffset.y : eyeOffset.z;
            eye.x += double(frame.m[axis][0]) * k;
            eye.y += double(frame.m[axis][1]) * k;
            eye.z += double(frame.m[axis][2]) * k;
        }
    }
    return eye;
}

void View::TurnByAngles(Mat3x3& m) const {
    // The order matters: heading first, then pitch, then roll, each about the axes the earlier
    // turns left.
    if (workingAngles[2] != 0.0f) m.PreRotateZ(workingAngles[2]);
    if (workingAngles[1] != 0.0f) m.PreRotateY(workingAngles[1]);
    if (workingAngles[0] != 0.0f) m.PreRotateX(workingAngles[0]);
}

void View::Update() {
    if (type == kNone) return;
    // Kept because changed is cleared before UpdateChase needs to know whether this is the view's
    // first frame.
    const bool first = changed;
    if (changed) {
        HandOver();
        changed = false;
    } else {
        RefreshPositions();
    }
    switch (type) {
        case kAttached: UpdateAttached(); break;
        case kChase: UpdateChase(first); break;
        case kAbove: UpdateAbove(); break;
        case kPair: UpdatePair(); break;
        case kLocked: UpdateLocked(); break;
        default: break;
    }
    // Copied after the type's routine, since UpdateLocked replaces two of the working angles with
    // the ones it computed.
    for (int i = 0; i < 3; ++i) appliedAngles[i] = workingAngles[i];
}

void View::UpdateAttached() {
    Mat3x3 m = BaseMatrix();
    // Taken before the turn, so the eye stays fixed in the object while the line of sight swings.
    const Vectort<double> eye = Eye(m);
    TurnByAngles(m);
    position[0] = eye.x, position[1] = eye.y, position[2] = eye.z;
    orientation = m;
}

void View::UpdateChase(bool first) {
    // The frame is a member so that the last orientation is still there to chase with once the
    // object has gone.
    if (WorldObject* base = workingObjects[0].Get())
        if (const WOOrient* frame = base->Orient()) frame->GetMatrix(chaseFrame_);
    Mat3x3 m = chaseFrame_;
    TurnByAngles(m);
    const Vectort<float> forward = m.Row(0);
    const Vectort<float> previous = orientation.Row(0);
    Vectort<float> d = forward;
    Mat3x3 candidate = m;
    bool keep = false;
    if (trailing) {
        const float c = forward.Dot(previous);
        // While the old line of sight is within the cone around the object's forward axis, the
        // camera keeps it. Outside, it is brought to the cone's edge: with a 10 degree cone and an
        // old direction 30 degrees off, the new one ends 10 degrees off. The first frame may not
        // keep it, as the old direction belongs to another view.
        if (c > coneCosine && !first) {
            d = previous;
            keep = true;
        } else {
            Vectort<float> a = Cross(forward, previous);
            if (c < -kNearVertical) {
                // Nearly opposite directions give a cross product too short for a steady axis, so
                // the side axis is used.
                a = m.Row(1);
            } else if (a.Dot(a) < 1e-12f) {
                // Looking along the object already (the usual switch from
                // the cockpit view) or never looked: nothing to turn toward.
                a = {};
            } else {
                a = a.Normalized();
            }
            if (a.Dot(a) != 0.0f) {  // else d stays the object's forward axis
                Mat3x3 turned;
                turned.SetRows(forward, Cross(forward, a), a);
                turned.PreRotateZ(-coneAngle);
                d = turned.Row(0);
            }
        }
        // Within 5 degrees of the vertical, the last frame's down axis replaces the world's, which
        // keeps the roll steady.
        const Vectort<float> h = std::fabs(d.z) > kNearVertical ? orientation.Row(2) : kDown;
        candidate = keep ? orientation : FrameAlong(d, h);
    }
    const Vectort<Fint>& target = workingPositions[0];
    // The camera stands behind the target along d: a distance of 100 with d = (1, 0, 0) takes
    // 25600 from the raw x.
    const WOPosition from = WOPosition::FromRaw(target.x.Raw() - RawOf(double(d.x) * workingDistance),
                                                target.y.Raw() - RawOf(double(d.y) * workingDistance),
                                                target.z.Raw() - RawOf(double(d.z) * workingDistance));
    const WOPosition at(target);
    Mat3x3 aimed = orientation;
    // A camera lifted off the ground has already been aimed at the object again; otherwise the
    // candidate holds.
    if (!PlaceCamera(position, aimed, from, &at)) aimed = candidate;
    orientation = aimed;
}

void View::UpdateAbove() {
    const Mat3x3 base = BaseMatrix();
    // The object's backward axis becomes the picture's down, so its nose points up the screen. Row
    // 0 = (1, 0, 0) gives the camera rows (0, 0, -1), (0, 1, 0), (-1, 0, 0).
    Vectort<float> f = -base.Row(0);
    // An object pointing almost straight up or down has no usable heading, so its row 2 gives the
    // direction instead.
    if (std::fabs(f.Dot(kDown)) > kNearVertical) f = base.Row(2);
    const Vectort<float> s = Cross(kDown, f).Normalized();
    orientation.SetRows(kDown, s, Cross(s, kDown));
    const Vectort<double> at = Units(workingPositions[0]);
    position[0] = at.x, position[1] = at.y, position[2] = at.z + workingDistance;
}

void View::UpdatePair() {
    const Vectort<Fint>& a = workingPositions[0];
    const Vectort<Fint>& b = workingPositions[1];
    // Halving the difference, not the sum, keeps large coordinates of the same sign from
    // overflowing.
    const int32_t mid[3] = {b.x.Raw() + (a.x.Raw() - b.x.Raw()) / 2, b.y.Raw() + (a.y.Raw() - b.y.Raw()) / 2,
                            b.z.Raw() + (a.z.Raw() - b.z.Raw()) / 2};
    const Vectort<double> ad = Units(a), bd = Units(b);
    const Vectort<double> v = ad - bd;
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Two objects at the same point define no line, so the camera stays as it was.
    if (length < 0.0001) return;
    const Vectort<float> u{float(v.x / length), float(v.y / length), float(v.z / length)};
    const Vectort<float> h = std::fabs(u.z) > kPairVertical ? Vectort<float>{0.0f, 1.0f, 0.0f} : kDown;
    Mat3x3 r = FrameAlong(u, h);
    if (std::getenv("VEXSIDECAMERA"))
        r.PreRotateZ(0.1745329);
    else
        r.PreRotateY(0.1745329);
    // The factor is the cosine of the 10 degree turn. It puts p half the objects' separation from
    // a, 20 degrees off the line through both: for a length of 100, p is about (97, 17) from the
    // midpoint and a is (50, 0), leaving (47, 17). The camera thus stands beyond a, with b visible
    // past it.
    const double reach = length * 0.9848077;
    const Vectort<float> r0 = r.Row(0);
    const double p[3] = {mid[0] / 256.0 + r0.x * reach, mid[1] / 256.0 + r0.y * reach, mid[2] / 256.0 + r0.z * reach};
    Vectort<double> toward{p[0] - ad.x, p[1] - ad.y, p[2] - ad.z};
    const double t = std::sqrt(toward.Dot(toward));
    if (t > 0.0) toward = toward * (1.0 / t);
    const WOPosition from = WOPosition::FromRaw(a.x.Raw() + RawOf(toward.x * workingDistance),
                                                a.y.Raw() + RawOf(toward.y * workingDistance),
                                                a.z.Raw() + RawOf(toward.z * workingDistance));
    Mat3x3 candidate;
    // Looks back along the turned axis; negating two rows together keeps the handedness and leaves
    // down unchanged.
    candidate.SetRows(-r.Row(0), -r.Row(1), r.Row(2));
    Mat3x3 unused = orientation;
    if (!PlaceCamera(position, unused, from, nullptr)) orientation = candidate;
}

void View::UpdateLocked() {
    Mat3x3 m = BaseMatrix();
    const Vectort<double> eye = Eye(m);
    const WOPosition at(workingPositions[1]);
    const WOPosition eyeAt(Vectort<Fint>(Fint(eye.x), Fint(eye.y), Fint(eye.z)));
    // The target in the frame m at the eye.
    auto local = [&](const Mat3x3& frame) {
        WOMatrixOrient orient(const_cast<WOPosition*>(&eyeAt));
        orient.SetMatrix(frame);
        Vectort<Fint> out;
        orient.WorldToLocal(out, at);
        return out.ToFloat();
    };
    float azimuth = VectorHeading(local(m));
    // The heading turn has to come before the pitch is measured, because the second call of local
    // works in the turned frame.
    m.PreRotateZ(azimuth);
    float elevation = VectorPitch(local(m));
    if (mode == kVirtualCockpit) {
        // In the virtual cockpit the view does not drop below level. The wrap changes just the
        // stored heading, -90 degrees becoming 270, as m has already been turned.
        if (elevation < 0.0f) elevation = 0.0f;
        while (azimuth < 0.0f) azimuth += float(2.0 * M_PI);
    }
    m.PreRotateY(elevation);
    position[0] = eye.x, position[1] = eye.y, position[2] = eye.z;
    orientation = m;
    // Written back so that appliedAngles reports where the lock is pointing.
    workingAngles[2] = azimuth;
    workingAngles[1] = elevation;
}

// Returns true when the camera had to be lifted. The test point lies kTerrainClearance under the
// wanted place, so a camera above ground but closer than that is lifted too, to the ground height
// plus the clearance. With at null, aimed is left untouched.
bool View::PlaceCamera(double (&out)[3], Mat3x3& aimed, const WOPosition& from, const WOPosition* at) {
    WOPosition low = from;
    low.z = Fint::FromRaw(from.z.Raw() - kTerrainClearance);
    Fint ground;
    if (!AtOrBelowTerrain(low, ground)) {
        out[0] = from.x.Double(), out[1] = from.y.Double(), out[2] = from.z.Double();
        return false;
    }
    WOPosition raised = from;
    raised.z = Fint::FromRaw(ground.Raw() + kTerrainClearance);
    out[0] = raised.x.Double(), out[1] = raised.y.Double(), out[2] = raised.z.Double();
    if (at) {
        // Aimed from the lifted position, since the old direction would no longer pass through the
        // target.
        const Vectort<double> d = Units(*at) - Units(raised);
        const Vectort<float> f = Vectort<float>(float(d.x), float(d.y), float(d.z)).Normalized();
        // Straight above or below the object the down axis gives no side.
        aimed = FrameAlong(f, std::fabs(f.z) > kPairVertical ? Vectort<float>{0.0f, 1.0f, 0.0f} : kDown);
    }
    return true;
}
