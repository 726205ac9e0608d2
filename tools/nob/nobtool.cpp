// nobtool: writes .nob archives from a manifest and lists them.
//
//   nobtool pack <manifest> <archive>   writes the archive (README.md: manifests)
//   nobtool list <archive>              mounts it as the game does, loads every
//                                       entry and prints the directory
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "outside/corekit/corekit.h"
#include "shell/resource.h"
#include "tools/nob/nobwriter.h"

namespace {

// Base 0 lets strtoll read decimal, hex and octal, so "16", "0x10" and "020" all give 16. errno is
// cleared first because strtoll sets it on overflow but never resets it, and the end pointer must
// reach the terminator, which turns down "12k". value is written even when the result is false.
bool ParseNumber(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0';
}

// The lowest byte is the first character, so 0x5453494C prints as "LIST". Bytes outside printable
// ASCII become dots, which keeps the column four wide.
std::string TypeName(uint32_t type) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        char c = char(type >> (8 * i));
        name += (c >= 32 && c < 127) ? c : '.';
    }
    return name;
}

// Lines: "base <id base>", then "entry <type> <flags> <data file>
// [relocation offsets]" for each entry in id order; "#" starts a comment.
int Pack(const char* manifestPath, const char* archivePath) {
    std::ifstream manifest(manifestPath);
    if (!manifest) {
        std::fprintf(stderr, "nobtool: cannot read %s\n", manifestPath);
        return 1;
    }
    // Data files are named relative to the manifest, not to the working directory, so a manifest
    // can be packed from anywhere.
    std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
    // Stays empty until the "base" line, so it also tells whether that line has been seen: a
    // second base and an entry before the base are both refused by testing it.
    std::optional<nob::Archive> archive;
    std::string line;
    for (int number = 1; std::getline(manifest, line); ++number) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        // Returns the exit code, so a caller can report and leave in one statement.
        auto fail = [&](const char* why) {
            std::fprintf(stderr, "nobtool: %s line %d: %s\n", manifestPath, number, why);
            return 1;
        };
        int64_t value = 0;
        if (word == "base") {
            // Only the sign and the 32-bit range are tested here. An odd base or 0 passes this
            // line and is refused later by Archive::Build, without a line number.
            if (archive || !(words >> word) || !ParseNumber(word, &value) || value < 0 || value > INT32_MAX) {
                return fail("expected one \"base <id base>\" before the entries");
            }
            archive.emplace(int32_t(value));
            continue;
        }
        if (word != "entry" || !archive) return fail("expected \"entry <type> <flags> <file> [relocations]\"");
        nob::Entry entry;
        std::string type, flags, file;
        // A type of up to four characters and a flags value that fits one byte are required before
        // the data file is opened.
        if (!(words >> type >> flags >> file) || type.size() > 4 || !ParseNumber(flags, &value) || value < 0 ||
            value > 255) {
            return fail("expected \"entry <type> <flags> <file> [relocations]\"");
        }
        entry.type = ResTypeCode(type.c_str());
        entry.flags = uint8_t(value);
        std::ifstream data(folder / file, std::ios::binary);
        if (!data) return fail("cannot read the data file");
        entry.data.assign(std::istreambuf_iterator<char>(data), std::istreambuf_iterator<char>());
        // Everything left on the line is read as an offset, so a "#" after the file name is an
        // error here and not a comment. Whether an offset lies inside the data is checked by
        // Archive::Build.
        while (words >> word) {
            if (!ParseNumber(word, &value) || value < 0 || value > UINT32_MAX) return fail("bad relocation offset");
            entry.relocations.push_back(uint32_t(value));
        }
        archive->Add(std::move(entry));
    }
    if (!archive) {
        std::fprintf(stderr, "nobtool: %s has no \"base\" line\n", manifestPath);
        return 1;
    }
    std::string error;
    // The output is touched only after the whole manifest has parsed, so a bad line leaves an
    // existing archive as it was.
    if (!archive->Write(archivePath, &error)) {
        std::fprintf(stderr, "nobtool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int List(const char* archivePath) {
    ResInit(nullptr, false, 0x4000, 200000);
    int code = ResAdd(archivePath, 0);
    if (code != RES_OK) {
        std::fprintf(stderr, "nobtool: %s does not mount (%d)\n", archivePath, code);
        ResTerm();
        return 1;
    }
    int failures = 0;
    ResEnumCursor cursor;
    std::printf("%8s  %-4s  %5s  %10s  %11s  %s\n", "id", "type", "flags", "size", "relocations", "loads");
    while (ResEnumerate(&cursor)) {
        const NobEntry* entry = ResLock(cursor.id);  // the archive goes at the end anyway
        void* data = ResLoad(cursor.id);
        // Adds one for each entry that did not load. The listing goes on to the end, and the count
        // only decides the exit code.
        failures += data == nullptr;
        std::printf("%8d  %-4s  0x%02x   %10d  %11d  %s\n", cursor.id, TypeName(cursor.type).c_str(),
                    unsigned(cursor.flags & 0xFF), cursor.size, entry->relocationCount, data ? "yes" : "NO");
        ResFree(data);
    }
    ResRemove(archivePath);
    ResTerm();
    return failures ? 1 : 0;
}

}  // namespace

// Exit codes: 0 for success, 1 when packing or listing failed, 2 for a wrong command line.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    std::fprintf(stderr, "usage: nobtool pack <manifest> <archive>\n       nobtool list <archive>\n");
    return 2;
}
