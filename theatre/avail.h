// What the generation request makes available to a side, one record per
// object type. The side's force planning and squadron set-up take from it.
#pragma once

#include <cstdint>
#include <vector>

#include "outside/tessel/tessel.h"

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
