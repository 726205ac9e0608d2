// OpenGL 3.3 core drawing for the Direct3D stand-in. Surface rows map to
// window rows unflipped and vertex x, y to window co-ordinates + 0.5, so a
// pixel's centre sits at whole vertex co-ordinates; texels stay raw in
// integer textures and the fragment shader decodes, keys, filters and
// blends them as the device's states say.
#include "platform/d3dgl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
// Must stand before glcorearb.h is included: that header declares the GL functions themselves only
// when this is defined, and the calls below need those declarations.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <bit>
#include <cstring>
#include <map>
#include <vector>

#include "outside/corekit/corekit.h"

namespace platform::d3dgl {
namespace {

// position.w holds the reciprocal of w. Multiplying the co-ordinates by w and passing w on lets
// GL's division restore them, while "smooth" outputs are still interpolated with perspective. A
// value of zero or less falls back to w = 1. Vertex z is not used. In a target 640 wide, x = 0
// gives 0.5 / 640 * 2 - 1, the centre of the first column.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 uv;
uniform vec2 targetSize;
noperspective out vec4 smoothColour;
flat out vec4 flatColour;
noperspective out float fog;
smooth out vec2 uvPerspective;
noperspective out vec2 uvAffine;
void main() {
    float w = position.w > 0.0 ? 1.0 / position.w : 1.0;
    vec2 ndc = (position.xy + 0.5) / targetSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, 0.0, w);
    smoothColour = colour;
    flatColour = colour;
    fog = specular.a;
    uvPerspective = uv;
    uvAffine = uv;
}
)";

// A channel is masked, shifted down and divided by its own maximum: with mask 0xF800 and shift 11,
// a full red is 31 / 31 = 1. A keyed texel comes back as all zeros; a texture without alpha gets
// alpha 1, so its plain black stays distinct from that. When bilinear filtering finds half the
// weight keyed, cover is 0.5 and dividing by it restores the brightness the zeros took away. Fog 1
// leaves the colour alone, and fog 0 gives the fog colour.
const char* const kFragmentShader = R"(#version 330 core
noperspective in vec4 smoothColour;
flat in vec4 flatColour;
noperspective in float fog;
smooth in vec2 uvPerspective;
noperspective in vec2 uvAffine;
uniform int gouraud, textured, perspective, bilinear, mapBlend, fogOn, keyOn, indexed, hasAlpha;
uniform vec3 fogColour;
uniform usampler2D texels;
uniform sampler2D palette;
uniform uvec4 masks;   // red, green, blue, alpha
uniform uvec4 shifts;
uniform uvec2 key;     // low, high
out vec4 result;

vec4 Texel(ivec2 p, ivec2 size) {
    p = ((p % size) + size) % size;
    uint t = texelFetch(texels, p, 0).r;
    if (keyOn != 0 && t >= key.x && t <= key.y) return vec4(0.0);
    vec4 c;
    if (indexed != 0) {
        c = vec4(texelFetch(palette, ivec2(int(t & 255u), 0), 0).rgb, 1.0);
    } else {
        vec4 top = vec4(masks >> shifts);
        c = vec4((uvec4(t) & masks) >> shifts) / max(top, vec4(1.0));
        if (hasAlpha == 0) c.a = 1.0;
    }
    return c;
}

void main() {
    vec4 diffuse = gouraud != 0 ? smoothColour : flatColour;
    vec4 c = diffuse;
    if (textured != 0) {
        ivec2 size = textureSize(texels, 0);
        vec2 uv = perspective != 0 ? uvPerspective : uvAffine;
        vec4 t;
        if (bilinear != 0) {
            vec2 p = uv * vec2(size) - 0.5;
            vec2 f = fract(p);
            ivec2 i = ivec2(floor(p));
            vec4 a = Texel(i, size), b = Texel(i + ivec2(1, 0), size);
            vec4 d = Texel(i + ivec2(0, 1), size), e = Texel(i + ivec2(1, 1), size);
            t = mix(mix(a, b, f.x), mix(d, e, f.x), f.y);
            if (keyOn != 0) {
                // Keyed texels take no part: what is left is averaged, and a
                // spot mostly keyed is not drawn.
                float cover = mix(mix(float(a != vec4(0.0)), float(b != vec4(0.0)), f.x),
                                  mix(float(d != vec4(0.0)), float(e != vec4(0.0)), f.x), f.y);
                if (cover < 0.5) discard;
                t /= cover;
            }
        } else {
            t = Texel(ivec2(floor(uv * vec2(size))), size);
            if (keyOn != 0 && t == vec4(0.0)) discard;
        }
        if (mapBlend == 1) {          // decal
            c = t;
        } else if (mapBlend == 3) {   // decal with alpha
            c = vec4(mix(diffuse.rgb, t.rgb, t.a), diffuse.a);
        } else if (mapBlend == 4) {   // modulate with alpha
            c = t * diffuse;
        } else {                      // modulate: the texture's alpha when it has one
            c = vec4(t.rgb * diffuse.rgb, hasAlpha != 0 ? t.a : diffuse.a);
        }
    }
    if (fogOn != 0) c.rgb = mix(fogColour, c.rgb, fog);
    result = c;
}
)";

// The GL twin of one DirectDraw surface. Object names of 0 mean "not made yet", and TargetOf and
// TextureOf make them on first use. The two flags say which side holds the later pixels and so
// which way the next transfer goes.
struct SurfaceGl {
    bool target = false;   // a framebuffer
    GLuint texture = 0;    // the colour buffer of a target, the raw texels of a texture
    GLuint framebuffer = 0;
    // A 256 by 1 RGBA texture, made only for surfaces with 8-bit texels.
    GLuint palette = 0;
    int width = 0, height = 0;
    bool cpuNewer = true;  // memory written since the last upload
    bool gpuNewer = false; // drawn since the last read-back
    // Set by TargetOf; Upload and ReadBack choose the transfer format by it, so it must match the
    // format the colour buffer was made with.
    bool is555 = false;
};

// Everything the drawing side keeps between calls. Program, buffers, uniform locations and surface
// entries belong to one GL context, so UseContext drops them together when the context changes.
struct Gl {
    // tried makes Ready run the set-up once per context, whether it succeeds or fails; ready keeps
    // the outcome.
    bool tried = false, ready = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0;
    // Keyed by address without holding a reference, so Gone must remove an entry before the
    // surface's memory can be reused. A map keeps references to its elements valid across
    // insertions: Draw holds the target's entry while TextureOf may add another.
    std::map<IDirectDrawSurface*, SurfaceGl> surfaces;
    std::map<std::string, GLint> uniforms;
    bool busy = false;  // inside a draw: our own accesses are not DirectDraw's
    bool other = false;  // drawing in the context UseContext gave
    Context given;
};

// Allocated once and not deleted, so no destructor at exit can run GL calls or pull the state from
// under surfaces that are released late.
Gl& G() {
    static auto* gl = new Gl;
    return *gl;
}

// Looks a uniform up in the program once and remembers the location. A name the linker dropped
// yields -1, which is remembered too and which GL ignores when a value is set.
GLint U(const char* name) {
    Gl& g = G();
    auto it = g.uniforms.find(name);
    if (it == g.uniforms.end()) it = g.uniforms.emplace(name, glGetUniformLocation(g.program, name)).first;
    return it->second;
}

// Returns 0 on failure with the compiler's log in error, after deleting the shader; otherwise the
// caller owns the shader returned.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Our context current on this thread: others (the window's renderer) may
// have made theirs current since.
bool Current() {
    Gl& g = G();
    // With a given context we cannot ask whether it is current, so its callback runs every time.
    if (g.other) return g.given.current(g.given.user);
    if (g.context == EGL_NO_CONTEXT) return false;
    if (eglGetCurrentContext() == g.context) return true;
    // No EGL surface is bound, as all drawing goes to framebuffer objects.
    return eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context);
}

// Once the EGL context exists it is kept for good, even while UseContext has another one drawing.
// A later start only makes it current again.
bool StartEgl(std::string& error) {
    Gl& g = G();
    if (g.context != EGL_NO_CONTEXT) {
        if (Current()) return true;
        error = "the EGL context does not come back";
        return false;
    }
    // The entry point belongs to an EGL extension and has to be asked for at run time; it may be
    // absent.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) {
        error = "no EGL platform displays";
        return false;
    }
    g.display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (g.display == EGL_NO_DISPLAY || !eglInitialize(g.display, &major, &minor)) {
        error = "no surfaceless EGL display";
        return false;
    }
    // EGL creates OpenGL ES contexts unless told otherwise, so this has to come before
    // eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no OpenGL";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // A context without a config is enough here, because no EGL surface will ever have to match
    // it.
    g.context = eglCreateContext(g.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (g.context == EGL_NO_CONTEXT || !eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context)) {
        error = "no OpenGL 3.3 core context";
        return false;
    }
    return true;
}

// Builds all that Draw relies on in the context now in use: program, vertex layout and the state
// that stays the same between draws. Ready calls it once per context. On false, error usually says
// why; Ready has a general text for when it is empty.
bool Start(std::string& error) {
    Gl& g = G();
    if (g.other ? !Current() : !StartEgl(error)) {
        if (error.empty()) error = "the window's context cannot be made current";
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 3.2 gives 32 and is refused; 3.3 gives 33 and 4.1 gives 41, and both pass.
    if (major * 10 + minor < 33) {
        error = "no OpenGL 3.3";
        return false;
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    // Skipped when the vertex shader failed, so the first error text is the one reported.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!fs) return false;
    g.program = glCreateProgram();
    glAttachShader(g.program, vs);
    glAttachShader(g.program, fs);
    glLinkProgram(g.program);
    // GL keeps an attached shader until its program goes, so the names can be given up right after
    // linking.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "the shaders do not link";
        return false;
    }
    // Needed before glUniform calls, which act on the program in use. Draw does not select the
    // program again: it has to stay in use from here on.
    glUseProgram(g.program);
    // Texture unit 0 carries texels and unit 1 the palette; TextureOf binds to the same two units.
    glUniform1i(U("texels"), 0);
    glUniform1i(U("palette"), 1);
    glGenVertexArrays(1, &g.vao);
    // The vertex array object records the attribute layout and the element buffer binding, so it
    // is bound before both. Each attribute also remembers the array buffer bound at its call,
    // hence vbo is bound before the pointers are set.
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    constexpr GLsizei stride = sizeof(D3DTLVERTEX);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(D3DTLVERTEX, sx)));
    // A D3DCOLOR is 0xAARRGGBB, which lies in memory as blue, green, red, alpha. GL_BGRA as the
    // size puts the channels back in order for the shader, and normalising maps 0..255 to 0..1.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(D3DTLVERTEX, color)));
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(D3DTLVERTEX, specular)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(D3DTLVERTEX, tu)));
    for (GLuint i = 0; i < 4; ++i) glEnableVertexAttribArray(i);
    // Dithering would vary the colours written to 16-bit targets by pixel position.
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    // Flat shading takes a triangle's first vertex in Direct3D, whereas GL's default is the last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    // Rows are stepped by the row length alone. With the default alignment of 4, rows of an 8-bit
    // texture with a width such as 5 would be read at the wrong offsets.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return glGetError() == GL_NO_ERROR;
}

// Red in bits 10 to 14 marks the 1-5-5-5 layout; a target with other masks is transferred as
// 5-6-5.
bool Is555(const DDPIXELFORMAT& f) { return f.dwRBitMask == 0x7C00; }

// Memory to the target's colour buffer.
void Upload(IDirectDrawSurface* surface, SurfaceGl& s) {
    SurfaceMemory m;
    SurfaceMemoryOf(surface, m);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    // GL counts the row length in pixels and the pitch is in bytes: a pitch of 1296 is 648 pixels,
    // of which the 640 of the width are taken.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m.pitch / 2);
    if (s.is555)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m.width, m.height, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, m.bits);
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m.width, m.height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, m.bits);
    // Pixel-store state outlasts the call, and the palette upload in TextureOf sets no row length
    // of its own.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    s.cpuNewer = false;
}

// The reverse of Upload: the colour buffer goes into the surface's memory. The context must be
// current already; the callers see to that.
void ReadBack(IDirectDrawSurface* surface, SurfaceGl& s) {
    SurfaceMemory m;
    SurfaceMemoryOf(surface, m);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    glPixelStorei(GL_PACK_ROW_LENGTH, m.pitch / 2);
    if (s.is555) {
        glReadPixels(0, 0, m.width, m.height, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, m.bits);
        for (int y = 0; y < m.height; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(m.bits + static_cast<size_t>(y) * m.pitch);
            // The top bit receives the alpha of the drawing, but DirectDraw compares whole pixel
            // values with its colour keys. Clearing it turns 0xFC00 into 0x7C00, the plain full
            // red.
            for (int x = 0; x < m.width; ++x) row[x] &= 0x7FFF;
        }
    } else {
        glReadPixels(0, 0, m.width, m.height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, m.bits);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    s.gpuNewer = false;
}

// Finds or makes the framebuffer of a render target and brings it up to date with the surface's
// memory. The reference stays valid until the entry is erased.
SurfaceGl& TargetOf(IDirectDrawSurface* surface) {
    SurfaceGl& s = G().surfaces[surface];
    if (!s.framebuffer) {
        SurfaceMemory m;
        SurfaceMemoryOf(surface, m);
        // From here on the surface reports its accesses, so drawn pixels reach its memory before
        // DirectDraw reads it and DirectDraw's writes lead to a new upload.
        WatchSurface(surface);
        s.target = true;
        s.width = m.width;
        s.height = m.height;
        s.is555 = Is555(m.format);
        glGenTextures(1, &s.texture);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, s.is555 ? GL_RGB5_A1 : GL_RGB565, m.width, m.height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &s.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, 0);
        s.cpuNewer = true;
    }
    // The old pixels must be there before drawing, since a draw may cover only part of the target
    // or blend with it.
    if (s.cpuNewer) Upload(surface, s);
    return s;
}

// The raw texels of a texture surface, 8 or 16 bits each, and its palette.
SurfaceGl& TextureOf(IDirectDrawSurface* surface, const SurfaceMemory& m) {
    SurfaceGl& s = G().surfaces[surface];
    bool eight = m.format.dwRGBBitCount == 8;
    if (!s.texture) {
        WatchSurface(surface);
        glGenTextures(1, &s.texture);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, eight ? GL_R8UI : GL_R16UI, m.width, m.height, 0, GL_RED_INTEGER,
                     eight ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT, nullptr);
        // Integer textures cannot be filtered: with the default minifying filter the texture would
        // be incomplete and fetches would be undefined. The shader does its own bilinear mixing.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        s.cpuNewer = true;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    if (s.cpuNewer) {
        // Converts the pitch to texels, which are one byte wide for 8-bit surfaces and two for
        // 16-bit ones.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, m.pitch / (eight ? 1 : 2));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m.width, m.height, GL_RED_INTEGER,
                        eight ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT, m.bits);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        s.cpuNewer = false;
    }
    if (eight) {
        // The palette may change without the texels: it goes up with every draw.
        if (!s.palette) {
            glGenTextures(1, &s.palette);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, s.palette);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        uint8_t entries[256 * 4] = {};
        // Without a palette the zeroed entries go up, and every index draws black.
        if (m.palette)
            for (int i = 0; i < 256; ++i) {
                entries[4 * i] = m.palette[i].peRed;
                entries[4 * i + 1] = m.palette[i].peGreen;
                entries[4 * i + 2] = m.palette[i].peBlue;
                entries[4 * i + 3] = 255;
            }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, s.palette);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, entries);
        // Unit 0 stays the active one, because TargetOf and Upload bind their textures without
        // choosing a unit and would otherwise replace the palette.
        glActiveTexture(GL_TEXTURE0);
    }
    return s;
}

// Factors without a case of their own count as one.
GLenum BlendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
    }
}

// The position of the mask's lowest set bit: 0xF800 gives 11 and 0x07E0 gives 5. An empty mask has
// to be caught, as countr_zero would answer 32 and a shift by 32 is undefined in the shader.
GLuint Shift(DWORD mask) { return mask ? static_cast<GLuint>(std::countr_zero(mask)) : 0; }

// Sets the uniforms that describe the texture. With no texture, or one that has neither 8 nor 16
// bits, the triangles are drawn with their vertex colours alone.
void SetTexture(const DrawState& st) {
    SurfaceMemory m;
    if (!st.texture || !SurfaceMemoryOf(st.texture, m) || !(m.format.dwRGBBitCount == 8 || m.format.dwRGBBitCount == 16)) {
        glUniform1i(U("textured"), 0);
        return;
    }
    TextureOf(st.texture, m);
    const DDPIXELFORMAT& f = m.format;
    bool indexed = f.dwFlags & DDPF_PALETTEINDEXED8;
    // The flag and a non-empty mask are both needed; otherwise the shader takes every texel as
    // opaque.
    bool alpha = (f.dwFlags & DDPF_ALPHAPIXELS) && f.dwRGBAlphaBitMask;
    glUniform1i(U("textured"), 1);
    glUniform1i(U("indexed"), indexed ? 1 : 0);
    glUniform1i(U("hasAlpha"), alpha ? 1 : 0);
    DWORD a = alpha ? f.dwRGBAlphaBitMask : 0;
    glUniform4ui(U("masks"), f.dwRBitMask, f.dwGBitMask, f.dwBBitMask, a);
    glUniform4ui(U("shifts"), Shift(f.dwRBitMask), Shift(f.dwGBitMask), Shift(f.dwBBitMask), Shift(a));
    // Keying needs the device state as well as a source key on the surface itself.
    glUniform1i(U("keyOn"), st.colourKey && m.keyed ? 1 : 0);
    glUniform2ui(U("key"), m.key.dwColorSpaceLowValue, m.key.dwColorSpaceHighValue);
}

}  // namespace

// After a failed set-up this answers false without trying again or logging again, until UseContext
// clears the flags. After a good one it makes the context current on each call.
bool Ready() {
    Gl& g = G();
    if (!g.tried) {
        g.tried = true;
        std::string error;
        g.ready = Start(error);
        if (!g.ready) debug("ERROR: Direct3D: no OpenGL drawing: %s", error.empty() ? "setup failed" : error.c_str());
        return g.ready;
    }
    return g.ready && Current();
}

// The old context has to be current for the first half: drawn targets are read back before their
// objects are deleted. Then the records are cleared, the old context is let go, and the next Ready
// sets up the new one.
void UseContext(const Context* context) {
    Gl& g = G();
    if (g.ready && Current()) {
        for (auto& [surface, s] : g.surfaces) {
            if (s.target && s.gpuNewer) ReadBack(surface, s);
            if (s.framebuffer) glDeleteFramebuffers(1, &s.framebuffer);
            if (s.texture) glDeleteTextures(1, &s.texture);
            if (s.palette) glDeleteTextures(1, &s.palette);
        }
        glDeleteProgram(g.program);
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
        // Lets the deletions and pending work end before the context is let go.
        glFinish();
    }
    // The surfaces upload their memory again into the next context.
    g.surfaces.clear();
    // Locations belong to the program just deleted and may differ in the next one.
    g.uniforms.clear();
    g.program = g.vao = g.vbo = g.ebo = 0;
    if (g.other) {
        if (g.given.release) g.given.release(g.given.user);
    } else if (g.context != EGL_NO_CONTEXT && eglGetCurrentContext() == g.context) {
        eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    g.other = context && context->current;
    // The structure is copied, so the caller's may go away, but what its user pointer refers to
    // must live as long as the context is in use.
    g.given = g.other ? *context : Context{};
    g.tried = g.ready = false;
}

bool InOtherContext() { return G().other; }

// Brings target and texture up to date, turns the states into uniforms and GL state, then sends
// the vertices afresh with each call. Without a context or a target nothing happens.
void Draw(const DrawState& st, DWORD type, const D3DTLVERTEX* vertices, DWORD vertexCount, const WORD* indices,
          DWORD indexCount) {
    if (!Ready() || !st.target) return;
    Gl& g = G();
    g.busy = true;
    SurfaceGl& target = TargetOf(st.target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(st.scissor.left, st.scissor.top, st.scissor.right - st.scissor.left, st.scissor.bottom - st.scissor.top);
    glUniform2f(U("targetSize"), static_cast<float>(target.width), static_cast<float>(target.height));
    glUniform1i(U("gouraud"), st.gouraud ? 1 : 0);
    glUniform1i(U("perspective"), st.perspective ? 1 : 0);
    glUniform1i(U("bilinear"), st.bilinear ? 1 : 0);
    glUniform1i(U("mapBlend"), static_cast<GLint>(st.mapBlend));
    glUniform1i(U("fogOn"), st.fog ? 1 : 0);
    // The colour is 0xRRGGBB below its top byte: 0xFF8000 becomes 1.0, 0.502 and 0.0.
    glUniform3f(U("fogColour"), static_cast<float>((st.fogColour >> 16) & 0xFF) / 255.0f,
                static_cast<float>((st.fogColour >> 8) & 0xFF) / 255.0f, static_cast<float>(st.fogColour & 0xFF) / 255.0f);
    // Has to follow TargetOf: both bind on texture unit 0, and the texels must be what is bound
    // there when the triangles are drawn.
    SetTexture(st);
    if (st.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(st.sourceBlend), BlendFactor(st.destBlend));
    } else {
        glDisable(GL_BLEND);
    }
    if (st.cull == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        // Window y runs with the surface rows, so D3D's clockwise on the
        // screen is OpenGL's counter-clockwise.
        glEnable(GL_CULL_FACE);
        // D3DCULL_CCW drops triangles that run counter-clockwise on the screen; those are
        // clockwise to GL here and therefore back faces.
        glCullFace(st.cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    }
    glPolygonMode(GL_FRONT_AND_BACK, st.wireFrame ? GL_LINE : GL_FILL);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(D3DTLVERTEX)), vertices, GL_STREAM_DRAW);
    GLenum mode = type == D3DPT_TRIANGLEFAN ? GL_TRIANGLE_FAN : type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    if (indices) {
        // The element buffer is the one recorded in the vertex array object bound above, so no
        // bind is needed. The null pointer below is then an offset of 0 into it.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(WORD)), indices,
                     GL_STREAM_DRAW);
        glDrawElements(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    } else {
        glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
    }
    // The pixels are not fetched now. They stay in the colour buffer until BeforeAccess or
    // UseContext needs them, so a run of draws costs one read-back.
    target.gpuNewer = true;
    g.busy = false;
}

// Does nothing for plain textures or for targets whose memory already holds the latest drawing, so
// it is cheap to call before each access.
void BeforeAccess(IDirectDrawSurface* surface) {
    Gl& g = G();
    auto it = g.surfaces.find(surface);
    if (it == g.surfaces.end() || !it->second.target || !it->second.gpuNewer || !g.ready || !Current()) return;
    ReadBack(surface, it->second);
}

// The upload waits for the next use. BeforeAccess has to come before the write, or that upload
// would put memory lacking the drawn pixels over them.
void Written(IDirectDrawSurface* surface) {
    auto it = G().surfaces.find(surface);
    if (it != G().surfaces.end()) it->second.cpuNewer = true;
}

// Nothing is read back, since the memory is going too. The entry is erased even when the context
// cannot be made current: a new surface at the same address would otherwise inherit it.
void Gone(IDirectDrawSurface* surface) {
    Gl& g = G();
    auto it = g.surfaces.find(surface);
    if (it == g.surfaces.end()) return;
    if (g.ready && Current()) {
        if (it->second.framebuffer) glDeleteFramebuffers(1, &it->second.framebuffer);
        if (it->second.texture) glDeleteTextures(1, &it->second.texture);
        if (it->second.palette) glDeleteTextures(1, &it->second.palette);
    }
    g.surfaces.erase(it);
}

}  // namespace platform::d3dgl
