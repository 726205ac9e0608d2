// Views: live lists of world objects that the database keeps current. Every
// new object is offered to each registered view whose masks match it, and
// every deleted one is withdrawn, so a view never lists an object after its
// deletion. A registered view holds exactly one database reference per
// listed element; an unregistered one (filled before registration, or left
// after it) holds none, and registration takes them (Attach) or drops them
// (Detach).
#pragma once

#include <cstdint>

#include "shell/blocklist.h"
#include "shell/woflags.h"

class WOD;
class WorldObject;

class WODView {
public:
    using List = BlockList<WorldObject*, 100>;

    WODView();
    WODView(const WODView&) = delete;
    WODView& operator=(const WODView&) = delete;
    // Frees the list; owners unregister a view (WOD::RemoveView) first.
    virtual ~WODView() = default;

    // True when the view keeps the object (the database then takes one
    // reference for it).
    virtual bool Add(WorldObject* object) = 0;
    // True when the view held the object (the database then drops one).
    virtual bool Remove(WorldObject* object) = 0;
    // Registration: a reference for each element listed already; Detach
    // drops them.
    virtual void Attach(WOD* database);
    virtual void Detach(WOD* database);

    // The filter: function bits of the second byte, category and
    // subcategory bytes. A fresh view matches nothing.
    WOFlags mask;
    List objects;

    // Between WOD::AddView and WOD::RemoveView.
    bool Registered() const { return database_ != nullptr; }
    WOD* Database() const { return database_; }
    int Count() const { return objects.Count(); }
    WorldObject* At(int index) const { return objects[index]; }
    // Whether the database offers this object to the view.
    bool Matches(const WOFlags& flags) const {
        return flags.WithinFunction(mask.CategoryBits(), mask.SubCategory(), mask.Function());
    }

protected:
    // Removal by moving the last element into the gap; the last one out
    // frees the storage. False when the object is not listed.
    bool RemoveSwap(WorldObject* object);
    // Removal keeping the order of the others.
    bool RemoveOrdered(WorldObject* object);

private:
    friend class WOD;
    WOD* database_ = nullptr;
};

// The players' aircraft (objects with the player bit), here or on other
// machines.
class AllObjectsView : public WODView {
public:
    bool Add(WorldObject* object) override;
    bool Remove(WorldObject* object) override;
};

// Every object offered.
class SmallView : public WODView {
public:
    bool Add(WorldObject* object) override;
    bool Remove(WorldObject* object) override { return RemoveSwap(object); }
};

class DeletionView : public SmallView {};

// Filled by its owner only (ObjectList); the database still withdraws the
// elements it deletes.
class FilteredView : public WODView {
public:
    bool Add(WorldObject* object) override {
        (void)object;
        return false;
    }
    // Keeps the storage when the last element goes.
    bool Remove(WorldObject* object) override;
};

// The objects of one side (high nibble of the first id byte).
class GroupView : public WODView {
public:
    void SetSide(int32_t side) { this->side = side; }
    bool Add(WorldObject* object) override;
    bool Remove(WorldObject* object) override { return RemoveSwap(object); }

    int32_t side = 0;
};

// A view's list as its owner fills it; every operation keeps the database's
// reference count in step with the view's registration.
class ObjectList {
public:
    explicit ObjectList(WODView& view) : view_(view) {}

    void Append(WorldObject* object);
    void InsertFront(WorldObject* object);
    void RemoveAt(int index);
    void RemoveAtSwap(int index);
    // Drops every element (the view's Detach) and empties the list.
    void Clear();

    int Count() const { return view_.Count(); }
    WorldObject* At(int index) const { return view_.At(index); }

private:
    void Take(WorldObject* object);
    void Drop(WorldObject* object);

    WODView& view_;
};
