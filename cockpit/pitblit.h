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

// Clears the buffer to colour index 1; a 16-bit buffer takes the screen's
// palette first so the index means the colour it shows.
void ClearToBackground(Buffer& buffer);

}  // namespace pitblit
