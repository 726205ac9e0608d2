/*
 * Reads a file into memory in 64 KiB pieces up to the caller's limit, and passes writes on to the
 * platform layer.
 */
#include "outside/graphics/fileio.h"

#include <cstdio>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/path.h"

namespace graphics {

bool ReadWholeFile(const char* path, size_t limit, const char* what, std::vector<uint8_t>& bytes) {
    if (!path || !*path) {
        debug("ERROR: %s: no file name", what);
        return false;
    }
    std::string host = platform::MapPath(path);
    FILE* file = std::fopen(host.c_str(), "rb");
    if (!file) {
        debug("ERROR: %s: cannot open %s", what, path);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got;
    bool ok = true;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the piece is added, so the buffer never grows past the limit; a file of
        // exactly limit bytes passes.
        if (bytes.size() + got > limit) {
            debug("ERROR: %s: %s is larger than %zu bytes", what, path, limit);
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 at the end of the file and on an error alike, and ferror tells them apart.
    // After a failure bytes may hold part of the file.
    if (ok && std::ferror(file)) {
        debug("ERROR: %s: cannot read %s", what, path);
        ok = false;
    }
    std::fclose(file);
    return ok;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, const char* what) {
    return platform::WriteWholeFile(path, bytes, what);
}

}  // namespace graphics
