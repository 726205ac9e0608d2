// An offscreen DirectDraw surface of a test's own, asked for with one call.
#pragma once

#include <gtest/gtest.h>

#include "platform/ddraw.h"

namespace ddtest {

// Null (and a test failure) when the surface cannot be made.
inline IDirectDrawSurface* MakeSurface(IDirectDraw* dd, int width, int height, const DDPIXELFORMAT& format,
                                       DWORD caps) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(width);
    d.dwHeight = static_cast<DWORD>(height);
    d.ddpfPixelFormat = format;
    d.ddsCaps.dwCaps = caps;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
}

}  // namespace ddtest
