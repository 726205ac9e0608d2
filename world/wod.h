// The world-object database: the one place where world objects are made and
// destroyed. It reads the object-type table of wodtable.nob (README.md
// beside this file), makes an object with its controller and renderer in one
// block, counts references so a deleted object's memory stays while anyone
// holds it, defers deletion to the end of the frame and keeps the registered
// views current.
#pragma once

#include <cstddef>
#include <cstdint>

#include "control/controlo.h"
#include "platform/addr32.h"
#include "render/renderobj.h"
#include "shell/blocklist.h"
#include "world/wobject.h"

class WODView;
class WOInit;

// One record of resource 2001 (32 bytes); the list ends with type 0xFFFF.
// The names are relocated references to zero-terminated export names; 0 or
// an empty name is none.
struct WODTableRecord {
    static constexpr uint16_t kEnd = 0xFFFF;
    static constexpr int kNames = 7;  // object, renderer, controllers 0-4

    uint16_t type;
    uint16_t unused;
    Addr32<char> names[kNames];
};
static_assert(sizeof(WODTableRecord) == 32);

// What the type table knows of one object type.
struct WODTypeEntry {
    static constexpr int kControllers = 5;

    ObjectFactory object = nullptr;
    RendererFactory renderer = nullptr;
    ControllerFactory controllers[kControllers] = {};
    // Sizes reported by the factories, same order; 0 where there is none.
    uint16_t sizes[2 + kControllers] = {};
};

class WOD {
public:
    static constexpr int kTableResource = 2001;
    static constexpr const char* kTableArchive = "wodtable.nob";
    static constexpr int kControllers = WODTypeEntry::kControllers;

    // The first instance builds the shared type table (a missing or
    // malformed wodtable.nob ends the program) and every one loads the
    // property database.
    WOD();
    ~WOD();
    WOD(const WOD&) = delete;
    WOD& operator=(const WOD&) = delete;

    // A type without an object factory ends the program. controllerIndex is
    // -1 (none) or 0-4; the renderer is made when asked and the type has one.
    WorldObject* Create(uint16_t& type, int controllerIndex, uint8_t withRenderer, WOInit* init);
    void QueueDelete(WorldObject* object);
    // Removes, withdraws and releases the queued objects, also those queued
    // while the pass runs.
    void DeleteQueued();
    // References live in the objects, so any database (or none) counts them.
    static WorldObject* AddRef(WorldObject* object);
    // At 0 the object, its controller and renderer are destroyed in place
    // and the block is freed.
    static void Release(WorldObject* object);
    bool AddView(WODView* view);
    bool RemoveView(WODView* view);
    void OfferToViews(WorldObject* object);
    void WithdrawFromViews(WorldObject* object);

    int QueuedCount() const { return queue_.Count(); }
    // Objects made and not yet deleted, over every database.
    static int ObjectCount();
    int ViewCount() const { return views_.Count(); }

    // Instances alive; the first builds the shared object-type table, the
    // last frees it.
    static int UseCount();
    // The type table: one more than the highest type read, and its room.
    static int TypeCount();
    static int TypeCapacity();
    // The entry of a type; null beyond the table.
    static const WODTypeEntry* TypeEntry(int type);

    // Reads a table resource of size bytes into the type table. False, with
    // the reason, when a record or a name lies outside the resource or the
    // list has no end; the table keeps what was read before the fault.
    static bool ReadTable(void* data, size_t size, const char** error);
    static void FreeTable();

private:
    static void BuildTable();

    bool logging_;  // the WOD switch: queuing and deletion lines
    BlockList<WODView*, 10> views_;
    // Grows in large steps: a mission's end queues every object at once, and
    // a step of 10 would copy the queue a thousand times for 10,000.
    BlockList<WorldObject*, 1000> queue_;
};

// The program's database, made by the main window.
extern WOD* g_WOD;
