/*
 * Assembles object property records and serialises them into a single resource. A Record is a raw
 * byte image sized by its kind, which the setters change in place, while its hardpoints and
 * wreckage wait in separate vectors. Database::Build first places all records, noting where each
 * one landed, then appends the variable-length tables and patches their offsets into the records.
 * Archive and Write wrap that result.
 */
#include "tools/objprop/propwriter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace objprop {

namespace {

// The field must have kNameLength bytes; longer text is cut to leave room for the terminator.
// Empty text skips the copy, since its data pointer may be null. Bytes after the terminator keep
// their old content.
void PutName(char* field, std::string_view text) {
    const size_t length = std::min(text.size(), size_t(ObjectProperty::kNameLength - 1));
    if (length) std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

Record::Record(int kind, uint16_t type) : kind_(kind < 1 || kind > kPropertyKinds ? 1 : kind) {
    // The bytes must be sized before base() is used, because base() points into them. Fields that
    // are never set stay zero.
    bytes_.assign(Kind().recordSize, 0);
    base().type = type;
}

// The kind is not checked here, so the caller must make sure it is 3 or 4. The reference points
// into this record's bytes and lasts only as long as they do.
AircraftPerformance& Record::aircraft() { return *reinterpret_cast<AircraftPerformance*>(bytes_.data() + 960); }

void Record::SetNames(std::string_view shortName, std::string_view longName, std::string_view displayName) {
    PutName(base().shortName, shortName);
    PutName(base().longName, longName);
    PutName(base().displayName, displayName);
}

void Record::SetClass(int category, int subcategory, int function, bool radar) {
    ObjectProperty& b = base();
    b.category = static_cast<uint8_t>(category);
    b.subcategory = static_cast<uint8_t>(subcategory);
    b.function = static_cast<uint8_t>(function);
    b.radar = radar ? 1 : 0;
}

bool Record::SetArc(int index, int32_t range, uint8_t value, const float (&degrees)[4]) {
    // A zero in the kind's arc table means the kind lacks that arc; any other value is the arc's
    // record offset.
    if (index < 0 || index > 2 || !Kind().arcs[index]) return false;
    PropertyArc arc = {};
    arc.range = range;
    arc.value = value;
    std::copy(std::begin(degrees), std::end(degrees), arc.angles);
    return Set(Kind().arcs[index], arc);
}

bool Record::AddHardpoint(float x, float y, float z, uint8_t number, bool loaded) {
    if (!Kind().hardpoints) return false;
    PropertyHardpoint entry = {};
    entry.position[0] = x;
    entry.position[1] = y;
    entry.position[2] = z;
    entry.number = number;
    entry.loaded = loaded ? 1 : 0;
    hardpoints_.push_back(entry);
    // The count at 888 is rewritten after each addition. The table's own offset, at 884, is
    // unknown until Build places the table.
    return Set(888, static_cast<int32_t>(hardpoints_.size()));
}

void Record::SetWreckage(std::vector<Piece> pieces) {
    wreckage_ = std::move(pieces);
    // Only the count goes into the record now; Build writes the two lists and their references.
    base().wreckCount = static_cast<int32_t>(wreckage_.size());
}

Record& Database::Add(int kind, uint16_t type) { return records_.emplace_back(kind, type); }

const Record* Database::Find(uint16_t type) const {
    for (const Record& record : records_)
        if (record.base().type == type) return &record;
    return nullptr;
}

nob::Blob Database::Build() const {
    nob::Blob blob;
    PropertyHeader header = {};
    std::copy(std::begin(special_), std::end(special_), header.special);
    blob.Put(header);

    // Arrays in kind order, records in the order they were added.
    std::vector<std::pair<size_t, const Record*>> placed;
    // One pass over the records for each kind makes every array contiguous, whatever order the
    // records were added in.
    for (int kind = 1; kind <= kPropertyKinds; ++kind) {
        const size_t first = blob.size();
        int32_t count = 0;
        for (const Record& record : records_) {
            if (record.kind() != kind) continue;
            // Keeps the record's offset in the blob, because the later loops patch references into
            // records already written.
            placed.emplace_back(blob.size(), &record);
            blob.Append(record.bytes().data(), record.bytes().size());
            ++count;
        }
        const size_t entry = offsetof(PropertyHeader, arrays) + sizeof(PropertyHeader::Array) * (kind - 1);
        // An array without records keeps a zero word and gets no relocation, so the loader has
        // nothing to turn into an address there.
        if (count > 0) blob.SetRef(entry, static_cast<uint32_t>(first));
        blob.SetU32(entry + 4, static_cast<uint32_t>(count));
    }
    for (const auto& [at, record] : placed) {
        if (record->hardpoints().empty()) continue;
        // The table starts at the current end of the blob, so the reference must be taken before
        // the entries are put.
        blob.SetRef(at + 884, static_cast<uint32_t>(blob.size()));
        for (const PropertyHardpoint& entry : record->hardpoints()) blob.Put(entry);
    }
    // The wreckage lists: the types, then the per-piece values.
    for (const auto& [at, record] : placed) {
        if (record->wreckage().empty()) continue;
        const size_t base = at + PropertyKindOf(record->kind()).baseOffset;
        blob.SetRef(base + offsetof(ObjectProperty, wreckTypes), static_cast<uint32_t>(blob.size()));
        for (const Record::Piece& piece : record->wreckage()) blob.Put(piece.type);
        // The types are 16-bit and the values 32-bit. Three types take 6 bytes, so a list that
        // began on a multiple of 4 needs two zero bytes before its values.
        blob.Align(4);
        blob.SetRef(base + offsetof(ObjectProperty, wreckValues), static_cast<uint32_t>(blob.size()));
        for (const Record::Piece& piece : record->wreckage()) blob.Put(piece.value);
    }
    return blob;
}

nob::Archive Database::Archive() const {
    nob::Archive archive(kIdBase);
    archive.Add(ResTypeCode("OPRP"), Build());
    return archive;
}

bool Database::Write(const std::string& path, std::string* error) const { return Archive().Write(path, error); }

}  // namespace objprop
