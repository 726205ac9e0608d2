// Formations of groups: where each member sits relative to the leader, from
// the group's formation type (world/formtype.h) and the member type.
#pragma once

#include "shell/blocklist.h"
#include "shell/vectort.h"

struct FormationType;

// A formation type defines 24 member positions: a four-slot pattern in six
// rows. Members beyond them take the last row.
inline constexpr int kFormationSlots = 4;
inline constexpr int kFormationRows = 6;

// The offset of member n (slot n mod 4 plus row n / 4), scaled for the
// member type unless it is -1. The result lives in one shared vector, valid
// until the next call.
const Vectort<Fint>& FormationSlotPosition(const FormationType& record, int n, int memberType);
// Each component scaled by 256 x answer (the member type's property record's
// validity answer) and brought back: (s x component, in 32 bits) / 256,
// truncated. An answer of 1 leaves the offset as it is.
Vectort<Fint> ScaleSlotOffset(const Vectort<Fint>& offset, int answer);
// A slot offset turned about the vertical by angle (radians, whole units
// rounded back to fixed point); z is kept.
Vectort<Fint> TurnLevel(const Vectort<Fint>& offset, double angle);

class Formation {
public:
    // The group's formation type, an index into g_FormationTypeList.
    int type = 0;
    // The member positions, rebuilt when the type or the members change.
    BlockList<Vectort<Fint>, 30> positions;

    // The unscaled offset of slot; zero when the type has no record.
    void SlotOffset(Vectort<Fint>& out, int slot) const;
    // Fills positions with the offsets of members 0 to count - 1 of
    // memberType; answers the count.
    int BuildPositions(int memberType, int count);
};
