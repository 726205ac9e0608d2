// Bytes as the body of a tagged file, with a header made to fit them, so a
// fuzz target reaches the records past the header's checksum.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "outside/fieldbook/fieldbook.h"

namespace fuzzsupport {

inline std::vector<uint8_t> SealBody(const uint8_t* data, size_t size) {
    std::vector<uint8_t> sealed(Fieldbook::kHeaderSize + size);
    const uint32_t magic = Fieldbook::kMagic, body = uint32_t(size);
    const uint32_t crc = Fieldbook::Checksum(data, size);
    std::memcpy(&sealed[0], &magic, 4);
    sealed[4] = uint8_t(Fieldbook::kVersion);
    std::memcpy(&sealed[8], &body, 4);
    std::memcpy(&sealed[12], &crc, 4);
    if (size) std::memcpy(&sealed[Fieldbook::kHeaderSize], data, size);
    return sealed;
}

}  // namespace fuzzsupport
