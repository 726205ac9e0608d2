/*
 * Builds the renderer's archive from a palette and a set of orders. The palette is written as a
 * 256-entry table twice and also drives a lookup from 16-bit pixels to palette indices. Ids follow
 * from position, so BuildArchive has to add its entries in a fixed sequence that agrees with the
 * id list it writes first.
 */
#include "tools/render/renderwriter.h"

namespace renderwriter {

namespace {

nob::Blob PaletteBlob(const std::vector<terrwriter::Colour>& palette) {
    nob::Blob blob;
    for (size_t i = 0; i < 256; ++i) {
        // Exactly 256 entries come out: a short palette is filled up with default colours and a
        // longer one is cut.
        const terrwriter::Colour c = i < palette.size() ? palette[i] : terrwriter::Colour{};
        blob.Put(c);
    }
    return blob;
}

}  // namespace

std::vector<uint8_t> ColourIndexTable(const std::vector<terrwriter::Colour>& palette) {
    std::vector<uint8_t> table(65536);
    for (int pixel = 0; pixel < 65536; ++pixel) {
        // Splits a 5-6-5 pixel and stretches each part to 0-255, so a red of 31 gives 255 and one
        // of 16 gives 131.
        const int r = ((pixel >> 11) & 31) * 255 / 31, g = ((pixel >> 5) & 63) * 255 / 63, b = (pixel & 31) * 255 / 31;
        // The start distance exceeds the largest possible one, 3 x 255 x 255 = 195075, so the
        // first entry is always taken. An empty palette leaves index 0 everywhere.
        int best = 0, bestDistance = 1 << 30;
        for (size_t i = 0; i < palette.size() && i < 256; ++i) {
            const int dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
            const int d = dr * dr + dg * dg + db * db;
            // The strict comparison gives a tie to the lower index.
            if (d < bestDistance) best = int(i), bestDistance = d;
        }
        table[size_t(pixel)] = uint8_t(best);
    }
    return table;
}

nob::Archive BuildArchive(const std::vector<terrwriter::Colour>& palette,
                          const std::vector<std::vector<uint32_t>>& orders) {
    nob::Archive archive(kIdBase);
    // The order ids follow the fixed tables: the first order is 4013, the
    // tables 4015 to 4019, further orders after them.
    nob::Blob ids;
    for (size_t i = 0; i < orders.size(); ++i)
        ids.Put(uint32_t(i == 0 ? kOrder0 : kJpegTable + 2 * int32_t(i)));
    archive.Add(ResTypeCode("RORD"), ids);
    auto order = [](const std::vector<uint32_t>& kinds) {
        nob::Blob blob;
        // Each kind takes two words, the second zero.
        for (uint32_t kind : kinds) blob.Put(kind), blob.Put(uint32_t(0));
        return blob;
    };
    // Added even when there are no orders, as leaving it out would shift the id of every table
    // after it.
    archive.Add(ResTypeCode("RORD"), order(orders.empty() ? std::vector<uint32_t>{} : orders[0]));
    archive.Add(ResTypeCode("PALT"), PaletteBlob(palette));
    nob::Blob table;
    table.Put(uint32_t(65536));
    const std::vector<uint8_t> indices = ColourIndexTable(palette);
    table.Append(indices.data(), indices.size());
    archive.Add(ResTypeCode("CIDX"), table);
    archive.Add(ResTypeCode("JTAB"), PaletteBlob(palette));
    for (size_t i = 1; i < orders.size(); ++i) archive.Add(ResTypeCode("RORD"), order(orders[i]));
    return archive;
}

}  // namespace renderwriter
