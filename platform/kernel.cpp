// Last error, handles, files and file searches.
#include "platform/kernel.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/handles.h"
#include "platform/path.h"

namespace {

using platform::detail::GetKernel;
using platform::detail::KernelObject;

// Carries out Win32 file, handle and search calls with POSIX system calls. An opened descriptor or
// a finished list of matches becomes a KernelObject in one process-wide table, and later calls
// turn the HANDLE back into that object, asking for the type they need. Failures go through
// FailWith, which stores a Windows code in this per-thread value while the call returns its own
// failure result. Host errno values are translated by ErrorFromErrno, or by ErrorFor where a
// missing file and a missing folder must differ.
thread_local DWORD lastError = ERROR_SUCCESS;

// Owns its descriptor: destroying the object closes it, so nothing else may call close on fd.
struct File : KernelObject {
    explicit File(int descriptor) : fd(descriptor) {}
    ~File() override { close(fd); }
    int fd;
};

// A snapshot taken by FindFirstFileA; files made or removed later do not change the results. The
// index next names the match to hand out next and equals matches.size() once all are used.
struct Search : KernelObject {
    std::vector<WIN32_FIND_DATAA> matches;
    size_t next = 0;
};

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Examples: "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". The slash == 0 case is needed
// because substr(0, 0) would give an empty name instead of the root.
std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ENOENT means the file when its folder exists, else the path.
DWORD MissingError(const std::string& hostPath) {
    return IsDirectory(ParentOf(hostPath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD FailWith(DWORD error) {
    SetLastError(error);
    return error;
}

// The errno value comes in as a copy because MissingError calls stat, which may overwrite errno.
DWORD ErrorFor(int error, const std::string& hostPath) {
    return error == ENOENT || error == ENOTDIR ? MissingError(hostPath) : platform::ErrorFromErrno(error);
}

// FILE_ATTRIBUTE_NORMAL is given only when no other bit applies. A file of mode 0644 is NORMAL,
// one of mode 0444 is READONLY, and a folder of mode 0755 is DIRECTORY alone.
DWORD AttributesOf(const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// The constant 11644473600 is the number of seconds from 1601 to 1970. One second and 250 ns after
// the 1970 epoch therefore adds 10000002 ticks to the epoch's own count, the last 50 ns being cut
// off.
FILETIME FileTimeOf(const struct timespec& t) {
    // 100 ns units since 1601.
    uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                     static_cast<uint64_t>(t.tv_nsec) / 100;
    // The epoch itself is 0x019DB1DED53E8000 ticks, so the low part is 0xD53E8000 and the high
    // part 0x019DB1DE.
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

WIN32_FIND_DATAA FindDataOf(const std::string& name, const struct stat& st) {
    WIN32_FIND_DATAA data{};
    data.dwFileAttributes = AttributesOf(st);
    data.ftCreationTime = FileTimeOf(st.st_ctim);
    data.ftLastAccessTime = FileTimeOf(st.st_atim);
    data.ftLastWriteTime = FileTimeOf(st.st_mtim);
    // A size of 5 GiB is 0x140000000: the high part is 1 and the low part 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    data.nFileSizeLow = static_cast<DWORD>(st.st_size);
    // A name of MAX_PATH characters or more is cut to MAX_PATH - 1, so the field still ends with
    // NUL.
    lstrcpynA(data.cFileName, name.c_str(), MAX_PATH);
    return data;
}

}  // namespace

namespace platform::detail {

HandleTable<KernelObject>& KernelHandles() {
    static auto* table = new HandleTable<KernelObject>(0x1000);  // outlives static destruction
    return *table;
}

}  // namespace platform::detail

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

BOOL CloseHandle(HANDLE handle) {
    if (!platform::detail::KernelHandles().Remove(reinterpret_cast<uintptr_t>(handle))) {
        FailWith(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD disposition, DWORD flags, HANDLE /*templateFile*/) {
    if (!path) {
        FailWith(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host = platform::MapPath(path);
    // Access without GENERIC_WRITE opens read-only, even when GENERIC_READ is not set either.
    bool reading = access & GENERIC_READ, writing = access & GENERIC_WRITE;
    int mode = writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
        case CREATE_NEW: mode |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: mode |= O_CREAT; break;
        case TRUNCATE_EXISTING: mode |= O_TRUNC; break;
        default: FailWith(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // POSIX leaves O_TRUNC with O_RDONLY unspecified, so the pair is refused before open could
    // touch the file.
    if ((mode & O_TRUNC) && !writing) {
        FailWith(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (flags & FILE_FLAG_WRITE_THROUGH) mode |= O_SYNC;
    struct stat st;
    // This must come before open: with O_CREAT the file would exist afterwards in either case, and
    // ERROR_ALREADY_EXISTS could not be told from a fresh file.
    bool existed = stat(host.c_str(), &st) == 0;
    // open would accept a folder for reading, so folders are turned away here.
    if (existed && S_ISDIR(st.st_mode)) {
        FailWith(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(host.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0) {
        // CREATE_NEW on an existing file reports ERROR_FILE_EXISTS, while ErrorFromErrno would
        // turn EEXIST into ERROR_ALREADY_EXISTS.
        FailWith(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFor(errno, host));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = platform::detail::AddKernel(std::make_shared<File>(fd));
    bool reported = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    // Success also sets the last error, so a caller can test for ERROR_ALREADY_EXISTS without
    // meeting an older code.
    SetLastError(reported ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* /*overlapped*/) {
    if (read) *read = 0;
    auto file = GetKernel<File>(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE), FALSE;
    DWORD done = 0;
    // One read may return less than was asked, so the loop goes on until the buffer is full or the
    // file ends. Asking for 100 bytes of a 60-byte file reads 60, then 0, and succeeds with *read
    // = 60. At the end of the file the call still succeeds, with 0 bytes.
    while (done < toRead) {
        ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + done, toRead - done);
        // A signal arrived before any data was moved; the same request is simply made again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FailWith(platform::ErrorFromErrno(errno)), FALSE;
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* /*overlapped*/) {
    if (written) *written = 0;
    auto file = GetKernel<File>(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE), FALSE;
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, since retrying it could loop for ever. The
        // caller still learns how many bytes went out before.
        if (n <= 0) {
            if (written) *written = done;
            return FailWith(n < 0 ? platform::ErrorFromErrno(errno) : ERROR_WRITE_FAULT), FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
    auto file = GetKernel<File>(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE), INVALID_SET_FILE_POINTER;
    // With a high part, the two halves form one signed 64-bit distance: high 1 and low 0 move 4
    // GiB, high -1 and low -1 move back one byte. The low half goes through uint32_t so that its
    // sign bit does not fill the high half. Without a high part, distance is itself signed.
    int64_t move = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                       static_cast<uint32_t>(distance))
                                : distance;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) return FailWith(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER;
    off_t base = whence == SEEK_SET ? 0 : lseek(file->fd, 0, whence);
    if (base + move < 0) return FailWith(ERROR_NEGATIVE_SEEK), INVALID_SET_FILE_POINTER;
    off_t at = lseek(file->fd, move, whence);
    if (at < 0) return FailWith(platform::ErrorFromErrno(errno)), INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
    SetLastError(NO_ERROR);  // a low part of 0xFFFFFFFF is then no error
    return static_cast<DWORD>(at);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    auto file = GetKernel<File>(handle);
    struct stat st;
    if (!file || fstat(file->fd, &st) != 0) return FailWith(ERROR_INVALID_HANDLE), INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    // A file whose low size half is 0xFFFFFFFF returns the same value as a failure; only the
    // cleared last error tells them apart.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(st.st_size);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    if (!path) return FailWith(ERROR_INVALID_PARAMETER), FALSE;
    std::string host = platform::MapPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return FailWith(ErrorFor(errno, host)), FALSE;
    // Keeps the permission bits and drops the file type, which chmod does not take.
    mode_t mode = st.st_mode & 07777;
    // Setting and clearing read-only is not a full round trip: 0664 becomes 0444, then 0644, as
    // only the owner gets write permission back.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (chmod(host.c_str(), mode) != 0) return FailWith(platform::ErrorFromErrno(errno)), FALSE;
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (!path) return FailWith(ERROR_INVALID_PARAMETER), INVALID_FILE_ATTRIBUTES;
    std::string host = platform::MapPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return FailWith(ErrorFor(errno, host)), INVALID_FILE_ATTRIBUTES;
    return AttributesOf(st);
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !data) return FailWith(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
    std::string text = pattern;
    size_t slash = text.find_last_of("\\/");
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    auto search = std::make_shared<Search>();
    struct stat st;
    // Without a wildcard the name is looked up directly. The result carries the last part of the
    // host path, not the caller's spelling, and a pattern ending in a slash matches nothing.
    if (name.find_first_of("*?") == std::string::npos) {
        std::string host = platform::MapPath(text);
        if (!name.empty() && stat(host.c_str(), &st) == 0) {
            search->matches.push_back(FindDataOf(host.substr(host.find_last_of('/') + 1), st));
        }
    } else {
        // The slash stays on the folder part, so "\*.txt" hands "\" to MapPath and not an empty
        // string.
        std::string folder = slash == std::string::npos ? "." : platform::MapPath(text.substr(0, slash + 1));
        if (folder.empty()) folder = "/";
        // As a plain wildcard "*.*" would need a dot in the name, and files without an extension
        // would be left out.
        if (name == "*.*") name = "*";
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string found = entry->d_name;
                if (found == "." || found == ".." || !platform::WildcardMatch(name.c_str(), found.c_str())) continue;
                // An entry that stat cannot follow, such as a link to a missing file, is skipped.
                if (stat((folder + '/' + found).c_str(), &st) == 0) search->matches.push_back(FindDataOf(found, st));
            }
            closedir(dir);
        }
        // readdir promises no order, so the sort is what gives callers the order by name.
        std::sort(search->matches.begin(), search->matches.end(), [](auto& a, auto& b) {
            return lstrcmpiA(a.cFileName, b.cFileName) < 0;
        });
    }
    // A search object always starts with at least one match; an empty result gets no handle.
    if (search->matches.empty()) return FailWith(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
    *data = search->matches[search->next++];
    SetLastError(ERROR_SUCCESS);
    return platform::detail::AddKernel(search);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    auto search = GetKernel<Search>(find);
    if (!search || !data) return FailWith(ERROR_INVALID_HANDLE), FALSE;
    if (search->next >= search->matches.size()) return FailWith(ERROR_NO_MORE_FILES), FALSE;
    *data = search->matches[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    // The typed lookup comes first so that a file handle passed here is refused and not closed.
    if (!GetKernel<Search>(find)) return FailWith(ERROR_INVALID_HANDLE), FALSE;
    return CloseHandle(find);
}

void OutputDebugStringA(LPCSTR text) {
    // The text goes through "%s" so that percent signs in it are printed and not read as formats.
    if (text) debug("%s", text);
}

namespace platform {

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        // The path is not known here, so a missing folder also gives ERROR_FILE_NOT_FOUND; callers
        // that have the path use ErrorFor.
        case ENOENT:
        case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOSYS:
        case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
        default: return ERROR_GEN_FAILURE;
    }
}

int HeapCheck() { return 0; }

HeapStats GetHeapStats() {
    struct mallinfo2 info = mallinfo2();
    // The C library counts blocks it got straight from mmap in hblkhd and not in uordblks, so the
    // used total needs both.
    return HeapStats{info.uordblks + info.hblkhd, info.fordblks};
}

}  // namespace platform
