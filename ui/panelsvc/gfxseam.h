// The waiting animation: no video player yet, so none is shown (as for a
// file that is not found).
#pragma once

#include "platform/wintypes.h"

inline HWND UIAnimateCreate(const char* /*file*/, int /*width*/, int /*height*/) { return nullptr; }
inline void UIAnimateDestroy(HWND /*window*/) {}
