// Seeds of the training screen's fuzzer: a description with line breaks,
// a mission name, the data set's first training mission file, and numbers
// for the stored choice, the screen data and a few clicks (the selected
// row, an edge, launch).
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::ifstream file(std::string(VEX_SOURCE_DIR) + "/data/training/train00.ini", std::ios::binary);
    std::stringstream mission;
    mission << file.rdbuf();
    for (int seed = 0; seed < 2; ++seed) {
        const std::string fields[] = {"|Carrier take-off| %nStart on the catapult.%n%n~Keep the ball centred.~",
                                      "Carrier %1 landing", mission.str()};
        std::string input;
        for (const std::string& f : fields) input += f + '\0';
        input += '\0';
        const unsigned char numbers[] = {0, 0, 0, 16,  0, 0, 0, static_cast<unsigned char>(seed),
                                         0, 0, 0, 4,   0, 0, 0, 1,  0, 0, 0, 8,  0, 0, 0, 0};
        input.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        std::ofstream(std::string(argv[1]) + "/seed-training" + std::to_string(seed), std::ios::binary) << input;
    }
    return 0;
}
