/*
 * Builds a search path from a directory and opens files through it. Creation allocates the record
 * and its string, then checks the directory on disk; opening only reads the record, so one path
 * serves repeated opens until it is destroyed. The stored directory keeps the program's spelling,
 * because mapping to the host happens at each use.
 */
#include "engine/search.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/alloc.h"
#include "platform/path.h"

namespace {

bool IsDirectory(const char* name) {
    struct stat info;
    return stat(platform::MapPath(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Names that are used as they stand rather than joined to the directory.
bool StandsAlone(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':');
}

}  // namespace

EngineStatus SearchPathCreate(EngineSystem* engine, const char* directory, int, SearchPath** out) {
    auto* path = EngineNewRecord<SearchPath>();
    if (!path) return kStatusNoMemory;
    path->engine = engine;
    const size_t length = std::strlen(directory);
    // Two bytes beyond the length hold an added back-slash and the terminator: a 4-character
    // directory takes 6 bytes.
    path->directory = static_cast<char*>(EngineMalloc(length + 2));
    if (!path->directory) {
        EngineFree(path);
        return kStatusNoMemory;
    }
    // The directory is checked, not entered: every path opened through it is
    // joined to it, and several search paths may live at once.
    if (!IsDirectory(directory)) {
        SearchPathDestroy(path);
        return kStatusCannotOpen;
    }
    std::memcpy(path->directory, directory, length + 1);
    if (length == 0 || directory[length - 1] != '\\') std::memcpy(path->directory + length, "\\", 2);
    *out = path;
    return kStatusOk;
}

EngineStatus SearchPathDestroy(SearchPath* path) {
    if (!path) return kStatusOk;
    EngineFree(path->directory);
    EngineFree(path);
    return kStatusOk;
}

EngineStatus SearchPathOpenFile(const SearchPath* path, const char* name, const char* mode, FILE** file) {
    *file = nullptr;
    char joined[kSearchPathMaxName + 1];
    const char* full = name;
    if (!StandsAlone(name) && path && path->engine && path->directory[0]) {
        const int length = std::snprintf(joined, sizeof joined, "%s%s", path->directory, name);
        // snprintf returns the length it needed, so a name cut off at 511 characters is refused
        // here instead of opening some other file.
        if (length < 0 || length > kSearchPathMaxName) return kStatusCannotOpen;
        full = joined;
    }
    *file = std::fopen(platform::MapPath(full).c_str(), mode);
    return *file ? kStatusOk : kStatusCannotOpen;
}
