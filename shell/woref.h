// A reference to a world object that survives the object's death: it holds
// one reference of the world-object database, so the object's memory stays
// until the reference goes, and it reads empty once the object has left the
// database.
#pragma once

class WorldObject;

// What a reference needs of the world objects; the world-object database
// defines these.
namespace woref {
// Bit 0 of the object's state flags: still in the database.
bool IsAlive(const WorldObject& object);
// The database's reference count (WOD::AddRef, WOD::Release).
void AddRef(WorldObject& object);
void Release(WorldObject& object);
}  // namespace woref

class WORef {
public:
    WORef() = default;
    explicit WORef(WorldObject* object) { Set(object); }
    // A copy holds a reference of its own; a move hands the reference over.
    WORef(const WORef& other) { Set(other.object_); }
    WORef& operator=(const WORef& other) {
        Set(other.object_);
        return *this;
    }
    WORef(WORef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    WORef& operator=(WORef&& other) noexcept;
    ~WORef() { Clear(); }

    // Refers to the object when it is alive, else stays empty.
    void Set(WorldObject* object);
    // The object, or null once it has died (the reference is dropped then).
    WorldObject* Get() const;
    void Clear() const;

    // References that hold an object, over the whole program.
    static int LiveCount();

private:
    mutable WorldObject* object_ = nullptr;
};
