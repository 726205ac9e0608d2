// Formation types: where the members of a group sit relative to their
// leader, read from the formation-type table (resource 6001) at start-up.
// This part holds the records and their preparation; formations of groups
// come with the world objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/addr32.h"
#include "shell/blocklist.h"

// One record of the table, used in place in the loaded resource.
struct FormationType {
    int32_t inUse;            // 0: the record is not prepared
    int32_t nameId;           // string-table id; 0 or less: no name
    float slots[4][3];        // slot offsets x, y, z (whole units)
    float rows[6][3];         // row offsets x, y, z (whole units)
    int32_t slotsFixed[4][3]; // the same in 1/256 units (filled by Setup)
    int32_t rowsFixed[6][3];
    char name[256];           // filled by Setup

    // Converts the offsets to fixed point and loads the name.
    void Setup();
};
static_assert(sizeof(FormationType) == 504);
static_assert(offsetof(FormationType, slots) == 8 && offsetof(FormationType, rows) == 56);
static_assert(offsetof(FormationType, slotsFixed) == 128 && offsetof(FormationType, rowsFixed) == 176);
static_assert(offsetof(FormationType, name) == 248);

// The table header at the start of resource 6001.
struct FormationTable {
    static constexpr int kResourceId = 6001;

    Addr32<FormationType> first;  // the first record; the others follow it
    int32_t count;
    uint16_t listCapacity;        // 0 in the file; the list itself is kept natively
    uint16_t listCount;
    Addr32<void> list;

    // True when the header and every record lie inside a block of size bytes.
    bool FitsIn(size_t size) const;
    FormationType* Record(int index) const { return first.get() + index; }
};
static_assert(sizeof(FormationTable) == 16);

// The formation types by number.
class FormationTypeList {
public:
    // Appends a pointer to each of the table's records and shrink-wraps.
    void Build(const FormationTable& table);
    void Clear() { list_.Clear(); }

    int Count() const { return list_.Count(); }
    // Null for a number outside the list.
    FormationType* Type(int number) const {
        return number >= 0 && number < list_.Count() ? list_[number] : nullptr;
    }

private:
    BlockList<FormationType*, 10> list_;
};

// The program's formation types, built by the main window.
extern FormationTypeList g_FormationTypeList;
