/*
 * Serves sounds, bitmaps, palettes, movies and music to callers that know resource ids or file
 * names. The bitmap calls share one path: BitmapResource holds the resource, Image turns it into a
 * MemoryBuffer, and Draw blits that buffer onto the order's target or the caller takes it over.
 * Raw images borrow the palette of Buffer::lastPrimary, so several calls return null or false
 * until a primary buffer exists. Music keeps one stream in g_music, which must be stopped before
 * another takes its place.
 */
#include "shell/miscexp.h"

#include <algorithm>
#include <memory>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/graphics/graphics.h"
#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "outside/video/video.h"
#include "platform/clock.h"
#include "shell/music.h"
#include "shell/rawimage.h"
#include "shell/resource.h"

namespace {

// The front end's music, from MiscellaneousMusicPlay to MiscellaneousMusicStop.
MusicStream* g_music = nullptr;

// A bitmap resource, loaded for as long as the object lives.
class BitmapResource {
public:
    explicit BitmapResource(int id) : id_(id), data_(id > 0 ? ResLoad(id) : nullptr) {}
    ~BitmapResource() { ResFree(data_); }
    BitmapResource(const BitmapResource&) = delete;
    BitmapResource& operator=(const BitmapResource&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    // Several callers hand this buffer on after the resource has been freed, so its pixels must
    // not point into data_.
    std::unique_ptr<MemoryBuffer> Image(int bits, const Palette* palette) const {
        return BitmapBuffer(id_, data_, ResSize(id_), bits, palette);
    }
    bool Size(int* width, int* height) const { return BitmapSize(id_, data_, ResSize(id_), width, height); }

private:
    int id_;
    void* data_;
};

const Palette* PrimaryPalette() { return Buffer::lastPrimary ? Buffer::lastPrimary->GetPalette() : nullptr; }

// The drawing order's blit of image onto its target; the palette, when
// given, becomes the image's.
template <class What>
void Draw(Buffer& image, const DrawBitmapRecord<What>& r, const RECT& source, Palette* palette) {
    // The mode is set only when asked for and cleared after the blit, so a buffer that the caller
    // keeps does not carry it into its next blit. Target, palette, rectangles and colour key do
    // stay on the buffer.
    if (r.blitMode) image.blitMode = 1;
    image.SetTarget(r.target);
    if (palette) image.SetPalette(palette);
    image.SetSrcRect(source.left, source.top, source.right, source.bottom);
    image.SetDestRect(r.destination.left, r.destination.top, r.destination.right, r.destination.bottom);
    image.SetXColor(r.colourKey, false);
    image.Blit();
    image.blitMode = 0;
}

}  // namespace

Sound* MiscellaneousLoadSoundByID(int id) {
    if (id <= 0) return nullptr;
    auto* data = static_cast<Sound_Data*>(ResLoad(id));
    if (!data) return nullptr;
    // The size check has to come before CreateSound, which gets only the pointer and could not
    // tell where the resource ends.
    if (!SoundDataValid(data, static_cast<size_t>(ResSize(id)))) {
        debug("ERROR: sound resource %d is not sound data", id);
        ResFree(data);
        return nullptr;
    }
    // The new sound has its own samples, so it lives on after the resource
    // goes; the caller destroys it. The record keeps naming the sound it
    // shares with the sound instances (if any), never the caller's.
    Sound* const shared = data->sound;
    Sound* sound = Sound::CreateSound(data, nullptr, nullptr, false);
    // The old pointer goes back while the record is still held; after ResFree it may no longer be
    // written.
    data->sound = shared;
    QX_MemAssert(sound != nullptr, 0, sound);
    ResFree(data);
    return sound;
}

bool MiscellaneousDrawBitmapByID(DrawBitmapByIDRecord r) {
    const bool raw = r.what < kFirstTgaId;
    // Only raw images need the primary buffer here, for its palette; a TGA image can be drawn
    // without one.
    if (raw && !Buffer::lastPrimary) return false;
    const BitmapResource resource(r.what);
    if (!resource) return false;
    std::unique_ptr<MemoryBuffer> image = resource.Image(SystemSettings::PCD(), PrimaryPalette());
    if (!image) return false;
    RECT source = r.source;
    // Only left and right decide this case; top and bottom are not looked at. A 640 x 480 image
    // with a destination of 0, 0, 320, 200 gets the source 0, 0, 320, 200, while a 64 x 64 image
    // gets 0, 0, 64, 64, so the source never reaches past the image.
    if (source.left == 0 && source.right == 0)
        source = {0, 0, std::min<LONG>(image->Width(), r.destination.right),
                  std::min<LONG>(image->Height(), r.destination.bottom)};
    Draw(*image, r, source, raw ? Buffer::lastPrimary->GetPalette() : nullptr);
    return true;
}

Palette* MiscellaneousLoadPaletteByID(int id) {
    if (id <= 0 || !Buffer::lastPrimary) return nullptr;
    void* data = ResLoad(id);
    if (!data) return nullptr;
    Palette* palette = Palette::FromBinary(data, Palette::kMaxEntries, kFormatRGB, size_t(ResSize(id)));
    ResFree(data);
    if (!palette) {
        // The library has said why; short data is not worth ending for.
        debug("ERROR: palette resource %d is not a palette", id);
        return nullptr;
    }
    // The entries were read as kFormatRGB; when the primary buffer is not 8 bits deep they are
    // changed to the format that CheckFormat reports.
    if (Buffer::lastPrimary->Bits() != 8) palette->SwapFormat(Buffer::CheckFormat());
    return palette;
}

MemoryBuffer* MiscellaneousLoadBitmap(int id) {
    if (id < 1 || !Buffer::lastPrimary) return nullptr;
    const BitmapResource resource(id);
    // The depth is 8 bits whatever the settings say. The caller takes ownership and gives the
    // buffer back through MiscellaneousFreeBitmap.
    return resource ? resource.Image(8, PrimaryPalette()).release() : nullptr;
}

bool MiscellaneousDrawBitmap(DrawBufferRecord r) {
    if (!r.what || !Buffer::lastPrimary) return false;
    // The source goes through as given: an all-zero one is not widened to the image as in
    // MiscellaneousDrawBitmapByID.
    Draw(*r.what, r, r.source, Buffer::lastPrimary->GetPalette());
    return true;
}

void MiscellaneousFreeBitmap(MemoryBuffer* buffer) { delete buffer; }

bool MiscellaneousMovieInit(HWND window, const char* fileName, int left, int top, int right, int bottom) {
    if (SystemSettings::ShowMovieAnimations() != 1) return false;
    // Movie_Init reports success as 0, which becomes true here.
    return Movie_Init(window, fileName, left, top, right, bottom) == 0;
}

void MiscellaneousMoviePlay() { Movie_Play(); }
void MiscellaneousMovieStop() { Movie_Stop(); }
void MiscellaneousMoviePause() { Movie_Pause(); }
void MiscellaneousMovieRewind() { Movie_Rewind(); }
void MiscellaneousMoviePaint() { Movie_Paint(); }

void MiscellaneousMovieTerm() {
    Movie_Term();
    Sleep(2000);
}

void MiscellaneousMoviePaletteChanged(int, int second) { Movie_PaletteChanged(second); }

int MiscellaneousMusicPlay(const char* fileName, int volume) {
    MiscellaneousMusicStop();
    if (volume < 1) return volume;
    // The old music has already stopped by now, so a missing file leaves silence and not the
    // former tune.
    const char* path = fileName ? FileSettings::Find(fileName, false) : nullptr;
    if (!path) {
        debug("WARNING: music file %s not found", fileName ? fileName : "(none)");
        return 0;
    }
    g_music = new (std::nothrow) MusicStream(path, true, 1.0f);
    QX_MemAssert(g_music != nullptr, 0, g_music);
    // The stream gets four fifths of the volume, cut to a whole number: 100 becomes 80, 99 becomes
    // 79 and 1 becomes 0.
    g_music->SetVolume(static_cast<int>(volume * 0.8));
    // The stream stays in g_music even when Play reports failure; the next stop or play call
    // deletes it.
    return g_music->Play();
}

void MiscellaneousMusicStop() {
    if (!g_music) return;
    g_music->Stop();
    delete g_music;
    // Clearing the pointer makes a second stop harmless and lets MiscellaneousMusicPlay call this
    // at any time.
    g_music = nullptr;
}

void* MiscellaneousResLoad(int id) { return id > 0 ? ResLoad(id) : nullptr; }

void MiscellaneousResFree(void* data) {
    if (data) ResFree(data);
}

MemoryBuffer* MiscellaneousCreateShadowMap(int id) {
    const BitmapResource resource(id);
    if (!resource) return nullptr;
    // A TGA id gives the decoded image at the display depth. A raw id gives only a new buffer of
    // the image's size, into which no pixels are copied.
    if (id >= kFirstTgaId) return resource.Image(SystemSettings::PCD(), nullptr).release();
    int width = 0, height = 0;
    if (!resource.Size(&width, &height)) {
        debug("ERROR: bitmap %d is not an image", id);
        return nullptr;
    }
    auto* buffer = new (std::nothrow) MemoryBuffer(width, height, SystemSettings::PCD());
    QX_MemAssert(buffer != nullptr, 0, buffer);
    return buffer;
}
