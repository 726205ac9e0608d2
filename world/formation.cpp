/*
 * Works out where the members of a formation stand relative to the leader. A member number is
 * split into a slot and a row, whose fixed-point offsets, filled in beforehand by
 * FormationType::Setup, are added and then scaled by the member type's property answer. Formation
 * looks its record up by type on each call and falls back to zero offsets without one.
 */
#include "world/formation.h"

#include <cmath>

#include "shell/propmgr.h"
#include "world/formtype.h"

namespace {

Vectort<Fint> g_slotPosition;  // FormationSlotPosition's shared result

// The validity answer of the member type's record; 1 (no scaling) when the
// type has no record.
int ScaleAnswer(int memberType) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* record = properties ? properties->Get(memberType) : nullptr;
    return record ? static_cast<int>(record->IsValid()) : 1;
}

}  // namespace

Vectort<Fint> ScaleSlotOffset(const Vectort<Fint>& offset, int answer) {
    // An answer of 0 collapses the offset to zero. With 1, s is 256: raw 300 becomes 76800 and
    // comes back as 300, as long as the raw value stays below 2^23 in size.
    const uint32_t s = static_cast<uint32_t>(256 * answer);
    Vectort<Fint> scaled;
    for (int c = 0; c < 3; ++c) {
        // The product wraps as the 32-bit register it was computed in.
        const auto product = static_cast<int32_t>(s * static_cast<uint32_t>(offset[c].Raw()));
        scaled[c] = Fint::FromRaw(static_cast<int32_t>(static_cast<float>(product) / 256.0f));
    }
    return scaled;
}

Vectort<Fint> TurnLevel(const Vectort<Fint>& offset, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = offset.x.Double(), y = offset.y.Double();
    return {Fint(x * c - y * s), Fint(x * s + y * c), offset.z};
}

const Vectort<Fint>& FormationSlotPosition(const FormationType& record, int n, int memberType) {
    if (n < 0) n = 0;
    // Member 9 takes slot 1 of row 2. Member 25 would be in row 6 and is held at row 5, so it
    // shares member 21's offset.
    const int slot = n % kFormationSlots;
    int row = n / kFormationSlots;
    if (row >= kFormationRows) row = kFormationRows - 1;  // the table defines six rows only
    Vectort<Fint> offset;
    for (int c = 0; c < 3; ++c)
        offset[c] = Fint::FromRaw(record.slotsFixed[slot][c]) + Fint::FromRaw(record.rowsFixed[row][c]);
    g_slotPosition = memberType == -1 ? offset : ScaleSlotOffset(offset, ScaleAnswer(memberType));
    return g_slotPosition;
}

void Formation::SlotOffset(Vectort<Fint>& out, int slot) const {
    const FormationType* record = g_FormationTypeList.Type(type);
    out = record ? FormationSlotPosition(*record, slot, -1) : Vectort<Fint>();
}

int Formation::BuildPositions(int memberType, int count) {
    positions.Clear();
    const FormationType* record = g_FormationTypeList.Type(type);
    // The conditional yields a fresh vector because its other arm is a temporary, so overwriting
    // the shared result for the next member can't change what Append was given.
    for (int i = 0; i < count; ++i)
        positions.Append(record ? FormationSlotPosition(*record, i, memberType) : Vectort<Fint>());
    positions.ShrinkWrap();
    return count < 0 ? 0 : count;
}
