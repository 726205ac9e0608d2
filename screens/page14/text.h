// The planning map's texts with inserts: the formats come from the string
// table, so each conversion takes the next argument of the caller's list and
// nothing else (a text with more conversions than arguments keeps the rest
// as it stands).
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace page14 {

struct Arg {
    explicit Arg(long v) : value(v) {}
    explicit Arg(const char* t) : isText(true), text(t ? t : "") {}
    bool isText = false;
    long value = 0;
    const char* text = "";
};

inline void FormatText(char* out, size_t size, const char* format, std::initializer_list<Arg> args) {
    if (!out || size == 0) return;
    size_t n = 0;
    const Arg* next = args.begin();
    auto put = [&](const char* s, size_t length) {
        for (size_t i = 0; i < length && n + 1 < size; ++i) out[n++] = s[i];
    };
    for (const char* p = format ? format : ""; *p;) {
        if (*p != '%') {
            put(p++, 1);
            continue;
        }
        if (p[1] == '%') {
            put("%", 1);
            p += 2;
            continue;
        }
        // Flags, width and precision of digits, '.', '-', '0' and ' ' only.
        const char* q = p + 1;
        while (*q && std::strchr("0123456789.- ", *q) && q - p < 8) ++q;
        const char conversion = *q;
        if (!std::strchr("dis", conversion) || conversion == 0 || next == args.end()) {
            put(p, size_t((conversion ? q + 1 : q) - p));
            p = conversion ? q + 1 : q;
            continue;
        }
        char spec[16] = {};
        std::memcpy(spec, p, size_t(q - p));
        char piece[256] = {};
        if (next->isText) {
            std::strcat(spec, "s");
            std::snprintf(piece, sizeof piece, spec, next->text);
        } else {
            std::strcat(spec, "ld");
            std::snprintf(piece, sizeof piece, spec, next->value);
        }
        put(piece, std::strlen(piece));
        ++next;
        p = q + 1;
    }
    out[n] = 0;
}

}  // namespace page14
