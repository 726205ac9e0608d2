// Writes WAV files like the speech program's into the fuzz corpus folder
// given as argument: 16-bit and 8-bit mono, one with a stream's header.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Builds a mono WAV file of 22050 samples a second in memory, and main writes three of them. The
// size claimed for the data is passed apart from the sample count, so a header can promise more
// than follows: the stream seed claims 0x7ffff000 bytes but holds 600.
std::string Wav(int bits, uint32_t claimed, int count) {
    std::string b = "RIFF\x24\xf0\xff\x7fWAVEfmt ";
    // Appends the low byte first, as WAV wants: 22050, or 0x5622, in four bytes becomes 22 56 00
    // 00.
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(22050 * bits / 8, 4), put(bits / 8, 2), put(bits, 2);
    b += "data";
    put(claimed, 4);
    for (int i = 0; i < count; ++i) {
        // Loud and faint stretches of 25 samples take turns, giving the reader and filter both
        // levels.
        const double v = std::sin(i * 0.3) * (i % 50 < 25 ? 0.8 : 0.01);
        if (bits == 16) put(static_cast<uint16_t>(static_cast<int16_t>(v * 30000)), 2);
        else put(static_cast<uint8_t>(128 + v * 120), 1);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wav_seeds <corpus folder>\n");
        return 2;
    }
    const std::pair<const char*, std::string> seeds[] = {
        {"mono16.wav", Wav(16, 400, 200)}, {"mono8.wav", Wav(8, 200, 200)}, {"stream.wav", Wav(16, 0x7ffff000, 300)}};
    for (const auto& [name, bytes] : seeds) {
        FILE* f = std::fopen((std::string(argv[1]) + "/" + name).c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "wav_seeds: cannot write %s\n", name);
            if (f) std::fclose(f);
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
