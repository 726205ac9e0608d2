// What the generation request makes available to a side: per object type
// how many exist and how many are already used, and for aircraft the
// squadron size and the basing wishes. The side's force planning and
// squadron set-up take from it.
#pragma once

#include <cstdint>
#include <vector>

struct ObjectAvailability {
    uint16_t type = 0;
    int total = 0;
    int used = 0;
    int squadronSize = 0;
    uint8_t primaryBase = 0;
    uint8_t secondaryBase = 0;
    uint8_t requestedBaseId = 255;

    // Total minus used, never below 0.
    int Free() const { return total - used > 0 ? total - used : 0; }
};

class Availability {
public:
    // The record of a type; null when the request has none.
    ObjectAvailability* Find(int type) {
        for (ObjectAvailability& record : records)
            if (record.type == type) return &record;
        return nullptr;
    }

    std::vector<ObjectAvailability> records;
};
