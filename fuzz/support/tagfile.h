// Tagged-file fuzz inputs: an input is tried as a whole file, then as the
// body of a file with a header made to fit it, so that mutations get past
// the checksum to the structure check and the loads. The texts the loads
// were handed are freed after each input.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "outside/fieldbook/fieldbook.h"

namespace vexfuzz {

template <class Load>
void LoadTagFile(const uint8_t* data, size_t size, Load load) {
    Fieldbook file;
    file.SetFileName("fuzz.tag");
    if (file.OpenForRead(data, size)) load(file);

    std::vector<uint8_t> sealed(Fieldbook::kHeaderSize + size);
    const uint32_t magic = Fieldbook::kMagic, body = uint32_t(size);
    const uint32_t crc = Fieldbook::Checksum(data, size);
    std::memcpy(&sealed[0], &magic, 4);
    sealed[4] = uint8_t(Fieldbook::kVersion);
    std::memcpy(&sealed[8], &body, 4);
    std::memcpy(&sealed[12], &crc, 4);
    if (size) std::memcpy(&sealed[Fieldbook::kHeaderSize], data, size);
    if (file.OpenForRead(sealed.data(), sealed.size())) load(file);
    Fieldbook::ForgetStrings();
}

}  // namespace vexfuzz
