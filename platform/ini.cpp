/*
 * Parses INI text into a list of lines, answers lookups from that list, edits it and writes it
 * back. WalkLines is the one place where lines are split and classified: Parse stores what it
 * yields, while ScanSection only passes one section's keys on and stores nothing. Each stored line
 * keeps its raw text beside its parsed name and value, so comments, blank lines and unreadable
 * lines survive a load and save. Lookups search the lines from the top without an index, so the
 * first match wins. Edits touch memory only until Save is called.
 */
#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "outside/corekit/corekit.h"
#include "platform/kernel.h"
#include "platform/path.h"

namespace platform {

namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A bad line is reported once per file and line, not at every lookup.
void ReportBadLine(const std::string& origin, size_t number, std::string_view text) {
    // Shared by all threads for the life of the process. The text is part of the key, so a bad
    // line that is edited and still bad is reported again.
    static std::mutex lock;
    static std::set<std::string> reported;
    std::string key = origin + ':' + std::to_string(number) + ':' + std::string(text);
    {
        // The lock covers only the set and is released before the message is logged.
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(key).second) return;
    }
    debug("WARNING: %s line %zu: cannot read \"%.*s\", line skipped", origin.c_str(), number,
          static_cast<int>(text.size()), text.data());
}

// write may accept only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// The result points into the caller's text and lives no longer than it. Text made only of blanks
// gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Calls fn once per line, bad ones included, until it returns false. The views handed over point
// into text, so a callback that keeps them must copy. A final newline adds no extra line: "a\nb\n"
// gives two calls.
template <typename Fn>
void IniFile::WalkLines(std::string_view text, const std::string& origin, Fn fn) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool inSection = false;
    size_t number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 on a last line with no newline, and the
        // loop would never finish.
        text.remove_prefix(end == npos ? text.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        ++number;
        Kind kind = Kind::kOther;
        std::string_view name, value;
        std::string_view t = TrimBlanks(raw);
        // A semicolon counts only at the start of a line; after a value it is part of the value.
        if (t.empty() || t[0] == ';') {
            // blank or comment
        } else if (t[0] == '[') {
            size_t close = t.find(']');
            if (close == npos) {
                // The line stays kOther and opens nothing, so keys below it still belong to the
                // section above.
                ReportBadLine(origin, number, raw);
            } else {
                kind = Kind::kSection;
                name = TrimBlanks(t.substr(1, close - 1));
                inSection = true;
            }
        } else {
            // The first equals sign splits the line: "a = b = c" gives the key "a" and the value
            // "b = c".
            size_t eq = t.find('=');
            std::string_view key = eq == npos ? std::string_view() : TrimBlanks(t.substr(0, eq));
            if (!inSection || key.empty()) {
                ReportBadLine(origin, number, raw);
            } else {
                kind = Kind::kKey;
                name = key;
                value = TrimBlanks(t.substr(eq + 1));
            }
        }
        if (!fn(kind, raw, name, value)) return;
    }
}

IniFile IniFile::Parse(std::string_view text, const std::string& origin) {
    IniFile file;
    std::string_view body = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
    size_t firstEnd = body.find('\n');
    // The first line decides for the whole file, and text without any newline counts as CRLF. A
    // file starting "a\r\n" is therefore written back with CRLF throughout, even if later lines
    // ended in "\n" alone.
    file.crlf_ = firstEnd == npos || (firstEnd > 0 && body[firstEnd - 1] == '\r');
    WalkLines(text, origin, [&](Kind kind, std::string_view raw, std::string_view name, std::string_view value) {
        file.lines_.push_back(Line{kind, std::string(raw), std::string(name), std::string(value)});
        return true;
    });
    return file;
}

void IniFile::ScanSection(std::string_view text, const std::string& origin, std::string_view section,
                          const std::function<void(std::string_view key, std::string_view value)>& fn) {
    section = TrimBlanks(section);
    int state = 0;  // 0 before the section, 1 in it, 2 after it
    WalkLines(text, origin, [&](Kind kind, std::string_view, std::string_view name, std::string_view value) {
        if (kind == Kind::kSection) {
            // Leaving the section moves to state 2 for good, so a second section of the same name
            // is ignored, as in FindSection. Repeated keys inside the section are each passed on,
            // whereas Find returns the first.
            if (state == 1) state = 2;
            if (state == 0 && SameNameIgnoringCase(name, section)) state = 1;
        } else if (kind == Kind::kKey && state == 1) {
            fn(name, value);
        }
        return true;  // to the end: every bad line is reported as a load reports it
    });
}

bool IniFile::ReadText(const std::string& hostPath, std::string* text) {
    // Read to the end rather than to a size asked first: a folder's end may
    // lie anywhere, and a file may change while it is read.
    text->clear();
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[1 << 16];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text->append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    // n is 0 only when the end was reached; after a read error the result is false and text holds
    // what came before it.
    return n == 0;
}

// A file that cannot be opened gives an empty IniFile, with exists (which may be null) set to
// false.
IniFile IniFile::Load(const std::string& hostPath, bool* exists) {
    std::ifstream in(hostPath, std::ios::binary);
    if (exists) *exists = static_cast<bool>(in);
    if (!in) return IniFile();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return Parse(bytes.str(), hostPath);
}

std::string IniFile::Text() const {
    std::string out;
    const char* end = crlf_ ? "\r\n" : "\n";
    for (const Line& line : lines_) {
        out += line.text;
        out += end;
    }
    return out;
}

// Writes a temporary file, flushes it to disk and renames it over the target, so a reader sees
// either the old content or the complete new one.
bool IniFile::Save(const std::string& hostPath) const {
    struct stat old;
    mode_t mode = 0644;
    if (stat(hostPath.c_str(), &old) == 0) {
        // rename needs write permission on the folder, not on the file, so without this check a
        // read-only file would be replaced.
        if (access(hostPath.c_str(), W_OK) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        mode = old.st_mode & 07777;
    }
    // Beside the target, because rename cannot cross file systems.
    std::string temp = hostPath + ".new" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return false;
    }
    // The new file stays private to its owner until fchmod gives it the old file's mode, or 0644
    // for a new file; unlike the mode passed to open, fchmod is not cut by the umask.
    bool ok = WriteAll(fd, Text()) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // Kept now, since close and unlink may overwrite errno.
    int error = errno;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(temp.c_str(), hostPath.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        SetLastError(ErrorFromErrno(error));
    }
    return ok;
}

size_t IniFile::FindSection(std::string_view section) const {
    section = TrimBlanks(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::kSection && SameNameIgnoringCase(lines_[i].name, section)) return i;
    }
    return npos;
}

// Index one past the section's last line: the next header, or the line count for the last section.
size_t IniFile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
    return i;
}

// header must be a real index: npos + 1 would wrap to 0 and search from the top of the file.
size_t IniFile::FindKey(size_t header, std::string_view key) const {
    key = TrimBlanks(key);
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (lines_[i].kind == Kind::kKey && SameNameIgnoringCase(lines_[i].name, key)) return i;
    }
    return npos;
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (line.kind == Kind::kSection) names.push_back(line.name);
    }
    return names;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != npos; }

// The pointer leads into the stored lines, so use or copy the value before the next edit.
const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
    size_t header = FindSection(section);
    if (header == npos) return nullptr;
    size_t at = FindKey(header, key);
    return at == npos ? nullptr : &lines_[at].value;
}

std::vector<std::pair<std::string, std::string>> IniFile::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    size_t header = FindSection(section);
    if (header == npos) return entries;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (lines_[i].kind == Kind::kKey) entries.emplace_back(lines_[i].name, lines_[i].value);
    }
    return entries;
}

void IniFile::AddSection(std::string_view section) {
    if (FindSection(section) != npos) return;
    // Sets the new section off with one empty line, unless the file is empty or already ends in a
    // blank one.
    if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty()) lines_.push_back(Line());
    Line header;
    header.kind = Kind::kSection;
    header.name = std::string(TrimBlanks(section));
    header.text = '[' + header.name + ']';
    lines_.push_back(std::move(header));
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    AddSection(section);
    size_t header = FindSection(section);
    value = TrimBlanks(value);
    size_t at = FindKey(header, key);
    if (at != npos) {
        lines_[at].value = std::string(value);
        // The key keeps the file's spelling but loses the spacing: setting "Name = 1" to 2 gives
        // "Name=2".
        lines_[at].text = lines_[at].name + '=' + lines_[at].value;
        return;
    }
    // After the section's last non-blank line, so that the blank line
    // before the next section stays where it is.
    size_t insertAt = header + 1;
    // With the header at 4, keys at 5 and 6, a blank at 7 and the next header at 8, insertAt ends
    // as 7 and the new key pushes the blank down to 8.
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (!TrimBlanks(lines_[i].text).empty()) insertAt = i + 1;
    }
    Line line;
    line.kind = Kind::kKey;
    line.name = std::string(TrimBlanks(key));
    line.value = std::string(value);
    line.text = line.name + '=' + line.value;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key) {
    size_t header = FindSection(section);
    if (header == npos) return false;
    size_t at = FindKey(header, key);
    if (at == npos) return false;
    // Only the first match goes; a duplicate further down then becomes the one Find returns.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool IniFile::RemoveSection(std::string_view section) {
    size_t header = FindSection(section);
    if (header == npos) return false;
    // Everything up to the next header goes, including comments written just above that header.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    return true;
}

}  // namespace platform
