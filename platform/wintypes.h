// The basic Windows types and constants, as the rest of the program names
// them. Handles and message parameters are pointer-sized, as on 64-bit
// Windows.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int;
using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;

using HANDLE = void*;
using LPHANDLE = HANDLE*;
// Each handle is a pointer to its own struct that is declared but not defined, so the compiler
// refuses an HDC where an HWND is expected. Any of them still converts implicitly to the void*
// types HANDLE and HGDIOBJ; the way back needs a cast.
#define VEX_DECLARE_HANDLE(name) \
    struct name##__;             \
    using name = name##__*
VEX_DECLARE_HANDLE(HWND);
VEX_DECLARE_HANDLE(HINSTANCE);
VEX_DECLARE_HANDLE(HKEY);
VEX_DECLARE_HANDLE(HDC);
VEX_DECLARE_HANDLE(HBITMAP);
VEX_DECLARE_HANDLE(HPALETTE);
VEX_DECLARE_HANDLE(HBRUSH);
VEX_DECLARE_HANDLE(HPEN);
VEX_DECLARE_HANDLE(HFONT);
VEX_DECLARE_HANDLE(HRGN);
VEX_DECLARE_HANDLE(HICON);
VEX_DECLARE_HANDLE(HMENU);
#undef VEX_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;

// Calling-convention words of Windows declarations; nothing on this host.
#define WINAPI
#define CALLBACK
#define APIENTRY

// As the generic function pointer of this host: void (*)() converts to any
// other function type without a cast warning.
using FARPROC = void (*)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, so it differs from null: a test for null does not catch this value.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

// The result is unsigned: a coordinate of -1 packed into a half comes back as 65535 unless the
// caller casts it to SHORT.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// Both halves are cut to 16 bits first, so a negative low half cannot spill into the high one:
// MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b) \
    (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b))) << 16))
#define MAKEWORD(a, b) (static_cast<WORD>(static_cast<BYTE>(a) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The step through DWORD stops sign extension into the upper 32 bits: MAKELPARAM(0, 0x8000) is
// 0x80000000, not 0xFFFFFFFF80000000.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))

// A resource or class named by number instead of text.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define MAKEINTATOM(i) MAKEINTRESOURCEA(i)
// True for pointer values below 65536, null included. Such a value is a number and must not be
// read as text.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

struct POINT {
    LONG x;
    LONG y;
};
using POINTL = POINT;
using LPPOINT = POINT*;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// A 64-bit value in two halves, aligned to 4 bytes only. Combine the halves by shifting; a cast to
// ULONGLONG* would assume 8-byte alignment.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
