/*
 * Reads and writes the INI files that bind keyboard, joystick and mouse inputs to request
 * templates. Single values go through the private-profile functions, while ReadAll and
 * WriteStrings map the stored path to a host path and handle the whole file at once through
 * IniFile. The three device classes give BindingConfig their section name and a table of key
 * names, in which a key's number is its place. For a save, BindingEntries turns the current
 * bindings into lines and Save puts them into the section.
 */
#include "input/config.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/request.h"
#include "outside/corekit/corekit.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/profile.h"

namespace {

// The index is a sum of modifier bits, 1 for Shift, 2 for Ctrl and 4 for Alt, so state 6 = 4 + 2
// is "Alt+Ctrl+". The order of the words within a prefix is fixed as well: a line starting with
// "Shift+Ctrl+" equals none of these and ReadAll passes over it.
const char* const kPrefixes[ConfigFile::kNumStates] = {"",     "Shift+",     "Ctrl+",     "Ctrl+Shift+",
                                                       "Alt+", "Alt+Shift+", "Alt+Ctrl+", "Alt+Ctrl+Shift+"};

// Walks a list of NUL-terminated strings that the profile functions wrote:
// n characters used of a buffer of size.
template <typename Fn>
void ForEachString(char* buffer, int size, DWORD n, Fn fn) {
    buffer[size - 1] = '\0';
    char* end = buffer + std::min<DWORD>(n, static_cast<DWORD>(size - 1));
    for (char* p = buffer; p < end && *p;) {
        char* next = p + std::strlen(p) + 1;  // before fn cuts the string
        if (!fn(p)) return;
        p = next;
    }
}

// Cuts blanks off both ends in place.
char* Trim(char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    *end = '\0';
    // The result may lie behind the start of text but is in the same buffer, so callers must use
    // the returned pointer and keep the buffer alive.
    return text;
}

// ReadAll puts both the table names and the file's entry names through this, so that their
// comparison ignores case.
std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A value as GetPrivateProfileStringA reads it: without one pair of
// enclosing quotes, cut to kValueMax characters.
std::string ProfileValue(std::string_view value) {
    // A lone quote character is kept: without the size check it would count as both ends of a
    // pair. The quotes go before the cut, so a value of 50 characters, 52 with its quotes, stays
    // whole.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, ConfigFile::kValueMax));
}

}  // namespace

// A null path is kept as an empty one, since a std::string must not be built from null. The
// profile methods then answer NoFileName, and ReadAll reports every key as unbound.
ConfigFile::ConfigFile(const char* path) : m_path(path ? path : "") {}

void ConfigFile::SetPath(const char* path) { m_path = path ? path : ""; }

const char* ConfigFile::Prefix(int state) { return state >= 0 && state < kNumStates ? kPrefixes[state] : ""; }

ConfigFile::Result ConfigFile::GetSectionNames(char* buffer, int size, char** names, int max, int* count) const {
    *count = 0;
    if (m_path.empty()) return NoFileName;
    if (size <= 1 || max <= 0) return NothingRead;
    DWORD n = GetPrivateProfileSectionNamesA(buffer, static_cast<DWORD>(size), m_path.c_str());
    bool full = false;
    ForEachString(buffer, size, n, [&](char* name) {
        // Full needs a further name after max were stored: with max 4, a fourth name still gives
        // Done and a fifth gives Full. GetSectionEntries differs and answers Full as soon as max
        // is reached.
        if (*count == max) {
            full = true;
            return false;
        }
        names[(*count)++] = name;
        return true;
    });
    if (*count == 0) return NothingRead;
    return full ? Full : Done;
}

ConfigFile::Result ConfigFile::GetSectionEntries(const char* section, char* buffer, int size, char** names,
                                                 char** values, int max, int* count) const {
    *count = 0;
    if (m_path.empty()) return NoFileName;
    if (size <= 1 || max <= 0) return NothingRead;
    DWORD n = GetPrivateProfileSectionA(section, buffer, static_cast<DWORD>(size), m_path.c_str());
    ForEachString(buffer, size, n, [&](char* line) {
        char* equals = std::strchr(line, '=');
        // The line is cut at "=" before trimming, because Trim works up to the terminator: " Key_A
        // = Jump " gives "Key_A" and "Jump".
        if (equals) *equals = '\0';
        names[*count] = Trim(line);
        values[*count] = equals ? Trim(equals + 1) : nullptr;
        return ++*count < max;
    });
    if (*count == 0) return NothingRead;
    // The profile function returns size - 2 when it had to cut the section: with size 100, a
    // return of 98 gives 98 + 2 >= 100 and so Full. A section that fits with exactly that length
    // is reported as Full too.
    bool bufferFull = n + 2 >= static_cast<DWORD>(size);  // the section was cut to fit
    return *count == max || bufferFull ? Full : Done;
}

ConfigFile::Result ConfigFile::ReadString(const char* section, const char* key, char* buffer, int size) const {
    if (m_path.empty()) return NoFileName;
    if (size <= 0) return NothingRead;
    DWORD n = GetPrivateProfileStringA(section, key, "", buffer, static_cast<DWORD>(size), m_path.c_str());
    buffer[size - 1] = '\0';
    return n == 0 ? NothingRead : Done;
}

ConfigFile::Result ConfigFile::ReadInteger(const char* section, const char* key, int* value) const {
    char text[11];
    Result result = ReadString(section, key, text, sizeof text);
    if (result != Done) return result;
    // strtol reads the leading number and ignores the rest, so "25%" gives 25, and text that
    // starts with no number gives 0 with Done. A long can be wider than an int, so 3000000000 is
    // brought down to INT_MAX and does not wrap.
    long v = std::strtol(text, nullptr, 10);
    *value = static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
    return Done;
}

ConfigFile::Result ConfigFile::WriteString(const char* section, const char* key, const char* value) const {
    if (m_path.empty()) return NoFileName;
    return WritePrivateProfileStringA(section, key, value, m_path.c_str()) ? Done : WriteFailed;
}

ConfigFile::Result ConfigFile::WriteInteger(const char* section, const char* key, int value) const {
    return WriteString(section, key, std::to_string(value).c_str());
}

// The file is loaded first and the entries are set in that copy, so lines of other keys and
// sections are carried over into the save.
ConfigFile::Result ConfigFile::WriteStrings(const char* section, const Entries& entries) const {
    if (m_path.empty()) return NoFileName;
    std::string host = platform::MapPath(m_path);
    platform::IniFile ini = platform::IniFile::Load(host);
    ini.AddSection(section);
    for (const auto& [key, value] : entries) ini.Set(section, key, value);
    return ini.Save(host) ? Done : WriteFailed;
}

// ---- binding files -------------------------------------------------------------

BindingConfig::BindingConfig(const char* path, const char* section, const char* const* keyNames, int numKeys)
    : ConfigFile(path), m_section(section), m_keyNames(keyNames), m_numKeys(numKeys) {}

// The range checks come first, as both numbers are used as table indexes. For example, state 3
// with key 30 of the keyboard gives "Ctrl+Shift+" + "Key_A".
std::string BindingConfig::EntryName(int state, int key) const {
    if (!KeyHasName(key) || state < 0 || state >= kNumStates) return "";
    return std::string(Prefix(state)) + m_keyNames[key];
}

PlayerRequestTemplate* BindingConfig::ReadBinding(int state, int key) const {
    std::string entry = EntryName(state, key);
    char value[kValueMax + 1];
    if (entry.empty() || ReadString(m_section, entry.c_str(), value, sizeof value) != Done) return nullptr;
    return PlayerRequestTemplate::GetTableEntryWithName(value);
}

void BindingConfig::ReadAll(
    const std::function<void(int state, int key, PlayerRequestTemplate* binding)>& store) const {
    // The file is read and parsed once and its section's lines sorted into
    // states and keys: a line is named prefix + key name, and key names hold
    // no "+". The first line of a name counts, as for the profile functions.
    std::vector<PlayerRequestTemplate*> bound(static_cast<size_t>(kNumStates * m_numKeys));
    // With no path, or a file that cannot be read, bound stays all null and store is still called
    // for every slot, which lets the caller drop bindings it held before.
    if (!Path().empty()) {
        std::unordered_map<std::string, int> keys;
        for (int key = 0; key < m_numKeys; ++key)
            if (KeyHasName(key)) keys.emplace(LowerCase(m_keyNames[key]), key);
        std::vector<bool> seen(bound.size());
        const std::string host = platform::MapPath(Path());
        std::string text;
        if (!platform::IniFile::ReadText(host, &text)) text.clear();
        platform::IniFile::ScanSection(text, host, m_section, [&](std::string_view entry, std::string_view value) {
            const std::string name = LowerCase(entry);
            // Everything up to the last "+" is the prefix: "Ctrl+Shift+Key_A" splits into
            // "ctrl+shift+" and "key_a", which on the keyboard gives state 3 and key 30. Without a
            // "+" the prefix is empty and the state is 0.
            const size_t plus = name.rfind('+');
            const std::string prefix = plus == std::string::npos ? "" : name.substr(0, plus + 1);
            int state = 0;
            while (state < kNumStates && strcasecmp(kPrefixes[state], prefix.c_str()) != 0) ++state;
            const auto key = keys.find(name.substr(prefix.size()));
            // Lines that name no key are passed over here, among them the joystick's Joy_DeadZone
            // and Joy_Saturation, which share the section with the bindings.
            if (state == kNumStates || key == keys.end()) return;
            // The slots hold all keys of one state before the next state begins: with 256 keys,
            // state 3 and key 30 land in 3 * 256 + 30 = 798. The loop at the end reads them back
            // by the same formula.
            const size_t slot = static_cast<size_t>(state * m_numKeys + key->second);
            if (!seen[slot]) bound[slot] = PlayerRequestTemplate::GetTableEntryWithName(ProfileValue(value).c_str());
            // Set whatever the lookup gave, so that a later line of the same name cannot take the
            // place of a first one that binds nothing.
            seen[slot] = true;
        });
    }
    for (int state = 0; state < kNumStates; ++state)
        for (int key = 0; key < m_numKeys; ++key) store(state, key, bound[static_cast<size_t>(state * m_numKeys + key)]);
}

ConfigFile::Entries BindingConfig::BindingEntries(
    const std::function<const PlayerRequestTemplate*(int state, int key)>& bindingOf) const {
    Entries entries;
    for (int state = 0; state < kNumStates; ++state) {
        for (int key = 0; key < m_numKeys; ++key) {
            if (!KeyHasName(key)) continue;
            // The name starts empty on each turn, so an unbound key gets a line with "". That line
            // has to be written: the save merges into the existing file, where an old binding
            // would otherwise remain.
            char name[PlayerRequestTemplate::kNameMax + 1] = "";
            if (const PlayerRequestTemplate* t = bindingOf(state, key)) t->GetName(name);
            entries.emplace_back(EntryName(state, key), name);
        }
    }
    return entries;
}

bool BindingConfig::Save(const Entries& entries) const {
    if (WriteStrings(m_section, entries) == Done) return true;
    debug("ERROR: cannot write the %s bindings to %s", m_section, Path().c_str());
    return false;
}

// ---- keyboard ----------------------------------------------------------------------

namespace {

// Built on the first call and kept until the program ends, so KeyboardConfig may hold on to a bare
// pointer to its data. The same goes for JoystickNames.
const std::array<const char*, 256>& KeyboardNames() {
    static const std::array<const char*, 256> table = [] {
        std::array<const char*, 256> t;
        // Codes that are not listed get "" and not null, because KeyHasName reads the first
        // character of the name without a null check.
        t.fill("");
        struct Named {
            int code;
            const char* name;
        };
        // The code is used as an index into t, so it must stay within 0 to 255. The names are what
        // the files hold after the prefix; a changed one no longer matches lines already saved.
        static const Named named[] = {{1, "Key_Escape"},
                                      {2, "Key_1"},
                                      {3, "Key_2"},
                                      {4, "Key_3"},
                                      {5, "Key_4"},
                                      {6, "Key_5"},
                                      {7, "Key_6"},
                                      {8, "Key_7"},
                                      {9, "Key_8"},
                                      {10, "Key_9"},
                                      {11, "Key_0"},
                                      {12, "Key_Minus"},
                                      {13, "Key_Equals"},
                                      {14, "Key_Back"},
                                      {15, "Key_Tab"},
                                      {16, "Key_Q"},
                                      {17, "Key_W"},
                                      {18, "Key_E"},
                                      {19, "Key_R"},
                                      {20, "Key_T"},
                                      {21, "Key_Y"},
                                      {22, "Key_U"},
                                      {23, "Key_I"},
                                      {24, "Key_O"},
                                      {25, "Key_P"},
                                      {26, "Key_LBracket"},
                                      {27, "Key_RBracket"},
                                      {28, "Key_Return"},
                                      {30, "Key_A"},
                                      {31, "Key_S"},
                                      {32, "Key_D"},
                                      {33, "Key_F"},
                                      {34, "Key_G"},
                                      {35, "Key_H"},
                                      {36, "Key_J"},
                                      {37, "Key_K"},
                                      {38, "Key_L"},
                                      {39, "Key_Semicolon"},
                                      {40, "Key_Apostrophe"},
                                      {41, "Key_Grave"},
                                      {43, "Key_Backslash"},
                                      {44, "Key_Z"},
                                      {45, "Key_X"},
                                      {46, "Key_C"},
                                      {47, "Key_V"},
                                      {48, "Key_B"},
                                      {49, "Key_N"},
                                      {50, "Key_M"},
                                      {51, "Key_Comma"},
                                      {52, "Key_Period"},
                                      {53, "Key_Slash"},
                                      {55, "Key_NumpadMultiply"},
                                      {57, "Key_Space"},
                                      {58, "Key_Capital"},
                                      {59, "Key_F1"},
                                      {60, "Key_F2"},
                                      {61, "Key_F3"},
                                      {62, "Key_F4"},
                                      {63, "Key_F5"},
                                      {64, "Key_F6"},
                                      {65, "Key_F7"},
                                      {66, "Key_F8"},
                                      {67, "Key_F9"},
                                      {68, "Key_F10"},
                                      {69, "Key_Numlock"},
                                      {70, "Key_Scroll"},
                                      {71, "Key_Numpad7"},
                                      {72, "Key_Numpad8"},
                                      {73, "Key_Numpad9"},
                                      {74, "Key_NumpadSubtact"},
                                      {75, "Key_Numpad4"},
                                      {76, "Key_Numpad5"},
                                      {77, "Key_Numpad6"},
                                      {78, "Key_NumpadAdd"},
                                      {79, "Key_Numpad1"},
                                      {80, "Key_Numpad2"},
                                      {81, "Key_Numpad3"},
                                      {82, "Key_Numpad0"},
                                      {83, "Key_NumpadDecimal"},
                                      {87, "Key_F11"},
                                      {88, "Key_F12"},
                                      {100, "Key_F13"},
                                      {101, "Key_F14"},
                                      {102, "Key_F15"},
                                      {112, "Key_Kana"},
                                      {121, "Key_Convert"},
                                      {123, "Key_NoConvert"},
                                      {141, "Key_NumPadEquals"},
                                      {144, "Key_Circumflex"},
                                      {145, "Key_At"},
                                      {146, "Key_Colon"},
                                      {147, "Key_Underline"},
                                      {148, "Key_Kanji"},
                                      {149, "Key_Stop"},
                                      {150, "Key_Ax"},
                                      {151, "Key_Unlabeled"},
                                      {156, "Key_NumpadEnter"},
                                      {179, "Key_NumpadComma"},
                                      {181, "Key_NumpadDivide"},
                                      {183, "Key_SysRq"},
                                      {199, "Key_Home"},
                                      {200, "Key_Up"},
                                      {201, "Key_PageUp"},
                                      {203, "Key_Left"},
                                      {205, "Key_Right"},
                                      {207, "Key_End"},
                                      {208, "Key_Down"},
                                      {209, "Key_PageDown"},
                                      {210, "Key_Insert"},
                                      {211, "Key_Delete"}};
        for (const Named& n : named) t[n.code] = n.name;
        return t;
    }();
    return table;
}

// Joystick keys: 8 axes, button releases (unnamed) and presses, 4 hats of
// 5 directions.
constexpr int kJoystickKeys = 92;

const std::array<const char*, kJoystickKeys>& JoystickNames() {
    // This owns the characters that the pointers in table refer to, so it has to be built first
    // and must not change afterwards.
    static const std::vector<std::string> storage = [] {
        std::vector<std::string> s(kJoystickKeys);
        const char* axes[] = {"Joy_X",    "Joy_Y",    "Joy_Z",       "Joy_XRot",
                              "Joy_YRot", "Joy_ZRot", "Joy_Slider1", "Joy_Slider2"};
        for (int a = 0; a < 8; ++a) s[a] = axes[a];
        // Button b has its release at 6 + 2 * b, left empty, and its press at 7 + 2 * b: button 1
        // uses 8 and 9, button 32 uses 70 and 71.
        for (int b = 1; b <= 32; ++b) s[7 + 2 * b] = "Joy_Button" + std::to_string(b);
        const char* directions[] = {"Up", "Right", "Down", "Left", "Center"};
        // The hats follow from 72 with five slots each. "Center" of hat 4 is 72 + 5 * 3 + 4 = 91,
        // the last of the 92 keys.
        for (int h = 1; h <= 4; ++h)
            for (int d = 0; d < 5; ++d) s[72 + 5 * (h - 1) + d] = "Joy_Hat" + std::to_string(h) + directions[d];
        return s;
    }();
    static const std::array<const char*, kJoystickKeys> table = [] {
        std::array<const char*, kJoystickKeys> t;
        for (int k = 0; k < kJoystickKeys; ++k) t[k] = storage[k].c_str();
        return t;
    }();
    return table;
}

// A name's place is its key number: the buttons take 0 to 7, each release before its press, and
// the axes 8 to 10. Moving an entry renumbers the key.
const char* const kMouseNames[] = {"Mouse_Button1Up", "Mouse_Button1Down", "Mouse_Button2Up", "Mouse_Button2Down",
                                   "Mouse_Button3Up", "Mouse_Button3Down", "Mouse_Button4Up", "Mouse_Button4Down",
                                   "Mouse_X",         "Mouse_Y",           "Mouse_Z"};
constexpr int kMouseKeys = sizeof kMouseNames / sizeof kMouseNames[0];

int ClampedPercent(const JoystickConfig& config, const char* key, int value) {
    int clamped = std::clamp(value, 0, 100);
    if (clamped != value)
        debug("WARNING: %s: %s of %d%% is outside 0 to 100; %d%% is used", config.Path().c_str(), key, value,
              clamped);
    return clamped;
}

}  // namespace

KeyboardConfig::KeyboardConfig(const char* path) : BindingConfig(path, "Keyboard", KeyboardNames().data(), 256) {}

std::string KeyboardConfig::Problem(const char* path) {
    if (!path || !*path) return "is missing";
    const std::string host = platform::MapPath(path);
    struct stat info;
    if (stat(host.c_str(), &info) != 0)
        return errno == ENOENT ? "is missing" : std::string("cannot be read (") + std::strerror(errno) + ")";
    // Tested before opening, since on some systems a folder can be opened as a stream and fails
    // only when read, which would give a less clear reason.
    if (S_ISDIR(info.st_mode)) return "cannot be read (it is a folder)";
    std::ifstream in(host, std::ios::binary);
    std::ostringstream bytes;
    // For a file of no bytes this insertion sets the fail state of bytes and not of in, so such a
    // file gets past the next check and is reported as empty.
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) return std::string("cannot be read (") + std::strerror(errno ? errno : EIO) + ")";
    const std::string text = bytes.str();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "is empty";
    if (!platform::IniFile::Parse(text, host).HasSection("Keyboard")) return "has no [Keyboard] section";
    return "";
}

const char* KeyboardConfig::KeyName(int scanCode) {
    return scanCode >= 0 && scanCode < 256 ? KeyboardNames()[scanCode] : "";
}

JoystickConfig::JoystickConfig(const char* path)
    : BindingConfig(path, "Joystick1", JoystickNames().data(), kJoystickKeys) {}

const char* JoystickConfig::KeyName(int key) {
    return key >= 0 && key < kJoystickKeys ? JoystickNames()[key] : "";
}

int JoystickConfig::ReadDeadZone() const {
    int percent = 0;
    if (ReadInteger(Section(), kDeadZoneKey, &percent) != Done) return 0;
    return ClampedPercent(*this, kDeadZoneKey, percent);
}

int JoystickConfig::ReadSaturation() const {
    int percent = 100;
    // The 100 applies only when nothing is read: a 0 in the file is within range and is returned
    // as 0.
    if (ReadInteger(Section(), kSaturationKey, &percent) != Done) return 100;
    return ClampedPercent(*this, kSaturationKey, percent);
}

MouseConfig::MouseConfig(const char* path) : BindingConfig(path, "Mouse", kMouseNames, kMouseKeys) {}

const char* MouseConfig::KeyName(int key) { return key >= 0 && key < kMouseKeys ? kMouseNames[key] : ""; }
