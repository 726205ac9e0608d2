// Fuzzes the theatre description: each input is a description archive,
// mounted, its resource checked and every file name, text, song, terrain
// table, band and map image read.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "campaign/theatdesc.h"
#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "shell/resource.h"

namespace {

// Adds up the lengths of whatever the description yields, so that strings are walked to their
// terminators and tables are asked for their sizes. The total means nothing in itself: it goes
// into this volatile so that the compiler cannot drop the reads. Mounting, loading and checking
// are nested, and each is undone on the way out, so the next input does not find this one's
// archive mounted.
volatile size_t sink;

// A null text counts as empty; the name and the two texts above all go to strlen directly and so
// must not be null once Check has passed.
size_t Length(const char* text) { return text ? std::strlen(text) : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path =
        vexfuzz::WriteScratch("theatdsc.nob", std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    const int32_t length = ResSize(theatredesc::kResourceId);
    if (void* block = length > 0 ? ResLoad(theatredesc::kResourceId) : nullptr) {
        if (const TheatreDesc* desc = theatredesc::Check(block, size_t(length), theatredesc::kResourceId)) {
            size_t sum = std::strlen(desc->Name()) + std::strlen(desc->texts[0]) + std::strlen(desc->texts[1]);
            // Runs one step past both ends of the valid types, 0 to kGameTypes - 1, so the
            // accessors must answer for an index out of range as well.
            for (int t = -1; t <= TheatreDesc::kGameTypes; ++t)
                sum += Length(desc->TheatreFile(t)) + Length(desc->OverlayFile(t)) + Length(desc->NodeGridFile(t));
            sum += Length(desc->languageFormat.get()) + Length(desc->sideTableArchive.get());
            for (int32_t s = 0; s < desc->songCount; ++s)
                sum += Length(desc->songFiles.get()[s].get()) + size_t(desc->songIds.get()[s]);
            // The render part as the flight takes it.
            const TheatreTerrain terrain = desc->Terrain();
            for (const std::string& name : terrain.archives) sum += name.size();
            sum += terrain.pageTable.size() + terrain.defaultHeight.size() + terrain.defaultTexture.size();
            for (bool night : {false, true}) sum += desc->SkyBand(night).size() + desc->HazeBand(night).size();
            sum += desc->MapRamp().size() + Length(desc->RenderArchiveName()) + Length(desc->MapArchiveName());
            sum += Length(desc->ModelArchiveName(0)) + Length(desc->ModelArchiveName(1));
            if (const uint8_t* image = desc->HeightImage()) {
                const size_t pixels = size_t(desc->MapImageWidth()) * size_t(desc->MapImageHeight());
                // Touching the last pixel shows that the image is as large as its sides claim: 32
                // by 16 reads index 511. With no pixels, the index would wrap.
                if (pixels) sum += image[pixels - 1];
            }
            sink = sum;
        }
        ResFree(block);
    }
    ResRemove(path.c_str());
    return 0;
}
