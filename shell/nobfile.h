// The records of a .nob resource archive as they stand in the file
// (little-endian). Shared by the resource system and the archive writer;
// tools/nob/README.md describes the format.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "archives are read in place");

// The type code of a four-letter resource type name ("MODL"): its characters
// as a little-endian 32-bit word. Shorter names are padded with zeros.
constexpr uint32_t ResTypeCode(const char* name) {
    uint32_t code = 0;
    for (int i = 0; i < 4 && name[i]; ++i) code |= uint32_t(uint8_t(name[i])) << (8 * i);
    return code;
}

constexpr int32_t kNobVersion = 1;

// Entry flags.
constexpr uint8_t kNobLoadAtMount = 0x10;   // read whole when mounted with preload
constexpr uint8_t kNobQueueAtMount = 0x80;  // queued on the default queue when mounted with preload
constexpr uint8_t kNobResident = 0x20 | 0x40;  // either bit: never unloaded by a release

struct NobHeader {
    char magic[8];   // "QXFAT" and a NUL, compared without regard to case
    int32_t version;  // kNobVersion
    int32_t count;    // directory entries
    int32_t idBase;   // even; entry i has the id idBase + 2i + 1
    int32_t unused;
};
static_assert(sizeof(NobHeader) == 24);
static_assert(offsetof(NobHeader, version) == 8 && offsetof(NobHeader, count) == 12 &&
              offsetof(NobHeader, idBase) == 16);

// One directory entry. The data stands at offset, size bytes, followed by
// relocationCount uint32 offsets of words inside the data that hold offsets
// from the data's start.
struct NobEntry {
    uint8_t flags;
    uint8_t padding[3];
    uint32_t id;
    uint32_t type;
    int32_t relocationCount;
    int32_t offset;
    int32_t size;
    uint8_t reserved[12];  // zero in the file
};
static_assert(sizeof(NobEntry) == 36);
static_assert(offsetof(NobEntry, id) == 4 && offsetof(NobEntry, type) == 8 &&
              offsetof(NobEntry, relocationCount) == 12 && offsetof(NobEntry, offset) == 16 &&
              offsetof(NobEntry, size) == 20 && offsetof(NobEntry, reserved) == 24);
