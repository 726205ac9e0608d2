// Terrain and image file writers.
#include "tools/terrain/terrwriter.h"

#include <cstdio>
#include <cstring>

#include "outside/corekit/corekit.h"

namespace terrwriter {

namespace {

// Least significant byte first, whatever the host's byte order: 0x00100002 goes out as 02 00 10
// 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// The sizes are strings, copied unchecked, so a caller can put any word in their place. Height
// entries precede texture entries, each group in the order of its vector.
std::string WriteDescriptor(const Descriptor& d) {
    std::string out;
    for (const std::string& line : d.preamble) out += line + "\n";
    out += d.startLine + "\n";
    out += d.palette + "\n" + d.pageSize + " " + d.heightScale + " " + d.samples + " " + d.unused + "\n";
    out += d.columns + " " + d.rows + "\n";
    for (const HeightRef& h : d.heights) out += "HEIGHT " + std::to_string(h.id) + " " + h.file + "\n";
    for (const TextureRef& t : d.textures) {
        // A count given by the caller wins over the real one: two files with count 5 make a line
        // that says 5 and names two.
        int count = t.count < 0 ? static_cast<int>(t.files.size()) : t.count;
        out += "TEXTURE " + std::to_string(t.id) + " " + std::to_string(count);
        for (const std::string& f : t.files) out += " " + f;
        out += "\n";
    }
    return out + d.trailer;
}

std::vector<uint8_t> WritePalette(const std::vector<Colour>& entries, int count) {
    std::vector<uint8_t> out;
    // Storing entries - 1 lets a full palette of 256 fit the byte, as 255.
    out.push_back(static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(entries.size()) - 1));
    for (const Colour& c : entries) out.insert(out.end(), {c.r, c.g, c.b, c.flags});
    return out;
}

// Only the low 8 bits of the side are kept, and it is not compared with the number of heights.
std::vector<uint8_t> WriteHeights(int sideByte, const std::vector<uint8_t>& heights) {
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(sideByte));
    out.insert(out.end(), heights.begin(), heights.end());
    return out;
}

// The header is eight words, 32 bytes: format, 0, width, height, row size and three zeros. The
// planes follow without padding.
std::vector<uint8_t> WriteNativeImage(const NativeImage& image) {
    std::vector<uint8_t> out;
    Put32(out, image.format);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(image.width));
    Put32(out, static_cast<uint32_t>(image.height));
    Put32(out, static_cast<uint32_t>(image.rowSize));
    for (int i = 0; i < 3; ++i) Put32(out, 0);
    out.insert(out.end(), image.plane1.begin(), image.plane1.end());
    out.insert(out.end(), image.plane2.begin(), image.plane2.end());
    // The name decides this, not the two-plane bit of the format. It stands between two newlines,
    // so it starts on a line of its own after the raw plane bytes.
    if (!image.paletteName.empty()) {
        out.push_back('\n');
        out.insert(out.end(), image.paletteName.begin(), image.paletteName.end());
        out.push_back('\n');
    }
    return out;
}

std::vector<uint8_t> WriteBinImage(int log2Width, int log2Height, const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(log2Width));
    out.push_back(static_cast<uint8_t>(log2Height));
    out.insert(out.end(), indices.begin(), indices.end());
    return out;
}

std::vector<uint8_t> WriteMaterialFile(const MaterialFile& m) {
    std::vector<uint8_t> out;
    // The float's bits are copied, not its value converted, so 0.5f goes out as 00 00 00 3F.
    auto putFloat = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Put32(out, v);
    };
    Put32(out, m.flags);
    // These four bytes make up one header word, with the palette index first.
    out.insert(out.end(), {m.colour.flags, m.colour.b, m.colour.g, m.colour.r});
    Put32(out, m.imageWord);
    putFloat(m.ambient);
    putFloat(m.diffuse);
    Put32(out, static_cast<uint32_t>(m.rampSize));
    Put32(out, m.rampUnit);
    Put32(out, 0);
    out.insert(out.end(), m.ramp.begin(), m.ramp.end());
    // A name given with an image word of 0 is not written.
    if (m.imageWord) {
        out.insert(out.end(), m.imageName.begin(), m.imageName.end());
        out.push_back('\n');
    }
    return out;
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failing close fails the save.
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) debug("ERROR: cannot write %s", path.c_str());
    return ok;
}

// The file is opened in binary mode, so line ends are written as they stand in the text.
bool SaveFile(const std::string& path, const std::string& text) {
    return SaveFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace terrwriter
