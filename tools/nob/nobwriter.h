// The .nob archive writer, used by the data-set builder, nobtool and tests.
// tools/nob/README.md describes the format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shell/nobfile.h"

namespace nob {

// The data of one resource as it is built, with the words that hold offsets
// into it (relocated to addresses when the resource is loaded).
class Blob {
public:
    size_t size() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }
    const std::vector<uint32_t>& relocations() const { return relocations_; }

    void Append(const void* data, size_t bytes);
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    template <typename T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Append(&value, sizeof value);
    }
    // text in a field of width bytes, cut to width - 1 and NUL-padded.
    void PutText(std::string_view text, size_t width);
    // A 32-bit word holding target, an offset inside this data.
    void PutRef(uint32_t target);
    // Overwrite a word written before.
    void SetU32(size_t at, uint32_t value);
    // Overwrite bytes written before (nothing past the end).
    void Set(size_t at, const void* data, size_t bytes);
    void SetRef(size_t at, uint32_t target);
    // Pads with zeros to a multiple of alignment.
    void Align(size_t alignment);

private:
    std::string bytes_;
    std::vector<uint32_t> relocations_;
};

struct Entry {
    uint32_t type = 0;
    uint8_t flags = 0;
    std::string data;
    std::vector<uint32_t> relocations;  // offsets of words inside data
};

class Archive {
public:
    explicit Archive(int32_t idBase) : idBase_(idBase) {}

    int32_t idBase() const { return idBase_; }
    size_t count() const { return entries_.size(); }
    // The id the next entry gets, and the id of entry index.
    int32_t NextId() const { return IdOf(int(entries_.size())); }
    int32_t IdOf(int index) const { return idBase_ + 2 * index + 1; }

    // Adds an entry; its resource id.
    int32_t Add(Entry entry);
    int32_t Add(uint32_t type, const Blob& blob, uint8_t flags = 0);

    // The archive's bytes; false with the reason when the id base or an
    // entry cannot be written (odd base, relocation outside its data, too
    // big for the format).
    bool Build(std::string* image, std::string* error) const;
    // Builds and writes the file.
    bool Write(const std::string& path, std::string* error) const;

private:
    int32_t idBase_;
    std::vector<Entry> entries_;
};

}  // namespace nob
