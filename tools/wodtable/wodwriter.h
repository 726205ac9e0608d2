// The object-type table writer: resource 2001 of wodtable.nob, one 32-byte
// record per type naming its object, renderer and five controller factories
// (world/README.md describes the format).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/nob/nobwriter.h"

namespace wodtable {

constexpr int32_t kIdBase = 2000;  // resource 2001 is the archive's first entry
constexpr int kNames = 7;          // object, renderer, controllers 0-4

struct Row {
    uint16_t type = 0;
    std::array<std::string, kNames> names;  // "" for none
};

class Table {
public:
    void Add(const Row& row) { rows_.push_back(row); }
    const std::vector<Row>& rows() const { return rows_; }

    // The records in the order added, the end record, then the names (each
    // once, referenced through relocated words).
    nob::Blob Build() const;
    nob::Archive Archive() const;
    bool Write(const std::string& path, std::string* error) const;

private:
    std::vector<Row> rows_;
};

}  // namespace wodtable
