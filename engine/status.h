// The result of every engine operation.
//
// 0 is success. Every other value is an area (bits 8-14) and a code within
// it (bits 0-7); bit 15 marks an answer rather than an error (a key that is
// absent, a query that hit terrain or a node), which callers branch on.
// Callers compare whole values and never mask out the area: the pieces only
// build the names.
#pragma once

#include <cstdint>

using EngineStatus = int32_t;

enum class EngineArea : int32_t {
    kGeneral = 0x00,
    kTerrain = 0x01,     // scene, descriptor, heights, pages and files
    kSurface = 0x02,     // surfaces, surface palettes and device textures
    kNode = 0x03,
    kProjection = 0x04,
    kHash = 0x05,
    kQuery = 0x06,       // spatial queries, answers only
    kImage = 0x07,
    kContext = 0x08,     // render context
    kRoot = 0x09,        // engine root
    kDisplay = 0x10,     // display device (DirectDraw)
    kWalk = 0x11,        // terrain row walk, internal
    kDirect3D = 0x12,
};

constexpr EngineStatus EngineError(EngineArea area, int32_t code) {
    return static_cast<int32_t>(area) << 8 | code;
}
constexpr EngineStatus EngineAnswer(EngineArea area, int32_t code) {
    return 0x8000 | EngineError(area, code);
}

inline constexpr EngineStatus kStatusOk = 0;
// A failure without an area: the TGA reader, the model list helpers, the
// hardpoint search and the free video memory query.
inline constexpr EngineStatus kStatusFailed = -1;
// General.
// Memory could not be allocated.
inline constexpr EngineStatus kStatusNoMemory = EngineError(EngineArea::kGeneral, 0x01);
// Unsupported kind, mode or size.
inline constexpr EngineStatus kStatusUnsupported = EngineError(EngineArea::kGeneral, 0x02);

// Terrain scene, its descriptor, heights, pages and files.
// The scene has no terrain loaded.
inline constexpr EngineStatus kStatusNoTerrain = EngineError(EngineArea::kTerrain, 0x01);
// A terrain descriptor is already loaded.
inline constexpr EngineStatus kStatusDescriptorLoaded = EngineError(EngineArea::kTerrain, 0x02);
// A file or directory could not be opened.
inline constexpr EngineStatus kStatusCannotOpen = EngineError(EngineArea::kTerrain, 0x03);
// Syntax error in a terrain descriptor.
inline constexpr EngineStatus kStatusDescriptorSyntax = EngineError(EngineArea::kTerrain, 0x04);
// Unknown height or texture identifier, or no such table.
inline constexpr EngineStatus kStatusUnknownId = EngineError(EngineArea::kTerrain, 0x05);
// A raw or TGA image cannot be opened or read.
inline constexpr EngineStatus kStatusImageUnreadable = EngineError(EngineArea::kTerrain, 0x06);
// A page's height file could not be read in full.
inline constexpr EngineStatus kStatusHeightFileShort = EngineError(EngineArea::kTerrain, 0x07);
// A palette could not be read, created or installed.
inline constexpr EngineStatus kStatusPaletteFailed = EngineError(EngineArea::kTerrain, 0x09);
// Page coordinates outside the page grid.
inline constexpr EngineStatus kStatusPageOutsideGrid = EngineError(EngineArea::kTerrain, 0x0D);
// The page is already present and complete.
inline constexpr EngineStatus kStatusPagePresent = EngineError(EngineArea::kTerrain, 0x0E);
// The page grid is empty.
inline constexpr EngineStatus kStatusGridEmpty = EngineError(EngineArea::kTerrain, 0x0F);
// The page is not loaded.
inline constexpr EngineStatus kStatusPageNotLoaded = EngineError(EngineArea::kTerrain, 0x10);
// Page or height sizes do not match.
inline constexpr EngineStatus kStatusSizeMismatch = EngineError(EngineArea::kTerrain, 0x11);
// Page grid size not a power of two or too large.
inline constexpr EngineStatus kStatusGridSize = EngineError(EngineArea::kTerrain, 0x12);
// The render context is inside a frame.
inline constexpr EngineStatus kStatusInFrame = EngineError(EngineArea::kTerrain, 0x15);
// The render was cancelled while messages were pumped.
inline constexpr EngineStatus kStatusRenderCancelled = EngineError(EngineArea::kTerrain, 0x16);
// The display device has no palette.
inline constexpr EngineStatus kStatusNoPalette = EngineError(EngineArea::kTerrain, 0x17);

// Surfaces, surface palettes and device textures.
// A surface, palette, texture or material could not be made.
inline constexpr EngineStatus kStatusSurfaceFailed = EngineError(EngineArea::kSurface, 0x00);
// The header of a raw image file is short.
inline constexpr EngineStatus kStatusRawHeaderShort = EngineError(EngineArea::kSurface, 0x01);
// A first image plane cannot be skipped, or a palette file is short.
inline constexpr EngineStatus kStatusPlaneSkipFailed = EngineError(EngineArea::kSurface, 0x04);

// Scene nodes.
// The node's transform cannot be recomputed.
inline constexpr EngineStatus kStatusTransformFixed = EngineError(EngineArea::kNode, 0x01);
// The node is of the wrong kind for the operation.
inline constexpr EngineStatus kStatusWrongNodeKind = EngineError(EngineArea::kNode, 0x03);
// The part index is beyond the node's part count.
inline constexpr EngineStatus kStatusPartIndex = EngineError(EngineArea::kNode, 0x04);
// The node has no part table.
inline constexpr EngineStatus kStatusNoPartTable = EngineError(EngineArea::kNode, 0x05);

// Projection.
// A projective w or a determinant is exactly 0.
inline constexpr EngineStatus kStatusNoFiniteResult = EngineError(EngineArea::kProjection, 0x01);

// Hash tables.
// The key is already present.
inline constexpr EngineStatus kStatusKeyPresent = EngineError(EngineArea::kHash, 0x01);
// The key is not present (removal).
inline constexpr EngineStatus kStatusKeyNotPresent = EngineError(EngineArea::kHash, 0x02);
// The key is absent (an answer: lookups, end of iteration).
inline constexpr EngineStatus kStatusKeyAbsent = EngineAnswer(EngineArea::kHash, 0x02);

// Spatial queries (answers only).
// The query found terrain.
inline constexpr EngineStatus kStatusHitTerrain = EngineAnswer(EngineArea::kQuery, 0x01);
// The query hit a scene node.
inline constexpr EngineStatus kStatusHitNode = EngineAnswer(EngineArea::kQuery, 0x02);

// Image files.
// An image or palette file cannot be opened, or a name is not loaded.
inline constexpr EngineStatus kStatusImageNotFound = EngineError(EngineArea::kImage, 0x01);
// An image plane is short, or a palette name is missing.
inline constexpr EngineStatus kStatusImagePlaneShort = EngineError(EngineArea::kImage, 0x02);

// Render context.
// All render-context slots are in use.
inline constexpr EngineStatus kStatusNoContextSlot = EngineError(EngineArea::kContext, 0x00);
// The transform mode cannot change while matrices are pushed.
inline constexpr EngineStatus kStatusMatricesPushed = EngineError(EngineArea::kContext, 0x01);
// The context keeps no inverse matrices.
inline constexpr EngineStatus kStatusNoInverse = EngineError(EngineArea::kContext, 0x02);
// No display device is attached to the context.
inline constexpr EngineStatus kStatusNoDevice = EngineError(EngineArea::kContext, 0x03);
// The context has no terrain level-of-detail tables.
inline constexpr EngineStatus kStatusNoDetailTables = EngineError(EngineArea::kContext, 0x04);
// The terrain scene has no detail regulator.
inline constexpr EngineStatus kStatusNoRegulator = EngineError(EngineArea::kContext, 0x05);
// The context has no terrain haze table to free.
inline constexpr EngineStatus kStatusNoHazeTable = EngineError(EngineArea::kContext, 0x06);
// The context has no background.
inline constexpr EngineStatus kStatusNoBackground = EngineError(EngineArea::kContext, 0x07);

// Engine root.
// The current working directory cannot be read.
inline constexpr EngineStatus kStatusNoWorkingDirectory = EngineError(EngineArea::kRoot, 0x01);

// Display device.
// DirectDraw could not be created, enumerated, queried or switched.
inline constexpr EngineStatus kStatusDirectDrawFailed = EngineError(EngineArea::kDisplay, 0x01);
// The display device has no window.
inline constexpr EngineStatus kStatusNoWindow = EngineError(EngineArea::kDisplay, 0x02);
// The primary or front surface could not be made or described.
inline constexpr EngineStatus kStatusFrontSurfaceFailed = EngineError(EngineArea::kDisplay, 0x03);
// The back buffer could not be obtained.
inline constexpr EngineStatus kStatusBackBufferFailed = EngineError(EngineArea::kDisplay, 0x04);
// The system-memory back buffer could not be made.
inline constexpr EngineStatus kStatusSystemBackFailed = EngineError(EngineArea::kDisplay, 0x05);
// The back buffer could not be shown.
inline constexpr EngineStatus kStatusSwapFailed = EngineError(EngineArea::kDisplay, 0x07);
// A surface could not be locked or restored.
inline constexpr EngineStatus kStatusLockFailed = EngineError(EngineArea::kDisplay, 0x08);

// Terrain walk (internal, never returned to a caller).
// No further cell or row.
inline constexpr EngineStatus kStatusWalkEnd = EngineError(EngineArea::kWalk, 0x01);

// Direct3D device.
// The Direct3D interface or transforms failed; also a capability query's no.
inline constexpr EngineStatus kStatusDirect3DFailed = EngineError(EngineArea::kDirect3D, 0x01);
// The viewport, material or background could not be set, or a clear failed.
inline constexpr EngineStatus kStatusViewportFailed = EngineError(EngineArea::kDirect3D, 0x02);
// No usable Direct3D device could be made.
inline constexpr EngineStatus kStatusNoDirect3DDevice = EngineError(EngineArea::kDirect3D, 0x03);
