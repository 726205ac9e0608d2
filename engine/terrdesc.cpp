// The terrain descriptor: read whole into a staging copy first, so a
// refused file leaves the scene exactly as it was.
#include <cmath>
#include <cstring>

#include "engine/alloc.h"
#include "engine/search.h"
#include "engine/terrfile.h"
#include "engine/terrkey.h"
#include "outside/corekit/corekit.h"

namespace {

constexpr int kLineBuffer = 1024;
constexpr uint32_t kTableBuckets = 64;

// The array has the size of the scene's palette, so that it can be copied over whole. A count of 0
// means that nothing usable was read.
struct Palette {
    uint8_t entries[sizeof(TerrainScene::palette)];
    int32_t count = 0;
};

// One palette file: a count byte, then count + 1 entries.
bool ReadPalette(const SearchPath* path, const char* name, Palette& palette) {
    FILE* file = nullptr;
    if (SearchPathOpenFile(path, name, "rb", &file) != kStatusOk) return false;
    // The byte stores one less than the number of entries: 15 means 16 entries, or 64 bytes. The
    // largest value, 255, needs room for 1024 bytes.
    int count = std::fgetc(file);
    bool whole = count != EOF &&
                 std::fread(palette.entries, 4, static_cast<size_t>(count) + 1, file) == static_cast<size_t>(count) + 1;
    std::fclose(file);
    palette.count = whole ? count + 1 : 0;
    return whole;
}

// One white-space separated token of at most 1023 characters.
bool ReadToken(FILE* file, char* token) {
    // The buffer must hold 1024 bytes, the terminating zero included.
    if (std::fscanf(file, "%1023s", token) != 1) return false;
    int next = std::fgetc(file);
    if (next == EOF) return true;
    std::ungetc(next, file);
    // A token cut off at the limit is followed by another of its characters instead of a
    // separator, and is refused. The character is put back first, so the next read starts where
    // this one stopped.
    return next <= ' ';
}

// Returns null when memory runs out; otherwise the caller owns the copy.
char* CopyName(const char* name) {
    size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(EngineMalloc(length + 1));
    if (copy) std::memcpy(copy, name, length + 1);
    return copy;
}

bool IsSampleCount(int32_t samples, int32_t* levels) {
    for (int n = 0; n <= kTerrainMaxLevels; ++n) {
        // 33 samples give n = 5. Because the spacing count is a power of two, it can be halved
        // evenly at each level down to a single cell.
        if ((1 << n) + 1 == samples) {
            *levels = n;
            return true;
        }
    }
    return false;
}

// What the descriptor says, before any of it reaches the scene.
struct Staged {
    Palette palette;
    float pageSize = 0;
    // Read also accepts a negative scale, and TerrainSceneOpen then leaves the scene's height
    // values alone.
    float heightScale = -1;
    int32_t samples = 0;
    int32_t levels = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    bool hasHeights = false;
    // Both tables belong to this struct until TerrainSceneOpen hands them to the scene. There is
    // no destructor, so a refused open has to free them explicitly.
    HashTable* heights = nullptr;
    HashTable* textures = nullptr;
};

// Parses an open descriptor from its current position. It neither closes the file nor cleans up
// the staged tables; both are left to TerrainSceneOpen.
class Reader {
public:
    Reader(TerrainScene* scene, FILE* file, const SearchPath* path) : scene_(scene), file_(file), path_(path) {}

    // The order is fixed: START line, palette name, page size, height scale, samples, one
    // discarded number, world columns and rows, then the entries. On failure the staged data may
    // be partly filled, including one or both tables.
    EngineStatus Read(Staged& s) {
        if (!SkipPreamble()) return Fail(kStatusDescriptorSyntax, "no line starts with START");
        char token[kTerrainMaxToken + 1];
        if (!ReadToken(file_, token)) return Fail(kStatusDescriptorSyntax, "the palette name is unreadable");
        if (!ReadPalette(path_, token, s.palette)) return Fail(kStatusPaletteFailed, "its palette file is unreadable");
        // The fifth value has to be present and numeric, but it is not used.
        float unused = 0;
        if (std::fscanf(file_, "%f", &s.pageSize) != 1 || !std::isfinite(s.pageSize) || s.pageSize <= 0)
            return Fail(kStatusDescriptorSyntax, "the page size is not a positive number");
        if (std::fscanf(file_, "%f", &s.heightScale) != 1 || !std::isfinite(s.heightScale))
            return Fail(kStatusDescriptorSyntax, "the height scale is unreadable");
        if (std::fscanf(file_, "%d", &s.samples) != 1 || s.samples <= 0)
            return Fail(kStatusDescriptorSyntax, "the samples per page side are not a positive number");
        if (!IsSampleCount(s.samples, &s.levels))
            return Fail(kStatusSizeMismatch, "the samples per page side are not 2^n + 1 for n up to 6");
        if (std::fscanf(file_, "%f", &unused) != 1) return Fail(kStatusDescriptorSyntax, "the fifth value is unreadable");
        if (std::fscanf(file_, "%d %d", &s.columns, &s.rows) != 2 || s.columns < 1 || s.rows < 1 ||
            s.columns > kTerrainMaxWorldPages || s.rows > kTerrainMaxWorldPages)
            return Fail(kStatusDescriptorSyntax, "the world columns and rows are not 1 to 32767");
        EngineStatus status = HashTableCreate(&s.heights, kTableBuckets, kHashValueKeys);
        if (status == kStatusOk) status = HashTableCreate(&s.textures, kTableBuckets, kHashValueKeys);
        if (status != kStatusOk) return Fail(status, "out of memory");
        while (ReadToken(file_, token)) {
            // Only the beginning of the word is compared, so HEIGHTS works like HEIGHT. A word
            // that matches neither keyword is skipped without an error.
            if (std::strncmp(token, "HEIGHT", 6) == 0) status = ReadHeight(s);
            else if (std::strncmp(token, "TEXTURE", 7) == 0) status = ReadTexture(s);
            if (status != kStatusOk) return status;
        }
        // ReadToken fails both at the end of the file and on an overlong word. Only the first sets
        // the end-of-file mark, which tells a complete descriptor from a broken one.
        if (!std::feof(file_)) return Fail(kStatusDescriptorSyntax, "a keyword is longer than 1023 characters");
        return kStatusOk;
    }

    // Returns the status it was given, so a refusal can be logged and returned in one statement.
    // It is public because TerrainSceneOpen reports the window mismatch through it.
    EngineStatus Fail(EngineStatus status, const char* why) {
        debug("ERROR: terrain descriptor refused (status %d): %s", status, why);
        return status;
    }

private:
    bool SkipPreamble() {
        char line[kLineBuffer];
        while (std::fgets(line, sizeof line, file_))
            if (std::strncmp(line, "START", 5) == 0) return true;
        return false;
    }

    EngineStatus ReadHeight(Staged& s) {
        int32_t id = 0;
        char name[kTerrainMaxToken + 1];
        if (std::fscanf(file_, "%d", &id) != 1 || !ReadToken(file_, name))
            return Fail(kStatusDescriptorSyntax, "a HEIGHT entry is unreadable");
        // The record belongs to this method until the insert succeeds and to the table from then
        // on. Each failure before that point must free it here.
        auto* entry = EngineNewRecord<TerrainHeightEntry>();
        if (entry) entry->fileName = CopyName(name);
        if (!entry || !entry->fileName) {
            TerrainHeightEntryFree(entry);
            return Fail(kStatusNoMemory, "out of memory");
        }
        entry->id = id;
        EngineStatus status = HashTableInsert(s.heights, TerrainKey(id), entry);
        if (status != kStatusOk) {
            TerrainHeightEntryFree(entry);
            return Fail(status, status == kStatusKeyPresent ? "a HEIGHT id repeats" : "out of memory");
        }
        s.hasHeights = true;
        return kStatusOk;
    }

    EngineStatus ReadTexture(Staged& s) {
        int32_t id = 0, count = 0;
        if (std::fscanf(file_, "%d %d", &id, &count) != 2 || count < 0 || count > kTerrainMaxTextureLevels)
            return Fail(kStatusDescriptorSyntax, "a TEXTURE entry's id or level count is unreadable");
        auto* set = EngineNewRecord<TerrainTextureSet>();
        // A set with no levels is valid and gets no arrays.
        if (set && count > 0) {
            // The arrays are zeroed, so if reading stops halfway the names not yet read are null
            // pointers rather than stray ones when the set is freed.
            set->levels = static_cast<void**>(EngineMallocZeroed(count, sizeof(void*)));
            set->fileNames = static_cast<char**>(EngineMallocZeroed(count, sizeof(char*)));
        }
        if (!set || (count > 0 && (!set->levels || !set->fileNames))) {
            TerrainTextureSetFree(scene_, set);
            return Fail(kStatusNoMemory, "out of memory");
        }
        set->id = id;
        // Set before the names are read, so a set freed after a failed name already carries its
        // full count.
        set->levelCount = count;
        EngineStatus status = kStatusOk;
        char name[kTerrainMaxToken + 1];
        for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
            if (!ReadToken(file_, name)) status = Fail(kStatusDescriptorSyntax, "a TEXTURE file name is unreadable");
            else if (!(set->fileNames[i] = CopyName(name))) status = Fail(kStatusNoMemory, "out of memory");
        }
        if (status == kStatusOk) {
            status = HashTableInsert(s.textures, TerrainKey(id), set);
            // Called for the log message alone; the status is already the one to return, and the
            // set is freed below.
            if (status != kStatusOk) Fail(status, status == kStatusKeyPresent ? "a TEXTURE id repeats" : "out of memory");
        }
        if (status != kStatusOk) TerrainTextureSetFree(scene_, set);
        return status;
    }

    TerrainScene* scene_;
    FILE* file_;
    const SearchPath* path_;
};

// Serves the scene's own tables as well as staged ones. The records go before the table that lists
// them, and the pointers are cleared through the references, so a second call finds nothing to
// free.
void FreeTable(TerrainScene* scene, HashTable*& heights, HashTable*& textures) {
    if (heights) {
        TerrainForEach(heights, [](void* v) { TerrainHeightEntryDiscard(static_cast<TerrainHeightEntry*>(v)); });
        HashTableDestroy(heights);
        heights = nullptr;
    }
    if (textures) {
        TerrainForEach(textures, [scene](void* v) { TerrainTextureSetFree(scene, static_cast<TerrainTextureSet*>(v)); });
        HashTableDestroy(textures);
        textures = nullptr;
    }
}

}  // namespace

void TerrainSceneFreeFileTables(TerrainScene* scene) { FreeTable(scene, scene->heightTable, scene->textureTable); }

EngineStatus TerrainSceneOpen(TerrainScene* scene, SearchPath* path, const char* fileName) {
    // An open terrain is refused before anything is touched, and a file that cannot be opened
    // returns before the old tables are released.
    if (scene->flags & kSceneOpen) return kStatusDescriptorLoaded;
    FILE* file = nullptr;
    const char* name = fileName ? fileName : "";
    if (SearchPathOpenFile(path, name, "rb", &file) != kStatusOk) {
        debug("ERROR: terrain descriptor \"%s\" cannot be opened", name);
        return kStatusCannotOpen;
    }
    // Whatever an earlier refused open or a closed terrain left goes now.
    TerrainSceneFreeFileTables(scene);
    scene->descriptorFile = file;
    // Kept beyond this call, because TerrainSceneLoadPalette searches the same path later; the
    // caller has to keep it valid.
    scene->searchPath = path;

    Staged s;
    Reader reader(scene, file, path);
    EngineStatus status = reader.Read(s);
    std::fclose(file);
    // The scene holds the file only while it is being read, so the pointer is cleared on success
    // and failure alike.
    scene->descriptorFile = nullptr;
    const TerrainPageWindow& w = scene->window;
    // A window larger than the world in either dimension is set to the size of the whole world: an
    // 8 by 8 window and a 4 by 16 world ask for 4 by 16.
    if (status == kStatusOk && (s.columns < w.width || s.rows < w.height)) {
        // The window is checked against the world being opened.
        int32_t columns = scene->worldColumns, rows = scene->worldRows;
        // The new size is lent to the scene for the call below, and the old one is put back if the
        // window is refused.
        scene->worldColumns = s.columns;
        scene->worldRows = s.rows;
        status = TerrainSceneSetPageWindowSize(scene, s.columns, s.rows);
        if (status != kStatusOk) {
            scene->worldColumns = columns;
            scene->worldRows = rows;
            reader.Fail(status, "the world is smaller than the page window and not a power of two");
        }
    }
    if (status != kStatusOk) {
        FreeTable(scene, s.heights, s.textures);
        return status;
    }

    // Nothing below can fail, so the scene receives either the complete descriptor or none of
    // these values.
    std::memcpy(scene->palette, s.palette.entries, sizeof scene->palette);
    scene->paletteCount = s.palette.count;
    scene->pageSize = s.pageSize;
    scene->inversePageSize = 1.0f / s.pageSize;
    if (s.heightScale >= 0) {
        scene->heightTop = s.heightScale;
        scene->currentLowest = s.heightScale;
        // A scale of 510 gives a unit of 2, so 255 units reach the top.
        scene->heightUnit = s.heightScale / 255.0f;
    }
    scene->samples = s.samples;
    scene->levels = s.levels;
    scene->worldColumns = s.columns;
    scene->worldRows = s.rows;
    // Ownership of both tables passes to the scene here; TerrainSceneFreeFileTables releases them.
    scene->heightTable = s.heights;
    scene->textureTable = s.textures;
    if (s.hasHeights) scene->flags |= kSceneHasHeights;
    scene->flags |= kSceneOpen;
    scene->worldSizeX = static_cast<float>(s.columns) * s.pageSize;
    scene->worldSizeY = static_cast<float>(s.rows) * s.pageSize;
    scene->inverseWorldSizeX = 1.0f / scene->worldSizeX;
    scene->inverseWorldSizeY = 1.0f / scene->worldSizeY;
    return kStatusOk;
}

// Replaces only the palette and its count. The file is read into a local copy first, so a failed
// read keeps the palette in use.
EngineStatus TerrainSceneLoadPalette(TerrainScene* scene, const char* fileName) {
    Palette palette;
    const char* name = fileName ? fileName : "";
    if (!ReadPalette(scene->searchPath, name, palette)) {
        debug("ERROR: terrain palette \"%s\" cannot be read", name);
        return kStatusPaletteFailed;
    }
    std::memcpy(scene->palette, palette.entries, sizeof scene->palette);
    scene->paletteCount = palette.count;
    return kStatusOk;
}
