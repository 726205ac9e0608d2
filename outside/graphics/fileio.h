// Whole-file reads and writes for the library's readers and writers
// (internal). Paths may be written the Windows way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace graphics {

// False, logged with what, when the file is missing, unreadable or larger
// than limit bytes.
bool ReadWholeFile(const char* path, size_t limit, const char* what, std::vector<uint8_t>& bytes);
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, const char* what);

// Little-endian fields.
inline unsigned Get16(const uint8_t* p) { return p[0] | p[1] << 8; }
inline uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace graphics
