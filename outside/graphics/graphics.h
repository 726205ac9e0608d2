// The 2-D graphics library: display buffers, palettes, bitmap fonts and the
// drawing primitives.
#pragma once

#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
