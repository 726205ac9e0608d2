// Writes long texts with inserts, in the fuzz input's layout, into the
// corpus folder given as argument.
#include <cstdio>
#include <string>
#include <vector>

// Joins each seed's source text and inserts with zero bytes, adds one closing byte for the literal
// choice, and writes the result as seed0, seed1 and so on.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: formattext_seeds <corpus folder>\n");
        return 2;
    }
    const std::vector<std::vector<std::string>> seeds = {
        {"The %1 squadron flies %2 sorties today.%nReport at %3.", "VF-41", "%3", "0600"},
        {"|Mission|: $strike$ on @%1@ with ^%2^~bullet~^p%99 page two", "the bridge", "%1 again"},
        {std::string(5000, 'x') + "%1" + std::string(9000, 'y'), std::string(3000, 'z')},
        {"100%% %1!s! %0 tail", "%n%n%n"},
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::string bytes;
        for (size_t k = 0; k < seeds[i].size(); ++k) {
            // The zero byte goes between parts only; one after the last part would be split off as
            // a further, empty insert.
            if (k) bytes.push_back('\0');
            bytes += seeds[i][k];
        }
        // No separator precedes this byte, because the target removes it before splitting the
        // rest.
        bytes.push_back(static_cast<char>(i == 1 ? 2 : 0));
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 1;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return 0;
}
