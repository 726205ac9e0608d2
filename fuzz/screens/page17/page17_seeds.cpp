// Seeds of the debriefing's fuzzer: templates with the inserts of both
// texts, a two-text format, names with markers, and numbers that open the
// campaign's debriefing with awards, advances and a shot-down player.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string fields[] = {"Day %9, cycle %10: %1 \"%2\"%n%16%n%17%n%21%n%13 %14 %15 %36%n%70%40",
                                  "%s and %s", "Ann %1 100%", "%n", "Harrow", "SA-6", "Gull Beach"};
    std::string input;
    for (const std::string& f : fields) input += f + '\0';
    input += '\0';
    for (int i = 0; i < 40; ++i) input += static_cast<char>(i % 3 ? 0x35 : 0x01);
    std::ofstream(std::string(argv[1]) + "/seed-debriefing", std::ios::binary) << input;
    return 0;
}
