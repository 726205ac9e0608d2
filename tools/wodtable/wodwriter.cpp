#include "tools/wodtable/wodwriter.h"

#include <map>

#include "shell/nobfile.h"

namespace wodtable {

namespace {

constexpr size_t kRecordSize = 32;
constexpr uint16_t kEnd = 0xFFFF;

// Each name starts at an even offset: a loaded reference must read as an
// address, and an odd word is a resource id.
uint32_t Padded(const std::string& name) { return static_cast<uint32_t>((name.size() + 2) & ~size_t{1}); }

}  // namespace

nob::Blob Table::Build() const {
    nob::Blob blob;
    std::map<std::string, uint32_t> offsets;
    uint32_t pool = static_cast<uint32_t>((rows_.size() + 1) * kRecordSize);
    for (const Row& row : rows_)
        for (const std::string& name : row.names)
            if (!name.empty() && offsets.emplace(name, pool).second) pool += Padded(name);

    for (const Row& row : rows_) {
        blob.Put(row.type);
        blob.Put(uint16_t{0});
        for (const std::string& name : row.names) {
            if (name.empty())
                blob.Put(uint32_t{0});
            else
                blob.PutRef(offsets.at(name));
        }
    }
    blob.Put(kEnd);
    blob.Append(std::string(kRecordSize - sizeof kEnd, '\0'));
    // The names in the order their offsets were given.
    std::map<uint32_t, const std::string*> byOffset;
    for (const auto& [name, offset] : offsets) byOffset.emplace(offset, &name);
    for (const auto& [offset, name] : byOffset) {
        std::string padded = *name;
        padded.resize(Padded(*name), '\0');
        blob.Append(padded);
    }
    blob.Align(4);
    return blob;
}

nob::Archive Table::Archive() const {
    nob::Archive archive(kIdBase);
    archive.Add(ResTypeCode("WODT"), Build());
    return archive;
}

bool Table::Write(const std::string& path, std::string* error) const { return Archive().Write(path, error); }

}  // namespace wodtable
