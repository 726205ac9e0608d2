// The registry store is an ini file: one section per key path, one line per
// value ("name=encoded value").
#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "outside/corekit/corekit.h"
#include "platform/handles.h"
#include "platform/ini.h"
#include "platform/kernel.h"
#include "platform/path.h"

namespace {

using platform::IniFile;

// Written in the store's own format, so it goes through the same parser as a saved file; the
// quotes make the value a REG_SZ for Decode.
constexpr const char* kDefaults =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX]\n"
    "Version=\"4.07.00.0700\"\n";

// What an opened handle stands for: just a path. The calls look the path up in the store again, so
// a handle outlives the deletion of its key and then finds no values.
struct Key {
    std::string path;  // "HKEY_LOCAL_MACHINE\SOFTWARE\..."
};

// A value in decoded form. A REG_DWORD holds its four bytes in the host's order, as the caller
// passed them.
struct Value {
    DWORD type = REG_NONE;
    std::string bytes;  // strings without their NUL
};

std::mutex storeLock;  // one load-change-save at a time

// The table is made at first use and not destroyed, so calls made late in program exit still find
// it.
platform::detail::HandleTable<Key>& Keys() {
    static auto* table = new platform::detail::HandleTable<Key>(0x20000);
    return *table;
}

// The predefined roots have no entry in the handle table; they are recognised by value here, and
// null means the handle must be looked up.
const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return "HKEY_USERS";
    if (key == HKEY_CURRENT_CONFIG) return "HKEY_CURRENT_CONFIG";
    return nullptr;
}

// The key's path, or false for a handle that names none.
bool PathOf(HKEY key, std::string* path) {
    if (const char* root = RootName(key)) {
        *path = root;
        return true;
    }
    auto record = Keys().Get(reinterpret_cast<uintptr_t>(key));
    if (!record) return false;
    *path = record->path;
    return true;
}

// base + "\" + the subkey's components; false for a name the store cannot
// hold.
bool Join(const std::string& base, LPCSTR subKey, std::string* path) {
    *path = base;
    std::string_view rest = subKey ? subKey : "";
    // Takes one component a round and drops empty ones, so "\Foo\\Bar\" below HKEY_USERS gives
    // HKEY_USERS\Foo\Bar. A null or empty subkey leaves the base itself.
    while (!rest.empty()) {
        size_t end = rest.find('\\');
        std::string_view part = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (part.empty()) continue;
        // The path becomes a section header: brackets or line breaks would spoil it, and blanks at
        // the edges would be trimmed away. After a failure *path holds a partial result that
        // callers must not use.
        if (part.find_first_of("[]\r\n") != std::string_view::npos || platform::TrimBlanks(part) != part) {
            return false;
        }
        *path += '\\';
        *path += part;
    }
    return true;
}

// The length test keeps the index in range and asks for at least one character after the
// backslash. "A\BCD" is not below "A\B", since the character after the prefix is 'C'.
bool IsBelow(const std::string& name, const std::string& path) {
    return name.size() > path.size() + 1 && name[path.size()] == '\\' &&
           platform::SameNameIgnoringCase(std::string_view(name).substr(0, path.size()), path);
}

bool HasSubkeys(const IniFile& store, const std::string& path) {
    for (const std::string& name : store.SectionNames()) {
        if (IsBelow(name, path)) return true;
    }
    return false;
}

// A root exists without being stored, and so does a key that is merely the parent of a stored one:
// the section for SOFTWARE\Microsoft\DirectX makes SOFTWARE openable too.
bool KeyExists(const IniFile& store, const std::string& path) {
    return path.find('\\') == std::string::npos || store.HasSection(path) || HasSubkeys(store, path);
}

// Takes no lock itself: callers hold storeLock from before the load until after the save, and the
// mutex is not recursive.
IniFile LoadStore() {
    bool exists = false;
    IniFile store = IniFile::Load(platform::RegistryFile(), &exists);
    // The defaults stand in for the whole file and are not merged into one. The first save writes
    // them out with the change, and from then on the file alone counts.
    return exists ? store : IniFile::Parse(kDefaults, "registry defaults");
}

LONG SaveStore(const IniFile& store) {
    std::string file = platform::RegistryFile();
    // Makes the parent folders from the top down: "/a/b/r.ini" makes "/a", then "/a/b". The search
    // starts at 1 to pass over a leading slash. The result of mkdir is ignored because a folder
    // usually exists already; a real failure shows up in Save.
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        mkdir(file.substr(0, slash).c_str(), 0700);
    }
    return store.Save(file) ? ERROR_SUCCESS : static_cast<LONG>(GetLastError());
}

// Value names are ini keys: characters that a key cannot hold become %XX;
// the unnamed value is "@".
std::string EncodeName(LPCSTR name) {
    // No clash with a value really named "@", which is encoded as "%40" below.
    if (!name || !*name) return "@";
    std::string out;
    size_t length = std::strlen(name);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Blanks are encoded just at the two ends, where trimming would lose them; inner ones stay
        // readable.
        bool edge = (i == 0 || i + 1 == length) && (c == ' ' || c == '\t');
        // '%' is encoded as well, so two different names cannot give the same text: "a=b" becomes
        // "a%3Db", and a name that is already "a%3Db" becomes "a%253Db".
        if (edge || c < 0x20 || c == 0x7F || std::strchr("%=;[]@\"", c)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Hex(unsigned char c) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    return hex;
}

// Keeps the text on one line of the file: a line feed becomes \x0a, while quotes and backslashes
// get a backslash in front. Bytes from 0x80 up pass unchanged.
std::string QuoteText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x" + Hex(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

// The reverse of QuoteText. A backslash that starts none of its three escapes makes the whole text
// invalid, as does one just before the closing quote; *out may then hold a part of the text.
bool UnquoteText(std::string_view text, std::string* out) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    text = text.substr(1, text.size() - 2);
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
        } else if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            *out += text[++i];
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
            *out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            // With the loop's own step this passes the four characters of \xNN.
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

std::string Encode(const Value& value) {
    switch (value.type) {
        case REG_SZ: return QuoteText(value.bytes);
        case REG_EXPAND_SZ: return "expand:" + QuoteText(value.bytes);
        case REG_DWORD: {
            uint32_t number = 0;
            // Needs four bytes in the value, which RegSetValueExA makes sure of. The number 31 is
            // stored as "dword:0000001f".
            std::memcpy(&number, value.bytes.data(), 4);
            char text[20];
            std::snprintf(text, sizeof text, "dword:%08x", number);
            return text;
        }
        default: {
            // Types without a form of their own keep their number in decimal, so nothing is lost:
            // type 7 with the bytes 61 00 becomes "hex(7):61,00".
            std::string out = value.type == REG_BINARY ? "hex:" : "hex(" + std::to_string(value.type) + "):";
            for (size_t i = 0; i < value.bytes.size(); ++i) out += (i ? "," : "") + Hex(static_cast<unsigned char>(value.bytes[i]));
            return out;
        }
    }
}

// The prefix that Encode wrote chooses the type; both hex forms strip their prefix and share the
// byte loop at the end. False means the text fits no form, and *value may then be half filled.
bool Decode(std::string_view text, Value* value) {
    if (!text.empty() && text.front() == '"') {
        value->type = REG_SZ;
        return UnquoteText(text, &value->bytes);
    }
    if (text.substr(0, 7) == "expand:") {
        value->type = REG_EXPAND_SZ;
        return UnquoteText(text.substr(7), &value->bytes);
    }
    if (text.substr(0, 6) == "dword:") {
        std::string digits(text.substr(6));
        char* end = nullptr;
        unsigned long number = std::strtoul(digits.c_str(), &end, 16);
        // At most eight digits keep the number within 32 bits; *end catches characters after the
        // number.
        if (digits.empty() || digits.size() > 8 || *end) return false;
        uint32_t word = static_cast<uint32_t>(number);
        value->type = REG_DWORD;
        value->bytes.assign(reinterpret_cast<const char*>(&word), 4);
        return true;
    }
    if (text.substr(0, 4) == "hex:") {
        value->type = REG_BINARY;
        text.remove_prefix(4);
    } else if (text.substr(0, 4) == "hex(") {
        size_t close = text.find("):");
        if (close == std::string_view::npos) return false;
        std::string number(text.substr(4, close - 4));
        char* end = nullptr;
        value->type = static_cast<DWORD>(std::strtoul(number.c_str(), &end, 10));
        if (number.empty() || *end) return false;
        text.remove_prefix(close + 2);
    } else {
        return false;
    }
    value->bytes.clear();
    // Each round takes two digits and the comma after them; the last pair has none. An empty text
    // gives a value of no bytes, and half a pair is refused.
    for (size_t i = 0; i < text.size(); i += 3) {
        if (i + 2 > text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0 ||
            (i + 2 < text.size() && text[i + 2] != ',')) {
            return false;
        }
        value->bytes += static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
    }
    return true;
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

namespace platform {

// A variable that is set but empty counts as unset. The last resort is a file in the current
// folder.
std::string RegistryFile() {
    const char* file = std::getenv("VEXREGISTRY");
    if (file && *file) return file;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/vexsim/registry.ini";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/vexsim/registry.ini";
    return "vexsim-registry.ini";
}

}  // namespace platform

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM /*access*/, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base, path;
    if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
    // A name the store cannot hold cannot exist either, so opening reports "not found", where
    // RegCreateKeyExA reports a bad parameter.
    if (!Join(base, subKey, &path)) return ERROR_FILE_NOT_FOUND;
    std::lock_guard<std::mutex> guard(storeLock);
    if (!KeyExists(LoadStore(), path)) return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(Keys().Add(std::make_shared<Key>(Key{path})));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/,
                     REGSAM /*access*/, LPSECURITY_ATTRIBUTES /*security*/, HKEY* result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base, path;
    if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
    if (!Join(base, subKey, &path)) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(storeLock);
    IniFile store = LoadStore();
    bool existed = KeyExists(store, path);
    if (!existed) {
        // Just the full path is stored; its parents exist through KeyExists. The save comes before
        // the handle is made, so after a failed save *result stays null.
        store.AddSection(path);
        if (LONG error = SaveStore(store)) return error;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = reinterpret_cast<HKEY>(Keys().Add(std::make_shared<Key>(Key{path})));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Roots are not in the table, so closing one succeeds and does nothing.
    if (RootName(key)) return ERROR_SUCCESS;
    return Keys().Remove(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size) {
    std::string path;
    if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::string raw;
    {
        std::lock_guard<std::mutex> guard(storeLock);
        IniFile store = LoadStore();
        const std::string* found = store.Find(path, EncodeName(name));
        if (!found) return ERROR_FILE_NOT_FOUND;
        // Copied out so that the lock is free again before the decoding and the logging.
        raw = *found;
    }
    Value value;
    if (!Decode(raw, &value)) {
        debug("WARNING: registry value %s\\%s cannot be read: %s", path.c_str(), name ? name : "", raw.c_str());
        return ERROR_INVALID_DATA;
    }
    // The NUL is added before the size is taken, so the size reported covers it: the default
    // Version has 12 characters and needs 13 bytes.
    if (IsString(value.type)) value.bytes += '\0';
    DWORD needed = static_cast<DWORD>(value.bytes.size());
    if (type) *type = value.type;
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    // The type has already been handed back by now; the data buffer stays untouched when it is too
    // small.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size) {
    std::string path;
    if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    Value value;
    value.type = type;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (IsString(type)) {
        // strnlen stops at size, so a string passed without a NUL is not read past its end.
        value.bytes.assign(bytes ? bytes : "", bytes ? strnlen(bytes, size) : 0);
    } else if (type == REG_DWORD) {
        if (size < 4) return ERROR_INVALID_PARAMETER;
        // Bytes after the first four are ignored.
        value.bytes.assign(bytes, 4);
    } else {
        value.bytes.assign(bytes ? bytes : "", size);
    }
    std::lock_guard<std::mutex> guard(storeLock);
    IniFile store = LoadStore();
    store.Set(path, EncodeName(name), Encode(value));
    return SaveStore(store);
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
    std::string path;
    if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(storeLock);
    IniFile store = LoadStore();
    if (!store.RemoveKey(path, EncodeName(name))) return ERROR_FILE_NOT_FOUND;
    return SaveStore(store);
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    std::string base, path;
    if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
    // A null or empty subKey names the key behind the handle itself.
    if (!Join(base, subKey, &path)) return ERROR_FILE_NOT_FOUND;
    if (path.find('\\') == std::string::npos) return ERROR_ACCESS_DENIED;  // a root
    std::lock_guard<std::mutex> guard(storeLock);
    IniFile store = LoadStore();
    // A key that exists merely as a parent stops here, so a missing section below means there is
    // no such key.
    if (HasSubkeys(store, path)) return ERROR_ACCESS_DENIED;
    if (!store.RemoveSection(path)) return ERROR_FILE_NOT_FOUND;
    return SaveStore(store);
}
