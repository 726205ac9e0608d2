// The kernel services the program calls: last error, files, named mutexes
// and shared memory, threads and synchronisation, string helpers and the
// C runtime's Microsoft extras. Paths go through platform::MapPath.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// ---- errors -----------------------------------------------------------------

#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_BADKEY 1010L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// The calling thread's last error.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- handles ----------------------------------------------------------------

BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);

// ---- files ------------------------------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct OVERLAPPED;  // asynchronous I/O is not offered: pass null

// CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with the last
// error ERROR_ALREADY_EXISTS, as on Windows. Share modes are not enforced.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);

// Read-only is the owner's write permission: FILE_ATTRIBUTE_READONLY
// removes every write permission, any value without it gives the owner
// write permission back. Other attribute bits have no host meaning.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
DWORD GetFileAttributesA(LPCSTR path);

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// The last path component may hold the wildcards '*' and '?' ("*.*" is
// everything); matching ignores case. Matches come sorted by name without
// regard to case; "." and ".." are never returned.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// ---- named kernel objects ---------------------------------------------------
// Mutexes and file mappings with a name are seen by every process of the
// user that uses the same object namespace (the environment variable
// VEXOBJECTS, default "vexsim"). They vanish with the last process holding
// them: a file left by a dead process does not count.

// Existence only: a second CreateMutexA of the same name, in this or
// another process, reports ERROR_ALREADY_EXISTS while any handle to it is
// open. Ownership is not modelled (initialOwner is ignored; no wait).
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// Only memory mappings (file = INVALID_HANDLE_VALUE) exist. A named one is
// shared memory readable and writable by its owner only; when it existed
// already the call succeeds with ERROR_ALREADY_EXISTS and keeps the old
// contents (a new one starts zeroed). The name is released when its last
// handle closes; views stay valid until unmapped.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCSTR name);
// bytes 0 maps from the offset to the end of the block.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID view);

// ---- threads and synchronisation ---------------------------------------------

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// The thread runs at once (CREATE_SUSPENDED is refused). Its handle can be
// waited on; its exit code is STILL_ACTIVE until the routine returns.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Priorities are kept and reported but do not change host scheduling.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Pseudo handles, valid only in the calling thread (DuplicateHandle makes a
// real one).
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Threads and events can be waited on.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Events are local to the process (a name is accepted and ignored).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A recursive lock, as on Windows.
struct CRITICAL_SECTION {
    void* lock;  // owned by Initialize/DeleteCriticalSection
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- strings and numbers -----------------------------------------------------

// Copies at most length - 1 characters and always ends with NUL (length 0
// writes nothing). Returns dest.
LPSTR lstrcpynA(LPSTR dest, LPCSTR source, int length);
// ASCII comparisons; results are -1, 0 or 1 (a null string sorts first).
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
int lstrlenA(LPCSTR text);

// number * numerator / denominator with a 64-bit intermediate, rounded to
// the nearest integer, halves away from zero; -1 when the denominator is 0
// or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);

// The Windows formatter: %c %d %i %u %x %X %s %p with flags '-', '0', '#',
// width and precision, 'h', 'l' (32 bits, as on Windows) and 'I64'
// modifiers; no floating point. At most 1024 characters including the NUL
// are written; returns the characters written without the NUL.
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// Writes a debug string to the run-time log.
void OutputDebugStringA(LPCSTR text);

// ---- C runtime extras ---------------------------------------------------------

// Local date "MM/DD/YY" and time "HH:MM:SS" into a buffer of at least 9.
char* _strdate(char* buffer);
char* _strtime(char* buffer);

struct _timeb {
    int64_t time;           // seconds since 1970
    unsigned short millitm;  // milliseconds
    short timezone;          // minutes west of UTC
    short dstflag;
};
void _ftime(struct _timeb* now);

namespace platform {

// The Windows error code for a host errno value.
DWORD ErrorFromErrno(int error);

// The host name of a named shared-memory block (for tools and tests that
// look at it from outside).
std::string SharedMemoryName(const char* name);

// Heap check for the debug memory statistics. The C library keeps no
// walkable pool; heap faults are caught where they happen by the sanitizer
// builds, so the check always passes (returns 0).
int HeapCheck();
struct HeapStats {
    size_t usedBytes;
    size_t freeBytes;
};
HeapStats GetHeapStats();

}  // namespace platform
