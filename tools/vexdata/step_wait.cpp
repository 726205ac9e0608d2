// The waiting animation, vexsimWAIT.AVI (tools/avi): drawn here, no source.
#include <string_view>
#include <vector>

#include "tools/avi/waitclip.h"
#include "tools/lib/vextools.h"

namespace {

// Makes the whole clip in memory and writes it in one call. The view passed on only points into
// clip, which therefore has to outlive the call.
bool BuildWaitClip(vextools::Context& context) {
    const std::vector<uint8_t> clip = aviwriter::Write(aviwriter::WaitClip());
    return context.output.Write(aviwriter::kWaitClipName,
                                std::string_view(reinterpret_cast<const char*>(clip.data()), clip.size()));
}

vextools::StepRegistrar registrar("wait", 241, BuildWaitClip);

}  // namespace
