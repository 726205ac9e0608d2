/*
 * Answers Win32 file calls with POSIX ones: paths go through MapPath, and the errno of a failed
 * host call becomes the last error through ErrorFromErrno. Free space comes from statvfs unless a
 * test value is set, and is reported in a fixed cluster size whatever the volume's own block size
 * is. Copying checks the source and then the target before it opens either, so that a missing
 * source does not create an empty target.
 */
#include "platform/files.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/kernel.h"
#include "platform/path.h"

namespace {

// Negative means no override; 0 is a real value and reports a full disk.
int64_t g_freeSpaceForTesting = -1;

constexpr DWORD kBytesPerSector = 512, kSectorsPerCluster = 8;

bool HostFileExists(const std::string& host) { return access(host.c_str(), F_OK) == 0; }

}  // namespace

void platform::SetFreeSpaceForTesting(int64_t bytes) { g_freeSpaceForTesting = bytes; }

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    char path[4096];
    if (!getcwd(path, sizeof path)) return SetLastError(platform::ErrorFromErrno(errno)), 0;
    const DWORD length = static_cast<DWORD>(std::strlen(path));
    // length leaves out the NUL, so size == length is still one byte short.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, path, length + 1);
    return length;
}

BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
    uint64_t freeBytes = 0, totalBytes = 0;
    if (g_freeSpaceForTesting >= 0) {
        freeBytes = totalBytes = static_cast<uint64_t>(g_freeSpaceForTesting);
    } else {
        const std::string host = root && *root ? platform::MapPath(root) : std::string(".");
        struct statvfs volume;
        if (statvfs(host.c_str(), &volume) != 0) return SetLastError(platform::ErrorFromErrno(errno)), FALSE;
        // f_bavail counts the blocks open to ordinary users, and block counts are in units of
        // f_frsize.
        freeBytes = static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
        totalBytes = static_cast<uint64_t>(volume.f_blocks) * volume.f_frsize;
    }
    const uint64_t cluster = uint64_t{kBytesPerSector} * kSectorsPerCluster;
    // Rounds down: 10000 bytes are 2 clusters. From 16 TiB on the count sticks at 0xFFFFFFFF
    // instead of wrapping to a small number.
    auto clusters = [](uint64_t bytes) {
        const uint64_t n = bytes / cluster;
        return n > 0xFFFFFFFFu ? DWORD{0xFFFFFFFFu} : static_cast<DWORD>(n);
    };
    if (sectorsPerCluster) *sectorsPerCluster = kSectorsPerCluster;
    if (bytesPerSector) *bytesPerSector = kBytesPerSector;
    if (freeClusters) *freeClusters = clusters(freeBytes);
    if (totalClusters) *totalClusters = clusters(totalBytes);
    return TRUE;
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    if (!from || !to || !*from || !*to) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    const std::string source = platform::MapPath(from), target = platform::MapPath(to);
    if (!HostFileExists(source)) return SetLastError(ERROR_FILE_NOT_FOUND), FALSE;
    if (failIfExists && HostFileExists(target)) return SetLastError(ERROR_FILE_EXISTS), FALSE;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    // The source is known to exist by now, so failing to open it counts as denied access.
    if (!in || !out) return SetLastError(out ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND), FALSE;
    out << in.rdbuf();
    out.flush();
    if (!out) return SetLastError(ERROR_WRITE_FAULT), FALSE;
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    if (!path || !*path) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    const std::string host = platform::MapPath(path);
    if (unlink(host.c_str()) != 0) return SetLastError(platform::ErrorFromErrno(errno)), FALSE;
    return TRUE;
}
