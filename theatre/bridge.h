// A bridge of the theatre file: read while the theatre loads and then made
// into a static group of one composite object from end to end.
#pragma once

#include <cstdint>

#include "shell/wopos.h"
#include "theatre/persist.h"

struct Bridge : public Persistent {
    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

    WOPosition end1;
    WOPosition end2;
    int16_t objectType = 0;
    int32_t reserved = 0;
    int32_t node = -1;
};
