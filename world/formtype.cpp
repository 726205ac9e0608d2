/*
 * Prepares the formation-type records and lists them by number. The list points into the table's
 * own memory, which must therefore outlive it, and Build trusts count as it stands, so FitsIn has
 * to be asked first.
 */
#include "world/formtype.h"

#include "outside/settings/settings.h"
#include "shell/fint.h"

FormationTypeList g_FormationTypeList;

void FormationType::Setup() {
    for (int s = 0; s < 4; ++s)
        for (int c = 0; c < 3; ++c) slotsFixed[s][c] = Fint(slots[s][c]).Raw();
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c) rowsFixed[r][c] = Fint(rows[r][c]).Raw();
    if (nameId > 0) SystemSettings::WindowsLoadString(static_cast<UINT>(nameId), name, 255);
}

bool FormationTable::FitsIn(size_t size) const {
    if (size < sizeof(FormationTable) || count < 0) return false;
    const auto* base = reinterpret_cast<const char*>(this);
    const auto* records = reinterpret_cast<const char*>(first.get());
    if (count == 0) return true;
    if (!records || records < base || records > base + size) return false;
    // Dividing the room left avoids a multiplication that could overflow: 1100 bytes left hold two
    // 504-byte records.
    return static_cast<size_t>(count) <= (size - static_cast<size_t>(records - base)) / sizeof(FormationType);
}

void FormationTypeList::Build(const FormationTable& table) {
    list_.Clear();
    for (int i = 0; i < table.count; ++i) list_.Append(table.Record(i));
    list_.ShrinkWrap();
}
