// The data-file search and the folders of the library.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/internal.h"
#include "platform/path.h"

namespace settings {

namespace {

// Turns the file names a program asks for into host paths, trying a list of folders in order and
// testing candidates with stat. Find and SelectFile return raw pointers, so they first store the
// path in a set inside the shared State. The file list lives there too: CreateFileList fills it,
// SelectFile reads it by index and DestroyFileList empties it. DriveType ties the folder in
// VEXCDROOT to drive D:, whose root Find consults for drive names and as its last resort.
constexpr UINT kDriveNoRootDir = 1;
constexpr UINT kDriveCdRom = 5;
// The CD-ROM drive a configured folder stands for (VEXCDROOT).
constexpr int kCdDrive = 3;  // D:

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The name must be longer than the suffix, so a bare ".dll" does not match and a caller that cuts
// the suffix off keeps at least one character.
bool HasSuffix(const std::string& name, const char* suffix) {
    size_t n = std::strlen(suffix);
    return name.size() > n && platform::SameNameIgnoringCase(std::string_view(name).substr(name.size() - n), suffix);
}

// "C:\..." names a drive; this host has none.
bool HasDrive(const char* name) { return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'; }

// Set nodes do not move when others are inserted, so the pointer stays good as long as the entry
// remains in the set. Interning an equal path again yields the same pointer.
const char* Intern(const std::string& path) { return S().paths.insert(path).first->c_str(); }

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".") return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folders a name is looked up in, in search order.
std::vector<std::string> SearchFolders(bool userFirst) {
    std::vector<std::string> user = {S().userFolder.empty() ? "." : S().userFolder, UserDataFolder()};
    std::vector<std::string> folders = DataDirectories();
    // Both user folders move as a block, ahead of the data directories or behind them; the user
    // folder itself precedes its UserData.
    folders.insert(userFirst ? folders.begin() : folders.end(), user.begin(), user.end());
    return folders;
}

}  // namespace

std::string ProgramFolder() {
    char path[4096];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    *slash = '\0';
    // A program directly under the root, such as "/prog", leaves an empty string once the slash is
    // cut, hence the "/".
    return path[0] ? path : "/";
}

std::vector<std::string> DataDirectories() {
    std::vector<std::string> folders;
    const char* env = std::getenv("VEXDATA");
    if (env && *env) {
        std::string list = env;
        size_t start = 0;
        // Empty pieces are dropped: "a::b" gives "a" and "b". For the last piece end is the list's
        // size, so start becomes size + 1 and the loop ends.
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        // A non-empty VEXDATA replaces the default folders instead of adding to them.
        return folders;
    }
    folders.push_back(ProgramFolder() + "/../data");
    folders.push_back(".");
    return folders;
}

std::string UserDataFolder() { return Join(S().userFolder.empty() ? "." : S().userFolder, "UserData"); }

std::string UserFilePath(const char* name) {
    std::string text = name ? name : "";
    if (!text.empty() && text[0] == '/') return platform::MapPath(text);
    if (text.find_first_of("\\/") != std::string::npos) return platform::MapPath(Join(S().userFolder, text));
    return platform::MapPath(Join(UserDataFolder(), text));
}

// True for anything stat can reach, folders included.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}


// The entries of folder (a program path with "\" or "/") whose names match
// the pattern, as host paths sorted by name.
std::vector<std::string> MatchingFiles(const std::string& base, const std::string& pattern) {
    std::string folderPart, namePart = pattern;
    size_t cut = pattern.find_last_of("\\/");
    if (cut != std::string::npos) {
        folderPart = pattern.substr(0, cut);
        namePart = pattern.substr(cut + 1);
    }
    std::string folder = platform::MapPath(folderPart.empty() ? base : Join(base, folderPart));
    std::vector<std::string> found;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        // Skips "." and ".." along with hidden files.
        if (entry->d_name[0] == '.') continue;
        if (platform::WildcardMatch(namePart.c_str(), entry->d_name)) found.push_back(Join(folder, entry->d_name));
    }
    closedir(dir);
    // readdir promises no order; sorting keeps list indexes repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace settings

using namespace settings;

FileSettings* FileSettings::Instance() {
    static FileSettings instance;
    return &instance;
}

const char* FileSettings::Find(const char* name, bool flag) {
    if (!name || !*name || std::strpbrk(name, "*?")) return nullptr;
    // Only the configured CD-ROM drive names a place on this host.
    if (HasDrive(name)) {
        if (platform::DriveRoot(name[0]).empty()) return nullptr;
        std::string path = platform::MapPath(name);
        return FileExists(path) ? Intern(path) : nullptr;
    }
    std::string text = name;
    if (text[0] == '/' || text[0] == '\\') {
        std::string path = platform::MapPath(text);
        return FileExists(path) ? Intern(path) : nullptr;
    }
    // A bare library name is looked for only beside the program: "Foo.DLL" becomes "libfoo.so"
    // there, and a miss does not fall through to the data folders.
    if (HasSuffix(text, ".dll") && text.find_first_of("\\/") == std::string::npos) {
        std::string module = ProgramFolder() + "/lib" + Lower(text.substr(0, text.size() - 4)) + ".so";
        return FileExists(module) ? Intern(module) : nullptr;
    }
    for (const std::string& folder : SearchFolders(flag)) {
        std::string path = platform::MapPath(Join(folder, text));
        if (FileExists(path)) return Intern(path);
    }
    // A bare name (a pilot's portrait) may lie in a "DATA" folder: of the
    // data directories, else of the CD-ROM drive.
    if (text.find_first_of("\\/") == std::string::npos) {
        for (const std::string& folder : DataDirectories()) {
            std::string path = platform::MapPath(Join(folder, "DATA/" + text));
            if (FileExists(path)) return Intern(path);
        }
        if (const std::string root = platform::DriveRoot('A' + kCdDrive); !root.empty()) {
            std::string path = platform::MapPath(Join(root, "DATA/" + text));
            if (FileExists(path)) return Intern(path);
        }
    }
    return nullptr;
}

UINT FileSettings::DriveType(int drive) {
    if (drive != kCdDrive) return kDriveNoRootDir;
    const char* root = std::getenv("VEXCDROOT");
    struct stat st;
    if (!root || !*root || stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (root && *root) debug("WARNING: VEXCDROOT \"%s\" is not a folder; no CD-ROM drive", root);
        // Drops a root set by an earlier call, so that Find stops resolving names on D:.
        platform::SetDriveRoot('A' + kCdDrive, "");
        return kDriveNoRootDir;
    }
    platform::SetDriveRoot('A' + kCdDrive, root);
    return kDriveCdRom;
}

int FileSettings::CreateFileList(const char* pattern) {
    State& s = S();
    s.fileList.clear();
    if (!pattern || !*pattern) return 0;
    std::set<std::string> names;
    for (const std::string& folder : DataDirectories()) {
        for (const std::string& path : MatchingFiles(folder, pattern)) {
            // Names are compared in lower case, so "A.ini" and "a.INI" count as one file; the
            // stored path keeps its own spelling.
            std::string base = Lower(path.substr(path.find_last_of('/') + 1));
            if (names.insert(base).second) s.fileList.push_back(path);  // first folder wins
        }
    }
    return static_cast<int>(s.fileList.size());
}

const char* FileSettings::SelectFile(int index) {
    const auto& list = S().fileList;
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    // The interned copy outlives the list, so the pointer survives DestroyFileList or a new
    // CreateFileList.
    return Intern(list[static_cast<size_t>(index)]);
}

void FileSettings::DestroyFileList() { S().fileList.clear(); }
