// Writes briefings in the fuzz input's layout (texts, pilots, missions) into
// the corpus folder given as argument.
#include <cstdio>
#include <string>

namespace {

// Builds two seed inputs in memory and writes them out as seed0 and seed1. Writer is the
// counterpart of the fuzzer's reader: a text is a length byte followed by its characters, and
// numbers are cut into bytes. Seed makes its calls in the order of the input's sections, so a
// change to what the fuzzer reads needs the same change here.
struct Writer {
    std::string bytes;
    void Byte(int v) { bytes.push_back(static_cast<char>(v & 0xff)); }
    // Three bytes, lowest first: 8000 is written as 0x40, 0x1f, 0x00.
    void Int(int v) { Byte(v), Byte(v >> 8), Byte(v >> 16); }
    void Text(const std::string& t) {
        Byte(int(t.size()));
        bytes += t.substr(0, 255);
    }
};

std::string Seed(int variant) {
    Writer w;
    // Variant 0 uses ordinary numbered placeholders, while variant 1 uses odd ones such as %99, %0
    // and a doubled percent sign.
    w.Text(variant == 0 ? "Brief: %2 flies %11 at %20.%n%13 %17%22" : "%99 %0 %% %1!s! %n%n");
    w.Byte(3);  // mission-type strings
    w.Byte(6174 - 6144), w.Text("Strike %25");
    w.Byte(6201 - 6144), w.Text("%28 then %99");
    w.Byte(6250 - 6144), w.Text(" escort %33");
    w.Byte(1), w.Byte(1409 - 1409), w.Text("Ready room");
    w.Byte(variant), w.Byte(1);  // seed, generation type
    w.Byte(variant == 1 ? 30 : 12);
    for (int j = 0; j < 12; ++j) {
        w.Byte(1);
        w.Text(j == 0 ? "Ann %5 %1" : "Pilot");
        w.Text(j == 1 ? "%n%0" : "Ace");
        w.Byte(2);
        w.Byte(4);
        for (int g = 0; g < 4; ++g) w.Byte(g + 1), w.Byte(g);
        w.Byte(12);
    }
    w.Byte(variant);  // escort
    w.Byte(3);
    // The variants differ in the third mission's type, 3 or 23.
    const int types[3] = {1, 11, variant == 1 ? 23 : 3};
    for (int i = 0; i < 3; ++i) {
        w.Byte(types[i]), w.Byte(i == 1 ? 4 : 2);
        w.Text("Mission"), w.Text("Target %1"), w.Text("Place"), w.Text("Escorted");
        w.Int(8000);
    }
    w.Text("USS Intrepid");
    w.Byte(0), w.Byte(1), w.Byte(7);
    w.Byte(variant == 1 ? 3 : 1);
    w.Text("Hornet"), w.Byte(2), w.Text("Colt"), w.Byte(1), w.Byte(3);
    return w.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page13_seeds <corpus folder>\n");
        return 2;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string bytes = Seed(i);
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        // Binary mode keeps bytes that equal a line feed from being translated on platforms that
        // do so.
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 1;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return 0;
}
