// String resources for LoadStringA.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/user.h"

// The settings library's string table, when the program has it.
extern "C" const char* SettingsModuleString(HINSTANCE module, UINT id) __attribute__((weak));

namespace {

// One mutex guards the whole map; the functions below take it for each lookup or change.
struct Strings {
    std::mutex lock;
    std::map<std::pair<HINSTANCE, UINT>, std::string> texts;
};

// The table is built on first use and not deleted, so it can still be reached while other statics
// are being destroyed.
Strings& S() {
    static auto* strings = new Strings;
    return *strings;
}

}  // namespace

// Registered texts win over SettingsModuleString. The result is the number of characters copied
// without the terminator: "hello" with size 4 stores "hel" and returns 3. An id that is not found
// stores an empty string and returns 0.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string text;
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(S().lock);
        auto it = S().texts.find({instance, id});
        if (it != S().texts.end()) {
            // Copied while the lock is held, since RegisterString may replace or erase the entry
            // once it is released.
            text = it->second;
            found = true;
        }
    }
    // A weak function that nothing defines has a null address, so this test has to come before the
    // call.
    if (!found && SettingsModuleString) {
        if (const char* t = SettingsModuleString(instance, id)) text = t, found = true;
    }
    int n = found ? static_cast<int>(std::min(text.size(), static_cast<size_t>(size - 1))) : 0;
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

namespace platform {

void RegisterString(HINSTANCE instance, UINT id, const char* text) {
    std::lock_guard<std::mutex> guard(S().lock);
    if (text)
        S().texts[{instance, id}] = text;
    else
        S().texts.erase({instance, id});
}

// The pointer leads into the stored string, so it lasts until that key is registered again or
// erased, or ClearStrings runs.
const char* FindString(HINSTANCE instance, UINT id) {
    std::lock_guard<std::mutex> guard(S().lock);
    auto it = S().texts.find({instance, id});
    return it == S().texts.end() ? nullptr : it->second.c_str();
}

void ClearStrings() {
    std::lock_guard<std::mutex> guard(S().lock);
    S().texts.clear();
}

}  // namespace platform
