// Seeds of the daily report's fuzzer: the report's template with its
// inserts, a theatre text with line breaks, and numbers for hot nodes,
// ordnance and replacements.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string fields[] = {"%1 %5 %7 day %9%n%19%n%20%n%21 %22 %15 %23 %16 %17%n%24%n%26%n%25 %18%n%40",
                                  "text %s", "Ann %1", "", "Harrow", "", "THE STRAITS%n%nTwo coasts."};
    std::string input;
    for (const std::string& f : fields) input += f + '\0';
    input += '\0';
    for (int i = 0; i < 48; ++i) input += static_cast<char>(i % 4 ? 0x07 : 0x01);
    std::ofstream(std::string(argv[1]) + "/seed-report", std::ios::binary) << input;
    return 0;
}
