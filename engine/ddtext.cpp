/*
 * Translates DirectDraw and Direct3D result codes into readable text, and separately writes a
 * short mark to standard output when a result is not on a list of expected ones. Both jobs are
 * plain linear searches over constant tables, so there is no state to set up and no order of calls
 * to keep. The two tables are independent: a code may have a text without being expected, and
 * adding it to one does not add it to the other.
 */
#include "engine/ddtext.h"

#include <cstdio>
#include <iterator>

#include "platform/d3derr.h"
#include "platform/ddraw.h"

namespace {

// One row of the text table. The text points at a string constant that lasts as long as the
// program, so whoever receives it may keep the pointer and must not free it.
struct ResultText {
    HRESULT result;
    const char* text;
};

// Shared by the rows for DDERR_OUTOFMEMORY and DDERR_OUTOFVIDEOMEMORY, so the text alone does not
// tell which of the two memories ran out. A caller that needs to know has to look at the code.
constexpr char kOutOfMemory[] = "DirectDraw does not have enough memory to perform the operation.";
// Used for DDERR_NOMIRRORHW alone. The text speaks of hardware in general and does not mention
// mirroring, unlike the neighbouring rows, which name the feature that is absent.
constexpr char kNoHardware[] = "Operation could not be carried out because there is no hardware present or available.";

// Direct3D and retained-mode rows read as their own names.
#define NAMED(result) {result, #result}

// Rows are searched from the top and the first match wins, so a second row with the same value
// would never be reached. NAMED turns its argument into a string before the macro inside it is
// expanded, so the text is the symbol and not its number. D3DERR_TEXTURE_LOCKED is written out by
// hand because its text, D3DERR_TEXTURELOCKED, has one underscore fewer than the symbol and NAMED
// could not produce it. D3DRMERR_FILENOTFOUND is written out too, because it reads as a sentence.
constexpr ResultText kTexts[] = {
    {DD_OK, "No error."},
    {DDERR_UNSUPPORTED, "Action not supported."},
    {DDERR_GENERIC, "Generic failure."},
    {DDERR_OUTOFMEMORY, kOutOfMemory},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the function are not valid."},
    {DDERR_ALREADYINITIALIZED, "This object has already been initialized."},
    {DDERR_CANNOTATTACHSURFACE, "The surface cannot be attached to the surface asked for."},
    {DDERR_CANNOTDETACHSURFACE, "The surface cannot be detached from the surface asked for."},
    {DDERR_CURRENTLYNOTAVAIL, "The operation is not available at this time."},
    {DDERR_EXCEPTION, "An exception occurred while the operation was carried out."},
    {DDERR_HEIGHTALIGN, "The height of the rectangle is not a multiple of the alignment the hardware needs."},
    {DDERR_INCOMPATIBLEPRIMARY, "The primary surface asked for does not match the one that exists."},
    {DDERR_INVALIDCAPS, "One or more of the capability bits given are not valid."},
    {DDERR_INVALIDCLIPLIST, "The clip list given is not supported."},
    {DDERR_INVALIDMODE, "The display mode asked for is not supported."},
    {DDERR_INVALIDOBJECT, "The object passed in is not a valid DirectDraw object."},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format given is not valid."},
    {DDERR_INVALIDRECT, "The rectangle given is not valid."},
    {DDERR_LOCKEDSURFACES, "The operation cannot go on while one or more surfaces are locked."},
    {DDERR_NO3D, "There is no 3-D support on this display."},
    {DDERR_NOALPHAHW, "There is no alpha hardware on this display."},
    {DDERR_NOCLIPLIST, "There is no clip list to give."},
    {DDERR_NOCOLORCONVHW, "There is no colour conversion hardware on this display."},
    {DDERR_NOCOOPERATIVELEVELSET, "The cooperative level must be set before this call."},
    {DDERR_NOCOLORKEY, "The surface has no colour key."},
    {DDERR_NOCOLORKEYHW, "There is no hardware support for the destination colour key."},
    {DDERR_NOEXCLUSIVEMODE, "The operation needs exclusive mode, which this application does not hold."},
    {DDERR_NOFLIPHW, "There is no hardware to flip visible surfaces."},
    {DDERR_NOGDI, "There is no GDI on this display."},
    {DDERR_NOMIRRORHW, kNoHardware},
    {DDERR_NOTFOUND, "The item asked for was not found."},
    {DDERR_NOOVERLAYHW, "There is no overlay hardware on this display."},
    {DDERR_NORASTEROPHW, "There is no hardware for the raster operation asked for."},
    {DDERR_NOROTATIONHW, "There is no rotation hardware on this display."},
    {DDERR_NOSTRETCHHW, "There is no hardware to stretch a blit."},
    {DDERR_NOT4BITCOLOR, "The surface does not use a 4-bit palette."},
    {DDERR_NOT4BITCOLORINDEX, "The surface does not use a 4-bit palette of indexes."},
    {DDERR_NOT8BITCOLOR, "The surface does not use an 8-bit palette."},
    {DDERR_NOTEXTUREHW, "There is no texture mapping hardware on this display."},
    {DDERR_NOVSYNCHW, "There is no hardware to wait for the vertical blank."},
    {DDERR_NOZBUFFERHW, "There is no hardware to make or use a depth buffer."},
    {DDERR_NOZOVERLAYHW, "The overlay surfaces cannot be ordered in depth by the hardware."},
    {DDERR_OUTOFCAPS, "The hardware this operation needs has already been taken."},
    {DDERR_OUTOFVIDEOMEMORY, kOutOfMemory},
    {DDERR_OVERLAYCANTCLIP, "The overlay hardware cannot clip."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "Only one colour key can be active on an overlay."},
    {DDERR_PALETTEBUSY, "The palette is locked by another thread."},
    {DDERR_COLORKEYNOTSET, "No src color key specified for this operation."},
    {DDERR_SURFACEALREADYATTACHED, "The surface is already attached to the surface it was to be attached to."},
    {DDERR_SURFACEALREADYDEPENDENT, "The surface already depends on the surface it was to be made dependent on."},
    {DDERR_SURFACEBUSY, "The surface is locked by another thread."},
    {DDERR_SURFACEISOBSCURED, "The surface is hidden, so it cannot be reached."},
    {DDERR_SURFACELOST,
     "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object "
     "representing this surface should have Restore called on it."},
    {DDERR_SURFACENOTATTACHED, "The surface asked for is not attached."},
    {DDERR_TOOBIGHEIGHT, "The height asked for is too large."},
    {DDERR_TOOBIGSIZE, "The size asked for is too large."},
    {DDERR_TOOBIGWIDTH, "The width asked for is too large."},
    {DDERR_UNSUPPORTEDFORMAT, "The pixel format asked for is not supported."},
    {DDERR_UNSUPPORTEDMASK, "The colour mask asked for is not supported."},
    {DDERR_VERTICALBLANKINPROGRESS, "A vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING,
     "Informs DirectDraw that the previous Blt which is transfering information to or from this Surface is "
     "incomplete."},
    {DDERR_XALIGN, "The rectangle does not start on the horizontal alignment the hardware needs."},
    {DDERR_INVALIDDIRECTDRAWGUID, "The identifier passed is not a known DirectDraw driver."},
    {DDERR_DIRECTDRAWALREADYCREATED, "A DirectDraw object for this driver has already been made."},
    {DDERR_NODIRECTDRAWHW, "There is no DirectDraw hardware to make the object on."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process has already made a primary surface."},
    {DDERR_NOEMULATION, "Software emulation is not available."},
    {DDERR_REGIONTOOSMALL, "The region passed is too small."},
    {DDERR_CLIPPERISUSINGHWND, "The clipper already follows a window, so it cannot take a clip list."},
    {DDERR_NOCLIPPERATTACHED, "The surface has no clipper attached."},
    {DDERR_NOHWND, "No window has been given for the cooperative level."},
    {DDERR_HWNDSUBCLASSED, "The window is subclassed by DirectDraw, so its state cannot be restored."},
    {DDERR_HWNDALREADYSET, "The cooperative level window is already set and surfaces or palettes exist."},
    {DDERR_NOPALETTEATTACHED, "The surface has no palette attached."},
    {DDERR_NOPALETTEHW, "There is no hardware support for 16 or 256 colour palettes."},
    {DDERR_BLTFASTCANTCLIP, "Return if a clipper object is attached to the source surface passed into a BltFast call."},
    {DDERR_NOBLTHW, "There is no blit hardware on this display."},
    {DDERR_NODDROPSHW, "There is no hardware for DirectDraw raster operations."},
    {DDERR_OVERLAYNOTVISIBLE, "The overlay is hidden, so its position cannot be read."},
    {DDERR_NOOVERLAYDEST, "The overlay has no destination to be shown on."},
    {DDERR_INVALIDPOSITION, "The overlay position given is not valid on its destination."},
    {DDERR_NOTAOVERLAYSURFACE, "The surface is not an overlay."},
    {DDERR_EXCLUSIVEMODEALREADYSET, "Another application already holds exclusive mode."},
    {DDERR_NOTFLIPPABLE, "The surface is not part of a flip chain."},
    {DDERR_CANTDUPLICATE, "Primary and implicitly made surfaces cannot be duplicated."},
    {DDERR_NOTLOCKED, "The surface is not locked, so it cannot be unlocked."},
    {DDERR_CANTCREATEDC, "No device context can be made for this surface."},
    {DDERR_NODC, "No device context was ever made for this surface."},
    {DDERR_WRONGMODE, "The surface was made in another display mode and cannot be restored."},
    {DDERR_IMPLICITLYCREATED, "The surface was made together with another one and cannot be restored alone."},
    {DDERR_NOTPALETTIZED, "The surface does not use a palette."},
    NAMED(D3DERR_BADMAJORVERSION),
    NAMED(D3DERR_BADMINORVERSION),
    NAMED(D3DERR_EXECUTE_CREATE_FAILED),
    NAMED(D3DERR_EXECUTE_DESTROY_FAILED),
    NAMED(D3DERR_EXECUTE_LOCK_FAILED),
    NAMED(D3DERR_EXECUTE_UNLOCK_FAILED),
    NAMED(D3DERR_EXECUTE_LOCKED),
    NAMED(D3DERR_EXECUTE_NOT_LOCKED),
    NAMED(D3DERR_EXECUTE_FAILED),
    NAMED(D3DERR_EXECUTE_CLIPPED_FAILED),
    NAMED(D3DERR_TEXTURE_NO_SUPPORT),
    NAMED(D3DERR_TEXTURE_CREATE_FAILED),
    NAMED(D3DERR_TEXTURE_DESTROY_FAILED),
    NAMED(D3DERR_TEXTURE_LOCK_FAILED),
    NAMED(D3DERR_TEXTURE_UNLOCK_FAILED),
    NAMED(D3DERR_TEXTURE_LOAD_FAILED),
    {D3DERR_TEXTURE_LOCKED, "D3DERR_TEXTURELOCKED"},
    NAMED(D3DERR_TEXTURE_NOT_LOCKED),
    NAMED(D3DERR_MATRIX_CREATE_FAILED),
    NAMED(D3DERR_MATRIX_DESTROY_FAILED),
    NAMED(D3DERR_MATRIX_SETDATA_FAILED),
    NAMED(D3DERR_SETVIEWPORTDATA_FAILED),
    NAMED(D3DERR_MATERIAL_CREATE_FAILED),
    NAMED(D3DERR_MATERIAL_DESTROY_FAILED),
    NAMED(D3DERR_MATERIAL_SETDATA_FAILED),
    NAMED(D3DERR_LIGHT_SET_FAILED),
    NAMED(D3DRMERR_BADOBJECT),
    NAMED(D3DRMERR_BADTYPE),
    NAMED(D3DRMERR_BADALLOC),
    NAMED(D3DRMERR_FACEUSED),
    NAMED(D3DRMERR_NOTFOUND),
    NAMED(D3DRMERR_NOTDONEYET),
    {D3DRMERR_FILENOTFOUND, "The file was not found."},
    NAMED(D3DRMERR_BADFILE),
    NAMED(D3DRMERR_BADDEVICE),
    NAMED(D3DRMERR_BADVALUE),
    NAMED(D3DRMERR_BADMAJORVERSION),
    NAMED(D3DRMERR_BADMINORVERSION),
    NAMED(D3DRMERR_UNABLETOEXECUTE),
};
// Stops the build when a row is added or lost without this number being changed to match. It
// checks the count only: a row put in place of another, a repeated code or a wrong text still
// compiles.
static_assert(std::size(kTexts) == 130);

#undef NAMED

// The failures a drawing call may meet in the ordinary run of things.
constexpr HRESULT kExpected[] = {
    DDERR_UNSUPPORTED,  DDERR_GENERIC,     DDERR_OUTOFMEMORY,  DDERR_INVALIDPARAMS, DDERR_INVALIDCLIPLIST,
    DDERR_INVALIDOBJECT, DDERR_INVALIDRECT, DDERR_NOALPHAHW,    DDERR_NOCLIPLIST,    DDERR_NOMIRRORHW,
    DDERR_NORASTEROPHW, DDERR_NOROTATIONHW, DDERR_NOSTRETCHHW, DDERR_NOZBUFFERHW,   DDERR_SURFACEBUSY,
    DDERR_SURFACELOST,  DDERR_WASSTILLDRAWING, DDERR_NOBLTHW,
};

}  // namespace

// Returns the text of the first row whose code equals the result. DDERR_SURFACELOST, for example,
// gives the advice to call Restore on the surface. The comparison is of the whole value, so a code
// that merely shares a facility or severity with a listed one does not match.
const char* DisplayErrorText(HRESULT result) {
    for (const ResultText& row : kTexts) {
        if (row.result == result) return row.text;
    }
    // Reached only after every row has been compared. Because of this line the function never
    // returns null, and callers can print the result without a test.
    return "Unrecognized error value.";
}

// Compares the result with the short list above and returns silently on a match. It hands nothing
// back and does not stop the program, so a caller that must act on a failure has to test the
// result itself.
void DisplayResultCheck(HRESULT result) {
    for (HRESULT expected : kExpected) {
        // Membership is by code, not by meaning. DDERR_OUTOFMEMORY is listed and stays silent,
        // while DDERR_OUTOFVIDEOMEMORY, which has the same text in the other table, is not listed
        // and goes on to the output below.
        if (expected == result) return;
    }
    // The mark carries neither the code nor its text; DisplayErrorText has to be called for that.
    // No newline is written, so repeated marks run together on one line and, where standard output
    // is buffered, may appear late.
    std::fputs("jeez", stdout);
}
