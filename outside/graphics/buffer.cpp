/*
 * Keeps the pixels of the display buffers, copies them between buffers and presents the primary
 * one. An ordinary blit goes through BlitOnto, which settles rectangles, palette and colour key
 * before BlitPixels runs. A primary blit takes a picture from Shown, copies the pixels into a
 * frame shared by the whole program, and sends that to the display and then to the hook. The list
 * of live buffers, the shared frame and its picture outlive any single buffer. A DirectDraw
 * surface can be laid over a primary buffer's pixels on demand.
 */
#include "outside/graphics/buffer.h"

#include <algorithm>

#include "outside/corekit/corekit.h"
#include "outside/graphics/blit.h"
#include "platform/ddraw.h"
#include "platform/devices.h"

namespace {

// Every live buffer, so that deleting one never leaves another aimed at it.
std::vector<Buffer*>& LiveBuffers() {
    // Allocated once and not freed, so a buffer destroyed during program exit still finds the
    // list.
    static auto* buffers = new std::vector<Buffer*>;
    return *buffers;
}

// The screen: the frame presented last, and the same as the display got it.
Frame& Screen() {
    static auto* frame = new Frame;
    return *frame;
}
// After a present, its pixels pointer aims into Screen().pixels, so the two must be updated
// together.
platform::Picture& ScreenPicture() {
    static auto* picture = new platform::Picture;
    return *picture;
}

PrimaryBuffer::PresentHook presentHook = nullptr;
void* presentHookUser = nullptr;
// Counts PrimaryBuffer::Blit only; a mode 1 blit refreshes the display without raising it or
// calling the hook.
unsigned presents = 0;

// The layout comes from b even when data belongs to other memory, which must therefore have the
// same size and depth.
graphics::PixelRows RowsOf(uint8_t* data, const Buffer& b) { return {data, b.Width(), b.Height(), b.BytesPerPixel()}; }

BufferRect Whole(const Buffer& b) { return {0, 0, b.Width(), b.Height()}; }

// The frame's colours are the ones the display got.
void TakeColours(Frame& f, const platform::Picture& front) {
    // Frames at 16 bits get cleared entries, so colours of an earlier 8-bit frame don't linger.
    for (int i = 0; i < Palette::kMaxEntries; ++i) {
        const PALETTEENTRY& e = front.palette[i];
        f.palette[i] = f.bits == 8 ? PaletteEntry{e.peRed, e.peGreen, e.peBlue, 0} : PaletteEntry{};
    }
}

}  // namespace

// ---- every buffer -------------------------------------------------------------

Buffer::Buffer(int width, int height, int bits, const char* kind) {
    // Registered before the checks, so a refused buffer is listed too and can be a target that
    // needs detaching later.
    LiveBuffers().push_back(this);
    if ((bits != 8 && bits != 16) || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        debug("ERROR: %s of %dx%d at %d bits refused; the buffer is empty", kind, width, height, bits);
        return;
    }
    width_ = width;
    height_ = height;
    bytes_ = bits / 8;
    format_ = bits == 16 ? DisplayFormat16() : kFormatIndexed;
    // The cast makes the product size_t; the largest buffer, 8192 x 8192 at 2 bytes, takes
    // 134,217,728 bytes.
    pixels_.assign(static_cast<size_t>(width) * height * bytes_, 0);
}

Buffer::~Buffer() {
    auto& live = LiveBuffers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (Buffer* other : live)
        if (other->target_ == this) other->target_ = nullptr;
}

void* Buffer::GetMemoryPtr(bool, bool) { return pixels_.empty() ? nullptr : pixels_.data(); }

void Buffer::Finish() {}

void Buffer::SetXColor(int key, bool isIndex) {
    key_ = key < 0 ? -1 : key;
    keyIsIndex_ = isIndex;
}

// Uses the source rectangle, not the destination one; FillPixels clips it, and an empty buffer has
// nothing left to fill.
void Buffer::Clear(uint32_t pixel) {
    graphics::FillPixels(RowsOf(Pixels(), *this), src_.IsZero() ? Whole(*this) : src_, pixel);
}

void Buffer::Blit() {
    if (!target_) {
        debug("ERROR: Buffer::Blit without a target");
        return;
    }
    if (target_ == this) {
        debug("ERROR: Buffer::Blit onto itself");
        return;
    }
    BlitOnto(target_->Pixels(), *target_);
    // Mode 1 also draws on the screen, when the target is what it shows,
    // and the display shows it at once.
    Frame& screen = Screen();
    // BlitOnto lays out memory by the target's size and depth, so the frame must match both.
    // Before the first present the frame's bits are 0, which matches no buffer.
    if (blitMode == 1 && dynamic_cast<PrimaryBuffer*>(target_) && screen.width == target_->width_ &&
        screen.height == target_->height_ && screen.bits == target_->Bits()) {
        BlitOnto(screen.pixels.data(), *target_);
        // With the target's colours of now: a palette set on the screen
        // shows at once.
        platform::Picture& front = ScreenPicture();
        // Only the colours are taken from this picture. Its pixels pointer aims at the target's
        // own memory, while front must go on showing the frame's copy.
        const platform::Picture now = target_->Shown();
        std::copy(now.palette, now.palette + Palette::kMaxEntries, front.palette);
        TakeColours(screen, front);
        platform::devices::Present(front);
    }
}

// The picture borrows pixels_ without copying, so it is good only while this buffer lives.
// BringUpToDate comes first so that drawing done through a surface is included.
platform::Picture Buffer::Shown() const {
    BringUpToDate();
    platform::Picture p;
    p.width = width_;
    p.height = height_;
    p.bits = Bits();
    p.pitch = Pitch();
    p.pixels = pixels_.empty() ? nullptr : pixels_.data();
    if (bytes_ == 2) {
        const bool is565 = format_ == kFormat565;
        p.masks[0] = is565 ? 0xF800 : 0x7C00;
        p.masks[1] = is565 ? 0x07E0 : 0x03E0;
        p.masks[2] = 0x001F;
        return p;
    }
    // The window and the BMP writer each have a fallback of their own: both
    // get the colours here, so that they cannot differ.
    p.hasPalette = true;
    for (int i = 0; i < Palette::kMaxEntries; ++i) {
        const auto grey = static_cast<BYTE>(i);
        const PaletteEntry e = palette_ ? palette_->GetEntry(i) : PaletteEntry{grey, grey, grey, 0};
        p.palette[i] = {e.r, e.g, e.b, 0};
    }
    // greyWarned_ is tested before the scan, so the pixels aren't searched again once the warning
    // is out.
    if (!palette_ && !greyWarned_ && std::any_of(pixels_.begin(), pixels_.end(), [](uint8_t v) { return v != 0; })) {
        greyWarned_ = true;
        debug("WARNING: graphics: an 8-bit buffer of %dx%d without a palette is shown in shades of grey", width_,
              height_);
    }
    return p;
}

// Draws into memory, while target supplies the size, format and palette. The two differ for a mode
// 1 blit, where memory is the frame on show.
void Buffer::BlitOnto(uint8_t* memory, const Buffer& target) {
    if (pixels_.empty() || target.pixels_.empty()) return;
    BufferRect s = src_.IsZero() ? Whole(*this) : src_;
    BufferRect d = dest_;
    // Without a destination rectangle the copy is unscaled: source (10, 20, 42, 36) at x_ = 5, y_
    // = 7 lands on (5, 7, 37, 23).
    if (d.IsZero()) d = {x_, y_, x_ + (s.right - s.left), y_ + (s.bottom - s.top)};

    // Across depths the pixels convert through a palette: 8 onto 16 bits
    // prefers the source's, 16 onto 8 the target's.
    const Palette* palette = nullptr;
    if (bytes_ != target.bytes_) {
        const Palette* first = bytes_ == 1 ? palette_ : target.palette_;
        // When the preferred side has no palette, the other side's is used; the blit is given up
        // only if both lack one.
        palette = first ? first : bytes_ == 1 ? target.palette_ : palette_;
        if (!palette) {
            if (!warned_)
                debug("ERROR: %d-bit buffer blitted onto %d bits without a palette; nothing drawn", Bits(),
                      target.Bits());
            warned_ = true;
            return;
        }
    }
    graphics::BlitColors c;
    // Lives on the stack, which is enough because BlitPixels finishes with it before returning.
    uint8_t skip[256];
    if (bytes_ == 2) {
        // A larger key can match no 16-bit pixel and is dropped. BlitPixels narrows the key to 16
        // bits, so 0x10000 would otherwise turn into 0 and hide pixels of value 0.
        if (key_ <= 0xFFFF) c.key16 = key_;
        c.nearest = palette;
        c.format16 = format_;
    } else {
        if (palette) c.colors = palette->ColorData(target.format_);
        if (key_ >= 0) {
            bool any = false;
            for (int i = 0; i < 256; ++i) {
                // With a colour key such as 0xF81F, each index whose converted colour equals it is
                // skipped, perhaps several. Between 8-bit buffers c.colors is null, so the key is
                // compared as an index.
                bool keyed = c.colors && !keyIsIndex_ ? c.colors[i] == key_ : i == key_;
                skip[i] = keyed;
                any = any || keyed;
            }
            // A key that matches no index leaves skip null, and BlitPixels takes its plain loop.
            if (any) c.skip = skip;
        }
    }
    graphics::BlitPixels(RowsOf(pixels_.data(), *this), s, RowsOf(memory, target), d, c);
}

// Call it once per decoded image: a second call would read the bytes of finished pixels as
// indices.
void Buffer::Promote8To16(bool) {
    if (bytes_ != 2 || pixels_.empty()) return;
    if (!palette_) {
        debug("ERROR: Buffer::Promote8To16 without a palette");
        return;
    }
    const uint16_t* colors = palette_->ColorData(format_);
    auto* out = reinterpret_cast<uint16_t*>(pixels_.data());
    // Back to front: pixel i (bytes 2i, 2i+1) never overwrites index j > i.
    for (size_t i = static_cast<size_t>(width_) * height_; i-- > 0;) out[i] = colors[pixels_[i]];
}

// ---- primary buffer -------------------------------------------------------------

PrimaryBuffer::PrimaryBuffer(int width, int height, int bits, bool, bool)
    : Buffer(width, height, bits, "PrimaryBuffer") {
    lastPrimary = this;
}

// The surface lies over pixels_, which the base destructor frees afterwards, so it has to be
// released here.
PrimaryBuffer::~PrimaryBuffer() {
    if (ddPalette_) ddPalette_->Release();
    if (surface_) surface_->Release();
    if (directDraw_) directDraw_->Release();
    if (lastPrimary != this) return;
    lastPrimary = nullptr;
    // The list is in order of creation, so the last match is the newest. This buffer is still
    // listed until ~Buffer runs and must be passed over.
    for (Buffer* other : LiveBuffers())
        if (auto* primary = dynamic_cast<PrimaryBuffer*>(other); primary && primary != this) lastPrimary = primary;
}

void PrimaryBuffer::Blit() {
    Frame& f = Screen();
    platform::Picture& front = ScreenPicture();
    // Shown reads back surface drawing into the pixels, so it must run before they are copied
    // below.
    front = Shown();
    f.width = Width();
    f.height = Height();
    f.bits = Bits();
    f.format = Format();
    f.pixels.assign(Pixels(), Pixels() + static_cast<size_t>(Pitch()) * Height());
    // Set after assign, which may move the frame's storage; the display then reads the copy, and
    // later drawing in this buffer stays unseen until the next present.
    front.pixels = f.pixels.data();
    TakeColours(f, front);
    f.number = ++presents;
    if (f.bits == 8) SyncDirectDrawPalette(front.palette);
    platform::devices::Present(front);
    if (presentHook) presentHook(f, presentHookUser);
}

// The lock is taken for its effect alone: it waits for the surface and has its drawing put into
// the shared memory. If it fails, the pixels are used as they are.
void PrimaryBuffer::BringUpToDate() const {
    if (!surface_) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (surface_->Lock(nullptr, &desc, DDLOCK_READONLY | DDLOCK_WAIT, nullptr) == DD_OK) surface_->Unlock(nullptr);
}

IDirectDraw* PrimaryBuffer::DirectDraw() { return MakeSurface() ? directDraw_ : nullptr; }

IDirectDrawSurface* PrimaryBuffer::Surface() { return MakeSurface() ? surface_ : nullptr; }

// Does its work once. After a failure surface_ stays null, so the next call tries again and reuses
// a DirectDraw object already made.
bool PrimaryBuffer::MakeSurface() {
    if (surface_) return true;
    if (Width() == 0) return false;
    if (!directDraw_ && DirectDrawCreate(nullptr, &directDraw_, nullptr) != DD_OK) {
        debug("ERROR: PrimaryBuffer: DirectDraw refused an object for the screen buffer");
        directDraw_ = nullptr;
        return false;
    }
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = static_cast<DWORD>(Bits());
    if (Bits() == 8) {
        format.dwFlags |= DDPF_PALETTEINDEXED8;
    } else {
        bool is565 = Format() == kFormat565;
        format.dwRBitMask = is565 ? 0xF800 : 0x7C00;
        format.dwGBitMask = is565 ? 0x07E0 : 0x03E0;
        format.dwBBitMask = 0x001F;
    }
    DWORD caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE;
    // The surface uses the buffer's own memory, so pixels_ must not be reallocated while surface_
    // exists.
    if (platform::CreateSurfaceOver(directDraw_, Pixels(), Width(), Height(), Pitch(), format, caps, &surface_) !=
        DD_OK) {
        debug("ERROR: PrimaryBuffer: DirectDraw refused a surface over the screen buffer");
        surface_ = nullptr;
        return false;
    }
    if (Bits() == 8) {
        // The palette starts zeroed and gets the real colours from the sync below. If it can't be
        // made, the surface is still handed out and later syncs do nothing.
        PALETTEENTRY entries[256] = {};
        if (directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256, entries, &ddPalette_,
                                       nullptr) == DD_OK)
            surface_->SetPalette(ddPalette_);
        else
            ddPalette_ = nullptr;
        SyncDirectDrawPalette(Shown().palette);
    }
    return true;
}

void PrimaryBuffer::SyncDirectDrawPalette(const PALETTEENTRY* shown) {
    if (ddPalette_) ddPalette_->SetEntries(0, 0, 256, shown);
}

// Refers to the shared frame, whose contents change with the next present or mode 1 blit; copy it
// to keep it.
const Frame& PrimaryBuffer::LastFrame() { return Screen(); }

void PrimaryBuffer::SetPresentHook(PresentHook hook, void* user) {
    presentHook = hook;
    presentHookUser = user;
}

// ---- memory and shadow buffers -------------------------------------------------------

MemoryBuffer::MemoryBuffer(int width, int height, int bits) : Buffer(width, height, bits, "MemoryBuffer") {}

MemoryBuffer::MemoryBuffer(int width, int height, int bits, const char* kind) : Buffer(width, height, bits, kind) {}

MemoryBuffer::~MemoryBuffer() = default;

namespace {
// Only a request for 8 bits is raised, and only over a 16-bit primary; 16 stays 16 over an 8-bit
// one. The depth is settled at construction, so a later primary doesn't change it.
int ShadowBits(int bits) { return bits == 8 && Buffer::lastPrimary && Buffer::lastPrimary->Bits() == 16 ? 16 : bits; }
}  // namespace

ShadowBuffer::ShadowBuffer(int width, int height, bool, int, int bits)
    : MemoryBuffer(width, height, ShadowBits(bits), "ShadowBuffer") {}
