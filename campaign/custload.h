// A custom loadout: an aircraft's stores as the slots of the hardpoint-slot
// table (resource 60007). First form: the slot view the front end edits;
// turning it into and out of loadout compositions comes with the planner.
#pragma once

#include <cstdint>
#include <vector>

class CustomLoadout {
public:
    static constexpr int kSlotTableId = 60007;
    static constexpr uint16_t kEmpty = 0xFFFF;  // the store type of an empty slot

    // Every slot empty; loads the slot table when it is not loaded.
    CustomLoadout();

    // The slot table's number of slots; 0 while it is not loaded.
    static int SlotCount();
    // Gives the slot table back (the planner's work records do when they go).
    static void ReleaseSlotTable();

    // Sets one slot; answers the first other slot holding the same store
    // type, or else the number of store kinds, one more than before. -1,
    // logged, for a slot the table does not have.
    int SetHardpoint(int slot, uint16_t type, int count);
    // kEmpty and 0 for a slot the table does not have.
    uint16_t StoreType(int slot) const;
    int Count(int slot) const;
    int Slots() const { return static_cast<int>(slots_.size()); }

private:
    struct Slot {
        uint16_t type = kEmpty;
        int count = 0;
    };
    std::vector<Slot> slots_;
    int kinds_ = 0;
};
