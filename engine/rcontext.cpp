// Render context lifecycle, slot sets, flags and options.
#include "engine/rcontext.h"

#include <cctype>
#include <cstring>

#include "engine/alloc.h"
#include "engine/clipper.h"
#include "engine/display.h"
#include "engine/lod.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/rcseam.h"
#include "engine/system.h"
#include "engine/tscene.h"

namespace {

// Slots of the live contexts: bit n of the mask set means g_contexts[n] is
// taken. Main thread only.
uint16_t g_slotMask = 0;
// RenderContextForgetCamera walks this table, so a context has to leave it before its memory is
// freed.
RenderContext* g_contexts[kRenderContextSlots] = {};

// A drawing slot with nothing installed: draws nothing and says so, so a
// context without primitives never calls through a null pointer.
EngineStatus NoPrimitive(RenderContext*, TerrainScene*, const Material*, ClipVertex**) { return kStatusUnsupported; }
EngineStatus NoCell(RenderContext*, TerrainScene*, TerrainCellCursor*) { return kStatusUnsupported; }
EngineStatus NoTerrainTriangle(RenderContext*, TerrainScene*, TerrainCellCursor*, ClipVertex**) {
    return kStatusUnsupported;
}

// The entries follow the field order of RenderSlots. All three sets share the projection and
// clipping functions and differ in the drawing ones.
constexpr RenderSlots kNoSlots = {ClipVertexProject, NoPrimitive, NoPrimitive, ClipLine,
                                  NoPrimitive, ClipTriangle, NoCell, NoTerrainTriangle};
constexpr RenderSlots kSoftwareSlots = {ClipVertexProject, SoftwarePoint, SoftwareLine, ClipLine,
                                        SoftwareTriangle, ClipTriangle, SoftwareTerrainCell,
                                        SoftwareTerrainTriangle};
constexpr RenderSlots kDirect3DSlots = {ClipVertexProject, Direct3DPoint, Direct3DLine, ClipLine,
                                        Direct3DTriangle, ClipTriangle, Direct3DTerrainCell,
                                        Direct3DTerrainTriangle};

// Finds word anywhere in text without regard to case, so "A 3DFX card" contains "3dfx". Null text
// contains nothing.
bool ContainsNoCase(const char* text, const char* word) {
    if (!text) return false;
    size_t length = std::strlen(word);
    for (; *text; ++text) {
        size_t i = 0;
        // The test of text[i] stops the comparison at the end of the text. The casts matter
        // because tolower is undefined for negative char values.
        while (i < length && text[i] &&
               std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(word[i])))
            ++i;
        if (i == length) return true;
    }
    return false;
}

// With no device yet the range is that of an indexed display, which is why
// RenderContextAttachDevice asks again.
int32_t SoftwareLightRange(const RenderContext* context) {
    return context->device && context->device->pixelClass != kPixelIndexed ? kLightRange16 : kLightRange8;
}

// Frees what the context owns, including the fog and light tables it holds at that moment.
// RenderContextCreate also calls it on a half-built context, so the block table is tested before
// its entries are read. The slot and the device are left to RenderContextDestroy.
void FreeContext(RenderContext* context) {
    if (context->clipBlocks) {
        // Runs over the full capacity because blocks can lie beyond the one in use.
        for (int i = 0; i < context->clipTableCapacity; ++i) EngineFree(context->clipBlocks[i]);
    }
    EngineFree(context->clipBlocks);
    EngineFree(context->matrixStack);
    EngineFree(context->inverseStack);
    TerrainLodTablesDestroy(context);
    EngineFree(context->fogTable);
    EngineFree(context->particleScratch);
    EngineFree(context->lightTable);
    EngineFree(context->haze.brightness);
    EngineFree(context->rasterVertices);
    EngineFree(context->colourIndexTable);
    EngineFree(context->shadeTable16);
    RenderContextFreeBackground(context);
    EngineFree(context);
}

}  // namespace

// Builds a context with no drawing functions and no device. The slot is claimed only at the end,
// so the failure paths have just memory to release, and out is written only on success.
EngineStatus RenderContextCreate(EngineSystem* engine, RenderContext** out) {
    auto* context = EngineNewRecord<RenderContext>();
    if (!context) return kStatusNoMemory;
    int slot = 0;
    while (slot < kRenderContextSlots && (g_slotMask & (1u << slot))) ++slot;
    if (slot == kRenderContextSlots) {
        EngineFree(context);
        return kStatusNoContextSlot;
    }
    context->slot = slot;
    // The slot fills the top 8 bits, which keeps the numbers of different contexts apart: slot 2
    // starts at 0x02000000.
    context->sequence = uint32_t(slot) << 24;
    context->engine = engine;
    context->slots = kNoSlots;

    context->clipBlockSize = kClipBlockAtCreation;
    context->clipBlockIndex = 0;
    context->clipTableCapacity = kClipTableAtCreation;
    // Zeroed, because a null entry is how the pool knows that a block has yet to be allocated.
    context->clipBlocks = static_cast<ClipVertex**>(EngineMallocZeroed(1, kClipTableAtCreation * sizeof(ClipVertex*)));
    if (context->clipBlocks) {
        context->clipBlocks[0] = static_cast<ClipVertex*>(EngineMalloc(kClipBlockAtCreation * sizeof(ClipVertex)));
    }
    context->matrixCapacity = kMatrixCapacityAtCreation;
    context->matrixStack = static_cast<Matrix44*>(EngineMalloc(kMatrixCapacityAtCreation * sizeof(Matrix44)));
    context->inverseStack = static_cast<Matrix44*>(EngineMalloc(kMatrixCapacityAtCreation * sizeof(Matrix44)));
    // One test covers all the allocations, and FreeContext releases whichever succeeded.
    if (!context->clipBlocks || !context->clipBlocks[0] || !context->matrixStack || !context->inverseStack) {
        FreeContext(context);
        return kStatusNoMemory;
    }
    // Level 0 has to be the identity in both stacks: the first push multiplies by it, and
    // RenderContextGetInverse returns its inverse at depth 0.
    Matrix44Identity(&context->matrixStack[0]);
    Matrix44Identity(&context->inverseStack[0]);
    Matrix44Identity(&context->viewProjection);
    Matrix44Identity(&context->modelViewProjection);

    context->lodSelector = SelectLodByDistance;
    context->lightRange = kLightRangeAtCreation;
    context->lodFactor = 1.0f;
    std::memset(&context->fillerState, 0, sizeof context->fillerState);
    context->renderOptions = kOptionsAtCreation;
    // Points the vertex cursor at the first block, so it must follow the allocations. With a
    // single block there is nothing to merge and it cannot fail.
    RenderContextResetVertexPool(context);

    g_slotMask |= uint16_t(1u << slot);
    g_contexts[slot] = context;
    *out = context;
    return kStatusOk;
}

// Links context and device both ways, then chooses the drawing functions. Direct3D wins if a
// device can be made, software serves if it was asked for before, and otherwise the slots stay as
// they were.
EngineStatus RenderContextAttachDevice(RenderContext* context, DisplayDevice* device) {
    context->device = device;
    device->renderContext = context;
    if (device->state && ContainsNoCase(device->state->driverText, "3dfx")) {
        // RenderContextStartScene reads the half-pixel flag when it maps a camera to the screen.
        context->flags = (context->flags | kContextHalfPixel) & ~kContextNoSeams;
    }
    if (device->flags & kDisplayOffscreen) context->flags |= kContextOffscreen;
    if (device->pixelClass != kPixelIndexed) context->lightRange = kLightRange3D;
    if (!(device->flags & kDisplayNo3D)) {
        // A device that cannot be made leaves a software context; the mark
        // keeps later contexts on this display from trying again.
        if (Direct3DDeviceCreate(context, device) != kStatusOk) {
            context->direct3D = nullptr;
            device->flags |= kDisplayNo3D;
        }
        // Written after a failure too, so the engine then holds null.
        if (context->engine) context->engine->direct3D = context->direct3D;
    }
    if (context->direct3D) {
        context->slots = kDirect3DSlots;
    } else if (context->flags & kContextSoftware) {
        // Software primitives were installed before the device: the vertices
        // are in 1/32 pixel, so the same front ends serve.
        context->slots = kSoftwareSlots;
        // Worked out again because the pixel class was unknown when the software primitives were
        // installed without a device.
        context->lightRange = SoftwareLightRange(context);
    }
    return kStatusOk;
}

// Has no effect on a Direct3D context and is refused inside a scene. Passing 0 leaves the
// installed functions alone and only drops the camera.
EngineStatus RenderContextUseSoftwarePrimitives(RenderContext* context, int on) {
    if (context->direct3D) return kStatusOk;
    if (context->flags & kContextInScene) return kStatusInFrame;
    if (on) {
        context->flags |= kContextSoftware;
        context->slots = kSoftwareSlots;
        context->lightRange = SoftwareLightRange(context);
    }
    // With the camera forgotten, the next RenderContextSetCamera sees a change and clears the
    // screen mapping, so the scale is computed again in the software units of 1/32 pixel.
    context->cameraNode = nullptr;
    context->cameraData = nullptr;
    return kStatusOk;
}

// Accepts null. The slot is given up first and the Direct3D device goes before the memory, since
// its teardown is handed the context.
EngineStatus RenderContextDestroy(RenderContext* context) {
    if (!context) return kStatusOk;
    if (g_contexts[context->slot] == context) {
        g_contexts[context->slot] = nullptr;
        g_slotMask &= uint16_t(~(1u << context->slot));
    }
    if (context->direct3D) Direct3DDeviceDestroy(context);
    // The display device outlives the context, so only its link back is cleared, and only if
    // another context has not taken it over.
    if (context->device && context->device->renderContext == context) context->device->renderContext = nullptr;
    FreeContext(context);
    return kStatusOk;
}

// Must run before a camera node is freed, because any live context may still point at it and at
// its data.
void RenderContextForgetCamera(const SceneNode* camera) {
    if (!camera) return;
    for (RenderContext* context : g_contexts) {
        if (context && context->cameraNode == camera) {
            context->cameraNode = nullptr;
            context->cameraData = nullptr;
        }
    }
}

namespace {

// The bits the second view changes: the main view's background and fog go,
// its particle systems stand still, and the scene draws without its layer.
constexpr uint32_t kSecondViewClears = kContextBackgroundShown | kContextFogActive;
constexpr uint32_t kSecondViewSceneClears = kSceneHasLayer | kSceneIsLayer;

}  // namespace

// Saves only the bits it is about to change, so other flags altered during the second view survive
// its end. The second-view bit is saved too, which lets one view nest in another: the inner end
// leaves it set for the outer.
EngineStatus RenderContextBeginSecondView(RenderContext* context, TerrainScene* scene, SecondViewSaved* saved) {
    saved->contextFlags = context->flags & (kSecondViewClears | kContextSecondView);
    saved->sceneFlags = scene ? scene->flags & kSecondViewSceneClears : 0;
    context->flags = (context->flags & ~kSecondViewClears) | kContextSecondView;
    if (scene) scene->flags &= ~kSecondViewSceneClears;
    return kStatusOk;
}

// Needs the same scene and saved record as the matching begin. The bits are cleared before the
// saved ones are put back, so one set meanwhile does not linger.
EngineStatus RenderContextEndSecondView(RenderContext* context, TerrainScene* scene, const SecondViewSaved* saved) {
    context->flags = (context->flags & ~(kSecondViewClears | kContextSecondView)) | saved->contextFlags;
    if (scene) scene->flags = (scene->flags & ~kSecondViewSceneClears) | saved->sceneFlags;
    return kStatusOk;
}

// Bits outside kContextProgramFlags are dropped without an error, so callers cannot disturb the
// state flags the context keeps for itself, here or in the clear and toggle below.
EngineStatus RenderContextSetFlags(RenderContext* context, uint32_t bits) {
    context->flags |= bits & kContextProgramFlags;
    return kStatusOk;
}

EngineStatus RenderContextClearFlags(RenderContext* context, uint32_t bits) {
    context->flags &= ~(bits & kContextProgramFlags);
    return kStatusOk;
}

EngineStatus RenderContextToggleFlags(RenderContext* context, uint32_t bits) {
    context->flags ^= bits & kContextProgramFlags;
    return kStatusOk;
}

// No mask applies to these options, unlike the context flags: every bit is open to the caller.
EngineStatus RenderContextSetDebugFlags(RenderContext* context, uint32_t bits) {
    context->renderOptions |= bits;
    return kStatusOk;
}

EngineStatus RenderContextClearDebugFlags(RenderContext* context, uint32_t bits) {
    context->renderOptions &= ~bits;
    return kStatusOk;
}

EngineStatus RenderContextToggleDebugFlags(RenderContext* context, uint32_t bits) {
    context->renderOptions ^= bits;
    return kStatusOk;
}

EngineStatus RenderContextSetUserWord(RenderContext* context, uint32_t value) {
    context->userWord = value;
    return kStatusOk;
}

EngineStatus RenderContextGetUserWord(RenderContext* context, uint32_t* value) {
    *value = context->userWord;
    return kStatusOk;
}

// Null brings back the selector set at creation, so lodSelector is never null.
EngineStatus RenderContextSetLodSelector(RenderContext* context, LodSelector selector) {
    context->lodSelector = selector ? selector : SelectLodByDistance;
    return kStatusOk;
}

// The stored pointer counts only while kContextTextureCurrent is set; otherwise the caller gets 0
// and null. Both outputs are always written.
EngineStatus RenderContextGetTexture(RenderContext* context, int* has, TextureImage** texture) {
    bool current = context->flags & kContextTextureCurrent;
    *has = current ? 1 : 0;
    *texture = current ? context->currentTexture : nullptr;
    return kStatusOk;
}

// Without Direct3D there are no device states to apply, and that counts as success.
EngineStatus RenderContextResetDeviceStates(RenderContext* context) {
    if (context->direct3D) return Direct3DDeviceApplyRenderStates(context);
    return kStatusOk;
}
