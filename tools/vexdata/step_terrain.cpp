// The default terrain world in terrain/, from its readable source
// data/terrain/world.txt, and the flight's terrain in flightterrain/, from
// data/terrain/flight.txt (format in tools/terrain/README.md), and from the
// same source the theatre terrain the page manager reads (theatre.nob,
// theatret.nob), so both give one ground under the mission's map.
#include <algorithm>
#include <filesystem>
#include <string>

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/jpeg/writers.h"
#include "tools/nob/nobwriter.h"
#include "tools/lib/vextools.h"
#include "tools/vexdata/archive.h"
#include "tools/terrain/terrworld.h"

namespace {

bool ReadSpec(vextools::Context& context, const char* kSource, terrwriter::WorldSpec& spec) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    context.Claim(kSource);
    std::string error;
    if (!terrwriter::ParseWorld(text, spec, error)) {
        debug("ERROR: %s: %s", kSource, error.c_str());
        context.output.Fail();
        return false;
    }
    return true;
}

// A 128 x 128 picture of palette indices as a colour JPEG.
std::vector<uint8_t> PictureJpeg(const std::vector<uint8_t>& indices) {
    static const std::vector<terrwriter::Colour> palette = terrwriter::WorldPalette();
    JpegPicture picture;
    picture.width = picture.height = 128;
    picture.components = 3;
    picture.samples.reserve(indices.size() * 3);
    for (uint8_t i : indices) picture.samples.insert(picture.samples.end(), {palette[i].r, palette[i].g, palette[i].b});
    return WriteJpeg(picture);
}

// Every page unique: a height block (k, 0, n x n samples) per page, row by
// row, and the page table (maximum sample, 0) after them; the compressed
// texture a colour JPEG of the page's picture, or a placeholder block on
// open sea; the repeated open-water texture where the levels put it.
bool BuildTheatre(vextools::Context& context, const terrwriter::WorldSpec& spec) {
    const int n = spec.samples, step = n - 1, pages = spec.columns * spec.rows;
    int k = 0;
    while ((1 << k) < step) ++k;
    nob::Archive heights(theatreterrain::kHeightBase);
    nob::Archive textures(theatreterrain::kHeightBase + theatreterrain::TextureStep(pages));
    nob::Blob table;
    for (int row = 0; row < spec.rows; ++row)
        for (int column = 0; column < spec.columns; ++column) {
            nob::Blob block;
            block.Put(uint8_t(k)), block.Put(uint8_t(0));
            int highest = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const int h = std::clamp(terrwriter::WorldHeight(spec, column * step + x, row * step + y), 0, 255);
                    highest = std::max(highest, h);
                    block.Put(uint8_t(h));
                }
            heights.Add(ResTypeCode("HGT "), block);
            table.Put(uint8_t(highest)), table.Put(uint8_t(0));
            nob::Blob texture;
            if (highest == 0) {
                texture.Put(uint8_t(0)), texture.Put(uint8_t(0));
            } else {
                const std::vector<uint8_t> jpeg = PictureJpeg(terrwriter::PageTexture(column, row, 128));
                if (jpeg.empty()) {
                    context.output.Fail();
                    return false;
                }
                texture.Append(jpeg.data(), jpeg.size());
            }
            textures.Add(ResTypeCode("JPEG"), texture);
        }
    heights.Add(ResTypeCode("PTBL"), table);
    const std::vector<uint8_t> water = PictureJpeg(terrwriter::PageTexture(0, 0, 128, true));
    if (water.empty()) {
        context.output.Fail();
        return false;
    }
    nob::Blob repeat;
    repeat.Append(water.data(), water.size());
    // Where the page manager looks for the run: after the page table with
    // one level, after the last page's texture with more.
    nob::Archive& run = theatreterrain::kTextureLevels == 1 ? heights : textures;
    if (run.Add(ResTypeCode("JPEG"), repeat) != theatreterrain::FirstRepeatTexture(pages)) {
        debug("ERROR: the theatre terrain's repeated texture is not where the page manager looks for it\n");
        context.output.Fail();
        return false;
    }
    return vexdata::WriteArchive(context, heights, theatreterrain::kHeightArchive) &&
           vexdata::WriteArchive(context, textures, theatreterrain::kTextureArchive);
}

bool BuildWorld(vextools::Context& context, const char* kSource, const std::string& folder, bool theatre = false) {
    terrwriter::WorldSpec spec;
    if (!ReadSpec(context, kSource, spec)) return false;
    if (theatre && !BuildTheatre(context, spec)) return false;
    std::error_code ec;
    std::filesystem::create_directories(context.output.Path(folder), ec);
    for (const terrwriter::WorldFile& file : terrwriter::BuildWorld(spec))
        if (!context.output.Write(folder + "/" + file.name, std::string(file.bytes.begin(), file.bytes.end()))) return false;
    return true;
}

bool BuildTerrain(vextools::Context& context) {
    return BuildWorld(context, "terrain/world.txt", "terrain") &&
           BuildWorld(context, "terrain/flight.txt", "flightterrain", true);
}

vextools::StepRegistrar registrar("terrain", 230, BuildTerrain);

}  // namespace
