/*
 * Answers the private-profile calls by loading the ini file afresh on each call, so nothing is
 * cached and a read sees what the last successful write saved. Single values go through ReadValue,
 * which strips quotes, and leave through CopyText; lists of keys, lines or sections leave through
 * CopyList. Those two copy helpers hold the truncation rules. A write checks its names before it
 * touches the file, then loads, edits and saves the whole of it.
 */
#include "platform/profile.h"

#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/ini.h"
#include "platform/kernel.h"
#include "platform/path.h"

namespace {

using platform::IniFile;

IniFile LoadProfile(LPCSTR file, bool* exists) {
    return IniFile::Load(platform::MapPath(file ? file : ""), exists);
}

// A NUL-separated list ended by one more NUL; cut to size - 2 characters
// with two NULs when it does not fit.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string list;
    for (const std::string& item : items) {
        if (item.empty()) continue;  // would end the list early
        list += item;
        list += '\0';
    }
    // Settled before the cut below, where size - 2 would wrap round for a size of 1.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    // The last item brought its own NUL, so one more byte is enough. "ab" and "c" make 5 bytes: a
    // size of 6 takes them all and returns 5, while a size of 5 is cut to 3 characters plus two
    // NULs and returns 3.
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        // With no items there is no item NUL to count on, so the second one is written here; size
        // is at least 2 by now.
        if (list.empty()) buffer[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// The result leaves out the NUL: "hello" into a size of 4 stores "hel" and returns 3.
DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Both ends must be the same quote character, and one pair goes: ""a"" keeps its inner pair, and a
// lone quote is left as it is.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The value of a key, or null when the key (or the file) is missing.
bool ReadValue(LPCSTR section, LPCSTR key, LPCSTR file, std::string* value) {
    bool exists = false;
    IniFile ini = LoadProfile(file, &exists);
    const std::string* found = ini.Find(section, key);
    if (!found) {
        // A missing file, section and key all end here with the same error.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    *value = std::string(Unquote(*found));
    return true;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Names that would not read back as written are refused.
bool WritableNames(LPCSTR section, LPCSTR key, LPCSTR value) {
    std::string_view s = platform::TrimBlanks(section);
    bool ok = !s.empty() && s.find(']') == std::string_view::npos && !HasLineBreak(s);
    if (key) {
        std::string_view k = platform::TrimBlanks(key);
        // A leading ';' would read back as a comment, a leading '[' as a section header, and a '='
        // would end the key early.
        ok = ok && !k.empty() && k[0] != ';' && k[0] != '[' && k.find('=') == std::string_view::npos &&
             !HasLineBreak(k);
    }
    if (value) ok = ok && !HasLineBreak(value);
    return ok;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file) {
    if (!section) return GetPrivateProfileSectionNamesA(buffer, size, file);
    if (!key) {
        std::vector<std::string> keys;
        for (auto& [name, value] : LoadProfile(file, nullptr).Entries(section)) keys.push_back(name);
        return CopyList(keys, buffer, size);
    }
    std::string value;
    // A key that is present but empty gives "", not the default; GetPrivateProfileIntA differs
    // there.
    if (ReadValue(section, key, file, &value)) return CopyText(value, buffer, size);
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CopyText(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    std::string value;
    if (!section || !key || !ReadValue(section, key, file, &value) || value.empty()) {
        return static_cast<UINT>(defaultValue);
    }
    size_t i = 0;
    bool negative = false;
    // The sign comes before any 0x: "-0x1F" sets negative, then base 16, reads 31 and returns 0 -
    // 31 as an unsigned number. Text that does not start with a digit gives 0, not the default.
    if (value[i] == '-' || value[i] == '+') negative = value[i++] == '-';
    unsigned base = 10;
    if (value.size() > i + 1 && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t result = 0;
    for (; i < value.size(); ++i) {
        char c = value[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            break;
        }
        if (digit >= base) break;
        result = result * base + digit;  // wraps, as on Windows
    }
    return negative ? 0u - result : result;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
    std::vector<std::string> lines;
    if (section) {
        for (auto& [name, value] : LoadProfile(file, nullptr).Entries(section)) {
            // The value goes out without Unquote, unlike in GetPrivateProfileStringA.
            lines.push_back(name + '=' + value);
        }
    }
    return CopyList(lines, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file) {
    return CopyList(LoadProfile(file, nullptr).SectionNames(), buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section || !file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!WritableNames(section, key, value)) {
        debug("WARNING: WritePrivateProfileStringA: [%s] %s in %s cannot be stored, not written", section,
              key ? key : "(section)", file);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host = platform::MapPath(file);
    IniFile ini = IniFile::Load(host);
    if (!key) {
        // Deleting what is not there counts as success and leaves the file unwritten; the same
        // holds for a key below.
        if (!ini.RemoveSection(section)) return TRUE;
    } else if (!value) {
        if (!ini.RemoveKey(section, key)) return TRUE;
    } else {
        ini.Set(section, key, value);
    }
    return ini.Save(host) ? TRUE : FALSE;
}
