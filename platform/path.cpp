/*
 * Finds host files for paths written with backslashes, drive letters and any letter case, and
 * writes whole files through that mapping. MapPath first replaces a configured drive by its
 * folder, then walks the path one component at a time, searching a folder's entries only when the
 * name as written does not exist. The drive table is shared by all callers and has no lock, so
 * drives should be set before other threads map paths.
 */
#include "platform/path.h"

#include <cctype>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "outside/corekit/corekit.h"

namespace platform {

namespace {

// Only ASCII letters are folded, whatever the locale; other bytes, such as those of UTF-8 letters,
// must match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name matches name ignoring case, or name itself.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return name;
    std::string found = name;
    while (dirent* entry = readdir(dir)) {
        // If several entries differ only in case, the first one readdir returns is taken, and that
        // order is not defined.
        if (SameNameIgnoringCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool WildcardMatch(const char* pattern, const char* name) {
    // Iterative, with one back-tracking point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        // The star is tested before the literal comparison, so a '*' in the pattern stays a
        // wildcard even where the name itself contains one.
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || Lower(*pattern) == Lower(*name)) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch the last star takes one more character and matching restarts behind
            // it. With "*.TAG" and "a.b.tag", the first dot matches but T meets b, so the star
            // grows until it covers "a.b".
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

namespace {
std::string g_driveRoots[26];  // a drive letter's host folder; empty: none
}

void SetDriveRoot(char letter, std::string folder) {
    const int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    // An empty folder removes the drive's mapping; anything but a letter A to Z is ignored.
    if (index >= 0 && index < 26) g_driveRoots[index] = std::move(folder);
}

std::string DriveRoot(char letter) {
    const int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    return index >= 0 && index < 26 ? g_driveRoots[index] : std::string();
}

std::string MapPath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        const std::string root = DriveRoot(path[0]);
        if (!root.empty()) {
            std::string rest(path.substr(2));
            // With D: set to /cd, "D:\DATA" becomes "/cd/\DATA"; the second pass drops the empty
            // component between the two separators.
            return rest.empty() ? root : MapPath(root + "/" + rest);
        }
    }
    std::string result;
    size_t i = 0;
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
        result = "/";
        i = 1;
    }
    bool mapping = true;  // once a component is missing, the rest cannot exist
    while (i <= path.size()) {
        size_t end = path.find_first_of("\\/", i);
        if (end == std::string_view::npos) end = path.size();
        std::string name(path.substr(i, end - i));
        i = end + 1;
        if (name.empty()) continue;
        std::string folder = result;
        if (!folder.empty() && folder.back() == '/' && folder.size() > 1) folder.pop_back();
        std::string candidate = result + name;
        if (mapping && name != "." && name != ".." && !Exists(candidate)) {
            std::string match = MatchInFolder(folder, name);
            candidate = result + match;
            // Exists has already ruled out the exact name, so getting it back means that no entry
            // matched.
            if (match == name) mapping = false;
        }
        result = candidate;
        if (end < path.size()) result += '/';
    }
    return result;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, const char* what) {
    if (!path || !*path) {
        debug("ERROR: %s: no file name", what);
        return false;
    }
    // Under a temporary name first: a file that cannot be written whole (a
    // full disk) leaves nothing, and what was there before stays.
    const std::string host = MapPath(path);
    const std::string temporary = host + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        debug("ERROR: %s: cannot create %s (%s)", what, path, std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may reach
    // the disk only then. The rename comes last, so the old file is replaced only by a complete
    // one.
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), host.c_str()) == 0;
    if (!ok) {
        debug("ERROR: %s: cannot write %s (%s)", what, path, std::strerror(errno));
        std::remove(temporary.c_str());
    }
    return ok;
}

}  // namespace platform
