// Tagged files for the fuzz targets of fieldbook readers: an input is tried
// as a whole file, then as the body of a file with a header made to fit it,
// so that mutations get past the checksum to the structure check and the
// loads. The seeders write each file whole and its body alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"

namespace vexfuzz {

// Bytes as the body of a tagged file, with a header made to fit them.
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

// Opens the input both ways and hands each open file to load (which closes
// it); the log is silenced once.
template <class Load>
void TryTagFile(const uint8_t* data, size_t size, Load load) {
    static bool quiet = (debug_open("/dev/null", false, 0), debug_set_sink([](const char*, void*) {}, nullptr), true);
    (void)quiet;
    Fieldbook file;
    file.SetFileName("fuzz.tag");
    if (file.OpenForRead(data, size)) load(file);

    const std::vector<uint8_t> sealed = SealBody(data, size);
    if (file.OpenForRead(sealed.data(), sealed.size())) load(file);
    Fieldbook::ForgetStrings();
}

// Writes a file's bytes to <base>.tag and its body alone to <base>.body.
inline bool WriteTagSeeds(const std::string& base, const std::vector<uint8_t>& bytes) {
    for (const bool whole : {true, false}) {
        const size_t from = whole ? 0 : Fieldbook::kHeaderSize;
        std::FILE* out = std::fopen((base + (whole ? ".tag" : ".body")).c_str(), "wb");
        if (!out) return false;
        const bool ok = std::fwrite(bytes.data() + from, 1, bytes.size() - from, out) == bytes.size() - from;
        if (std::fclose(out) != 0 || !ok) return false;
    }
    return true;
}

}  // namespace vexfuzz
