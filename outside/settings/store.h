// The ini-style text store behind every settings file: "[Section]" lines,
// "Key=Value" lines, and ";" or "#" comment lines. Names compare without
// regard to case; entries keep their order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

class SettingsStore {
public:
    // Adds the text's sections and entries; a later entry replaces an
    // earlier one. Malformed lines are skipped with a WARNING naming the
    // source and the line.
    void Parse(std::string_view text, const std::string& source);
    // Parses a file; false when it cannot be read (missing is not logged).
    bool Load(const std::string& path);
    // Writes the whole store through a temporary file, so that a failed
    // write leaves the old file; false with an ERROR line on failure.
    bool Save(const std::string& path) const;
    std::string Text() const;

    const std::string* Get(std::string_view section, std::string_view key) const;
    // Values are single lines: line breaks become blanks.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    bool HasSection(std::string_view section) const;
    void RemoveSection(std::string_view section);
    // Replaces this store's section with the other store's (or removes it).
    void CopySection(const SettingsStore& from, std::string_view section);
    // Sets every entry of the other store over this one's.
    void Merge(const SettingsStore& from);
    std::vector<std::string> Sections() const;
    bool Empty() const { return sections_.empty(); }

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* Find(std::string_view section);
    const Section* Find(std::string_view section) const;

    std::vector<Section> sections_;
};

// Moves values between objects and one section of a store, in either
// direction, so that each object lists its fields once. Loading keeps a
// field's value when its key is missing; a bad value keeps it too, with a
// WARNING.
class StoreExchange {
public:
    StoreExchange(SettingsStore& store, std::string section, bool loading, std::string source);
    bool loading() const { return loading_; }

    void Int(const char* key, int& value, int low, int high);
    void Word(const char* key, DWORD& value);
    void Double(const char* key, double& value, double low, double high);
    void Bool(const char* key, bool& value);
    void Text(const char* key, char* buffer, size_t size);

private:
    const std::string* Value(const char* key) const;
    void Bad(const char* key, const std::string& value) const;

    SettingsStore& store_;
    std::string section_;
    bool loading_;
    std::string source_;
};
