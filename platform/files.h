// Folder, free space, copy and delete of files, on the host file system
// through MapPath.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32L
#endif

// The current folder as a host path; the length written (without the NUL),
// or the size needed when it does not fit (nothing written then).
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// Free space of the volume holding root (null: the current folder), in
// 4096-byte clusters of 8 sectors of 512 bytes. Counts beyond 32 bits are
// cut to 0xFFFFFFFF, so callers multiply in 64 bits.
BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters);
// failIfExists: ERROR_FILE_EXISTS (80) when the target is there already.
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
BOOL DeleteFileA(LPCSTR path);

namespace platform {
// Tests and runs that need a given free space: what GetDiskFreeSpaceA
// reports from now on, in bytes; a negative value goes back to the volume's.
void SetFreeSpaceForTesting(int64_t bytes);
}  // namespace platform
