// FormatMessage over a text with message inserts: %1 to %99 (optionally
// %n!s!), %0 (ends the text), %n (a line break), %r, %t, %b, %%, %!, %. and
// any other character after % standing for itself. Only the forms from a
// string with an argument array of texts are kept.
#pragma once

#include <string>

#include "platform/wintypes.h"

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// The argument array is a null-terminated array of texts: an insert past
// the terminator is not read, it stays in the text as it stands. Returns the
// characters written, 0 (ERROR_INVALID_PARAMETER) for a malformed insert and
// 0 (ERROR_INSUFFICIENT_BUFFER) when the text and its terminator do not fit.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     const char* const* arguments);

namespace platform {

// The same expansion into a string; false for a malformed insert. An
// insert above count stays literal; inserts whose bit is set in literal
// (bit 0 for %1) are copied without looking into them, the others are
// expanded again up to depth more levels.
bool FormatInserts(const char* text, const char* const* inserts, int count, unsigned literal, int depth,
                   std::string* out);

}  // namespace platform
