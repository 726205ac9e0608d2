// The loadouts' object types from the property database, and the campaign
// tables' resource source: apart from the rest so that only programs with
// the shell's resources and properties link them.
#include "campaign/loadout.h"
#include "campaign/manager.h"
#include "outside/settings/settings.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "shell/weapprop.h"

namespace {

const ObjectProperty* LoadoutPropertyOf(int type) {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

// Ranges and damage of weapons, what racks carry.
class PropertyLoadoutTypes : public LoadoutTypes {
public:
    int Category(int type) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        return record ? record->category : 0;
    }
    int SubCategory(int type) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        return record ? record->subcategory : 0;
    }
    int Range(int type) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        if (!record) return 0;
        const float range = WeaponProperty(*record).MaximumRange();
        return range > 0.0f && range < 2.0e9f ? static_cast<int>(range) : 0;
    }
    int DamageValue(int type) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        return record ? WeaponProperty(*record).Damage() : 0;
    }
    // The shifts of the damage against soft (0) and hard (1) targets.
    int DamageScale(int type, int which) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        return record ? WeaponProperty(*record).DamageShift(which != 0) : 0;
    }
    int CarriedType(int type) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        return record && IsRack(type) ? WeaponProperty(*record).PodContent() : 0xFFFF;
    }
    int CarriedCount(int type) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        return record && IsRack(type) ? WeaponProperty(*record).RackCount() : 0;
    }
    int FuelValue(int type) const override {
        const ObjectProperty* record = LoadoutPropertyOf(type);
        return record ? WeaponProperty(*record).FuelCapacity() : 0;
    }
};

}  // namespace

const LoadoutTypes& LoadoutTypes::PropertyDatabase() {
    static const PropertyLoadoutTypes types;
    return types;
}

campaigntables::Source campaigntables::ResourceSource(int objectTypes) {
    Source source;
    source.load = [](int id, size_t* size) -> void* {
        const int32_t bytes = ResSize(id);
        if (bytes <= 0) return nullptr;  // not mounted
        *size = size_t(bytes);
        return ResLoad(id);
    };
    source.release = [](void* block) { ResFree(block); };
    source.mount = [](const char* archive) {
        const char* path = FileSettings::Find(archive, false);
        return path && ResAdd(path, 1) >= 0;  // mounted once however often asked
    };
    source.objectTypes = objectTypes;
    return source;
}
