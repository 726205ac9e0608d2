// Private-profile (ini) files with the Windows rules: sections and keys
// match without regard to case, values are trimmed and lose one pair of
// enclosing quotes, ';' starts a comment line. Lines that fit no rule are
// skipped (with a logged warning). Paths go through platform::MapPath;
// a relative path is relative to the current folder.
#pragma once

#include "platform/wintypes.h"

// The value, or the default (trailing blanks removed; null is ""), cut to
// size - 1 characters; returns the characters copied. A null section lists
// the section names, a null key the section's keys, as
// GetPrivateProfileSectionNamesA does.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file);
// The value read as a decimal (or 0x hexadecimal) number with an optional
// sign, up to the first other character; the default when the key is
// missing or empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
// The section's "key=value" lines, each ended by NUL, the list ended by one
// more NUL. A list that does not fit is cut to size - 2 characters and
// ends with two NULs; the result is then size - 2.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);
// The section names in file order, as the section list above.
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file);
// Creates or replaces the key (a new key goes at its section's end, a new
// section at the file's end); a null value deletes the key, a null key the
// whole section. The file is replaced as a whole, so a failed write loses
// nothing.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
