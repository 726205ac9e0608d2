// The last step shared by the buffered instruments: a plain placement
// blits its buffer at its corner; one with four quad corners maps the
// buffer's picture onto them in the cockpit overlay.
#pragma once

#include "render/rendpit.h"

class Buffer;

namespace pitblit {

// The buffer's top-left w x h onto the placement; the overlay's dirty
// rectangle takes the quad's bounds.
void Placement(PitRenderer* owner, const InstrumentPlacement& placement, Buffer& buffer, int w, int h);

}  // namespace pitblit
