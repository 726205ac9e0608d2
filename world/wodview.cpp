/*
 * Fills and empties the views' lists and keeps reference counts in step with them. A view's own
 * Add and Remove leave the counts alone and only report the outcome; Attach and Detach count the
 * whole list at once, while ObjectList counts element by element as long as the view is
 * registered.
 */
#include "world/wodview.h"

#include <algorithm>
#include <iterator>

#include "world/wobject.h"
#include "world/wod.h"
#include "world/woseam.h"

namespace {

// From the back: the objects that die soonest (weapons, effects) are the
// ones made last.
int IndexOf(const WODView::List& list, const WorldObject* object) {
    // base() points one past the match, hence the final - 1: a match at index 3 gives begin + 4,
    // so 4 - 1 = 3. Without a match base() is begin and the result is -1.
    const auto at = std::find(std::make_reverse_iterator(list.end()), std::make_reverse_iterator(list.begin()), object);
    return static_cast<int>(at.base() - list.begin()) - 1;
}

}  // namespace

WODView::WODView() : mask(WOFlags::FromBytes(WOFlags::kLocal | WOFlags::kOnGround, 9, 0, 0)) {}

void WODView::Attach(WOD* database) {
    (void)database;
    for (WorldObject* object : objects) WOD::AddRef(object);
}

void WODView::Detach(WOD* database) {
    (void)database;
    for (WorldObject* object : objects) WOD::Release(object);
}

bool WODView::RemoveSwap(WorldObject* object) {
    const int index = IndexOf(objects, object);
    if (index < 0) return false;
    objects.RemoveAtSwap(index);
    return true;
}

bool WODView::RemoveOrdered(WorldObject* object) {
    const int index = IndexOf(objects, object);
    if (index < 0) return false;
    objects.RemoveRange(index, index);
    return true;
}

bool AllObjectsView::Add(WorldObject* object) {
    if (!object->IsPlayer()) return false;
    objects.Append(object);
    if (object->IsLocal()) woseam::SetLocalPlayer(object);
    return true;
}

bool AllObjectsView::Remove(WorldObject* object) {
    if (!RemoveOrdered(object)) return false;
    woseam::ResetActivityMap();
    return true;
}

bool SmallView::Add(WorldObject* object) {
    objects.Append(object);
    return true;
}

bool FilteredView::Remove(WorldObject* object) { return RemoveSwap(object); }

bool GroupView::Add(WorldObject* object) {
    if (object->Side() != side) return false;
    objects.Append(object);
    return true;
}

void ObjectList::Take(WorldObject* object) {
    // An element listed before registration gets its reference from Attach; taking one here too
    // would count it twice.
    if (view_.Registered()) WOD::AddRef(object);
}

void ObjectList::Drop(WorldObject* object) {
    if (view_.Registered()) WOD::Release(object);
}

void ObjectList::Append(WorldObject* object) {
    view_.objects.Append(object);
    Take(object);
}

void ObjectList::InsertFront(WorldObject* object) {
    WODView::List& list = view_.objects;
    list.Append(object);
    // The append only makes room. Shifting from the back copies each element before it is
    // overwritten: [a, b, x] becomes [a, a, b], then [x, a, b].
    for (int i = list.Count() - 1; i > 0; --i) list[i] = list[i - 1];
    list[0] = object;
    Take(object);
}

// The element leaves the list before its reference goes, so the list never
// names a freed object.
void ObjectList::RemoveAt(int index) {
    WorldObject* object = view_.objects[index];
    view_.objects.RemoveRange(index, index);
    Drop(object);
}

void ObjectList::RemoveAtSwap(int index) {
    WorldObject* object = view_.objects[index];
    view_.objects.RemoveAtSwap(index);
    Drop(object);
}

void ObjectList::Clear() {
    // Detach walks the list to release its elements, so it must run before the list is emptied.
    if (view_.Registered()) view_.Detach(view_.Database());
    view_.objects.Clear();
}
