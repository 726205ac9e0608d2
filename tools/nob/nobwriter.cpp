/*
 * Builds resource data in memory and lays it out as an archive image. A Blob gathers bytes
 * together with the positions of the words that hold offsets, and Archive::Add copies both into an
 * entry whose id follows from its position. Build then writes the header, the directory and each
 * entry's data with its relocation list, checking limits on the way. Write puts that image in a
 * file and does not open it when Build fails.
 */
#include "tools/nob/nobwriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace nob {

namespace {

constexpr size_t kDataAlignment = 8;

void PutU32(std::string& out, size_t at, uint32_t value) { std::memcpy(out.data() + at, &value, sizeof value); }

}  // namespace

void Blob::Append(const void* data, size_t bytes) { bytes_.append(static_cast<const char*>(data), bytes); }

// A width of 4 turns "ABCDE" into "ABC" and a NUL. The last byte stays zero whatever the text
// length, so a reader can rely on the terminator.
void Blob::PutText(std::string_view text, size_t width) {
    if (width == 0) return;
    std::string field(width, '\0');
    text.copy(field.data(), std::min(text.size(), width - 1));
    bytes_ += field;
}

// The position is noted before Put, while the size is still the offset of the word about to be
// added.
void Blob::PutRef(uint32_t target) {
    relocations_.push_back(uint32_t(bytes_.size()));
    Put(target);
}

void Blob::SetU32(size_t at, uint32_t value) {
    if (at + sizeof value <= bytes_.size()) PutU32(bytes_, at, value);
}

void Blob::Set(size_t at, const void* data, size_t bytes) {
    if (at + bytes <= bytes_.size()) bytes_.replace(at, bytes, static_cast<const char*>(data), bytes);
}

void Blob::SetRef(size_t at, uint32_t target) {
    SetU32(at, target);
    relocations_.push_back(uint32_t(at));
}

// Five bytes aligned to 4 get three zeros. An alignment of 0 or 1 adds nothing, and testing it
// first also avoids a remainder by zero.
void Blob::Align(size_t alignment) {
    while (alignment > 1 && bytes_.size() % alignment) bytes_ += '\0';
}

int32_t Archive::Add(Entry entry) {
    // The id comes from the entry count, so it must be taken before the push. With a base of 3000
    // the entries get 3001, 3003, 3005.
    int32_t id = NextId();
    entries_.push_back(std::move(entry));
    return id;
}

int32_t Archive::Add(uint32_t type, const Blob& blob, uint8_t flags) {
    return Add(Entry{type, flags, blob.bytes(), blob.relocations()});
}

bool Archive::Build(std::string* image, std::string* error) const {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (idBase_ < 2 || (idBase_ & 1)) return fail("the id base must be even and at least 2");
    // Summed in 64 bits so that the test itself cannot overflow.
    if (int64_t(idBase_) + 2 * int64_t(entries_.size()) + 1 > INT32_MAX) return fail("too many entries for the id base");
    // Header and directory get their full space first, since data offsets depend on it. The
    // directory records are filled in as each offset becomes known.
    std::string out(sizeof(NobHeader) + entries_.size() * sizeof(NobEntry), '\0');
    NobHeader header{};
    std::memcpy(header.magic, "QXFAT", 5);
    header.version = kNobVersion;
    header.count = int32_t(entries_.size());
    header.idBase = idBase_;
    std::memcpy(out.data(), &header, sizeof header);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        std::string name = "entry " + std::to_string(IdOf(int(i)));
        for (uint32_t offset : e.relocations) {
            // The size is tested first because the unsigned subtraction would wrap for fewer than
            // 4 bytes. In 10 bytes of data the last valid offset is 6.
            if (e.data.size() < 4 || offset > e.data.size() - 4) {
                return fail(name + ": relocation at " + std::to_string(offset) + " lies outside its " +
                            std::to_string(e.data.size()) + " bytes");
            }
        }
        // Rounds the start of the data up to a multiple of 8: 41 becomes 48.
        out.resize((out.size() + kDataAlignment - 1) / kDataAlignment * kDataAlignment, '\0');
        uint64_t end = out.size() + e.data.size() + 4 * uint64_t(e.relocations.size());
        if (end > uint64_t(INT32_MAX)) return fail(name + ": the archive grows past 2 GB");
        NobEntry d{};
        d.flags = e.flags;
        d.id = uint32_t(IdOf(int(i)));
        d.type = e.type;
        d.relocationCount = int32_t(e.relocations.size());
        d.offset = int32_t(out.size());
        d.size = int32_t(e.data.size());
        std::memcpy(out.data() + sizeof header + i * sizeof d, &d, sizeof d);
        out += e.data;
        // The relocation list has to follow the data directly: the directory record gets only its
        // count, so its place is offset plus size.
        out.append(reinterpret_cast<const char*>(e.relocations.data()), 4 * e.relocations.size());
    }
    *image = std::move(out);
    return true;
}

bool Archive::Write(const std::string& path, std::string* error) const {
    std::string image;
    if (!Build(&image, error)) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(image.data(), std::streamsize(image.size()));
    file.close();
    // One test after close covers a failed open, a short write and a failed flush, as the stream
    // keeps its error state.
    if (!file) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace nob
