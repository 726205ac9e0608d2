// The Direct3D 5 objects: the Direct3D interface of a DirectDraw object, its
// devices, viewports, materials and the texture face of texture surfaces.
// States are kept per device and logged; drawing goes to d3dgl.cpp.
#include "platform/d3d.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "outside/corekit/corekit.h"
#include "platform/d3dface.h"
#include "platform/d3dgl.h"

// Our own identifiers, like DirectDraw's.
const GUID IID_IDirect3D2 = {0x56455844, 0x0101, 0x0000, {0x80, 0, 0, 0, 0x44, 0x33, 0x44, 0x02}};
const GUID IID_IDirect3DTexture2 = {0x56455844, 0x0111, 0x0000, {0x80, 0, 0, 0, 0x44, 0x33, 0x54, 0x02}};
const GUID IID_IDirect3DHALDevice = {0x56455844, 0x0121, 0x0000, {0x80, 0, 0, 0, 0x44, 0x33, 0x48, 0x01}};
const GUID IID_IDirect3DRGBDevice = {0x56455844, 0x0122, 0x0000, {0x80, 0, 0, 0, 0x44, 0x33, 0x52, 0x01}};
const GUID IID_IDirect3DMMXDevice = {0x56455844, 0x0123, 0x0000, {0x80, 0, 0, 0, 0x44, 0x33, 0x4D, 0x01}};
const GUID IID_IDirect3DRampDevice = {0x56455844, 0x0124, 0x0000, {0x80, 0, 0, 0, 0x44, 0x33, 0x50, 0x01}};

namespace {

// Settings and tallies that all Direct3D objects of the process share. Devices read `config` at
// the time of each call, so a changed configuration reaches existing devices too, for example in
// GetCaps.
struct State {
    platform::Direct3DConfig config = platform::DefaultDirect3DConfig();
    // Grows with each successful SetRenderState on any device until it is cleared or reset.
    std::vector<platform::RenderStateChange> log;
    unsigned triangles = 0;
    // Copied into a device's states when the device is constructed; changing it leaves existing
    // devices as they are.
    DWORD cull = D3DCULL_CCW;
    // Starts at 1 because 0 means "no handle yet" in Material and Texture. Both draw from this one
    // counter, so a material and a texture never carry the same number.
    DWORD nextHandle = 1;
};

// The state is allocated on first use and never freed, so objects released while the program exits
// can still reach it.
State& S() {
    static auto* state = new State;
    return *state;
}

using platform::d3dface::Enter;

// Rejects a null record or one whose dwSize the caller didn't set to exactly this structure's
// size. Methods call it before they read or fill a caller's record.
template <class T>
bool Sized(const T* record) {
    return record && record->dwSize == sizeof(T);
}

// The one tally type that every Counted class passes on, so a single number covers interfaces,
// devices, viewports, materials and textures together.
struct Direct3DTally {
    static int alive;
};
int Direct3DTally::alive = 0;

// Objects answer their own interface and IUnknown.
template <class Interface>
class Counted : public platform::CountedObject<Interface, Direct3DTally> {
protected:
    // Settles QueryInterface for the derived classes: IUnknown and `own` yield this object, and
    // any other identifier hands a null to the base class. A class that passes IID_IUnknown as
    // `own` therefore answers to nothing else.
    HRESULT Answer(REFIID riid, const GUID& own, void** object) {
        bool ours = riid == IID_IUnknown || riid == own;
        if (!object) return DDERR_INVALIDPARAMS;
        return platform::CountedObject<Interface, Direct3DTally>::Answer(object, ours ? static_cast<Interface*>(this) : nullptr);
    }
};

class Device;

// Handles of materials and textures, shared by every device: a handle
// names one object until it goes.
class Material;
class Texture;
// Maps handles to live materials without holding references; the destructor of Material takes its
// entry out. Like S(), the map is never freed, so that destructor can run late in the program's
// exit.
std::map<DWORD, Material*>& Materials() {
    static auto* m = new std::map<DWORD, Material*>;
    return *m;
}
// The same arrangement for textures: a lookup that fails means the texture has gone or the number
// was never a texture's handle.
std::map<DWORD, Texture*>& Textures() {
    static auto* m = new std::map<DWORD, Texture*>;
    return *m;
}

// A material is a stored description plus a handle. Viewports refer to it by handle alone, so it
// can be released while a viewport still names it as background.
class Material final : public Counted<IDirect3DMaterial2> {
public:
    ~Material() override {
        // Without this the map would keep a pointer to a destroyed object, and the next Clear
        // using the handle would read it.
        if (handle_) Materials().erase(handle_);
    }
    HRESULT QueryInterface(REFIID riid, void** object) override { return Answer(riid, IID_IUnknown, object); }
    HRESULT SetMaterial(D3DMATERIAL* material) override {
        if (HRESULT hr = Enter("SetMaterial"); hr != DD_OK) return hr;
        if (!Sized(material)) return DDERR_INVALIDPARAMS;
        material_ = *material;
        return DD_OK;
    }
    HRESULT GetMaterial(D3DMATERIAL* material) override {
        if (HRESULT hr = Enter("GetMaterial"); hr != DD_OK) return hr;
        if (!Sized(material)) return DDERR_INVALIDPARAMS;
        *material = material_;
        return DD_OK;
    }
    // Gives out the handle on the first request and the same one afterwards. The device must be
    // non-null but plays no other part, since handles are valid for every device.
    HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DMATERIALHANDLE* handle) override {
        if (HRESULT hr = Enter("GetMaterialHandle"); hr != DD_OK) return hr;
        if (!device || !handle) return DDERR_INVALIDPARAMS;
        if (!handle_) {
            handle_ = S().nextHandle++;
            Materials()[handle_] = this;
        }
        *handle = handle_;
        return DD_OK;
    }
    const D3DMATERIAL& Description() const { return material_; }

private:
    D3DMATERIAL material_{sizeof(D3DMATERIAL), {}, {}, {}, {}, 0, 0, 0};
    DWORD handle_ = 0;
};

// The texture face of a DirectDraw surface. It owns no pixels: it keeps a reference to the
// surface, and drawing and loading work on that surface's memory.
class Texture final : public Counted<IDirect3DTexture2> {
public:
    explicit Texture(IDirectDrawSurface* surface) : surface_(surface) { surface_->AddRef(); }
    ~Texture() override {
        // Once the entry is gone, a device whose texture state still holds this handle draws
        // untextured instead of following a dead pointer.
        if (handle_) Textures().erase(handle_);
        surface_->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // The surface interfaces are answered by the surface itself, so a caller can go from the
        // texture back to the surface it came from.
        if (riid == IID_IDirectDrawSurface || riid == IID_IDirectDrawSurface2) return surface_->QueryInterface(riid, object);
        return Answer(riid, IID_IDirect3DTexture2, object);
    }
    HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DTEXTUREHANDLE* handle) override {
        if (HRESULT hr = Enter("GetTextureHandle"); hr != DD_OK) return hr;
        if (!device || !handle) return DDERR_INVALIDPARAMS;
        if (!handle_) {
            handle_ = S().nextHandle++;
            Textures()[handle_] = this;
        }
        *handle = handle_;
        return DD_OK;
    }
    // Copies another texture's pixels, then its palette and source colour key if it has them. Bit
    // depth, format flags and size must match, as nothing is converted or scaled.
    HRESULT Load(LPDIRECT3DTEXTURE2 source) override {
        if (HRESULT hr = Enter("Load"); hr != DD_OK) return hr;
        // The cast relies on the source being a Texture created here; a null pointer stays null
        // and is refused on the next line.
        auto* from = static_cast<Texture*>(source);
        if (!from) return DDERR_INVALIDPARAMS;
        platform::SurfaceMemory src, dst;
        platform::SurfaceMemoryOf(from->surface_, src);
        platform::SurfaceMemoryOf(surface_, dst);
        if (src.format.dwRGBBitCount != dst.format.dwRGBBitCount || src.format.dwFlags != dst.format.dwFlags)
            return DDERR_INVALIDPIXELFORMAT;
        if (src.width != dst.width || src.height != dst.height) return DDERR_INVALIDPARAMS;
        // Through a lock, as a driver would: the drawing side sees the write.
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        if (HRESULT hr = surface_->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr); hr != DD_OK) return hr;
        // Bytes of pixels in a row, without padding: 64 pixels at 16 bits give 128. The two
        // surfaces may have different pitches, so the copy goes row by row, stepping each side by
        // its own pitch.
        size_t row = static_cast<size_t>(src.width) * (src.format.dwRGBBitCount / 8);
        for (int y = 0; y < src.height; ++y)
            std::copy_n(src.bits + static_cast<size_t>(y) * src.pitch, row,
                        static_cast<BYTE*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch);
        surface_->Unlock(nullptr);
        // A source without a palette leaves the destination's palette as it was.
        if (src.palette) {
            IDirectDrawPalette* palette = nullptr;
            if (from->surface_->GetPalette(&palette) == DD_OK) {
                surface_->SetPalette(palette);
                // GetPalette hands out a reference of its own, which is given back here once
                // SetPalette has been called.
                palette->Release();
            }
        }
        if (src.keyed) {
            DDCOLORKEY key = src.key;
            surface_->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &key);
        }
        return DD_OK;
    }
    IDirectDrawSurface* Surface() const { return surface_; }

private:
    IDirectDrawSurface* surface_;
    DWORD handle_ = 0;
};

// A viewport is a rectangle and a background material. It does no clearing until a device has
// taken it through AddViewport, because Clear finds its target through that device.
class Viewport final : public Counted<IDirect3DViewport2> {
public:
    ~Viewport() override;
    HRESULT QueryInterface(REFIID riid, void** object) override { return Answer(riid, IID_IUnknown, object); }
    HRESULT SetViewport2(D3DVIEWPORT2* viewport) override {
        if (HRESULT hr = Enter("SetViewport2"); hr != DD_OK) return hr;
        // An empty rectangle is refused and the previous viewport stays. The position isn't
        // checked here, because Area cuts the rectangle to the target whenever it is used.
        if (!Sized(viewport) || viewport->dwWidth == 0 || viewport->dwHeight == 0) return DDERR_INVALIDPARAMS;
        viewport_ = *viewport;
        set_ = true;
        return DD_OK;
    }
    HRESULT GetViewport2(D3DVIEWPORT2* viewport) override {
        if (HRESULT hr = Enter("GetViewport2"); hr != DD_OK) return hr;
        if (!Sized(viewport)) return DDERR_INVALIDPARAMS;
        *viewport = viewport_;
        return DD_OK;
    }
    // Accepts only the handle of a living material. What is kept is the handle and not a pointer,
    // so Clear looks it up again and fails cleanly if the material has gone since.
    HRESULT SetBackground(D3DMATERIALHANDLE material) override {
        if (HRESULT hr = Enter("SetBackground"); hr != DD_OK) return hr;
        if (!Materials().count(material)) return DDERR_INVALIDPARAMS;
        background_ = material;
        return DD_OK;
    }
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags) override;

    // The rectangle it covers, within a target of the size given.
    RECT Area(int width, int height) const {
        // Before the first SetViewport2 the stored width and height are 0, which would give an
        // empty area; the whole target is used instead.
        if (!set_) return {0, 0, width, height};
        // On a target 640 wide, a viewport at x 600 with width 100 ends at 640 and not at 700.
        LONG right = static_cast<LONG>(std::min<DWORD>(viewport_.dwX + viewport_.dwWidth, static_cast<DWORD>(width)));
        LONG bottom = static_cast<LONG>(std::min<DWORD>(viewport_.dwY + viewport_.dwHeight, static_cast<DWORD>(height)));
        // Left and top are held to the right and bottom just found, so a viewport wholly outside
        // becomes empty and not inverted: at x 700 on a 640 wide target both edges are 640.
        return {static_cast<LONG>(std::min<DWORD>(viewport_.dwX, static_cast<DWORD>(right))),
                static_cast<LONG>(std::min<DWORD>(viewport_.dwY, static_cast<DWORD>(bottom))), right, bottom};
    }
    Device* device = nullptr;  // the device it was added to, not held

private:
    D3DVIEWPORT2 viewport_{sizeof(D3DVIEWPORT2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    bool set_ = false;
    // 0 is never handed out as a handle, so Clear fails until SetBackground has succeeded.
    D3DMATERIALHANDLE background_ = 0;
};

// Turns a colour part into an integer from 0 to `top`. Values outside 0 to 1 are clamped first,
// and halves round up: 0.5 with top 31 is 15.5 and gives 16.
DWORD RoundChannel(float value, int top) {
    float v = std::clamp(value, 0.0f, 1.0f);
    return static_cast<DWORD>(std::lround(v * static_cast<float>(top)));
}

// A device gathers render states, viewports and a target, and hands them over as one DrawState at
// each draw. It holds references to its target and to its added viewports.
class Device final : public Counted<IDirect3DDevice2> {
public:
    Device(bool hal, IDirectDrawSurface* target) : hal_(hal), target_(target) {
        target_->AddRef();
        // These starting values are written straight into the array, so they don't appear in the
        // render state log. States not named here start at 0.
        states_[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
        states_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
        states_[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
        states_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
        states_[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
        states_[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
        states_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
        states_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
        states_[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
        states_[D3DRENDERSTATE_CULLMODE] = S().cull;
        // Three past NEVER is less-or-equal in Direct3D's order of comparisons.
        states_[D3DRENDERSTATE_ZFUNC] = D3DCMP_NEVER + 3;
    }
    ~Device() override {
        for (Viewport* v : viewports_) {
            // A viewport may outlive the device if the caller still holds it. With the back
            // pointer cleared, its Clear returns an error and another device can add it.
            v->device = nullptr;
            v->Release();
        }
        target_->Release();
    }
    HRESULT QueryInterface(REFIID riid, void** object) override { return Answer(riid, IID_IUnknown, object); }

    // Fills both records but puts the configured capabilities in just one: the hardware record for
    // a HAL device, the emulation record for the others. The other record is zero apart from its
    // size.
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) override {
        if (HRESULT hr = Enter("GetCaps"); hr != DD_OK) return hr;
        if (!Sized(hardware) || !Sized(emulation)) return DDERR_INVALIDPARAMS;
        D3DDEVICEDESC caps = S().config.halCaps;
        caps.dwSize = sizeof caps;
        D3DDEVICEDESC none{};
        none.dwSize = sizeof none;
        *hardware = hal_ ? caps : none;
        *emulation = hal_ ? none : caps;
        return DD_OK;
    }
    HRESULT AddViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        if (HRESULT hr = Enter("AddViewport"); hr != DD_OK) return hr;
        auto* v = static_cast<Viewport*>(viewport);
        // A viewport belongs to one device at a time; adding it again, even to the same device, is
        // refused until DeleteViewport detaches it.
        if (!v || v->device) return DDERR_INVALIDPARAMS;
        v->AddRef();
        v->device = this;
        viewports_.push_back(v);
        return DD_OK;
    }
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        if (HRESULT hr = Enter("DeleteViewport"); hr != DD_OK) return hr;
        auto it = std::find(viewports_.begin(), viewports_.end(), static_cast<Viewport*>(viewport));
        if (it == viewports_.end()) return DDERR_INVALIDPARAMS;
        // `current_` holds no reference of its own, so it has to be dropped before the Release,
        // which may destroy the viewport.
        if (current_ == *it) current_ = nullptr;
        (*it)->device = nullptr;
        (*it)->Release();
        viewports_.erase(it);
        return DD_OK;
    }
    HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        if (HRESULT hr = Enter("SetCurrentViewport"); hr != DD_OK) return hr;
        auto* v = static_cast<Viewport*>(viewport);
        // Only a viewport already added to this device can be current; the list's reference is
        // what keeps `current_` alive.
        if (!v || v->device != this) return DDERR_INVALIDPARAMS;
        current_ = v;
        return DD_OK;
    }
    // Offers the configured formats in their order. Each description carries just the texture
    // capability and the pixel format, and the walk ends early when the callback returns
    // D3DENUMRET_CANCEL.
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) override {
        if (HRESULT hr = Enter("EnumTextureFormats"); hr != DD_OK) return hr;
        if (!callback) return DDERR_INVALIDPARAMS;
        std::vector<DDPIXELFORMAT> formats = S().config.textureFormats;  // the callback may change it
        for (const DDPIXELFORMAT& f : formats) {
            DDSURFACEDESC d{};
            d.dwSize = sizeof d;
            d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
            d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
            d.ddpfPixelFormat = f;
            if (callback(&d, context) == D3DENUMRET_CANCEL) break;
        }
        return DD_OK;
    }
    HRESULT BeginScene() override {
        if (HRESULT hr = Enter("BeginScene"); hr != DD_OK) return hr;
        // Scenes don't nest: a second BeginScene without an EndScene between them fails and leaves
        // the first scene open.
        if (inScene_) return DDERR_GENERIC;
        inScene_ = true;
        return DD_OK;
    }
    HRESULT EndScene() override {
        if (HRESULT hr = Enter("EndScene"); hr != DD_OK) return hr;
        if (!inScene_) return DDERR_GENERIC;
        inScene_ = false;
        return DD_OK;
    }
    HRESULT SetTransform(DWORD state, D3DMATRIX* matrix) override {
        if (HRESULT hr = Enter("SetTransform"); hr != DD_OK) return hr;
        if (!matrix || state < D3DTRANSFORMSTATE_WORLD || state > D3DTRANSFORMSTATE_PROJECTION)
            return DDERR_INVALIDPARAMS;
        // Transform states count from 1, so world, view and projection land in slots 0, 1 and 2.
        // The range check above keeps the index inside the array.
        transforms_[state - 1] = *matrix;
        return DD_OK;
    }
    HRESULT SetRenderState(DWORD state, DWORD value) override {
        if (HRESULT hr = Enter("SetRenderState"); hr != DD_OK) return hr;
        if (state == 0 || state >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
        // Logged even when the value is the one already set, so the log shows calls and not
        // changes. Refused states are not logged.
        S().log.push_back({state, value});
        states_[state] = value;
        return DD_OK;
    }
    HRESULT GetRenderState(DWORD state, LPDWORD value) override {
        if (HRESULT hr = Enter("GetRenderState"); hr != DD_OK) return hr;
        if (state == 0 || state >= D3DRENDERSTATE_COUNT || !value) return DDERR_INVALIDPARAMS;
        *value = states_[state];
        return DD_OK;
    }
    HRESULT SetLightState(DWORD state, DWORD value) override {
        if (HRESULT hr = Enter("SetLightState"); hr != DD_OK) return hr;
        if (state != D3DLIGHTSTATE_MATERIAL) return DDERR_INVALIDPARAMS;
        lightMaterial_ = value;
        return DD_OK;
    }
    HRESULT DrawPrimitive(DWORD type, DWORD vertexType, LPVOID vertices, DWORD count, DWORD) override {
        if (HRESULT hr = Enter("DrawPrimitive"); hr != DD_OK) return hr;
        if (HRESULT hr = Check(type, vertexType, vertices, count); hr != DD_OK) return hr;
        // Without indices the vertices are taken in order, so the element count equals the vertex
        // count.
        return Draw(type, static_cast<const D3DTLVERTEX*>(vertices), count, nullptr, count);
    }
    HRESULT DrawIndexedPrimitive(DWORD type, DWORD vertexType, LPVOID vertices, DWORD vertexCount, WORD* indices,
                                 DWORD indexCount, DWORD) override {
        if (HRESULT hr = Enter("DrawIndexedPrimitive"); hr != DD_OK) return hr;
        if (HRESULT hr = Check(type, vertexType, vertices, vertexCount); hr != DD_OK) return hr;
        if (!indices && indexCount) return DDERR_INVALIDPARAMS;
        // All indices are checked before anything is drawn, so one bad index refuses the whole
        // call and the drawing side never reads past the vertices. With 4 vertices, index 3 passes
        // and 4 fails.
        for (DWORD i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount) return DDERR_INVALIDPARAMS;
        return Draw(type, static_cast<const D3DTLVERTEX*>(vertices), vertexCount, indices, indexCount);
    }
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE surface, DWORD) override {
        if (HRESULT hr = Enter("SetRenderTarget"); hr != DD_OK) return hr;
        if (!UsableTarget(surface)) return DDERR_INVALIDPIXELFORMAT;
        // The new target is referenced before the old one is released; if both are the same
        // surface, the other order could destroy it in between.
        surface->AddRef();
        target_->Release();
        target_ = surface;
        return DD_OK;
    }

    // A target must have memory that can be reached and be 16-bit RGB without a palette.
    // CreateDevice and SetRenderTarget both ask this, and Clear depends on it when it writes WORD
    // pixels.
    static bool UsableTarget(IDirectDrawSurface* surface) {
        platform::SurfaceMemory m;
        return platform::SurfaceMemoryOf(surface, m) && m.format.dwRGBBitCount == 16 &&
               !(m.format.dwFlags & DDPF_PALETTEINDEXED8) && (m.format.dwFlags & DDPF_RGB);
    }
    IDirectDrawSurface* Target() const { return target_; }
    Viewport* Current() const { return current_; }
    DWORD LightMaterial() const { return lightMaterial_; }

private:
    // The checks both draw calls share: ready transformed and lit vertices only, triangle types
    // only, and at most 65535 vertices. Points and lines give DDERR_UNSUPPORTED.
    HRESULT Check(DWORD type, DWORD vertexType, LPVOID vertices, DWORD count) const {
        if (vertexType != D3DVT_TLVERTEX || !vertices) return DDERR_INVALIDPARAMS;
        if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLEFAN && type != D3DPT_TRIANGLESTRIP)
            return DDERR_UNSUPPORTED;
        if (count > 0xFFFF) return DDERR_INVALIDPARAMS;
        return DD_OK;
    }

    HRESULT Draw(DWORD type, const D3DTLVERTEX* vertices, DWORD vertexCount, const WORD* indices, DWORD count) {
        // Drawing outside a scene is drawn all the same; it is counted.
        if (!inScene_) Enter("DrawOutsideScene");
        // A list uses three elements a triangle, a strip or fan one more each after the first two:
        // 7 elements make 2 triangles as a list and 5 as a strip. The test for 3 keeps the
        // unsigned subtraction from wrapping.
        DWORD triangles = type == D3DPT_TRIANGLELIST ? count / 3 : count >= 3 ? count - 2 : 0;
        if (triangles == 0) return DD_OK;
        // Counts what was submitted, including triangles that culling or the scissor may later
        // remove.
        S().triangles += triangles;
        platform::SurfaceMemory m;
        platform::SurfaceMemoryOf(target_, m);
        platform::d3dgl::DrawState st;
        st.target = target_;
        // With no current viewport, drawing may cover the whole target.
        st.scissor = current_ ? current_->Area(m.width, m.height) : RECT{0, 0, m.width, m.height};
        // The texture is looked up by handle at each draw. Handle 0, or that of a texture since
        // released, isn't found and gives untextured drawing.
        auto t = Textures().find(states_[D3DRENDERSTATE_TEXTUREHANDLE]);
        st.texture = t == Textures().end() ? nullptr : t->second->Surface();
        // Anything other than flat shading is drawn as Gouraud.
        st.gouraud = states_[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
        st.wireFrame = states_[D3DRENDERSTATE_FILLMODE] == D3DFILL_WIREFRAME;
        st.perspective = states_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
        // The magnifying filter alone decides; the minifying state isn't consulted.
        st.bilinear = states_[D3DRENDERSTATE_TEXTUREMAG] == D3DFILTER_LINEAR;
        st.blend = states_[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
        st.fog = states_[D3DRENDERSTATE_FOGENABLE] != 0;
        st.colourKey = states_[D3DRENDERSTATE_COLORKEYENABLE] != 0;
        st.mapBlend = states_[D3DRENDERSTATE_TEXTUREMAPBLEND];
        st.sourceBlend = states_[D3DRENDERSTATE_SRCBLEND];
        st.destBlend = states_[D3DRENDERSTATE_DESTBLEND];
        st.cull = states_[D3DRENDERSTATE_CULLMODE];
        st.fogColour = states_[D3DRENDERSTATE_FOGCOLOR];
        platform::d3dgl::Draw(st, type, vertices, vertexCount, indices, count);
        return DD_OK;
    }

    bool hal_;
    IDirectDrawSurface* target_;
    std::vector<Viewport*> viewports_;  // held
    Viewport* current_ = nullptr;
    DWORD states_[D3DRENDERSTATE_COUNT] = {};
    D3DMATRIX transforms_[3] = {};
    DWORD lightMaterial_ = 0;
    bool inScene_ = false;
};

Viewport::~Viewport() = default;

// Fills the given rectangles, cut to the viewport's area, with the diffuse colour of the
// background material. A count of 0 succeeds without filling anything.
HRESULT Viewport::Clear(DWORD count, D3DRECT* rects, DWORD flags) {
    if (HRESULT hr = Enter("Clear"); hr != DD_OK) return hr;
    if (!device || (count && !rects) || !(flags & D3DCLEAR_TARGET)) return DDERR_INVALIDPARAMS;
    auto m = Materials().find(background_);
    if (m == Materials().end()) return DDERR_INVALIDPARAMS;
    const D3DCOLORVALUE& c = m->second->Description().diffuse;
    IDirectDrawSurface* target = device->Target();
    platform::SurfaceMemory mem;
    platform::SurfaceMemoryOf(target, mem);
    const DDPIXELFORMAT& f = mem.format;
    // The red mask tells the two 16-bit layouts apart: 0x7C00 has five bits of green, and
    // everything else is packed as 5-6-5.
    bool is555 = f.dwRBitMask == 0x7C00;
    // Red 1, green 0.5, blue 0 gives 31, 16, 0 and 0x7E00 in the first layout, and 31, 32, 0 and
    // 0xFC00 in the second.
    DWORD pixel = is555 ? RoundChannel(c.r, 31) << 10 | RoundChannel(c.g, 31) << 5 | RoundChannel(c.b, 31)
                        : RoundChannel(c.r, 31) << 11 | RoundChannel(c.g, 63) << 5 | RoundChannel(c.b, 31);
    RECT area = Area(mem.width, mem.height);
    // The memory is the truth: the fill goes there through a lock.
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (HRESULT hr = target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr); hr != DD_OK) return hr;
    for (DWORD i = 0; i < count; ++i) {
        // A rectangle from x -10 to 50 in an area starting at 0 is filled from 0 to 49, as right
        // and bottom are exclusive.
        LONG left = std::max(rects[i].x1, area.left), top = std::max(rects[i].y1, area.top);
        LONG right = std::min(rects[i].x2, area.right), bottom = std::min(rects[i].y2, area.bottom);
        for (LONG y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(d.lpSurface) + static_cast<size_t>(y) * d.lPitch);
            // Where the rectangle misses the area, `right` can be less than `left`; raising the
            // end to `left` makes the fill empty instead of running backwards.
            std::fill(row + std::max<LONG>(left, 0), row + std::max(right, left), static_cast<WORD>(pixel));
        }
    }
    target->Unlock(nullptr);
    return DD_OK;
}

// The Direct3D face of a DirectDraw object, which it keeps alive by a reference. Asked for a
// DirectDraw interface, it passes the question back to that owner.
class Direct3D final : public Counted<IDirect3D2> {
public:
    explicit Direct3D(IDirectDraw* owner) : owner_(owner) { owner_->AddRef(); }
    ~Direct3D() override { owner_->Release(); }
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IDirectDraw || riid == IID_IDirectDraw2) return owner_->QueryInterface(riid, object);
        return Answer(riid, IID_IDirect3D2, object);
    }
    HRESULT CreateDevice(REFCLSID type, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* device) override {
        if (HRESULT hr = Enter("CreateDevice"); hr != DD_OK) return hr;
        if (!device || !surface) return DDERR_INVALIDPARAMS;
        *device = nullptr;
        const platform::Direct3DConfig& c = S().config;
        bool hal = type == IID_IDirect3DHALDevice;
        // The configuration decides which device types exist, so the same request can succeed or
        // fail depending on SetDirect3DConfig.
        bool offered = (hal && c.hal) || (type == IID_IDirect3DRGBDevice && c.rgb) || (type == IID_IDirect3DMMXDevice && c.mmx);
        if (!offered) return DDERR_UNSUPPORTED;  // the ramp device among them
        if (!Device::UsableTarget(surface)) return DDERR_INVALIDPIXELFORMAT;
        platform::SurfaceMemory m;
        platform::SurfaceMemoryOf(surface, m);
        // Only a HAL device needs a surface created with the 3D device capability; the RGB and MMX
        // devices take any usable target.
        if (hal && !(m.caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
        if (!c.drawing) {
            debug("ERROR: Direct3D: no OpenGL drawing: EGL switched off");
            return DDERR_NODIRECTDRAWHW;
        }
        // Asked last, so a request already refused for its type or surface never reaches the
        // OpenGL side.
        if (!platform::d3dgl::Ready()) return DDERR_NODIRECTDRAWHW;
        *device = new Device(hal, surface);
        return DD_OK;
    }
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* viewport, IUnknown* outer) override {
        if (HRESULT hr = Enter("CreateViewport"); hr != DD_OK) return hr;
        if (!viewport || outer) return DDERR_INVALIDPARAMS;
        *viewport = new Viewport;
        return DD_OK;
    }
    HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* material, IUnknown* outer) override {
        if (HRESULT hr = Enter("CreateMaterial"); hr != DD_OK) return hr;
        if (!material || outer) return DDERR_INVALIDPARAMS;
        *material = new Material;
        return DD_OK;
    }

private:
    IDirectDraw* owner_;
};

DDPIXELFORMAT Rgb16(DWORD flags, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | flags;
    f.dwRGBBitCount = 16;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

}  // namespace

namespace platform {

namespace d3dface {

// Returns null when the configuration offers no Direct3D, so the caller must be ready for that.
IUnknown* NewDirect3D(IDirectDraw* directDraw) {
    if (!S().config.offered) return nullptr;
    return static_cast<IDirect3D2*>(new Direct3D(directDraw));
}

IUnknown* NewTexture(IDirectDrawSurface* surface) { return static_cast<IDirect3DTexture2*>(new Texture(surface)); }

// These three pass the surface events on to the drawing side, so callers of d3dface need not know
// d3dgl.
void BeforeAccess(IDirectDrawSurface* surface) { d3dgl::BeforeAccess(surface); }
void Written(IDirectDrawSurface* surface) { d3dgl::Written(surface); }
void Gone(IDirectDrawSurface* surface) { d3dgl::Gone(surface); }

}  // namespace d3dface

// The three masks together cover all 16 bits, with the extra bit going to green; the two formats
// below give up colour bits for alpha.
DDPIXELFORMAT TextureFormat565() { return Rgb16(0, 0xF800, 0x07E0, 0x001F, 0); }
DDPIXELFORMAT TextureFormat1555() { return Rgb16(DDPF_ALPHAPIXELS, 0x7C00, 0x03E0, 0x001F, 0x8000); }
DDPIXELFORMAT TextureFormat4444() { return Rgb16(DDPF_ALPHAPIXELS, 0x0F00, 0x00F0, 0x000F, 0xF000); }
// The colour masks stay 0, since each byte is an index into a palette.
DDPIXELFORMAT TextureFormatIndexed8() {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.dwRGBBitCount = 8;
    return f;
}

// Builds the starting configuration, with equal capabilities for lines and triangles. It must not
// call S(): the shared state runs this function while it is itself being constructed.
Direct3DConfig DefaultDirect3DConfig() {
    Direct3DConfig c;
    D3DDEVICEDESC& d = c.halCaps;
    d.dwSize = sizeof d;
    d.dwFlags = 0x7FF;
    d.dcmColorModel = D3DCOLOR_RGB;
    for (D3DPRIMCAPS* p : {&d.dpcLineCaps, &d.dpcTriCaps}) {
        p->dwSize = sizeof *p;
        p->dwSrcBlendCaps = p->dwDestBlendCaps = 0x1FFF;
        p->dwShadeCaps = D3DPSHADECAPS_ALPHAGOURAUDBLEND | 0x1FF;
        p->dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | 0x4;
        p->dwTextureFilterCaps = 0x3;
        p->dwTextureBlendCaps = 0xFF;
        p->dwTextureAddressCaps = 0x1;
    }
    d.dwDeviceRenderBitDepth = 0x400;  // 16 bits
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    // EnumTextureFormats reports the formats in this order.
    c.textureFormats = {TextureFormat565(), TextureFormat1555(), TextureFormat4444(), TextureFormatIndexed8()};
    return c;
}

void SetDirect3DConfig(const Direct3DConfig& config) { S().config = config; }
const Direct3DConfig& Direct3DConfiguration() { return S().config; }

// A reference to the live log, not a copy: later SetRenderState calls add to it and
// ClearRenderStateLog empties it.
const std::vector<RenderStateChange>& RenderStateLog() { return S().log; }
void ClearRenderStateLog() { S().log.clear(); }
// Ask with the name the method gives to Enter, which can differ from its own: GetHandle goes by
// GetMaterialHandle or GetTextureHandle.
int Direct3DCalls(const char* method) { return DirectDrawCalls(method); }
unsigned Direct3DTrianglesDrawn() { return S().triangles; }
int Direct3DObjectsAlive() { return Direct3DTally::alive; }
void SetDefaultCullMode(DWORD mode) { S().cull = mode; }
bool Direct3DDrawingAvailable() { return d3dgl::Ready(); }

// Restores configuration, log, triangle count and cull default. `nextHandle` carries on, because
// objects still alive keep their handles and starting again from 1 would hand out numbers already
// in use.
void ResetDirect3D() {
    State& s = S();
    s.config = DefaultDirect3DConfig();
    s.log.clear();
    s.triangles = 0;
    s.cull = D3DCULL_CCW;
}

}  // namespace platform
