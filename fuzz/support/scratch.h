// A folder of the fuzzing process for the files an input is written to, for
// readers that take a path; the files and the folder go at exit.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace vexfuzz {

namespace detail {

// Made before the exit handler is registered, so it is still there when
// the handler runs.
inline std::set<std::string>& Names() {
    static std::set<std::string> names;
    return names;
}

inline char* FolderName() {
    static char folder[] = "/tmp/vexfuzz.XXXXXX";
    return folder;
}

}  // namespace detail

inline const char* ScratchFolder() {
    static const bool made = [] {
        detail::Names();
        if (!mkdtemp(detail::FolderName())) return false;
        std::atexit([] {
            for (const std::string& name : detail::Names())
                std::remove((std::string(detail::FolderName()) + "/" + name).c_str());
            rmdir(detail::FolderName());
        });
        return true;
    }();
    return made ? detail::FolderName() : "/tmp";
}

// Writes the bytes to the named file of the folder and gives its path.
inline std::string WriteScratch(const char* name, std::string_view bytes) {
    const std::string path = std::string(ScratchFolder()) + "/" + name;
    detail::Names().insert(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace vexfuzz
