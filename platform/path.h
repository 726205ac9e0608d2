// Windows-style paths on the host file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Maps a path as the program writes it ("Data\\Vexmain.TAG") to the host:
// back-slashes become slashes, and every component that does not exist as
// written is matched without regard to case against its folder's entries.
// A component with no match is kept as written, so the result names where
// a new file of that name would go.
// A drive given a host folder ("D:\\DATA" is then that folder's DATA):
// the configured CD-ROM drive. Other drive letters stay as written.
std::string MapPath(std::string_view path);
void SetDriveRoot(char letter, std::string folder);
std::string DriveRoot(char letter);  // empty when the drive has none

// True when two names are equal ignoring ASCII case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// True when name matches pattern: '*' any run, '?' one character, case
// ignored.
bool WildcardMatch(const char* pattern, const char* name);

// Writes a whole file through MapPath; false, with an "ERROR: <what>:" line,
// when there is no name or it cannot be created or written.
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, const char* what);

}  // namespace platform
