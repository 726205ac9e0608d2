// The theatre file, its overlay and the campaign's saved theatre state.
#include <cstdlib>

#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/bridge.h"
#include "theatre/gndgroup.h"
#include "theatre/oolall.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "theatre/utmdesc.h"
#include "theatre/zone.h"

namespace {

// Declared ahead because each scope object takes its function, while each function fills in its
// scope object.
void InitTheatre();
void InitBridge();
TagScope g_theatre("Theatre Manager", InitTheatre, 1);
TagScope g_bridge("Bridges", InitBridge, 1);

void InitTheatre() {
    // These numbers are what the files store. They must agree with the cases in LoadFileTag and
    // the tags SaveState writes.
    DefineScope(g_theatre, nullptr,
                {{8, "Node"},
                 {9, "Zone State"},
                 {10, "WOInitPassive"},
                 {11, "Cluster"},
                 {12, "Airfield"},
                 {13, "Bridge"},
                 {14, "Campaign Boundary"},
                 {15, "Damage Record"},
                 {16, "UTM Coordinate Structure"},
                 {17, "LatLong Structure"},
                 {18, "Tactical Sea Zone"},
                 {19, "Static Group"},
                 {20, "Static Group State"},
                 {21, "Node State"},
                 {22, "Tactical Sea Zone State"},
                 {23, "Airbase"}});
}

void InitBridge() { DefineScope(g_bridge, nullptr, {{8, "Object Type"}, {9, "Endpoint1"}, {10, "Endpoint2"}, {11, "Node"}}); }

// The void pointer must have been made from a Persistent pointer, because the cast back adjusts
// nothing. The caller below casts its group first for that reason.
void LoadRecordTag(void* object, Fieldbook& file, Tag& tag) { static_cast<Persistent*>(object)->Load(file, tag); }

}  // namespace

TagScope& Bridge::Scope() { return g_bridge; }
TagScope& TheatreMan::Scope() { return g_theatre; }

// The tag numbers and value types mirror Bridge::Save, so a change to one needs the same change to
// the other.
void Bridge::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: objectType = static_cast<int16_t>(file.GetInt32()); break;
        case 9: end1 = GetPositionFloat(file); break;
        case 10: end2 = GetPositionFloat(file); break;
        case 11: node = file.GetInt32(); break;
        default: file.UnhandledTag(tag, "Unhandled tag in bridge load"); break;
    }
}

void Bridge::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutInt32(objectType);
    file.PutTag(9);
    PutPositionFloat(file, end1);
    file.PutTag(10);
    PutPositionFloat(file, end2);
    file.PutTag(11);
    file.PutInt32(node);
}

// The loader takes a plain function and an untyped object; this turns them back into a member
// call.
void TheatreMan::LoadTag(void* object, Fieldbook& file, Tag& tag) { static_cast<TheatreMan*>(object)->LoadFileTag(file, tag); }

// Theatre file, overlay and saved state all pass through here and so share one set of tags.
bool TheatreMan::LoadWithinScope(Fieldbook& file) { return file.LoadWithinScope(g_theatre, this, LoadTag); }

// Takes over the group. A refused one is deleted before any node lists it, so callers must not use
// the pointer after this call. With a null node the group is still registered, with node number
// -1.
void TheatreMan::AddStaticToNode(StaticGroup* group, Node* node) {
    if (!AddStaticGroup(group, true)) {
        delete group;
        return;
    }
    group->SetNode(node, node ? node->Id() : -1);
    if (node) node->StaticGroups().Append(group);
}

void TheatreMan::LoadFileTag(Fieldbook& file, Tag& tag) {
    // The environment is asked once per theatre and the answer kept, since this runs for each tag.
    if (!marlRead_) {
        marlRead_ = true;
        marl_ = std::getenv("MARL") != nullptr;
    }
    switch (tag.Number()) {
        case 8: {
            Node* node = new Node;
            // The record is read before AddNode, which compares the loaded id with the node's
            // place in the list.
            node->LoadWithinScope(file);
            AddNode(node);
            if (marl_) debugWatch("  nodes", "%i", NodeCount());
            break;
        }
        case 9:
        case 21:
        case 22: {
            // Tag 9 uses the shared zone numbering, while 21 and 22 count within their own lists:
            // 502 under tag 9 and 2 under tag 22 both reach the third sea zone. The state is read
            // into a zone that already exists, so zones must be loaded first.
            const int index = file.GetUInt16();
            TheatreZone* zone = tag.Number() == 9 ? Zone(index)
                                : tag.Number() == 21 ? static_cast<TheatreZone*>(NodeAt(index))
                                                     : SeaZoneAt(index);
            if (!zone) {
                debug("WARNING: %s: %s %d names no zone; its record is skipped", file.FileName(), tag.Name(), index);
                break;
            }
            zone->LoadWithinScope(file);
            break;
        }
        case 10:
        case 11: {
            StaticGroup* group = tag.Number() == 10 ? LoadPassiveObject(file) : LoadCluster(file);
            if (!group) break;
            // A cluster stays with the node it names unless that node is missing or a forward edge
            // end. Passive objects always go to the nearest node, so the nodes should precede both
            // in the file.
            Node* node = tag.Number() == 11 ? NodeAt(group->NodeNumber()) : nullptr;
            if (!node || node->HasFlag(Node::kFebaEnd)) node = NearestNode(group->Position());
            AddStaticToNode(group, node);
            break;
        }
        case 12: {
            auto* airfield = new Airfield;
            airfield->LoadWithinScope(file);
            // The layout is built from the loaded record, and AddAirfield expects it to be ready.
            airfield->BuildLayout();
            AddAirfield(airfield);
            if (marl_) debugWatch("  airfields", "%i", AirfieldCount());
            break;
        }
        case 23:
            // False keeps the index the base was saved with.
            if (AirBase* base = AirBase::LoadInto(file, *this)) AddAirBase(base, false);
            break;
        case 13: {
            Bridge* bridge = new Bridge;
            bridge->LoadWithinScope(file);
            bridges_.Append(bridge);
            break;
        }
        case 14: {
            // Only the low byte counts, so a stored 300 would read 44 points.
            const int count = file.GetInt32() & 0xFF;
            if (!file.StartList()) break;
            for (int i = 0; i < count; ++i) {
                if (!file.StartList()) break;
                const int32_t x = file.GetInt32();
                const int32_t y = file.GetInt32();
                file.ReadEndList();
                // Shifting as unsigned keeps negative coordinates well defined. A file value of
                // 100 becomes raw 25600.
                const WOPosition point = WOPosition::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(x) << 8),
                                                             static_cast<int32_t>(static_cast<uint32_t>(y) << 8), 0);
                // The list holds the points in reverse file order.
                boundary_.Append(point);
                // The append only makes room; the points then move up one and the new one goes in
                // front. Reading A, B, C gives A, then B A, then C B A.
                for (int j = boundary_.Count() - 1; j > 0; --j) boundary_[j] = boundary_[j - 1];
                boundary_[0] = point;
                if (marl_) debugWatch("boundary pts", "%i", boundary_.Count());
            }
            file.ReadEndList();
            break;
        }
        case 16: {
            UTMDesc* utm = new UTMDesc;
            utm->LoadWithinScope(file);
            AddUTM(utm);
            if (marl_) debugWatch("utm structs", "%i", UTMCount());
            break;
        }
        case 17: {
            LatLong* latLong = new LatLong;
            latLong->LoadWithinScope(file);
            AddLatLong(latLong);
            if (marl_) debug("LatLong Struct loaded\n");
            break;
        }
        case 18: {
            TactSeaZone* zone = new TactSeaZone;
            zone->LoadWithinScope(file);
            AddSeaZone(zone);
            if (marl_) debugWatch("sea zones", "%i", SeaZoneCount());
            break;
        }
        case 19: {
            CampaignGroup* loaded = CampaignGroup::LoadByType(file);
            if (!loaded) break;
            // The loader can return other group classes. The cast gives null for those, and they
            // are deleted here because nothing else has taken them.
            StaticGroup* group = dynamic_cast<StaticGroup*>(loaded);
            if (!group) {
                debug("ERROR: %s: a static group tag holds a group of class %d; skipped", file.FileName(),
                      loaded->ClassType());
                delete loaded;
                break;
            }
            // Unlike clusters, these groups get no nearest node when their number names none.
            AddStaticToNode(group, NodeAt(group->NodeNumber()));
            break;
        }
        case 20: {
            // The index is the group's place in the registry, so it finds the right group only if
            // the groups were registered in the same order as when the state was saved.
            const int index = file.GetUInt16();
            StaticGroup* group = StaticGroupAt(index);
            if (!group) {
                debug("WARNING: %s: Static Group State %d names no static group; its record is skipped",
                      file.FileName(), index);
                break;
            }
            file.LoadWithinScope(StaticGroup::Scope(), static_cast<Persistent*>(group), LoadRecordTag);
            break;
        }
        default: file.UnhandledTag(tag, "#$%&!! Unhandled tag in theatre load!"); break;
    }
}

void TheatreMan::LoadTheatreFile(const char* fileName, const char* overlayName, bool buildFront) {
    Fieldbook file;
    file.SetFileName(fileName);
    // The library names a file that does not open; the theatre stays empty.
    if (!file.OpenForRead()) debug("ERROR: theatre file %s did not load; the theatre is empty", fileName);
    // Runs even when the file did not open, because its Clear removes the previous theatre.
    LoadTheatre(file, overlayName, buildFront);
    file.Close();
}

void TheatreMan::LoadTheatre(Fieldbook& file, const char* overlayName, bool buildFront) {
    Clear();
    LoadWithinScope(file);
    // There is no Clear between the files, so overlay records add to the lists and its state
    // records change zones already loaded.
    if (overlayName && *overlayName) {
        Fieldbook overlay;
        overlay.SetFileName(overlayName);
        overlay.OpenForRead();
        LoadWithinScope(overlay);
        overlay.Close();
    }
    BuildBoundaryLines();
    // Bridges wait until both files are read, so the nodes they name can stand anywhere in them.
    // Each becomes a static group with a single object reaching from one end to the other.
    for (Bridge* bridge : bridges_) {
        auto* object = new CompositeGroundObject(static_cast<uint16_t>(bridge->objectType), 0, bridge->end1);
        object->AddPoint(bridge->end1);
        object->AddPoint(bridge->end2);
        auto* group = new SingleStaticGroup;
        group->SetMember(object);
        AddStaticToNode(group, NodeAt(bridge->node));
        delete bridge;
    }
    // The loop has deleted the bridges, so the list must drop its pointers before the next Clear.
    bridges_.Clear();
    // Comes after the bridges so that their groups also take the side of their node.
    RefreshStaticGroupSides();
    if (buildFront) RebuildFront();
    InitGridRotations();
}

void TheatreMan::SaveState(Fieldbook& file) const {
    file.OpenScope(g_theatre);
    for (int i = 0; i < nodes_.Count(); ++i) {
        file.PutTag(9);
        // The index doubles as a zone id on loading, which holds for nodes below 500.
        file.PutUInt16(static_cast<uint16_t>(i));
        nodes_[i]->SaveState(file);
    }
    // Bases come before the static group states, because loading a base can register its own group
    // and a later state record may name it.
    for (AirBase* base : airBases_) {
        if (!base) continue;
        file.PutTag(23);
        base->SaveByType(file);
    }
    for (int i = 0; i < StaticGroupCount(); ++i) {
        StaticGroup* group = StaticGroupAt(i);
        // Unchanged groups are skipped, but the others keep their registry index: if only 0 and 4
        // changed, the records say 0 and 4.
        if (!group || !group->Changed()) continue;
        file.PutTag(20);
        file.PutUInt16(static_cast<uint16_t>(i));
        group->SaveState(file);
    }
    file.CloseScope();
}

// Reads over a theatre that is already loaded and clears nothing. The front is rebuilt after the
// records because they can change what it is derived from, and it is rebuilt even when no scope
// was found.
bool TheatreMan::LoadState(Fieldbook& file) {
    const bool found = LoadWithinScope(file);
    for (int side = 0; side < kSides; ++side) SelectLandingSeaZones(side);
    RebuildFront();
    return found;
}

// Call this after node sides change. The order must stay: the last step measures distances to the
// lines BuildFeba has just made.
void TheatreMan::RebuildFront() {
    ContestedNodes();
    SpreadNodeValues();
    UpdateFrontNodes();
    BuildFeba();
    UpdateFebaDistances();
}
