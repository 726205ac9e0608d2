// The data set's waiting animation, "vexsimWAIT.AVI": a radar scope whose
// sweep goes round once a loop, lighting the contacts it passes, in the
// front end's palette.
#pragma once

#include "tools/avi/aviwriter.h"

namespace aviwriter {

constexpr const char* kWaitClipName = "vexsimWAIT.AVI";
constexpr int kWaitClipWidth = 320, kWaitClipHeight = 240;
constexpr int kWaitClipFrames = 16;

Clip WaitClip();

}  // namespace aviwriter
