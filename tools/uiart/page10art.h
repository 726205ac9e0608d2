// The pilot roster's images (screen 10), added to the art archive's list,
// and the pilots' portraits the data set keeps as files of their own.
#pragma once

#include <string>
#include <vector>

#include "tools/uiart/uiartwriter.h"

namespace uiart {

void AddRosterImages(std::vector<Image>& images, const Font* font);

// The portraits "PPVEXSIM01" to "PPVEXSIM03", 192 by 270 (the ids are 1 to
// 3); their file names are the names with ".TGA".
struct Portrait {
    std::string name;
    Image image;
};
std::vector<Portrait> Portraits(const Font* font);

}  // namespace uiart
