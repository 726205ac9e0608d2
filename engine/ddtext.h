// Fixed English texts for DirectDraw, Direct3D and retained-mode results,
// for the diagnostic hook of the display and Direct3D code.
#pragma once

#include "platform/com.h"

// The result's text, or "Unrecognized error value."; a constant, never
// copied or freed.
const char* DisplayErrorText(HRESULT result);
// Writes "jeez" to the standard output unless the result is one of the
// expected drawing failures. Nothing calls it.
void DisplayResultCheck(HRESULT result);
