// The world-object database: the one place where world objects are made and
// destroyed. First form: the life cycle; the object-type table, creation,
// references, deferred deletion and views come with the world objects.
#pragma once

#include <cstdint>

class WorldObject;
class WODView;
struct WOInit;

class WOD {
public:
    WOD();
    ~WOD();
    WOD(const WOD&) = delete;
    WOD& operator=(const WOD&) = delete;

    // Makes no object yet: null, as for a type the table does not name.
    WorldObject* Create(uint16_t& type, int controllerIndex, uint8_t withRenderer, const WOInit& init);
    void QueueDelete(WorldObject* object);
    void DeleteQueued();
    WorldObject* AddRef(WorldObject* object) { return object; }
    void Release(WorldObject* object);
    bool AddView(WODView* view);
    bool RemoveView(WODView* view);

    // Instances alive; the first builds the shared object-type table, the
    // last frees it.
    static int UseCount();
};

// The program's database, made by the main window.
extern WOD* g_WOD;
