// Writes one datagram of every form of every message type into the fuzz
// corpus folder given as argument.
#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dispatch_seeds <corpus folder>\n");
        return 2;
    }
    const int forms[][2] = {{1, 0},  {2, 0},  {3, 304}, {4, 0},  {5, 0},   {6, 0},    {7, 17},  {7, 15}, {8, 8},
                            {8, 1},  {9, 0},  {11, 1},  {12, 4}, {13, 12}, {13, 136}, {14, 69}, {15, 3}, {16, 5},
                            {17, 9}, {18, 8}, {19, 4},  {20, 4}, {21, 4},  {22, 1},   {23, 4},  {24, 12}};
    // The sender: the client's aircraft (flight 11, member 0, side 1).
    const uint32_t sender = (11u << 17) | (0u << 8) | (1u << 4) | 1u;
    for (const auto& form : forms) {
        std::string bytes(1, static_cast<char>(form[0]));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(sender >> (8 * i)));
        bytes.append(4, '\0');
        for (int b = 0; b < form[1]; ++b) bytes.push_back(static_cast<char>(b < 4 ? 0 : b * 37 + 1));
        const std::string path =
            std::string(argv[1]) + "/message" + std::to_string(form[0]) + "_" + std::to_string(form[1]);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
        std::fclose(file);
    }
    return 0;
}
