// The planning map's images (screen 14), added to the art archive's list.
#pragma once

#include <vector>

#include "tools/uiart/uiartwriter.h"

namespace uiart {

void AddPlanningMapImages(std::vector<Image>& images, const Font* font);

}  // namespace uiart
