/*
 * Builds and tears down the engine root, and passes on the texture limits and debug flags.
 * Creation takes the scratch block first and the working directory second, and hands the root out
 * once both exist; a failure on the way goes through the same destroy function that ends a
 * finished root.
 */
#include "engine/system.h"

#include <unistd.h>

#include <cstring>

#include "engine/alloc.h"
#include "engine/d3dseam.h"
#include "engine/hash.h"

namespace {

constexpr char kDebugLogName[] = "debug.log";

}  // namespace

EngineStatus EngineSystemCreate(EngineSystem** out) {
    auto* engine = EngineNewRecord<EngineSystem>();
    if (!engine) return kStatusNoMemory;
    engine->scratchSize = kEngineScratchSize;
    engine->scratch = static_cast<uint8_t*>(EngineMalloc(kEngineScratchSize));
    if (!engine->scratch) {
        // Fields not set yet are read by the destroy function, so this relies on a new record
        // starting with null pointers.
        EngineSystemDestroy(engine);
        return kStatusNoMemory;
    }
    engine->scratchCursor = engine->scratch;
    engine->debugFlags = 0;
    engine->debugLog = nullptr;

    char directory[kEngineMaxDirectory + 1];
    // getcwd also fails when the path and its terminator do not fit the buffer.
    if (!getcwd(directory, sizeof directory)) {
        EngineSystemDestroy(engine);
        return kStatusNoWorkingDirectory;
    }
    size_t length = std::strlen(directory);
    engine->workingDirectory = static_cast<char*>(EngineMalloc(length + 1));
    if (!engine->workingDirectory) {
        EngineSystemDestroy(engine);
        return kStatusNoMemory;
    }
    std::memcpy(engine->workingDirectory, directory, length + 1);
    *out = engine;
    return kStatusOk;
}

EngineStatus EngineSystemDestroy(EngineSystem* engine) {
    if (!engine) return kStatusOk;
    EngineFree(engine->scratch);
    EngineFree(engine->workingDirectory);
    if (engine->textureColours) HashTableDestroy(engine->textureColours);
    EngineFree(engine);
    return kStatusOk;
}

EngineStatus EngineSystemSetTextureLimits(EngineSystem* engine, int maxWidth, int maxHeight) {
    if (engine->direct3D) Direct3DDeviceSetTextureLimits(engine->direct3D, maxWidth, maxHeight);
    return kStatusOk;
}

EngineStatus EngineSystemSetDebugFlags(EngineSystem* engine, uint32_t flags) {
    engine->debugFlags = flags;
    // Setting the bit again while the log is open keeps the file; reopening after a close empties
    // it, because of the mode "w+".
    if ((flags & kEngineDebugLog) && !engine->debugLog) {
        engine->debugLog = std::fopen(kDebugLogName, "w+");
        if (!engine->debugLog) engine->debugFlags &= ~kEngineDebugLog;
    } else if (!(flags & kEngineDebugLog) && engine->debugLog) {
        std::fclose(engine->debugLog);
        engine->debugLog = nullptr;
    }
    return kStatusOk;
}

void EngineDebugPrint(const void*, const char*, ...) {}
