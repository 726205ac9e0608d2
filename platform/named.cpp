// Named mutexes and shared memory across processes. Each named object has a
// lock file in the user's run-time folder. Every open handle holds a shared
// open-file-description lock on it, so an object exists exactly while some
// handle in some process is open, and a process that dies releases its
// locks: a leftover file blocks nothing. The last handle to close removes
// the file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "outside/corekit/corekit.h"
#include "platform/handles.h"
#include "platform/kernel.h"

namespace {

using platform::detail::GetKernel;
using platform::detail::KernelObject;

constexpr off_t kGuardByte = 0;  // held exclusively while a mapping is made or released
constexpr off_t kUsersByte = 1;  // held shared by every handle

// Names are case-sensitive on Windows; characters that a file name cannot
// hold are written as %XX so that different names never meet.
std::string Escape(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Namespace() {
    const char* ns = std::getenv("VEXOBJECTS");
    return Escape(ns && *ns ? ns : "vexsim");
}

bool PrivateFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The user's run-time folder, or a private folder under /tmp; "" when no
// safe folder exists.
std::string ObjectFolder() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && *run && PrivateFolder(run)) return run;
    std::string folder = "/tmp/vexsim-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    if (PrivateFolder(folder)) return folder;
    debug("ERROR: no private folder for named objects (%s is not ours or not private)", folder.c_str());
    return "";
}

// The lock file of a named object; "" with the last error set.
std::string LockPath(const char* name, const char* kind) {
    std::string escaped = Escape(name);
    if (escaped.size() > 200) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return "";
    }
    std::string folder = ObjectFolder();
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return "";
    }
    return folder + '/' + Namespace() + '.' + escaped + '.' + kind;
}

// True while path still names the file open as fd: the last closer of an
// object removes its lock file, and an opener that lost that race tries
// again with a new one.
bool StillCurrent(int fd, const std::string& path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool Lock(int fd, short type, off_t at, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = at;
    range.l_len = 1;
    while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True when another open of the file holds a lock on the byte.
bool OthersHold(int fd, off_t at) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = at;
    range.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// Opens the lock file and takes lock (a function of the descriptor) on the
// current file; -1 with the last error set.
template <class TakeLock>
int OpenLocked(const std::string& path, TakeLock takeLock) {
    for (;;) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            SetLastError(platform::ErrorFromErrno(errno));
            return -1;
        }
        if (!takeLock(fd)) {
            SetLastError(platform::ErrorFromErrno(errno));
            close(fd);
            return -1;
        }
        if (StillCurrent(fd, path)) return fd;
        close(fd);
    }
}

struct Mutex : KernelObject {
    Mutex(int lockFd, std::string lockPath) : fd(lockFd), path(std::move(lockPath)) {}
    ~Mutex() override {
        if (fd < 0) return;
        if (Lock(fd, F_WRLCK, 0, false)) unlink(path.c_str());  // no other holder anywhere
        close(fd);
    }
    int fd;
    std::string path;
};

struct Mapping : KernelObject {
    ~Mapping() override {
        if (lockFd >= 0) {
            Lock(lockFd, F_WRLCK, kGuardByte, true);
            Lock(lockFd, F_UNLCK, kUsersByte, false);
            if (!OthersHold(lockFd, kUsersByte)) {
                shm_unlink(shmName.c_str());
                unlink(lockPath.c_str());
            }
            close(lockFd);  // also releases the guard
        }
        if (fd >= 0) close(fd);
    }
    int fd = -1;
    int lockFd = -1;  // named mappings only
    std::string lockPath;
    std::string shmName;
    size_t size = 0;
    bool writable = true;
};

// Views and their lengths, for UnmapViewOfFile.
std::mutex viewLock;
std::map<const void*, size_t> views;

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Opens or creates the named block under the guard; false with the last
// error set.
bool OpenNamedBlock(Mapping& mapping, const char* name, size_t size, bool* existed) {
    mapping.shmName = platform::SharedMemoryName(name);
    mapping.lockPath = LockPath(name, "map");
    if (mapping.lockPath.empty()) return false;
    mapping.lockFd = OpenLocked(mapping.lockPath, [](int fd) { return Lock(fd, F_WRLCK, kGuardByte, true); });
    if (mapping.lockFd < 0) return false;
    *existed = OthersHold(mapping.lockFd, kUsersByte);
    bool ok = true;
    if (*existed) {
        mapping.fd = shm_open(mapping.shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
        struct stat st;
        if (mapping.fd < 0 || fstat(mapping.fd, &st) != 0) {
            SetLastError(platform::ErrorFromErrno(errno));
            ok = false;
        } else if (static_cast<size_t>(st.st_size) < size) {
            debug("WARNING: CreateFileMappingA: \"%s\" exists with %lld bytes, fewer than the %zu asked for", name,
                  static_cast<long long>(st.st_size), size);
            SetLastError(ERROR_INVALID_PARAMETER);
            ok = false;
        } else {
            mapping.size = static_cast<size_t>(st.st_size);
        }
    } else {
        shm_unlink(mapping.shmName.c_str());  // left by a process that died
        mapping.fd = shm_open(mapping.shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (mapping.fd < 0 || fchmod(mapping.fd, 0600) != 0 || ftruncate(mapping.fd, static_cast<off_t>(size)) != 0) {
            SetLastError(platform::ErrorFromErrno(errno));
            if (mapping.fd >= 0) shm_unlink(mapping.shmName.c_str());
            ok = false;
        }
        mapping.size = size;
    }
    if (ok) Lock(mapping.lockFd, F_RDLCK, kUsersByte, false);
    Lock(mapping.lockFd, F_UNLCK, kGuardByte, false);
    if (!ok) {
        close(mapping.lockFd);
        mapping.lockFd = -1;
    }
    return ok;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*security*/, BOOL /*initialOwner*/, LPCSTR name) {
    if (!name || !*name) {
        HANDLE handle = platform::detail::AddKernel(std::make_shared<Mutex>(-1, ""));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    std::string path = LockPath(name, "mutex");
    if (path.empty()) return nullptr;
    // The first handle anywhere gets the exclusive lock and turns it into a
    // shared one; later ones find it taken and share it.
    bool first = false;
    int fd = OpenLocked(path, [&first](int lockFd) {
        first = Lock(lockFd, F_WRLCK, 0, false);
        if (!first && errno != EAGAIN && errno != EACCES) return false;
        return Lock(lockFd, F_RDLCK, 0, true);
    });
    if (fd < 0) return nullptr;
    HANDLE handle = platform::detail::AddKernel(std::make_shared<Mutex>(fd, path));
    SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCSTR name) {
    if (file != INVALID_HANDLE_VALUE) {
        debug("WARNING: CreateFileMappingA: only memory mappings are offered");
        return Fail(ERROR_NOT_SUPPORTED);
    }
    uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    DWORD access = protect & 0xFF;
    if (size == 0 || (access != PAGE_READWRITE && access != PAGE_READONLY)) return Fail(ERROR_INVALID_PARAMETER);
    auto mapping = std::make_shared<Mapping>();
    mapping->writable = access == PAGE_READWRITE;
    bool existed = false;
    if (name && *name) {
        if (!OpenNamedBlock(*mapping, name, size, &existed)) return nullptr;
    } else {
        mapping->fd = memfd_create("vexsim-mapping", MFD_CLOEXEC);
        if (mapping->fd < 0 || ftruncate(mapping->fd, static_cast<off_t>(size)) != 0) {
            return Fail(platform::ErrorFromErrno(errno));
        }
        mapping->size = size;
    }
    HANDLE handle = platform::detail::AddKernel(mapping);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    auto mapping = GetKernel<Mapping>(handle);
    if (!mapping) return Fail(ERROR_INVALID_HANDLE);
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    bool write = access & (FILE_MAP_WRITE | FILE_MAP_COPY);
    if (write && !mapping->writable && !(access & FILE_MAP_COPY)) return Fail(ERROR_ACCESS_DENIED);
    if (offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0 || offset >= mapping->size) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    size_t length = bytes ? bytes : mapping->size - offset;
    if (length > mapping->size - offset) return Fail(ERROR_INVALID_PARAMETER);
    int protection = PROT_READ | (write ? PROT_WRITE : 0);
    int sharing = (access & FILE_MAP_COPY) ? MAP_PRIVATE : MAP_SHARED;
    void* view = mmap(nullptr, length, protection, sharing, mapping->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) return Fail(platform::ErrorFromErrno(errno));
    std::lock_guard<std::mutex> guard(viewLock);
    views[view] = length;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
    std::lock_guard<std::mutex> guard(viewLock);
    auto it = views.find(view);
    if (it == views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    munmap(const_cast<void*>(view), it->second);
    views.erase(it);
    return TRUE;
}

namespace platform {

std::string SharedMemoryName(const char* name) {
    return '/' + Namespace() + '.' + std::to_string(getuid()) + '.' + Escape(name ? name : "");
}

}  // namespace platform
