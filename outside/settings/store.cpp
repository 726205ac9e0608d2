/*
 * Keeps settings as ordered sections of key=value entries, reads and writes them as INI-style
 * text, and moves single values between that text and typed variables. Loading goes from file to
 * parser to Set, and saving renders the whole store before touching the disk. Names match without
 * regard to case, and a section is added only after a lookup fails, so one name does not yield two
 * sections. The exchange half works on one section of a store, and its loading flag decides
 * whether the same call reads a variable or writes it.
 */
#include "outside/settings/store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "outside/corekit/corekit.h"
#include "platform/path.h"

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// The pointer refers into sections_, so adding or removing a section can invalidate it.
SettingsStore::Section* SettingsStore::Find(std::string_view section) {
    for (Section& s : sections_) {
        if (platform::SameNameIgnoringCase(s.name, section)) return &s;
    }
    return nullptr;
}

// Casting const away is sound here because the other overload only reads.
const SettingsStore::Section* SettingsStore::Find(std::string_view section) const {
    return const_cast<SettingsStore*>(this)->Find(section);
}

// Adds to what the store already holds: a repeated section continues the earlier one, and a
// repeated key takes the later value.
void SettingsStore::Parse(std::string_view text, const std::string& source) {
    std::string current;
    bool inSection = false;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // The test for ']' must come first: for a lone "[" it stops the evaluation before
            // size() - 2 would wrap around.
            if (line.back() != ']' || Trim(line.substr(1, line.size() - 2)).empty()) {
                debug("WARNING: %s line %d: malformed section line skipped", source.c_str(), lineNumber);
                // Entries under a bad header are skipped with a warning instead of landing in the
                // previous section.
                inSection = false;
                continue;
            }
            current = std::string(Trim(line.substr(1, line.size() - 2)));
            inSection = true;
            // Registers the section at once, so a header without entries still exists for
            // HasSection and Text.
            if (!Find(current)) sections_.push_back({current, {}});
            continue;
        }
        // Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c"; "a=" stores an
        // empty value.
        size_t equals = line.find('=');
        std::string_view key = equals == std::string_view::npos ? std::string_view() : Trim(line.substr(0, equals));
        if (!inSection || key.empty()) {
            debug("WARNING: %s line %d: malformed line skipped", source.c_str(), lineNumber);
            continue;
        }
        Set(current, key, Trim(line.substr(equals + 1)));
    }
}

// Parsing starts only after the read, so both false returns leave the store as it was.
bool SettingsStore::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        debug("ERROR: cannot read %s", path.c_str());
        return false;
    }
    Parse(text.str(), path);
    return true;
}

// Writes to a neighbouring ".new" file and renames it over the target, so a failed write leaves
// the old settings in place.
bool SettingsStore::Save(const std::string& path) const {
    std::string temporary = path + ".new";
    std::string text = Text();
    FILE* out = std::fopen(temporary.c_str(), "wb");
    bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Saved now because the later calls may overwrite errno before the message is built.
    int error = errno;
    // Buffered bytes may reach the disk only at close, so a failure here counts as a failed write
    // and must block the rename.
    if (out && std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        debug("ERROR: cannot write %s: %s", path.c_str(), std::strerror(error));
        unlink(temporary.c_str());
    }
    return ok;
}

std::string SettingsStore::Text() const {
    std::string text;
    for (const Section& s : sections_) {
        if (!text.empty()) text += '\n';
        text += '[' + s.name + "]\n";
        for (const Entry& e : s.entries) text += e.key + '=' + e.value + '\n';
    }
    return text;
}

// Null means the section or key is absent, which differs from a pointer to an empty value. Use the
// pointer before the store changes.
const std::string* SettingsStore::Get(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return nullptr;
    for (const Entry& e : s->entries) {
        if (platform::SameNameIgnoringCase(e.key, key)) return &e.value;
    }
    return nullptr;
}

// Creates the section when needed. An existing key keeps its position and original spelling; only
// its value changes.
void SettingsStore::Set(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = Find(section);
    if (!s) {
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    std::string line(value);
    for (char& c : line) {
        // Text writes one entry per line, so a break inside a value would be parsed back as a
        // separate line; "a\nb" is stored as "a b".
        if (c == '\n' || c == '\r') c = ' ';
    }
    for (Entry& e : s->entries) {
        if (platform::SameNameIgnoringCase(e.key, key)) {
            e.value = line;
            return;
        }
    }
    s->entries.push_back({std::string(key), line});
}

bool SettingsStore::HasSection(std::string_view section) const { return Find(section) != nullptr; }

void SettingsStore::RemoveSection(std::string_view section) {
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (platform::SameNameIgnoringCase(sections_[i].name, section)) {
            sections_.erase(sections_.begin() + static_cast<long>(i));
            return;
        }
    }
}

// Makes this section match the other store, which includes deleting it when the source lacks it.
// An existing target keeps its place and name spelling.
void SettingsStore::CopySection(const SettingsStore& from, std::string_view section) {
    const Section* source = from.Find(section);
    if (!source) {
        RemoveSection(section);
        return;
    }
    if (Section* target = Find(section)) {
        target->entries = source->entries;
    } else {
        sections_.push_back(*source);
    }
}

// Overlays entry by entry: values in from win, keys found only here stay, and empty sections are
// not carried over.
void SettingsStore::Merge(const SettingsStore& from) {
    for (const Section& s : from.sections_) {
        for (const Entry& e : s.entries) Set(s.name, e.key, e.value);
    }
}

std::vector<std::string> SettingsStore::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

// ---- exchange ---------------------------------------------------------------------

StoreExchange::StoreExchange(SettingsStore& store, std::string section, bool loading, std::string source)
    : store_(store), section_(std::move(section)), loading_(loading), source_(std::move(source)) {}

const std::string* StoreExchange::Value(const char* key) const { return store_.Get(section_, key); }

void StoreExchange::Bad(const char* key, const std::string& value) const {
    debug("WARNING: %s: [%s] %s=%s is not a valid value; kept the default", source_.c_str(),
          section_.c_str(), key, value.c_str());
}

// When loading, a missing or rejected value leaves the variable untouched, so callers must put the
// default in it beforehand.
void StoreExchange::Int(const char* key, int& value, int low, int high) {
    if (!loading_) {
        store_.Set(section_, key, std::to_string(value));
        return;
    }
    const std::string* text = Value(key);
    if (!text) return;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text->c_str(), &end, 10);
    // An empty string parses as 0 with end at the terminator, so it needs its own test; "12x"
    // fails because end stops at 'x'. The range is checked as long, before the narrowing cast.
    if (text->empty() || *end != '\0' || errno != 0 || v < low || v > high) {
        Bad(key, *text);
        return;
    }
    value = static_cast<int>(v);
}

void StoreExchange::Word(const char* key, DWORD& value) {
    if (!loading_) {
        store_.Set(section_, key, std::to_string(value));
        return;
    }
    const std::string* text = Value(key);
    if (!text) return;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts prefixes: "0x1F" loads as 31 and "010" as octal 8. Saving writes decimal.
    unsigned long long v = std::strtoull(text->c_str(), &end, 0);
    // strtoull accepts a minus sign and wraps the result, hence the check on the first character.
    if (text->empty() || text->front() == '-' || *end != '\0' || errno != 0 || v > 0xFFFFFFFFull) {
        Bad(key, *text);
        return;
    }
    value = static_cast<DWORD>(v);
}

void StoreExchange::Double(const char* key, double& value, double low, double high) {
    if (!loading_) {
        char text[64];
        // Six significant digits are kept, so 0.1234567 is saved as 0.123457.
        std::snprintf(text, sizeof text, "%.6g", value);
        store_.Set(section_, key, text);
        return;
    }
    const std::string* text = Value(key);
    if (!text) return;
    char* end = nullptr;
    double v = std::strtod(text->c_str(), &end);
    // The negated form also rejects NaN, for which both comparisons are false.
    if (text->empty() || *end != '\0' || !(v >= low && v <= high)) {
        Bad(key, *text);
        return;
    }
    value = v;
}

// Int does the work in both directions; on a missing or bad entry v still holds the old value, so
// value stays the same. Words such as "true" are rejected.
void StoreExchange::Bool(const char* key, bool& value) {
    int v = value ? 1 : 0;
    Int(key, v, 0, 1);
    value = v != 0;
}

// An overlong value is shortened, not rejected. Since size counts the terminator, a buffer of 8
// keeps 7 characters of a 10-character value.
void StoreExchange::Text(const char* key, char* buffer, size_t size) {
    if (!loading_) {
        store_.Set(section_, key, buffer);
        return;
    }
    const std::string* text = Value(key);
    // A zero size must leave here, because size - 1 below would wrap around.
    if (!text || size == 0) return;
    if (text->size() >= size) {
        debug("WARNING: %s: [%s] %s is longer than %zu characters; cut", source_.c_str(),
              section_.c_str(), key, size - 1);
    }
    size_t n = std::min(text->size(), size - 1);
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
}
