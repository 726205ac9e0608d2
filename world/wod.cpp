/*
 * Keeps the table that maps each object type to its factories, and makes, counts and frees the
 * objects built from it. The table is shared: the first database reads it from a resource and the
 * last one frees it. Create builds an object with its controller and renderer in one block and
 * offers it to the views. QueueDelete only marks and lists an object, and DeleteQueued later takes
 * it out of the world and the views. The memory goes when the last reference is released, which
 * may be later still.
 */
#include "world/wod.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "control/aigair.h"
#include "control/aigforce.h"
#include "control/aiggnd.h"
#include "control/aigsens.h"
#include "control/aiweapon.h"
#include "control/ballistic.h"
#include "control/eject.h"
#include "control/spirit.h"
#include "control/static.h"
#include "net/predict.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "shell/restype.h"
#include "shell/woref.h"
#include "world/aircoef.h"
#include "world/aircraft.h"
#include "world/effect.h"
#include "world/factory.h"
#include "world/ground.h"
#include "world/passive.h"
#include "world/ship.h"
#include "world/weapon.h"
#include "world/wodview.h"

WOD* g_WOD = nullptr;

namespace {

// The factories the program's own libraries export, named here so that every
// program with a database keeps them for the table to find by name. Each
// library's factories join the list as they arrive.
[[gnu::used]] const ControllerFactory kLinkedControllers[] = {&Create_Static,           &Create_BallisticControl,
                                                              &Create_AIWeapon,         &Create_AIGroundForce,
                                                              &Create_AIGroundToGround, &Create_AIGroundToAir,
                                                              &Create_AIGroundSensor,   &Create_Ejector,
                                                              &Create_SpiritControl,    &Create_PredictorBase,
                                                              &Create_AirPredictor,     &Create_ShipPredictor,
                                                              &Create_GroundPredictor,  &Create_WeaponPredictor};
[[gnu::used]] const ObjectFactory kLinkedObjects[] = {
    &Create_Effect,         &Create_PassiveObject, &Create_AirfieldObject,    &Create_Weapon,        &Create_Ship,
    &Create_EjectionObject, &Create_GroundForce,   &Create_NonPlayerAircraft, &Create_PlayerAircraft};

int g_useCount = 0;
int g_objectCount = 0;  // in a database: made, not yet deleted
// Indexed by object type; grows in steps of 500 entries.
BlockList<WODTypeEntry, 500> g_table;

// Each part of a creation block starts on the strictest alignment.
constexpr size_t kAlign = alignof(std::max_align_t);
// Rounds up to a multiple of kAlign: with an alignment of 16, 40 becomes 48 and 48 stays 48.
constexpr size_t Aligned(size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }

const char* TypeName(uint16_t type) {
    PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* p = properties ? properties->Get(type) : nullptr;
    return p ? p->shortName : "?";
}

// The name a record's reference points to, checked to lie, with its end,
// inside the resource; "" for none, null when it does not.
const char* NameIn(const Addr32<char>& reference, const char* data, size_t size) {
    if (reference.isNull()) return "";
    // Compared as numbers: the word may name any address at all.
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t word = reference.word();
    // The test against start comes before the subtraction, which would otherwise wrap round to a
    // huge offset. The search for the terminator is limited to the bytes left after the name's
    // start, so it cannot run off the resource.
    if (reference.isResourceId() || word < start || word - start >= size) return nullptr;
    const char* name = data + (word - start);
    return std::memchr(name, '\0', size - (word - start)) ? name : nullptr;
}

// Resolves one factory name and asks the factory for its size; a name no
// export answers, or a size a block cannot hold, leaves the slot empty.
template <class Factory, class Ask>
Factory Resolve(uint16_t type, FactoryKind kind, const char* name, uint16_t* size, Ask ask) {
    *size = 0;
    // An empty name means the type has no such part, which is no error and is not reported.
    if (!*name) return nullptr;
    std::string copy(name);  // the lookup cuts a trailing "_" in place
    FARPROC found = FindProgramFunction(copy.data());
    if (!found) {
        debug("ERROR: object type %d: no export answers the factory name %s\n", type, name);
        return nullptr;
    }
    // The kind is checked before the cast and the call, because calling an export through the
    // wrong signature would be undefined. The copy is used, as it holds the name in the form the
    // lookup left it.
    if (!IsFactoryOfKind(copy.c_str(), kind)) {
        debug("ERROR: object type %d: %s is not a %s factory\n", type, name, FactoryKindName(kind));
        return nullptr;
    }
    auto factory = reinterpret_cast<Factory>(found);
    int reported = 0;
    ask(factory, &reported);
    // Sizes are kept in 16 bits, so a larger one would be cut off and Create would allocate too
    // small a block.
    if (reported <= 0 || reported > 0xFFFF) {
        debug("ERROR: object type %d: factory %s reports size %d\n", type, name, reported);
        return nullptr;
    }
    *size = static_cast<uint16_t>(reported);
    return factory;
}

// The three parts were built in place in one block, so each destructor is called by hand and the
// memory is freed once at the end. The object goes last because it holds the pointers to the other
// two. The block comes in as an argument since block_ cannot be read after the object's
// destructor.
void Destroy(WorldObject* object, void* block) {
    if (RenderObject* renderer = object->Renderer()) renderer->~RenderObject();
    if (ControlObject* controller = object->Controller()) controller->~ControlObject();
    object->~WorldObject();
    ::operator delete(block);
}

}  // namespace

// This asks whether the object is still in the database, not whether its status is alive: a wreck
// that stays in the world passes, although WorldObject::IsAlive is false for it.
bool woref::IsAlive(const WorldObject& object) { return object.InDatabase(); }
void woref::AddRef(WorldObject& object) { WOD::AddRef(&object); }
void woref::Release(WorldObject& object) { WOD::Release(&object); }

// Logging is switched on by the mere presence of the environment variable WOD, whatever its value.
WOD::WOD() : logging_(std::getenv("WOD") != nullptr) {
    const bool first = g_useCount++ == 0;
    if (first) BuildTable();
    PropertyManager::Load();
    if (first) aircoef::Load();
}

WOD::~WOD() {
    if (--g_useCount == 0) {
        FreeTable();
        aircoef::Forget();
        PropertyManager::Release();
    }
}

int WOD::UseCount() { return g_useCount; }
int WOD::ObjectCount() { return g_objectCount; }
int WOD::TypeCount() { return g_table.Count(); }
int WOD::TypeCapacity() { return g_table.Capacity(); }

const WODTypeEntry* WOD::TypeEntry(int type) {
    return type >= 0 && type < g_table.Count() ? &g_table[type] : nullptr;
}

void WOD::BuildTable() {
    const char* found = FileSettings::Find(kTableArchive, false);
    if (!found || ResAdd(found, 1) < 0) debugFatal("Could not add resource data file: %s\n", kTableArchive);
    const std::string path = found;
    void* data = ResLoad(kTableResource);
    if (!data) debugFatal("%s: resource %d is missing\n", kTableArchive, kTableResource);
    const char* error = nullptr;
    if (!ReadTable(data, static_cast<size_t>(ResSize(kTableResource)), &error))
        debugFatal("%s: resource %d is malformed: %s\n", kTableArchive, kTableResource, error);
    // The resource can go now because the table holds factory addresses and sizes, and none of the
    // names that were read from it.
    ResFree(data);
    ResRemove(path.c_str());
    debug("STATUS: WOD: object-type table of %d entries (room for %d)\n", TypeCount(), TypeCapacity());
}

// Walks fixed-size records until one whose type is the end mark. On failure the entries stored
// from earlier records stay in the table; BuildTable treats that as fatal.
bool WOD::ReadTable(void* data, size_t size, const char** error) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t at = 0;; at += sizeof(WODTableRecord)) {
        uint16_t type = 0;
        // The size is tested first because the unsigned subtraction would wrap for a resource
        // shorter than a type. The end mark needs only its own two bytes, so the full record
        // length is checked after it.
        if (size < sizeof type || at > size - sizeof type) {
            *error = "the record list has no end";
            return false;
        }
        std::memcpy(&type, bytes + at, sizeof type);
        if (type == WODTableRecord::kEnd) return true;
        if (at + sizeof(WODTableRecord) > size) {
            *error = "a record runs past the end of the resource";
            return false;
        }
        const auto* record = reinterpret_cast<const WODTableRecord*>(bytes + at);
        const char* names[WODTableRecord::kNames];
        for (int i = 0; i < WODTableRecord::kNames; ++i) {
            names[i] = NameIn(record->names[i], bytes, size);
            if (!names[i]) {
                *error = "a name reference lies outside the resource";
                return false;
            }
        }
        WODTypeEntry entry;
        // Asked with a size pointer and null memory, a factory reports its size and builds
        // nothing. Names and sizes share one order: object, renderer, then the controllers.
        entry.object = Resolve<ObjectFactory>(type, FactoryKind::kObject, names[0], &entry.sizes[0],
                                              [&](ObjectFactory f, int* out) {
            f(type, out, nullptr, nullptr, nullptr, nullptr);
        });
        entry.renderer = Resolve<RendererFactory>(type, FactoryKind::kRenderer, names[1], &entry.sizes[1],
                                                  [&](RendererFactory f, int* out) {
            f(type, out, nullptr, nullptr, nullptr);
        });
        for (int c = 0; c < kControllers; ++c)
            entry.controllers[c] = Resolve<ControllerFactory>(
                type, FactoryKind::kController, names[2 + c], &entry.sizes[2 + c],
                [&](ControllerFactory f, int* out) { f(type, out, nullptr, nullptr, nullptr); });
        g_table.SetAt(type, entry);
    }
}

void WOD::FreeTable() { g_table.Clear(); }

// The block holds the object, then the controller, then the renderer. With an alignment of 16 and
// sizes 200, 90 and 60, the controller starts at 208, the renderer at 304, and 364 bytes are
// allocated. A controller index out of range, or a part the type has no factory for, simply leaves
// that companion out.
WorldObject* WOD::Create(uint16_t& type, int controllerIndex, uint8_t withRenderer, WOInit* init) {
    const WODTypeEntry* entry = TypeEntry(type);
    if (!entry || !entry->object) debugFatal("World object of type %d doesn't have a create function\n", type);
    const bool renderer = withRenderer && entry->renderer;
    const bool controller = controllerIndex >= 0 && controllerIndex < kControllers &&
                            entry->controllers[controllerIndex];
    const size_t objectSize = Aligned(entry->sizes[0]);
    const size_t controllerSize = controller ? Aligned(entry->sizes[2 + controllerIndex]) : 0;
    // Not rounded up, because nothing follows the renderer in the block.
    const size_t rendererSize = renderer ? entry->sizes[1] : 0;

    char* block = static_cast<char*>(::operator new(objectSize + controllerSize + rendererSize, std::nothrow));
    QX_MemAssert(block != nullptr, 0, block);
    void* controllerMemory = controller ? block + objectSize : nullptr;
    void* rendererMemory = renderer ? block + objectSize + controllerSize : nullptr;
    WorldObject* object = entry->object(type, nullptr, block, controllerMemory, rendererMemory, init);
    if (!object) debugFatal("World object of type %d doesn't have a create function\n", type);
    object->block_ = block;
    // The companions are bound to what their factories answer: a class's
    // base may not sit at the start of its part of the block.
    object->renderer_ = renderer ? entry->renderer(type, nullptr, rendererMemory, object, init) : nullptr;
    // The controller is built last, so its factory finds the renderer already bound. The
    // renderer's factory has no such help: no controller exists yet when it runs.
    object->controller_ =
        controller ? entry->controllers[controllerIndex](type, nullptr, controllerMemory, object, init) : nullptr;
    // Set only now because the object's constructor clears this state when it is given init.
    object->flags_.SetState(WOFlags::kInDatabase, true);
    // This first reference is the database's own, given up in DeleteQueued.
    object->refCount_ = 1;
    ++g_objectCount;
    // Views are offered the object only once both companions are in place and the count is set,
    // since a view that accepts it adds a reference.
    OfferToViews(object);
    return object;
}

void WOD::QueueDelete(WorldObject* object) {
    // A second request is ignored, otherwise the database's single reference would be released
    // twice. The mark is not cleared on deletion, so a request for an object already taken out but
    // still referenced also ends here and not in the fatal error below.
    if (object->flags_.HasState(WOFlags::kQueuedForDeletion)) return;
    if (!object->InDatabase())
        debugFatal("Trying to queue an invalid object of type: %s(%d)\n", TypeName(object->type_), object->type_);
    if (logging_) debug("WOD: Queuing object of type: %s(%d) for deletion\n", TypeName(object->type_), object->type_);
    queue_.Append(object);
    object->flags_.SetState(WOFlags::kQueuedForDeletion, true);
}

void WOD::DeleteQueued() {
    // The count is read again on each pass, so an object queued while another is being removed is
    // deleted in the same call.
    for (int i = 0; i < queue_.Count(); ++i) {
        WorldObject* object = queue_[i];
        if (logging_) debug("WOD: Deleting object of type: %s(%d)\n", TypeName(object->type_), object->type_);
        // Cleared before Remove, so that code reached from there already finds the object gone
        // from the database.
        object->flags_.SetState(WOFlags::kInDatabase, false);
        --g_objectCount;
        object->Remove();
        WithdrawFromViews(object);
        // The database's own reference goes last, having kept the object in being through Remove
        // and the views' releases. If others still hold references, the object lives on outside
        // the database until they let go.
        Release(object);
    }
    queue_.Clear();
}

WorldObject* WOD::AddRef(WorldObject* object) {
    ++object->refCount_;
    return object;
}

void WOD::Release(WorldObject* object) {
    if (--object->refCount_ > 0) return;
    // The count of an object not made by Create starts at 0, so a release takes it to -1. It is
    // reported and reset, and nothing is freed.
    if (object->refCount_ < 0) {
        debug("WARNING: WOD: object of type %d released once more than it was referenced\n", object->type_);
        object->refCount_ = 0;
        return;
    }
    Destroy(object, object->block_);
}

bool WOD::AddView(WODView* view) {
    views_.Append(view);
    // Set before Attach, so the view can already reach its database there. Objects made earlier
    // are not offered by this method, as OfferToViews runs from Create alone.
    view->database_ = this;
    view->Attach(this);
    return true;
}

bool WOD::RemoveView(WODView* view) {
    for (int i = 0; i < views_.Count(); ++i) {
        if (views_[i] != view) continue;
        // The view leaves the list before Detach, so it is offered nothing more, but keeps its
        // database pointer until Detach has returned. Only the first match is taken: a view added
        // twice has to be removed twice.
        views_.RemoveRange(i, i);
        view->Detach(this);
        view->database_ = nullptr;
        return true;
    }
    return false;
}

void WOD::OfferToViews(WorldObject* object) {
    for (int i = 0; i < views_.Count(); ++i) {
        WODView* view = views_[i];
        // Each view that accepts the object holds one reference: accepted by two views, a new
        // object has a count of 3.
        if (view->Matches(object->flags_) && view->Add(object)) ++object->refCount_;
    }
}

void WOD::WithdrawFromViews(WorldObject* object) {
    for (int i = 0; i < views_.Count(); ++i) {
        WODView* view = views_[i];
        // Only a view that really gave the object up releases a reference, which mirrors
        // OfferToViews. In the case of two views the count falls from 3 to 1, and the database's
        // release then destroys the object.
        if (view->Matches(object->flags_) && view->Remove(object)) Release(object);
    }
}
