/*
 * Shared helpers for steps that read text sources and write files below one output folder. A
 * StepRegistrar puts its step into a registry, and RunSteps later runs the steps in order, handing
 * each the same context. Failed writes and copies add to the output's error count, which RunSteps
 * compares before and after a step. Bad lines and texts met by the two parsers are only logged,
 * skipped and counted in the return value, so a step has to act on that count itself.
 */
#include "tools/lib/vextools.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "outside/corekit/corekit.h"

namespace fs = std::filesystem;

namespace vextools {

// A quote or # has its special meaning only where a word starts: "b c" is one word, but x="b c"
// splits into x="b and c", and a#b stays whole. A missing closing quote takes the rest of the
// line, and "" gives an empty word.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            words.push_back(line.substr(i + 1, (end == std::string::npos ? line.size() : end) - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const size_t end = line.find_first_of(" \t\r", i);
            words.push_back(line.substr(i, (end == std::string::npos ? line.size() : end) - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return words;
}

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        debug("ERROR: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    // An empty file sets the fail state on text and not on in, so it passes the check below and
    // yields an empty string.
    text << in.rdbuf();
    if (in.bad()) {
        debug("ERROR: cannot read %s", path.c_str());
        return false;
    }
    bytes = text.str();
    return true;
}

std::string Output::Path(std::string_view name) const {
    std::string relative(name);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return folder_ + "/" + relative;
}

bool Output::Write(std::string_view name, std::string_view bytes) {
    std::string path = Path(name);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after the close, because buffered bytes may fail only when they are flushed. A
    // folder that could not be created also counts as a failure.
    if (ec || !out) {
        debug("ERROR: cannot write %s", path.c_str());
        ++errors_;
        return false;
    }
    return true;
}

bool Output::Copy(const std::string& from, std::string_view name) {
    std::string bytes;
    if (!ReadFile(from, bytes)) {
        ++errors_;
        return false;
    }
    return Write(name, bytes);
}

namespace {

// False for an unknown escape or a lone backslash at the end; out may then hold the part before
// it.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            default: return false;
        }
    }
    return true;
}

// The list is built on first use, so registrars that run during static initialisation in other
// source files find it ready whatever their order.
std::vector<Step>& Registry() {
    static std::vector<Step> steps;
    return steps;
}

// The next line of the text (without its "\r"), taken off its front.
std::string_view TakeLine(std::string_view& text) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

int ParseStrings(std::string_view text, const std::string& source, settings::StringMap& texts) {
    int skipped = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        auto warn = [&](const char* why) {
            debug("WARNING: %s line %d: %s; line skipped", source.c_str(), lineNumber, why);
            ++skipped;
        };
        size_t tab = line.find('\t');
        std::string idText(line.substr(0, tab));
        char* idEnd = nullptr;
        // strtoul sets errno on overflow but does not clear it, so an old error would spoil a good
        // id. It also accepts a minus sign and wraps the value, hence the test for a leading one
        // below.
        errno = 0;
        unsigned long id = std::strtoul(idText.c_str(), &idEnd, 10);
        std::string value;
        if (tab == std::string_view::npos) {
            warn("no tab after the id");
        } else if (idText.empty() || *idEnd != '\0' || errno != 0 || id > 0xFFFFFFFFul || idText[0] == '-') {
            warn("the id is not a number");
        } else if (!Unescape(line.substr(tab + 1), value)) {
            warn("bad escape");
        } else if (!texts.emplace(static_cast<uint32_t>(id), value).second) {
            warn("repeated id");
        }
    }
    return skipped;
}

namespace {

// Where a long text breaks the insert syntax, or npos.
size_t BadInsert(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // A % at the very end gives '\0', which strchr would find as the terminator of its list,
        // so the test below excludes it. In "50%" the result is 2, while %12 is taken as one
        // insert with two digits.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next >= '1' && next <= '9') {
            ++i;
            if (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
        } else if (std::strchr("n0%rtb.! ", next) && next != '\0') {
            ++i;
        } else {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

// Each [id] line opens a text that runs to the next one. Its lines are joined by spaces, and blank
// lines between them become a single break: a, b, blank, c gives "a b%n%nc". Blank lines at either
// end add nothing, and # lines are dropped without causing a break.
int ParseLongTexts(std::string_view text, const std::string& source, settings::StringMap& texts) {
    int skipped = 0;
    int lineNumber = 0;
    int startLine = 0;
    bool open = false;  // a text is being read (false also after a bad header)
    bool inText = false;  // the current block is a text, good or bad
    uint32_t id = 0;
    std::string body;
    bool pendingBreak = false;
    auto close = [&]() {
        if (!open) return;
        open = false;
        size_t bad = BadInsert(body);
        if (bad != std::string::npos) {
            debug("WARNING: %s line %d: text %u has a bad insert at character %zu; text skipped", source.c_str(),
                  startLine, id, bad);
            ++skipped;
        } else if (!texts.emplace(id, body).second) {
            debug("WARNING: %s line %d: repeated text id %u; text skipped", source.c_str(), startLine, id);
            ++skipped;
        }
    };
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        ++lineNumber;
        if (!line.empty() && line.front() == '#') continue;
        if (!line.empty() && line.front() == '[') {
            close();
            // Set even if the header proves bad, so that the lines under it are passed over
            // silently and the block gives one warning.
            inText = true;
            std::string idText(line.substr(1, line.find(']') == std::string_view::npos ? 0 : line.find(']') - 1));
            char* idEnd = nullptr;
            errno = 0;
            unsigned long value = std::strtoul(idText.c_str(), &idEnd, 10);
            // Without a ] the id text is empty and refused. The digit test keeps out the signs and
            // leading spaces that strtoul would accept.
            if (line.back() != ']' || idText.empty() || *idEnd != '\0' || errno != 0 || value > 0xFFFFul ||
                !std::isdigit(static_cast<unsigned char>(idText[0]))) {
                debug("WARNING: %s line %d: the text id is not a number up to 65535; text skipped", source.c_str(),
                      lineNumber);
                ++skipped;
                continue;
            }
            open = true;
            id = static_cast<uint32_t>(value);
            startLine = lineNumber;
            body.clear();
            pendingBreak = false;
            continue;
        }
        if (line.empty()) {
            if (!body.empty()) pendingBreak = true;
            continue;
        }
        if (!inText) {
            debug("WARNING: %s line %d: a line outside a text; line skipped", source.c_str(), lineNumber);
            ++skipped;
            continue;
        }
        if (!open) continue;
        if (!body.empty()) body += pendingBreak ? "%n%n" : " ";
        pendingBreak = false;
        body += line;
    }
    // The last text has no header after it to close it, so it is checked and stored here.
    close();
    return skipped;
}

bool WriteStringTable(Output& output, std::string_view name, const settings::StringMap& texts) {
    return output.Write(name, settings::EncodeStringTable(texts));
}

StepRegistrar::StepRegistrar(const char* name, int order, StepFunction run) {
    Registry().push_back({name, order, run});
}

// Sorts a copy by order and then by name, so equal orders do not depend on which registrar ran
// first.
std::vector<Step> RegisteredSteps() {
    std::vector<Step> steps = Registry();
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
    });
    return steps;
}

// A failed step does not stop the later ones. A step that returns true still fails if the error
// count changed while it ran, so a step need not pass on each failed write.
bool RunSteps(Context& context) {
    bool ok = true;
    for (const Step& step : RegisteredSteps()) {
        int before = context.output.errors();
        bool done = step.run(context);
        if (!done || context.output.errors() != before) {
            debug("ERROR: step %s failed", step.name);
            ok = false;
        }
    }
    return ok;
}

}  // namespace vextools
