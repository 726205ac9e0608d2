#include "campaign/theatdesc.h"

#include <cstring>

#include "outside/corekit/corekit.h"

namespace {

const TheatreDesc* g_dataSet = nullptr;

const char* ForGameType(const Addr32<const char> (&files)[TheatreDesc::kGameTypes], int gameType) {
    return gameType >= 0 && gameType < TheatreDesc::kGameTypes ? files[gameType].get() : nullptr;
}

// True when [p, p + bytes) lies in the block.
bool Within(const uint8_t* block, size_t size, const void* p, size_t bytes) {
    const auto* q = static_cast<const uint8_t*>(p);
    return q >= block && q <= block + size && bytes <= size_t(block + size - q);
}

// A text word: null, or the address of a text ended inside the block.
bool TextWithin(const uint8_t* block, size_t size, const Addr32<const char>& text) {
    if (text.isNull()) return true;
    if (text.isResourceId()) return false;
    const char* p = text.get();
    if (!Within(block, size, p, 1)) return false;
    return std::memchr(p, 0, size_t(block + size - reinterpret_cast<const uint8_t*>(p))) != nullptr;
}

}  // namespace

const char* TheatreDesc::TheatreFile(int gameType) const {
    const char* own = ForGameType(theatreFiles, gameType);
    return own ? own : theatreFile.get();
}

const char* TheatreDesc::OverlayFile(int gameType) const { return ForGameType(overlayFiles, gameType); }

const char* TheatreDesc::NodeGridFile(int gameType) const {
    const char* own = ForGameType(nodeGridFiles, gameType);
    return own ? own : nodeGridFile.get();
}

namespace theatredesc {

TheatreDesc* Check(void* block, size_t size, int32_t id) {
    if (!block || size < sizeof(TheatreDesc) || reinterpret_cast<uintptr_t>(block) % alignof(TheatreDesc) != 0) {
        debug("ERROR: theatre description %d: %zu bytes, not a description of %zu\n", id, block ? size : 0,
              sizeof(TheatreDesc));
        return nullptr;
    }
    auto* desc = static_cast<TheatreDesc*>(block);
    const auto* bytes = static_cast<const uint8_t*>(block);
    bool ok = TextWithin(bytes, size, desc->languageFormat) && TextWithin(bytes, size, desc->sideTableArchive) &&
              TextWithin(bytes, size, desc->theatreFile) && TextWithin(bytes, size, desc->nodeGridFile);
    for (int t = 0; t < TheatreDesc::kGameTypes; ++t)
        ok = ok && TextWithin(bytes, size, desc->theatreFiles[t]) && TextWithin(bytes, size, desc->overlayFiles[t]) &&
             TextWithin(bytes, size, desc->nodeGridFiles[t]);
    const int32_t songs = desc->songCount;
    if (ok && songs != 0) {
        const auto* files = desc->songFiles.get();
        const auto* ids = desc->songIds.get();
        ok = songs > 0 && !desc->songFiles.isResourceId() && !desc->songIds.isResourceId() && files && ids &&
             reinterpret_cast<uintptr_t>(files) % 4 == 0 && reinterpret_cast<uintptr_t>(ids) % 4 == 0 &&
             Within(bytes, size, files, size_t(songs) * sizeof *files) &&
             Within(bytes, size, ids, size_t(songs) * sizeof *ids);
        for (int32_t s = 0; ok && s < songs; ++s) ok = !files[s].isNull() && TextWithin(bytes, size, files[s]);
    }
    if (!ok) {
        debug("ERROR: theatre description %d: a file name, text or song list lies outside its %zu bytes\n", id, size);
        return nullptr;
    }
    // The handle and the texts are the program's once loaded.
    desc->languageLibrary = 0;
    desc->name[TheatreDesc::kTextLength - 1] = 0;
    for (char* text : desc->texts) text[TheatreDesc::kTextLength - 1] = 0;
    return desc;
}

const TheatreDesc* DataSet() { return g_dataSet; }
void SetDataSet(const TheatreDesc* description) { g_dataSet = description; }

const TheatreDesc* Naming(const TheatreDesc* current) {
    return current && current->TheatreFile(0) ? current : g_dataSet;
}

}  // namespace theatredesc
