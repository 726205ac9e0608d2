// The registry: a small text store (format in platform/README.md) in the
// file named by VEXREGISTRY, else $XDG_CONFIG_HOME/vexsim/registry.ini
// (~/.config/vexsim/registry.ini). Until that file exists the store holds
// the defaults: HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\DirectX, "Version" =
// "4.07.00.0700". Functions return the error code (ERROR_SUCCESS is 0).
#pragma once

#include <string>

#include "platform/wintypes.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002))))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000003))))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000005))))

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

using REGSAM = DWORD;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
// Strings (REG_SZ, REG_EXPAND_SZ) are always read with their NUL: a buffer
// without room for it gets ERROR_MORE_DATA and the size needed, never an
// unterminated string. A null data pointer asks only for type and size.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// A string is stored up to its first NUL within size bytes.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
// Refused while the key has subkeys.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);

namespace platform {

// The host file of the store.
std::string RegistryFile();

}  // namespace platform
