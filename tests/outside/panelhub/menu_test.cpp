// vexsim's front end with its real host (no phase script): the title goes
// on to the menu, a screen that is not installed (12, from the campaign
// screen) is refused with its message, and exit answered Yes ends the
// program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "outside/graphics/palette.h"
#include "tests/render/golden.h"
#include "tests/support/testsupport.h"

namespace {

int RunVexsim(vextest::TempDir& run, const std::string& script) {
    vextest::VexsimRun how;
    how.script = script;
    how.objects = "vexmenu";
    how.seconds = 120;
    return vextest::RunVexsim(run, how);
}

size_t At(const std::string& log, const std::string& line) { return log.find(line); }

// An 8-bit BMP as the screenshot writes it, reduced as the kept frames are.
bool ReducedShot(const std::string& bytes, goldenframe::Frame* frame) {
    if (bytes.size() < 54 + 1024 || bytes[0] != 'B') return false;
    uint32_t offset = 0;
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    std::memcpy(&offset, bytes.data() + 10, 4);
    std::memcpy(&width, bytes.data() + 18, 4);
    std::memcpy(&height, bytes.data() + 22, 4);
    std::memcpy(&bits, bytes.data() + 28, 2);
    const size_t pitch = (size_t(width) + 3) / 4 * 4;
    if (bits != 8 || width <= 0 || height <= 0 || offset + pitch * size_t(height) > bytes.size()) return false;
    std::vector<uint8_t> colours;
    for (int i = 0; i < 256; ++i) {
        const auto* q = reinterpret_cast<const uint8_t*>(bytes.data()) + 54 + 4 * i;
        colours.insert(colours.end(), {q[2], q[1], q[0], 0});
    }
    std::unique_ptr<Palette> palette(Palette::FromBinary(colours.data(), 256, kFormatRGB, colours.size()));
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + size_t(y) * size_t(width), bytes.data() + offset + size_t(height - 1 - y) * pitch,
                    size_t(width));
    *frame = goldenframe::Reduced(pixels.data(), width, height, *palette);
    return palette != nullptr;
}

TEST(FrontEndHost, TheMenuScriptRefusesAMissingScreenAndExits) {
    vextest::TempDir run;
    EXPECT_EQ(RunVexsim(run, vextest::SourceDir() + "/data/input/menu.txt"), 0);
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    const size_t menu = At(log, "STATUS: input script: control 1101 is there with its text");
    const size_t refused = At(log, "STATUS: Framework dialog \"vexsim\" (kind 1) -> 1");
    const size_t asked = At(log, "MessageBoxA \"vexsim\": \"Leave vexsim?\" (flags 0x4) -> IDYES");
    const size_t ended = At(log, "STATUS: panelhub: front end ends with code 0");
    const size_t main = At(log, "STATUS: Front end: end with code 0");
    ASSERT_NE(menu, std::string::npos) << log;
    ASSERT_NE(refused, std::string::npos) << log;
    ASSERT_NE(asked, std::string::npos) << log;
    ASSERT_NE(ended, std::string::npos) << log;
    ASSERT_NE(main, std::string::npos) << log;
    EXPECT_LT(menu, refused);
    EXPECT_LT(refused, asked);
    EXPECT_LT(asked, ended);
    EXPECT_LT(ended, main);  // 0x2003 comes after the window is gone
    EXPECT_EQ(At(log, "ERROR"), std::string::npos) << log;
    // The campaign screen as drawn after the refusal, with the focus on the
    // button clicked.
    ASSERT_NE(At(log, "STATUS: Screenshot: SNAP0000.BMP"), std::string::npos) << log;
    goldenframe::Frame frame;
    ASSERT_TRUE(ReducedShot(vextest::ReadFile(run.file("SNAP0000.BMP")), &frame));
    goldenframe::ExpectNearKeptFrame("menu.bmp", frame, "tests/ui/golden");
}

}  // namespace
