#include "tools/wodtable/wodwriter.h"

#include <map>

#include "shell/nobfile.h"

namespace wodtable {

namespace {

constexpr size_t kRecordSize = 32;
constexpr uint16_t kEnd = 0xFFFF;

}  // namespace

nob::Blob Table::Build() const {
    nob::Blob blob;
    std::map<std::string, uint32_t> offsets;
    uint32_t pool = static_cast<uint32_t>((rows_.size() + 1) * kRecordSize);
    for (const Row& row : rows_)
        for (const std::string& name : row.names)
            if (!name.empty() && offsets.emplace(name, pool).second) pool += static_cast<uint32_t>(name.size() + 1);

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
    for (const auto& [offset, name] : byOffset) blob.Append(name->c_str(), name->size() + 1);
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
