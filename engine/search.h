// Every file the engine reads is opened through a search path: a directory
// that relative names are resolved against. Names are written as the
// program writes them (back-slashes, any case) and mapped to the host when
// opened. A search path never changes the process's working directory.
#pragma once

#include <cstdio>

#include "engine/status.h"

struct EngineSystem;

struct SearchPath {
    EngineSystem* engine;
    // As given at creation, always ending with a back-slash.
    char* directory;
};

// The longest joined name a search path opens.
inline constexpr int kSearchPathMaxName = 511;

// 0; 1 when memory runs out; 259 when the directory does not exist. The
// third argument is not used.
EngineStatus SearchPathCreate(EngineSystem* engine, const char* directory, int reserved, SearchPath** out);
EngineStatus SearchPathDestroy(SearchPath* path);
// A name that begins with a back-slash (or a slash), or whose second
// character is a colon, is opened as it stands, as is every name when there
// is no search path, no engine or an empty directory; any other is joined
// to the directory. 0, or 259 when the file cannot be opened or the joined
// name is longer than 511 characters; *file is null on failure.
EngineStatus SearchPathOpenFile(const SearchPath* path, const char* name, const char* mode, FILE** file);
