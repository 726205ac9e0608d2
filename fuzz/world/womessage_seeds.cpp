// Writes one network message of each handled type (type byte, then the
// payload) into the fuzz corpus folder given as argument.
#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: womessage_seeds <corpus folder>\n");
        return 2;
    }
    const int lengths[] = {14, 0, 15, 3, 16, 5, 17, 9, 18, 8, 19, 4, 20, 4, 21, 4, 23, 4, 24, 12};
    for (size_t i = 0; i < sizeof lengths / sizeof lengths[0]; i += 2) {
        std::string bytes(1, static_cast<char>(lengths[i]));
        for (int b = 0; b < lengths[i + 1]; ++b) bytes.push_back(static_cast<char>(b * 37 + 1));
        const std::string path = std::string(argv[1]) + "/message" + std::to_string(lengths[i]);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
        std::fclose(file);
    }
    return 0;
}
