#include "render/shiprend.h"

VEX_RENDERER_FACTORY(Create_ShipRenderer, ShipRenderer);
VEX_RENDERER_FACTORY(Create_CarrierRenderer, CarrierRenderer);
