/*
 * Offers the Windows module calls on top of dlopen, for shared objects in the program's own
 * folder. A name such as Sound.DLL becomes a path, and the path is the key under which a module is
 * found again in a table of records; callers hold table handles, not dlopen handles. LoadLibraryA
 * and GetModuleHandleA add records, FreeLibrary removes those whose load count falls to 0, and
 * GetProcAddress looks symbols up through them. Most failures are reported through SetLastError.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/handles.h"
#include "platform/kernel.h"

namespace {

struct Module {
    std::string path;         // empty for the program
    void* library = nullptr;  // dlopen handle
    link_map* map = nullptr;  // the module's own symbols
    int loads = 0;            // LoadLibrary count; 0 for modules found already loaded
};

// Held from the search by path to the adding of a record, so that two threads cannot enter the
// same module twice, and while load counts change.
std::mutex lock;

// Never deleted, so the table can still be used while static objects are destroyed at exit.
platform::detail::HandleTable<Module>& Modules() {
    static auto* table = new platform::detail::HandleTable<Module>(0x400000);
    return *table;
}

HMODULE ToHandle(uintptr_t handle) { return reinterpret_cast<HMODULE>(handle); }
uintptr_t FromHandle(HMODULE module) { return reinterpret_cast<uintptr_t>(module); }

// The link map names one loaded object, which lets FindExport tell a module's own symbols from
// those of its dependencies.
link_map* MapOf(void* library) {
    link_map* map = nullptr;
    return dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

// Made once, at first use. Its path stays empty, by which FreeLibrary knows the program and
// refuses to free it; FindLoaded cannot match it, as ModulePath never gives an empty path.
HMODULE ProgramModule() {
    static HMODULE program = [] {
        auto module = std::make_shared<Module>();
        module->library = dlopen(nullptr, RTLD_NOW);
        module->map = MapOf(module->library);
        return ToHandle(Modules().Add(module));
    }();
    return program;
}

// The record of a module already in the table by path (caller holds lock).
HMODULE FindLoaded(const std::string& path) {
    HMODULE found = nullptr;
    Modules().ForEach([&](uintptr_t handle, const std::shared_ptr<Module>& module) {
        if (!found && module->path == path) found = ToHandle(handle);
    });
    return found;
}

HMODULE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

const std::string& ProgramPath() {
    static const std::string path = [] {
        std::vector<char> exe(4096);
        ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
        // readlink writes no terminating zero, so the string is built from the length. A failure
        // gives an empty path, for which ProgramFolder falls back to the current folder.
        return n > 0 ? std::string(exe.data(), static_cast<size_t>(n)) : std::string();
    }();
    return path;
}

}  // namespace

namespace platform {

const std::string& ProgramFolder() {
    static const std::string folder = [] {
        size_t slash = ProgramPath().find_last_of('/');
        return slash == std::string::npos ? std::string(".") : ProgramPath().substr(0, slash);
    }();
    return folder;
}

// Any folder in the name is dropped, with either kind of slash, so C:\Game\Sound.DLL becomes
// libsound.so in the program's folder. Case matters in file names here, hence the lower case; an
// ending other than .dll is kept.
std::string ModulePath(const char* name) {
    std::string base = name ? name : "";
    size_t slash = base.find_last_of("\\/");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    for (char& c : base) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0) base.resize(base.size() - 4);
    return ProgramFolder() + "/lib" + base + ".so";
}

// A null module means the program itself here, while GetProcAddress turns null away before it gets
// this far.
void* FindExport(HMODULE module, const char* name) {
    if (!module) module = ProgramModule();
    if (!name || IS_INTRESOURCE(name)) {  // exports by number are not offered
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto record = Modules().Get(FromHandle(module));
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* address = dlsym(record->library, name);
    // dlsym also searches the module's dependencies: keep only its own.
    Dl_info info;
    link_map* owner = nullptr;
    // dladdr1 gives the link map of the object that holds the address. If the name came from a
    // library the module merely depends on, it counts as not found.
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) ||
        owner != record->map) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return address;
}

}  // namespace platform

// Loading a module again only raises its count, and the same handle comes back.
HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER);
    std::string path = platform::ModulePath(name);
    std::lock_guard<std::mutex> guard(lock);
    if (HMODULE loaded = FindLoaded(path)) {
        // A record made by GetModuleHandleA starts at 0 and becomes a counted one here, so the
        // matching FreeLibrary will remove it.
        ++Modules().Get(FromHandle(loaded))->loads;
        return loaded;
    }
    struct stat st;
    // Tells a missing file from one that is there but cannot be loaded, since dlopen gives null
    // for both.
    if (stat(path.c_str(), &st) != 0) return Fail(ERROR_MOD_NOT_FOUND);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        debug("WARNING: LoadLibrary %s: %s", name, dlerror());
        return Fail(ERROR_BAD_EXE_FORMAT);
    }
    auto module = std::make_shared<Module>();
    module->path = path;
    module->library = library;
    module->map = MapOf(library);
    module->loads = 1;
    return ToHandle(Modules().Add(module));
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE /*file*/, DWORD /*flags*/) { return LoadLibraryA(name); }

// After two loads the first call brings the count to 1 and the second to 0, which drops the record
// and closes the library. For a module with no counted load it changes nothing and still gives
// TRUE.
BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> guard(lock);
    auto record = module ? Modules().Get(FromHandle(module)) : nullptr;
    if (!record || record->path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Modules found already loaded stay; loaded ones go with their last free.
    if (record->loads > 0 && --record->loads == 0) {
        Modules().Remove(FromHandle(module));
        dlclose(record->library);
    }
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return ProgramModule();
    std::string path = platform::ModulePath(name);
    std::lock_guard<std::mutex> guard(lock);
    if (HMODULE loaded = FindLoaded(path)) return loaded;
    // RTLD_NOLOAD gives a handle only if the library is in the process already. Success also takes
    // a reference, which keeps it loaded while the record holds it.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return Fail(ERROR_MOD_NOT_FOUND);
    auto module = std::make_shared<Module>();
    module->path = path;
    module->library = library;
    module->map = MapOf(library);
    return ToHandle(Modules().Add(module));
}

// Gives the length without the terminating zero, or size itself when the path was cut.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    std::string path;
    if (!module || module == ProgramModule()) {
        path = ProgramPath();
    } else if (auto record = Modules().Get(FromHandle(module))) {
        path = record->path;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    lstrcpynA(buffer, path.c_str(), static_cast<int>(size));
    // The terminating zero needs a byte too: a path of 10 characters in a buffer of 10 is cut to
    // 9, and the result is 10 with ERROR_INSUFFICIENT_BUFFER.
    if (path.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(platform::FindExport(module, name));
}
