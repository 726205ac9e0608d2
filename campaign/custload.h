// A custom loadout: an aircraft's stores as the slots of the hardpoint-slot
// table (resource 60007), the view the front end edits, made from a
// loadout and written back into an aircraft's custom composition.
#pragma once

#include <cstdint>
#include <vector>

class CustomLoadoutComposition;
class Loadout;
class LoadoutTypes;

class CustomLoadout {
public:
    static constexpr int kSlotTableId = 60007;
    static constexpr uint16_t kEmpty = 0xFFFF;  // the store type of an empty slot

    // Every slot empty; loads the slot table when it is not loaded.
    CustomLoadout();

    // Where the slot table is read from: the program's resource system
    // (ResourceSystem, in programs that link it) or a test's. Without a
    // source the table is missing.
    struct TableSource {
        void* (*load)(int id, int32_t* size);  // null: not there
        void (*release)(void* block);
    };
    static void SetTableSource(const TableSource* source);
    static const TableSource* ResourceSystem();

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

    // The hardpoint number behind a slot; -1 for a slot the table lacks.
    static int SlotHardpoint(int slot);
    // The first slot on hardpoint h; 0, with an ERROR, for none.
    static int SlotIndexOf(int hardpoint);
    // The slot view of a loadout: one per pair on the slot's hardpoint, a
    // rack standing for itself and its load; bombs and tanks left out.
    void SetFromLoadout(const Loadout& loadout, const LoadoutTypes& types);
    // Writes the view back: weapons first, then racks' loads, then the
    // stores and racks themselves; fuel 16000 when it was 0.
    void ApplyTo(CustomLoadoutComposition& loadout, const LoadoutTypes& types);

private:
    void ApplyStore(CustomLoadoutComposition& loadout, const LoadoutTypes& types, uint16_t type, int slot, int& next);
    void ApplyRack(CustomLoadoutComposition& loadout, const LoadoutTypes& types, uint16_t rack, int slot, int& next);
    void AddSlotHardpoints(int slot, int entry, CustomLoadoutComposition& loadout) const;

    struct Slot {
        uint16_t type = kEmpty;
        int count = 0;
    };
    std::vector<Slot> slots_;
    int kinds_ = 0;
};
