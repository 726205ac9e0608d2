// Doubles the object manager, group and grid tests share: plain world
// objects made outside the database, groups and flights that need no
// mission data, and a recorder of the object manager's steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/world/thing.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wogroup.h"
#include "world/woinit.h"

namespace worldtest {

constexpr int32_t kSector = 1 << 20;  // raw units of a sector (and a cell) side

inline WOPosition At(int32_t unitsX, int32_t unitsY, int32_t unitsZ = 0) {
    return WOPosition::FromRaw(unitsX * 256, unitsY * 256, unitsZ * 256);
}

// An object that knows its group and index; made outside the database.
class Thing : public wotest::Thing {
public:
    Thing(int category, const WOPosition& position, uint16_t type = 0)
        : wotest::Thing(type, nullptr, nullptr, Init(category)) {
        Position() = position;
    }
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }
    void SetParameter(int value) override { index = value; }
    void Update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }

    int index = -1;  // the member index the group told it
    int updates = 0;
    std::function<void()> onUpdate;

private:
    static const WOInit* Init(int category) {
        static WOInit init;
        init = WOInit();
        init.flags.Set(category, 1, 0);
        return &init;
    }
    WOGroup* group_ = nullptr;
};

// A group of any kind with a mission number; members are the test's.
template <class Base>
class GroupOf : public Base {
public:
    GroupOf(int kind, int side, int number, int mission = 0) : mission(mission) {
        WOID id;
        id.Set(kind, side, number, WOID::kGroupMember);
        this->SetId(id);
    }
    ::Formation* Formation() override { return nullptr; }
    int Mission() const override { return mission; }
    void Update() override {
        Base::Update();
        ++updates;
    }

    int updates = 0;
    int mission;
};
using TestGroup = GroupOf<ForceGroup>;
using TestFlight = GroupOf<Flight>;

// Groups and their members for one test; every member is freed at the end.
class World {
public:
    ~World() {
        for (auto& group : owned_) group->DestroyMembers();
    }
    // A group with one member per position, all of the category.
    template <class G = TestGroup>
    G* Group(int kind, int category, std::vector<WOPosition> positions, int number = 0, int side = 1) {
        auto group = std::make_unique<G>(kind, side, number);
        for (const WOPosition& p : positions) group->AddMember(Add(category, p));
        G* raw = group.get();
        owned_.push_back(std::move(group));
        return raw;
    }
    TestFlight* Flight(std::vector<WOPosition> positions, int number, int32_t start = 0, int side = 1) {
        TestFlight* flight = Group<TestFlight>(WOGroup::kFlight, WOFlags::kAircraft, std::move(positions), number, side);
        flight->SetStartTime(start);
        return flight;
    }
    Thing* Add(int category, const WOPosition& position) {
        things_.push_back(std::make_unique<Thing>(category, position));
        return things_.back().get();
    }
    // Hands a group to a manager that deletes it with the mission.
    WOGroup* Release(WOGroup* group) {
        for (auto it = owned_.begin(); it != owned_.end(); ++it) {
            if (it->get() == group) {
                it->release();
                owned_.erase(it);
                break;
            }
        }
        return group;
    }

private:
    std::vector<std::unique_ptr<Thing>> things_;
    std::vector<std::unique_ptr<WOGroup>> owned_;
};

class Recorder : public ObjectManagerRecorder {
public:
    void Record(const char* step, const void* subject, int value) override {
        steps.emplace_back(step);
        subjects.push_back(subject);
        values.push_back(value);
    }
    std::vector<std::string> steps;
    std::vector<const void*> subjects;
    std::vector<int> values;
};

}  // namespace worldtest
