// Fuzzes the insert expansion of the long texts: the input is the source
// text, then up to nine insert texts, each after a zero byte; the last byte
// chooses which inserts are literal.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/panelsvc/panelsvc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned literal = data[size - 1];
    std::string input(reinterpret_cast<const char*>(data), size - 1);
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\0') {
            parts.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() > 10) parts.resize(10);
    std::vector<const char*> arguments;
    for (size_t i = 1; i < parts.size(); ++i) arguments.push_back(parts[i].c_str());
    arguments.push_back(nullptr);
    static char destination[kUITextLimit];
    for (int size : {kUITextLimit, 64, 1}) {
        UIFormatText(parts[0].c_str(), destination, size, arguments.data(), literal);
        if (std::strlen(destination) >= static_cast<size_t>(size)) __builtin_trap();
    }
    return 0;
}
