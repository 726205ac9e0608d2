/*
 * Loads and releases the default models of the renderer classes, and holds the table that pairs
 * each renderer factory's exported name with its function. LoadDefaults registers the unload
 * hooks, mounts the list and model archives, and only then has the classes load; FreeDefaults
 * makes the matching release calls. The factory table is constant data outside that cycle, so it
 * can be read before a load or after a release.
 */
#include "render/worender.h"

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "render/modelcomp.h"
#include "render/modelfx.h"
#include "render/modelhard.h"
#include "render/modelrend.h"
#include "render/shiprend.h"
#include "shell/resource.h"

extern "C" {
// C linkage leaves the parameters out of the linker's check: a definition with another signature
// would still link and then misread its arguments, so change it here and in the definitions
// together.
RenderObject* Create_ModelRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_GroundExplosionRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_WaterExplosionRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_AirExplosionRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_FlakRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_DebrisRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_ChaffRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_WeaponRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_RunwayRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_RoadwayRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_ParkingRampRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_StoneBridgeRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_GirderBridgeRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_HighwayBridgeRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_CausewayBridgeRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_HardpointRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_VexRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_PropRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_ShipRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_CarrierRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
RenderObject* Create_EjectionModelRenderer(uint16_t, int*, void*, WorldObject*, WOInit*);
}

namespace {

// Text and pointer come from one token and cannot drift apart: Create_FlakRenderer gives
// {"Create_FlakRenderer", Create_FlakRenderer}. Renaming a factory therefore also changes the
// string a lookup by name must use.
#define VEX_FACTORY_ROW(name) {#name, name}
// Also what keeps every factory's file in the program.
const WORenderManager::Factory kRendererFactories[] = {
    VEX_FACTORY_ROW(Create_ModelRenderer),         VEX_FACTORY_ROW(Create_GroundExplosionRenderer),
    VEX_FACTORY_ROW(Create_WaterExplosionRenderer), VEX_FACTORY_ROW(Create_AirExplosionRenderer),
    VEX_FACTORY_ROW(Create_FlakRenderer),          VEX_FACTORY_ROW(Create_DebrisRenderer),
    VEX_FACTORY_ROW(Create_ChaffRenderer),         VEX_FACTORY_ROW(Create_WeaponRenderer),
    VEX_FACTORY_ROW(Create_RunwayRenderer),        VEX_FACTORY_ROW(Create_RoadwayRenderer),
    VEX_FACTORY_ROW(Create_ParkingRampRenderer),   VEX_FACTORY_ROW(Create_StoneBridgeRenderer),
    VEX_FACTORY_ROW(Create_GirderBridgeRenderer),  VEX_FACTORY_ROW(Create_HighwayBridgeRenderer),
    VEX_FACTORY_ROW(Create_CausewayBridgeRenderer), VEX_FACTORY_ROW(Create_HardpointRenderer),
    VEX_FACTORY_ROW(Create_VexRenderer),           VEX_FACTORY_ROW(Create_PropRenderer),
    VEX_FACTORY_ROW(Create_ShipRenderer),          VEX_FACTORY_ROW(Create_CarrierRenderer),
    VEX_FACTORY_ROW(Create_EjectionModelRenderer),
};
#undef VEX_FACTORY_ROW

// A failure is logged but not returned, so LoadDefaults goes on to the other archive and the class
// loads even when one is absent.
void MountArchive(const char* name) {
    const char* path = FileSettings::Find(name, false);
    if (!path) debug("ERROR: Models: %s is not in the data set\n", name);
    else if (ResAdd(path, 1) < 0) debug("ERROR: Models: %s cannot be mounted\n", name);
}

}  // namespace

// The count follows the array's size, so a new row needs no change here. count is written without
// a test and must point to an int; the table is static and not the caller's to free.
const WORenderManager::Factory* WORenderManager::Factories(int* count) {
    *count = int(sizeof kRendererFactories / sizeof kRendererFactories[0]);
    return kRendererFactories;
}

void WORenderManager::LoadDefaults() {
    RegisterModelUnloadHooks();  // the checks forget what the archives drop
    // Both mounts stay ahead of the class loads below, which need the archives in place.
    MountArchive(kListArchive);
    MountArchive(kModelArchive);
    GroundExplosionRenderer::LoadDefaults();
    WaterExplosionRenderer::LoadDefaults();
    AirExplosionRenderer::LoadDefaults();
    FlakRenderer::LoadDefaults();
    ModelRenderer::LoadDefaults();
    ShipWake::LoadMaterials();
    CarrierRenderer::LoadDefaults();
    EjectionModelRenderer::LoadDefaults();
    ComponentRenderer::LoadDefaults();
    DebrisRenderer::LoadDefaults();
    ChaffRenderer::LoadDefaults();
    WeaponRenderer::LoadDefaults();
}

// Each of the twelve calls answers one in LoadDefaults, though not in reverse order. A class added
// to one list needs its line in the other, or its defaults would outlive the mission or be
// released without a load.
void WORenderManager::FreeDefaults() {
    ShipWake::FreeMaterials();
    CarrierRenderer::FreeDefaults();
    WaterExplosionRenderer::FreeDefaults();
    ModelRenderer::FreeDefaults();
    FlakRenderer::FreeDefaults();
    AirExplosionRenderer::FreeDefaults();
    GroundExplosionRenderer::FreeDefaults();
    EjectionModelRenderer::FreeDefaults();
    ComponentRenderer::FreeDefaults();
    DebrisRenderer::FreeDefaults();
    ChaffRenderer::FreeDefaults();
    WeaponRenderer::FreeDefaults();
}
