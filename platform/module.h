// Modules by their Windows names. One rule maps every name: the last path
// component, lower case, without ".dll", becomes lib<name>.so in the
// program's folder ("PANELHUB.DLL" -> <folder of the program>/libpanelhub.so).
// Exports are looked up by name with FindExport, the one lookup of the whole
// program; the program's own exports are extern "C" and exported.
#pragma once

#include <string>

#include "platform/wintypes.h"

// A missing module gives null (ERROR_MOD_NOT_FOUND) without a log line; a
// module that is there but cannot be loaded is logged as a warning.
HMODULE LoadLibraryA(LPCSTR name);
// Flags are accepted and ignored.
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
BOOL FreeLibrary(HMODULE module);
// Null names the program itself; a name finds a loaded module (also one
// the program was linked with) without loading it.
HMODULE GetModuleHandleA(LPCSTR name);
// Null names the program. The path is cut to size - 1 characters (then the
// result is size with ERROR_INSUFFICIENT_BUFFER).
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// Only symbols the module itself defines, never those of its dependencies.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

namespace platform {

// The address of the export name defined in module (null: the program).
// Cast it to the export's own type: from void* no compiler warns, as g++
// does (-Wcast-function-type) for a cast from FARPROC to another type.
void* FindExport(HMODULE module, const char* name);
// The host file a Windows module name maps to.
std::string ModulePath(const char* name);
// The folder that holds the program (and its modules).
const std::string& ProgramFolder();

}  // namespace platform
