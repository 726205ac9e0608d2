/*
 * Checks the text given for DirectDraw and Direct3D result codes, and what the result check
 * prints. A table pairs codes with their exact texts, including codes that must get the fallback,
 * and a loop makes sure further codes have sentences of their own. The printing test captures
 * standard output around groups of calls.
 */
#include "engine/ddtext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/d3derr.h"
#include "platform/ddraw.h"

namespace {

// Expected for codes without a row, and the text the loop over further rows must not see.
constexpr char kFallback[] = "Unrecognized error value.";

struct TextCase {
    HRESULT result;
    const char* text;
};

class ErrorText : public testing::TestWithParam<TextCase> {};

// Compares characters, not addresses, so each text must match to the letter.
TEST_P(ErrorText, IsTheRowsText) { EXPECT_STREQ(DisplayErrorText(GetParam().result), GetParam().text); }

// The two out-of-memory codes share one text on purpose of the table, so texts are not unique
// across it. The values 1 and 0x7FFFFFFF are not negative, hence not failures as an HRESULT, but
// they still get the fallback rather than "No error."
INSTANTIATE_TEST_SUITE_P(
    Rows, ErrorText,
    testing::Values(
        TextCase{DD_OK, "No error."}, TextCase{DDERR_GENERIC, "Generic failure."},
        TextCase{DDERR_UNSUPPORTED, "Action not supported."},
        TextCase{DDERR_SURFACELOST,
                 "Access to this surface is being refused because the surface memory is gone. The "
                 "DirectDrawSurface object representing this surface should have Restore called on it."},
        TextCase{DDERR_WASSTILLDRAWING,
                 "Informs DirectDraw that the previous Blt which is transfering information to or from this "
                 "Surface is incomplete."},
        TextCase{DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
        TextCase{DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
        TextCase{DDERR_NOMIRRORHW,
                 "Operation could not be carried out because there is no hardware present or available."},
        TextCase{DDERR_COLORKEYNOTSET, "No src color key specified for this operation."},
        TextCase{DDERR_BLTFASTCANTCLIP,
                 "Return if a clipper object is attached to the source surface passed into a BltFast call."},
        TextCase{D3DERR_BADMAJORVERSION, "D3DERR_BADMAJORVERSION"},
        TextCase{D3DERR_LIGHT_SET_FAILED, "D3DERR_LIGHT_SET_FAILED"},
        TextCase{D3DERR_TEXTURE_LOCKED, "D3DERR_TEXTURELOCKED"},
        TextCase{D3DRMERR_BADOBJECT, "D3DRMERR_BADOBJECT"},
        TextCase{D3DRMERR_UNABLETOEXECUTE, "D3DRMERR_UNABLETOEXECUTE"},
        TextCase{D3DRMERR_FILENOTFOUND, "The file was not found."},
        // Codes outside the table.
        TextCase{DDERR_CANTLOCKSURFACE, kFallback}, TextCase{DDERR_NODIRECTDRAWSUPPORT, kFallback},
        TextCase{DDERR_OVERLAPPINGRECTS, kFallback}, TextCase{D3DERR_TEXTURE_SWAP_FAILED, kFallback},
        TextCase{D3DERR_MATRIX_GETDATA_FAILED, kFallback}, TextCase{1, kFallback}, TextCase{0x7FFFFFFF, kFallback},
        TextCase{E_NOINTERFACE, kFallback}));

// The parameterised tests are registered as Rows/ErrorText, so this plain test can use the same
// suite name.
TEST(ErrorText, EveryOtherDirectDrawRowHasItsOwnSentence) {
    const HRESULT rows[] = {DDERR_INVALIDPARAMS, DDERR_ALREADYINITIALIZED, DDERR_INVALIDMODE, DDERR_SURFACEBUSY,
                            DDERR_NOTFOUND,      DDERR_NOTLOCKED,          DDERR_NOTPALETTIZED};
    std::set<std::string> seen;
    for (HRESULT row : rows) {
        const std::string text = DisplayErrorText(row);
        // Needed beside the full stop check below, because the fallback ends in a full stop too.
        EXPECT_NE(text, kFallback) << std::hex << row;
        EXPECT_EQ(text.back(), '.') << text;
        // insert reports false when the text is already in the set, which means two of these rows
        // share a sentence.
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
}

// The first three codes must print nothing. Each capture is closed by GetCapturedStdout before the
// next begins, since only one can be active at a time.
TEST(ResultCheck, ComplainsOfAllButTheExpectedFailures) {
    testing::internal::CaptureStdout();
    DisplayResultCheck(DDERR_SURFACELOST);
    DisplayResultCheck(DDERR_WASSTILLDRAWING);
    DisplayResultCheck(DDERR_NOBLTHW);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // DD_OK prints as well: two calls give "jeez" twice, with no line break between.
    DisplayResultCheck(DD_OK);
    DisplayResultCheck(DDERR_NOTFOUND);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "jeezjeez");
}

}  // namespace
