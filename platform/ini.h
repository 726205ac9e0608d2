// The text model behind the ini functions and the registry store: a file
// kept as its lines, so that a change rewrites one line and leaves
// comments, blank lines and unreadable lines as they were.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class IniFile {
public:
    // Parses text; unreadable lines are kept but ignored, and reported once
    // per file and line with a "WARNING:" log line naming origin.
    static IniFile Parse(std::string_view text, const std::string& origin);
    // Reads a host file; a missing or unreadable file gives an empty model
    // (exists tells which).
    static IniFile Load(const std::string& hostPath, bool* exists = nullptr);
    // The key lines of a section (the first of that name, as the model
    // finds it) of a text, in file order, without building the model;
    // unreadable lines are reported as Parse reports them.
    static void ScanSection(std::string_view text, const std::string& origin, std::string_view section,
                            const std::function<void(std::string_view key, std::string_view value)>& fn);
    // A host file's bytes; false when it cannot be read.
    static bool ReadText(const std::string& hostPath, std::string* text);
    // Replaces the host file as a whole (written beside it, then renamed).
    // False with the last error set when that fails.
    bool Save(const std::string& hostPath) const;
    std::string Text() const;

    std::vector<std::string> SectionNames() const;
    bool HasSection(std::string_view section) const;
    // The trimmed value as written (quotes kept), or null.
    const std::string* Find(std::string_view section, std::string_view key) const;
    // The section's keys and values in file order.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    void AddSection(std::string_view section);
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // True when something was removed.
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

private:
    enum class Kind { kOther, kSection, kKey };
    struct Line {
        Kind kind = Kind::kOther;
        std::string text;  // as written, without the line end
        std::string name;  // section name or key, trimmed
        std::string value;
    };

    // Calls fn(kind, line as written, name, value) for each line until it
    // returns false.
    template <typename Fn>
    static void WalkLines(std::string_view text, const std::string& origin, Fn fn);

    // Index of the section's header line, or npos; the body runs to the
    // next header.
    size_t FindSection(std::string_view section) const;
    size_t SectionEnd(size_t header) const;
    size_t FindKey(size_t header, std::string_view key) const;

    std::vector<Line> lines_;
    bool crlf_ = true;
};

// Blanks (space and tab) removed from both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace platform
