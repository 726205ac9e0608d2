/*
 * Expands message inserts in one pass from left to right, appending to a string. FormatMessageA
 * counts its arguments, has FormatInserts expand the text, drops line breaks if asked to, and
 * copies the result only if all of it fits. It passes all literal bits and depth 0, so its inserts
 * go in unexpanded.
 */
#include "platform/formatmsg.h"

#include <cstring>

#include "platform/kernel.h"

namespace platform {

// On false, out keeps what was appended before the malformed insert. A %0 inside an expanded
// insert ends that insert only, as the outer call goes on after it.
bool FormatInserts(const char* text, const char* const* inserts, int count, unsigned literal, int depth,
                   std::string* out) {
    for (const char* p = text; *p; ++p) {
        if (*p != '%') {
            out->push_back(*p);
            continue;
        }
        const char c = *++p;
        if (c == '\0') return false;
        if (c == '0') return true;
        if (c < '1' || c > '9') {
            switch (c) {
                case 'n': *out += "\r\n"; break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                case 'b': out->push_back(' '); break;
                default: out->push_back(c); break;  // %%, %!, %. and the rest stand for themselves
            }
            continue;
        }
        const char* start = p - 1;
        int number = c - '0';
        // At most two digits are taken: %123 is insert 12 followed by a plain 3.
        if (p[1] >= '0' && p[1] <= '9') number = number * 10 + (*++p - '0');
        // An optional printf form: only the string forms fit text arguments.
        if (p[1] == '!') {
            const char* close = std::strchr(p + 2, '!');
            // A width such as in %1!-10s! is checked but not applied; the text goes in unpadded.
            if (!close || close == p + 2 || close[-1] != 's') return false;
            for (const char* f = p + 2; f < close - 1; ++f)
                if (!(*f == '-' || (*f >= '0' && *f <= '9'))) return false;
            p = close;
        }
        if (number > count || !inserts || !inserts[number - 1]) {
            out->append(start, static_cast<size_t>(p + 1 - start));
            continue;
        }
        const char* insert = inserts[number - 1];
        // literal has 32 bits, so inserts from 33 on depend on depth alone. depth also ends the
        // recursion for an insert that names itself.
        if ((number <= 32 && ((literal >> (number - 1)) & 1u)) || depth <= 0) {
            *out += insert;
        } else if (!FormatInserts(insert, inserts, count, literal, depth - 1, out)) {
            return false;
        }
    }
    return true;
}

}  // namespace platform

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD, DWORD, LPSTR buffer, DWORD size,
                     const char* const* arguments) {
    if (!(flags & FORMAT_MESSAGE_FROM_STRING) || !source || !buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = static_cast<const char*>(source);
    std::string out;
    if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) {
        out = text;
    } else {
        int count = 0;
        // 99 is the highest number two digits can name.
        if (arguments && (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY))
            while (count < 99 && arguments[count]) ++count;
        if (!platform::FormatInserts(text, arguments, count, ~0u, 0, &out)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    // Any bit of the mask switches this on; its value is not used as a width.
    if (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) {
        // The text's own line breaks go; %n's (CR LF pairs) stay.
        std::string kept;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') {
                kept += "\r\n";
                ++i;
            } else if (out[i] != '\n' && out[i] != '\r') {
                kept.push_back(out[i]);
            }
        }
        out.swap(kept);
    }
    if (out.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}
