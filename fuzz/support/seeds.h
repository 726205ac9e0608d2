// What the seed programs share: the inputs they make, written as seed0,
// seed1 ... into the corpus folder they are given.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace fuzzseeds {

// The program's exit code: 0 once every seed is written, 1 when a file
// cannot be made.
template <class Bytes>
int Write(const std::string& folder, const std::vector<Bytes>& seeds) {
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = folder + "/seed" + std::to_string(i);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 1;
        const bool written = std::fwrite(seeds[i].data(), 1, seeds[i].size(), file) == seeds[i].size();
        if (std::fclose(file) != 0 || !written) return 1;
    }
    return 0;
}

}  // namespace fuzzseeds
