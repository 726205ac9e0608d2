// An object of the test world with a group and stores: a weapon load of
// the store types and counts given for the next one made. The program that
// includes this exports its factory, Create_ArmedObject.
#pragma once

#include <utility>
#include <vector>

#include "tests/world/wotest.h"
#include "world/weapload.h"

namespace armed {

struct Stores {
    std::vector<uint16_t> types;
    std::vector<int> counts;
};
// The stores of the next object made.
inline Stores nextStores;

class TestLoad : public WeaponLoad {
public:
    explicit TestLoad(Stores stores) : stores_(std::move(stores)) { Fill(); }
    const uint16_t* StoreType(int i) const override { return &stores_.types[size_t(i)]; }
    int StoreCount() const override { return int(stores_.types.size()); }
    int InitialCount(int i) const override { return stores_.counts[size_t(i)]; }
    const StationRecord* Station(int, int) const override { return nullptr; }

private:
    Stores stores_;
};

class Object : public wotest::TestObject {
public:
    Object(uint16_t type, void* controller, void* renderer, const WOInit* init)
        : wotest::TestObject(type, controller, renderer, init), load_(nextStores) {}
    WeaponLoad* GetWeaponLoad() override { return &load_; }
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }

private:
    TestLoad load_;
    WOGroup* group_ = nullptr;
};

}  // namespace armed

extern "C" WorldObject* Create_ArmedObject(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                           void* rendererMemory, WOInit* init);
