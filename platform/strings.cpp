// String helpers, MulDiv, the Windows formatter and the C runtime's date
// and time extras.
#include <sys/time.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/kernel.h"

namespace {

// With the NUL counted, formatted output ends at 1023 characters; ReadCount uses the same figure
// as its cap.
constexpr size_t kFormatMax = 1024;  // wsprintf's buffer, NUL included

int Sign(int value) { return (value > 0) - (value < 0); }

// Folds only A to Z, whatever the locale, so accented letters still differ by case in Compare.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A null string sorts before any other and equals another null. The bytes are compared unsigned,
// so 0xE9 comes after 'z' even where char is signed. A shorter string sorts first because its NUL
// meets a letter: "ab" against "abc" gives -1.
int Compare(LPCSTR a, LPCSTR b, bool ignoreCase) {
    if (!a || !b) return Sign((a != nullptr) - (b != nullptr));
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(ignoreCase ? Lower(*a) : *a);
        unsigned char y = static_cast<unsigned char>(ignoreCase ? Lower(*b) : *b);
        // Testing x alone for the end is enough, since x equals y once the first test has failed.
        if (x != y || x == 0) return Sign(int(x) - int(y));
    }
}

template <class... Args>
void Append(std::string& out, const std::string& spec, Args... args) {
    // The extra 64 bytes leave room for a sign or prefix around a number padded to the largest
    // count ReadCount gives.
    char piece[kFormatMax + 64];
    int n = std::snprintf(piece, sizeof piece, spec.c_str(), args...);
    // snprintf returns the length it wanted, not the length it wrote, so n is capped at what the
    // piece really holds.
    if (n > 0) out.append(piece, std::min<size_t>(static_cast<size_t>(n), sizeof piece - 1));
}

// A number of a format field, kept within the buffer's size.
int ReadCount(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        // Capping at each digit keeps the product from overflowing however long the number is,
        // while the loop still consumes all its digits: "5000" gives 1024.
        value = std::min(value * 10 + (*p - '0'), static_cast<int>(kFormatMax));
        ++p;
    }
    return value;
}

// Works by UTF-16 unit: those below 0x100 keep their value as one byte and others become '?', so a
// surrogate pair gives two of them.
std::string Narrow(const char16_t* wide) {
    std::string out;
    for (; wide && *wide; ++wide) out += *wide < 0x100 ? static_cast<char>(*wide) : '?';
    return out;
}

}  // namespace

// The length counts the NUL: copying "hello" with length 4 leaves "hel". With a length of zero or
// less nothing is written, not even the terminator.
LPSTR lstrcpynA(LPSTR dest, LPCSTR source, int length) {
    if (!dest || !source) return nullptr;
    if (length <= 0) return dest;
    int i = 0;
    for (; i < length - 1 && source[i]; ++i) dest[i] = source[i];
    dest[i] = '\0';
    return dest;
}

int lstrcmpA(LPCSTR a, LPCSTR b) { return Compare(a, b, false); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare(a, b, true); }
int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Multiplies in 64 bits, so the product cannot overflow, and rounds halves away from zero by
// working on magnitudes: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3. A zero denominator or a
// result outside int returns -1, which is also a possible true result.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t divisor = denominator;
    bool negative = (product < 0) != (divisor < 0);
    uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    uint64_t by = divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
    uint64_t quotient = (magnitude + by / 2) / by;
    // The negative side reaches one further than the positive, so a magnitude of 2147483648 is
    // accepted only with a minus sign.
    if (negative ? quotient > static_cast<uint64_t>(INT_MAX) + 1 : quotient > static_cast<uint64_t>(INT_MAX)) {
        return -1;
    }
    return negative ? static_cast<int>(0 - static_cast<int64_t>(quotient)) : static_cast<int>(quotient);
}

// Rebuilds each field as a host printf spec and lets Append format it, because the argument sizes
// differ from the host's. The text is gathered in a string first and cut to 1023 characters at the
// end; the return value is the length without the NUL.
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
    if (!buffer) return 0;
    std::string out;
    va_list ap;
    // Reading from a copy leaves the caller's list where it was.
    va_copy(ap, args);
    for (const char* p = format ? format : ""; *p && out.size() < kFormatMax - 1;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        std::string spec = "%";
        while (*p == '-' || *p == '0' || *p == '#') spec += *p++;
        if (*p >= '0' && *p <= '9') spec += std::to_string(ReadCount(p));
        if (*p == '.') {
            ++p;
            spec += '.' + std::to_string(ReadCount(p));
        }
        bool shortSize = false, wide = false, size64 = false;
        if (*p == 'h') {
            shortSize = true;
            ++p;
        } else if (*p == 'l') {
            wide = true;  // a long is 32 bits on Windows; 'l' widens only characters
            ++p;
        } else if (std::strncmp(p, "I64", 3) == 0) {
            size64 = true;
            p += 3;
        } else if (std::strncmp(p, "I32", 3) == 0) {
            p += 3;
        }
        char type = *p;
        // A format that ends inside a field drops that field and ends the output there.
        if (!type) break;
        ++p;
        switch (type) {
            case 'd':
            case 'i': {
                // Each integer is widened to long long so that one host spec serves all sizes.
                // With 'h' the value is cut first: 70000 prints as 4464.
                long long value = size64 ? va_arg(ap, long long) : va_arg(ap, int);
                if (shortSize) value = static_cast<short>(value);
                Append(out, spec + "lld", value);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                unsigned long long value = size64 ? va_arg(ap, unsigned long long) : va_arg(ap, unsigned);
                if (shortSize) value = static_cast<unsigned short>(value);
                Append(out, spec + "ll" + type, value);
                break;
            }
            case 'c':
            case 'C': {
                int value = va_arg(ap, int);
                // A wide character above 0xFF prints as '?', as in Narrow; otherwise the low byte
                // is printed.
                Append(out, spec + 'c', ((type == 'C' || wide) && !shortSize && value > 0xFF) ? '?' : value & 0xFF);
                break;
            }
            case 's':
            case 'S': {
                std::string text;
                if ((type == 'S' || wide) && !shortSize) {
                    const char16_t* value = va_arg(ap, const char16_t*);
                    text = value ? Narrow(value) : "(null)";
                } else {
                    const char* value = va_arg(ap, const char*);
                    text = value ? value : "(null)";
                }
                Append(out, spec + 's', text.c_str());
                break;
            }
            case 'p':
                // Pads to the full pointer width, 16 digits with 8-byte pointers, and ignores any
                // flags or width given.
                Append(out, std::string("%0") + std::to_string(2 * sizeof(void*)) + "llX",
                       static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
                break;
            default:
                // This is also how "%%" yields a single percent sign.
                out += type;  // not a conversion: the character stands for itself
                break;
        }
    }
    va_end(ap);
    size_t n = std::min(out.size(), kFormatMax - 1);
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(buffer, format, args);
    va_end(args);
    return n;
}

namespace {

struct tm LocalNow() {
    time_t now = std::time(nullptr);
    struct tm local {};
    // The _r form fills our own struct, so threads asking for the time at once do not share a
    // result.
    localtime_r(&now, &local);
    return local;
}

// Three two-digit fields with a separator: "12/31/99", "23:59:59".
char* Fields(char* buffer, int a, int b, int c, char separator) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", a % 100, separator, b % 100, separator, c % 100);
    std::memcpy(buffer, text, 8);
    buffer[8] = '\0';
    return buffer;
}

}  // namespace

char* _strdate(char* buffer) {
    struct tm t = LocalNow();
    // tm_mon counts from 0, hence the + 1. tm_year counts from 1900 and Fields keeps its last two
    // digits, so 124 shows as 24.
    return Fields(buffer, t.tm_mon + 1, t.tm_mday, t.tm_year, '/');
}

char* _strtime(char* buffer) {
    struct tm t = LocalNow();
    return Fields(buffer, t.tm_hour, t.tm_min, t.tm_sec, ':');
}

void _ftime(struct _timeb* now) {
    struct timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    struct tm local {};
    localtime_r(&t.tv_sec, &local);
    now->time = t.tv_sec;
    now->millitm = static_cast<unsigned short>(t.tv_nsec / 1000000);
    now->timezone = static_cast<short>(-local.tm_gmtoff / 60);
    // tm_isdst is negative when unknown, which counts here as no daylight saving.
    now->dstflag = static_cast<short>(local.tm_isdst > 0);
}
