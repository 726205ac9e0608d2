#include "world/airfield.h"

#include <cmath>

int32_t AirfieldHalfWidth(int32_t fullExtent) {
    if (fullExtent < 256) return 61 / 2;
    return ((fullExtent + 2048) >> 8) / 2;
}

// The perpendicular is normalised, so a centre line along either axis needs
// no special case.
void AirfieldOutline(const BlockList<WOPosition>& centreLine, int32_t halfWidth, BlockList<WOPosition>& outline) {
    outline.Clear();
    const int n = centreLine.Count();
    for (int i = 0; i + 1 < n; i += 2) {
        const WOPosition& a = centreLine[i];
        const WOPosition& b = centreLine[i + 1];
        const double dx = (int64_t{b.x.Raw()} - a.x.Raw()) / 256.0;
        const double dy = (int64_t{b.y.Raw()} - a.y.Raw()) / 256.0;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length <= 0.0) continue;
        // Whole units, truncated, to the left of the direction a -> b.
        const Fint px = Fint::FromUnits(static_cast<int32_t>(-dy / length * halfWidth));
        const Fint py = Fint::FromUnits(static_cast<int32_t>(dx / length * halfWidth));
        outline.Append(WOPosition(a.x + px, a.y + py, a.z));
        outline.Append(WOPosition(b.x + px, b.y + py, b.z));
        outline.Append(WOPosition(b.x - px, b.y - py, b.z));
        outline.Append(WOPosition(a.x - px, a.y - py, a.z));
    }
}
