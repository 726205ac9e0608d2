// The writer of the object property database: records of the fourteen
// kinds, their hardpoint tables and wreckage lists and the header's special
// types, written as
// resource 3001 of objprop.nob. shell/README-objprop.md has the layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

#include "shell/propmgr.h"
#include "tools/nob/nobwriter.h"

namespace objprop {

inline constexpr int kIdBase = 3000;

// One record as the file holds it (degrees, half-extents), with the base
// part at its kind's offset.
class Record {
public:
    Record(int kind, uint16_t type);

    int kind() const { return kind_; }
    ObjectProperty& base() { return *reinterpret_cast<ObjectProperty*>(bytes_.data() + Kind().baseOffset); }
    const ObjectProperty& base() const {
        return *reinterpret_cast<const ObjectProperty*>(bytes_.data() + Kind().baseOffset);
    }
    // Kinds 3 and 4 only.
    AircraftPerformance& aircraft();

    // Names kept in the file (the loader replaces those with a string id).
    void SetNames(std::string_view shortName, std::string_view longName = {}, std::string_view displayName = {});
    void SetClass(int category, int subcategory, int function, bool radar);
    // Arc 0-2 of a kind that has it; false otherwise.
    bool SetArc(int index, int32_t range, uint8_t value, const float (&degrees)[4]);
    // Kinds with a hardpoint table; false otherwise.
    bool AddHardpoint(float x, float y, float z, uint8_t number, bool loaded);

    // The wreckage: the main wreck, then one piece per entry after it, each
    // an object type and its per-piece value (the model it is drawn with).
    struct Piece {
        uint16_t type;
        int32_t value;
    };
    void SetWreckage(std::vector<Piece> pieces);
    const std::vector<Piece>& wreckage() const { return wreckage_; }

    // Any field by record offset; false when it does not fit the record.
    template <class T>
    bool Set(int offset, const T& value) {
        if (offset < 0 || size_t(offset) + sizeof value > bytes_.size()) return false;
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
        return true;
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const std::vector<PropertyHardpoint>& hardpoints() const { return hardpoints_; }

private:
    const PropertyKind& Kind() const { return PropertyKindOf(kind_); }

    int kind_;
    std::vector<uint8_t> bytes_;
    std::vector<PropertyHardpoint> hardpoints_;
    std::vector<Piece> wreckage_;
};

class Database {
public:
    // A record of kind 1-14 (any other kind is taken as 1).
    Record& Add(int kind, uint16_t type);
    // The first record of the type; null for none.
    const Record* Find(uint16_t type) const;
    const std::deque<Record>& records() const { return records_; }
    void SetSpecial(int slot, uint16_t type) { special_[slot] = type; }

    // Resource 3001's data: the header, the arrays in kind order, then the
    // hardpoint tables.
    nob::Blob Build() const;
    // objprop.nob with the database as its first (and only) entry.
    nob::Archive Archive() const;
    bool Write(const std::string& path, std::string* error) const;

private:
    std::deque<Record> records_;  // references stay valid as records are added
    uint16_t special_[14] = {};
};

}  // namespace objprop
