/*
 * Turns a map of texts by id into one binary image and back. The image is a 12-byte header, then a
 * 12-byte record per text (id, offset, length), then the texts, each ended by a zero byte.
 * Encoding relies on the map's ascending ids, and decoding skips a record whose id does not rise.
 * Numbers are stored low byte first, whatever the host's byte order.
 */
#include "outside/settings/stringtable.h"

#include <cstring>

#include "outside/corekit/corekit.h"

namespace settings {

namespace {

constexpr char kMagic[4] = {'V', 'X', 'S', 'T'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 12;

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t Get32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::string EncodeStringTable(const StringMap& texts) {
    std::string out(kMagic, sizeof kMagic);
    Put32(out, kVersion);
    Put32(out, static_cast<uint32_t>(texts.size()));
    // Offsets count from the start of the image: a table holding just "Hi" gives offset 12 + 12 =
    // 24, length 2 and an image of 27 bytes.
    size_t offset = kHeaderSize + kEntrySize * texts.size();
    for (const auto& [id, text] : texts) {
        Put32(out, id);
        Put32(out, static_cast<uint32_t>(offset));
        Put32(out, static_cast<uint32_t>(text.size()));
        offset += text.size() + 1;
    }
    for (const auto& entry : texts) {
        out += entry.second;
        out += '\0';
    }
    return out;
}

bool DecodeStringTable(std::string_view bytes, const std::string& source, StringMap& texts) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        debug("ERROR: %s is not a string table", source.c_str());
        return false;
    }
    if (Get32(bytes, 4) != kVersion) {
        debug("ERROR: %s: string table version %u is not supported", source.c_str(), Get32(bytes, 4));
        return false;
    }
    uint64_t count = Get32(bytes, 8);
    // With 40 bytes there is room for (40 - 12) / 12 = 2 records, so a count of 3 is refused
    // before texts is touched.
    if (count > (bytes.size() - kHeaderSize) / kEntrySize) {
        debug("ERROR: %s: string table of %llu entries is truncated", source.c_str(),
              static_cast<unsigned long long>(count));
        return false;
    }
    int64_t lastId = -1;
    for (size_t i = 0; i < count; ++i) {
        size_t at = kHeaderSize + i * kEntrySize;
        uint32_t id = Get32(bytes, at);
        uint64_t offset = Get32(bytes, at + 4);
        uint64_t length = Get32(bytes, at + 8);
        // The terminator must lie inside the image too, hence >= and not >. A skipped record
        // leaves lastId alone, and its start at -1 lets id 0 through.
        if (int64_t(id) <= lastId || offset + length >= bytes.size() || bytes[offset + length] != '\0') {
            debug("WARNING: %s: string table entry %zu (id %u) is malformed; skipped", source.c_str(), i, id);
            continue;
        }
        lastId = id;
        texts[id] = std::string(bytes.substr(offset, length));
    }
    return true;
}

std::string StringTableFileName(const char* languageType) {
    return std::string("strings") + (languageType ? languageType : "") + ".tab";
}

std::string LongTextFileName(const char* languageType) {
    return std::string("texts") + (languageType ? languageType : "") + ".tab";
}

}  // namespace settings
