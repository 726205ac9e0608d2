// The input library's files: a thin layer over the private-profile (INI)
// functions with numeric results, and the key-name tables of the binding
// files of the keyboard, the joystick and the mouse.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class PlayerRequestTemplate;

class ConfigFile {
public:
    enum Result { Done = 0, NoFileName = 1, NothingRead = 2, WriteFailed = 3, Full = 4 };
    static constexpr int kNumStates = 8;
    static constexpr int kValueMax = 50;  // characters of a binding value read

    explicit ConfigFile(const char* path);
    virtual ~ConfigFile() = default;

    const std::string& Path() const { return m_path; }
    void SetPath(const char* path);

    // All section names into buffer; names[i] point into it.
    Result GetSectionNames(char* buffer, int size, char** names, int max, int* count) const;
    // A whole section into buffer; names[i] is the text before the first
    // "=" of line i, values[i] the text after it (null for a line without
    // "="). Full when max lines were taken.
    Result GetSectionEntries(const char* section, char* buffer, int size, char** names, char** values, int max,
                             int* count) const;
    Result ReadString(const char* section, const char* key, char* buffer, int size) const;
    // NothingRead for a missing key as for an empty value.
    Result ReadInteger(const char* section, const char* key, int* value) const;
    Result WriteString(const char* section, const char* key, const char* value) const;
    Result WriteInteger(const char* section, const char* key, int value) const;
    // Many keys of one section with a single replacement of the file: a
    // save is written whole or not at all.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    Result WriteStrings(const char* section, const Entries& entries) const;

    // The modifier prefix of a state ("", "Shift+", ... "Alt+Ctrl+Shift+").
    static const char* Prefix(int state);

private:
    // The whole path: paths from the file lookup are full paths.
    std::string m_path;
};

// A binding file section with its table of key names; binding lines are
// named prefix + key name and hold a request name.
class BindingConfig : public ConfigFile {
public:
    BindingConfig(const char* path, const char* section, const char* const* keyNames, int numKeys);

    // Prefix of s + name of k, or "" when k has no name.
    std::string EntryName(int state, int key) const;
    // The template bound to k in state s, or null.
    PlayerRequestTemplate* ReadBinding(int state, int key) const;
    // The binding of every state and key, null for none; only the lines of
    // the section that hold a value are looked up.
    void ReadAll(const std::function<void(int state, int key, PlayerRequestTemplate* binding)>& store) const;
    // The line of every state and named key, with the bound template's
    // name or "" for none.
    Entries BindingEntries(const std::function<const PlayerRequestTemplate*(int state, int key)>& bindingOf) const;
    // Writes the lines into this file's section; false (logged) when that
    // fails.
    bool Save(const Entries& entries) const;
    const char* Section() const { return m_section; }
    int NumKeys() const { return m_numKeys; }
    bool KeyHasName(int key) const { return key >= 0 && key < m_numKeys && m_keyNames[key][0] != '\0'; }

private:
    const char* m_section;
    const char* const* m_keyNames;
    int m_numKeys;
};

class KeyboardConfig : public BindingConfig {
public:
    explicit KeyboardConfig(const char* path);
    // Why a binding file gives the keyboard nothing: "" when it can be
    // used, else "is missing", "cannot be read (<why>)", "is empty" or
    // "has no [Keyboard] section".
    static std::string Problem(const char* path);
    // The name of a scan code, "" for the unnamed ones.
    static const char* KeyName(int scanCode);
};

class JoystickConfig : public BindingConfig {
public:
    explicit JoystickConfig(const char* path);
    static const char* KeyName(int key);
    static constexpr const char* kDeadZoneKey = "Joy_DeadZone";
    static constexpr const char* kSaturationKey = "Joy_Saturation";

    // Percent; 0 when missing, saturation 100 when missing. Values outside
    // 0..100 are logged and clamped.
    int ReadDeadZone() const;
    int ReadSaturation() const;
};

class MouseConfig : public BindingConfig {
public:
    explicit MouseConfig(const char* path);
    static const char* KeyName(int key);
};
