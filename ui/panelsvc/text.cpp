// The long texts of the screens: insert expansion and the page split.
#include <cstring>
#include <string>

#include "platform/formatmsg.h"
#include "ui/panelsvc/panelsvc.h"

namespace {

constexpr char kFailed[] = "???";

void Failed(char* destination, int size) {
    if (size <= 0) return;
    std::strncpy(destination, kFailed, static_cast<size_t>(size) - 1);
    destination[size - 1] = '\0';
}

}  // namespace

const char* UIFormatText(const char* source, char* destination, int size, const char* const* arguments,
                         unsigned literal) {
    if (!destination || size <= 0) return source;
    if (!source) {
        Failed(destination, size);
        return source;
    }
    std::string work;
    for (const char* p = source; *p && p - source < kUITextLimit; ++p)
        if (*p != '\r' && *p != '\n') work.push_back(*p);
    int count = 0;
    if (arguments)
        while (count < 99 && arguments[count]) ++count;
    // The three passes in one: an insert's own inserts expand up to two
    // levels deep, and never past the texts given.
    std::string out;
    if (!platform::FormatInserts(work.c_str(), arguments, count, literal, 2, &out) || out.empty() ||
        out.size() + 1 > static_cast<size_t>(size)) {
        Failed(destination, size);
        return source;
    }
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return source;
}

void UIFindPageBreaks(char* text, char** pages, int n) {
    if (!text || !pages || n <= 0) return;
    pages[0] = text;
    char* at = text;
    for (int found = 1; found < n; ++found) {
        char* mark = std::strstr(at, "^p");
        if (!mark) break;
        mark[0] = mark[1] = '\0';
        at = mark + 2;
        pages[found] = at;
    }
}
