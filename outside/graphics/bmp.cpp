// BMP output of any buffer (screenshots), through the platform's writer.
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "platform/bmp.h"

bool Buffer::SaveToFile(const char* name) const {
    if (pixels_.empty()) {
        debug("ERROR: Buffer::SaveToFile: %s: the buffer is empty", name ? name : "(no name)");
        return false;
    }
    return platform::WriteBmp(name, Shown(), "Buffer::SaveToFile");
}
