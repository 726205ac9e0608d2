#include "render/modelhard.h"

VEX_RENDERER_FACTORY(Create_HardpointRenderer, HardpointRenderer);
VEX_RENDERER_FACTORY(Create_VexRenderer, VexRenderer);
VEX_RENDERER_FACTORY(Create_PropRenderer, PropRenderer);
