// The squadrons of the air-base tests, made from availability records (whose
// header cannot meet the theatre manager's in one source).
#include <memory>

#include "theatre/avail.h"
#include "theatre/squadron.h"

std::unique_ptr<Squadron> NewSquadron(int aircraft, uint16_t type, int side) {
    ObjectAvailability record;
    record.type = type;
    record.total = static_cast<uint16_t>(aircraft);
    record.squadronSize = static_cast<uint8_t>(aircraft);
    return std::make_unique<Squadron>(record, side);
}
