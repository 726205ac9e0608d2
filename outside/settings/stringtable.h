// The run-time string table: texts by 32-bit id, in the binary file
// "strings<language letters>.tab" that the data-set builder writes (format in
// README.md).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace settings {

using StringMap = std::map<uint32_t, std::string>;

// The file image of a string table.
std::string EncodeStringTable(const StringMap& texts);

// Reads a file image. A bad header gives false with an ERROR line; a bad
// entry is skipped with a WARNING; the entries before it are kept.
bool DecodeStringTable(std::string_view bytes, const std::string& source, StringMap& texts);

// The run-time file name of a language ("E" -> "stringsE.tab").
std::string StringTableFileName(const char* languageType);
// The file of a language's long text templates, in the same format
// ("E" -> "textsE.tab").
std::string LongTextFileName(const char* languageType);

}  // namespace settings
