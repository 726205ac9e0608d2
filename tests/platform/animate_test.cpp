// AVI clips written by the data set's own writer, read back (whole,
// truncated, with a bad header, with wrong frame counts; the data set's
// own), and the animation
// control playing them onto a screen surface in memory on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animate.h"
#include "platform/avi.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "tools/avi/aviwriter.h"
#include "tools/avi/waitclip.h"

namespace {

// The width is not a multiple of four. Rows of an uncompressed bitmap are padded to four bytes, so
// 10 pixels take 12 there, and a reader that ignored the padding would shift the rows.
constexpr int kClipW = 10, kClipH = 6;

// Frame k: colour k + 1 everywhere but a diagonal of colour 0 that moves,
// and a literal-run row of every colour.
aviwriter::Clip TestClip(int frames, bool rle8) {
    aviwriter::Clip clip;
    clip.width = kClipW, clip.height = kClipH;
    clip.frameMilliseconds = 50;
    clip.rle8 = rle8;
    // The three channels of an entry differ, so swapped channels show up: entry 3 is red 48, green
    // 207, blue 3.
    for (int i = 0; i < 16; ++i) clip.colours.push_back({uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i)});
    for (int k = 0; k < frames; ++k) {
        std::vector<uint8_t> f(size_t(kClipW) * kClipH, uint8_t(k + 1));
        for (int y = 0; y < kClipH; ++y) f[size_t(y) * kClipW + size_t((y + k) % kClipW)] = 0;
        // Written after the diagonal, so it replaces the diagonal's 0 in the last row. In frame 0
        // that is column 5, which ends up as 5.
        for (int x = 0; x < kClipW; ++x) f[size_t(kClipH - 1) * kClipW + size_t(x)] = uint8_t(x);
        clip.frames.push_back(f);
    }
    return clip;
}

struct ReadResult {
    bool ok;
    platform::AviClip clip;
    std::vector<std::string> errors;
};

// Runs the reader on bytes in memory and gathers its error lines. The capture has to exist before
// the call, or the errors would be missed.
ReadResult Read(const std::vector<uint8_t>& bytes) {
    vextest::LogCapture log;
    ReadResult r;
    r.ok = platform::ReadAvi(bytes.data(), bytes.size(), "test.avi", &r.clip);
    r.errors = log.With("ERROR:");
    return r;
}

TEST(AviReader, ReadsBackWhatTheWriterWrote) {
    for (bool rle8 : {true, false}) {
        const aviwriter::Clip written = TestClip(8, rle8);
        const ReadResult r = Read(aviwriter::Write(written));
        ASSERT_TRUE(r.ok) << rle8;
        EXPECT_TRUE(r.errors.empty());
        EXPECT_EQ(r.clip.width, kClipW);
        EXPECT_EQ(r.clip.height, kClipH);
        EXPECT_EQ(r.clip.frameMilliseconds, 50);
        ASSERT_EQ(r.clip.colours.size(), 16u);
        EXPECT_EQ(r.clip.colours[3].rgbRed, 48);
        EXPECT_EQ(r.clip.colours[3].rgbGreen, 207);
        EXPECT_EQ(r.clip.colours[3].rgbBlue, 3);
        EXPECT_EQ(r.clip.frames, written.frames) << rle8;
    }
}

TEST(AviReader, RleCompressesAPlainFrame) {
    aviwriter::Clip clip = TestClip(1, true);
    clip.width = 320, clip.height = 240;
    // 76800 pixels of one colour. A run holds at most 255 pixels, so a row of 320 needs two runs
    // of two bytes and a two-byte end of line, about 1440 bytes for the frame. That leaves room
    // for headers and palette within a twentieth of the raw size.
    clip.frames = {std::vector<uint8_t>(320 * 240, 7)};
    const std::vector<uint8_t> rle = aviwriter::Write(clip);
    clip.rle8 = false;
    EXPECT_LT(rle.size() * 20, aviwriter::Write(clip).size());
    const ReadResult r = Read(rle);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.clip.frames, clip.frames);
}

TEST(AviReader, DeltaFramesDrawOverTheFrameBefore) {
    aviwriter::Clip clip = TestClip(1, true);
    // The second chunk moves up two rows and right three, sets two pixels
    // and ends: the rest is the first frame's.
    clip.chunks = {aviwriter::EncodeRle8(clip.frames[0], kClipW, kClipH), {0, 2, 3, 2, 2, 9, 0, 1}};
    // The chunk reads as 0 2 3 2 for the move, 2 9 for two pixels of colour 9, and 0 1 for the
    // end. RLE8 starts at the bottom row while the frames here start at the top, so two rows up
    // from row 5 is row 3, columns 3 and 4.
    std::vector<uint8_t> expected = clip.frames[0];
    expected[size_t(kClipH - 1 - 2) * kClipW + 3] = 9;
    expected[size_t(kClipH - 1 - 2) * kClipW + 4] = 9;
    const ReadResult r = Read(aviwriter::Write(clip));
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    ASSERT_EQ(r.clip.frames.size(), 2u);
    // The first frame must come back unchanged: the second is drawn over a copy of it.
    EXPECT_EQ(r.clip.frames[0], clip.frames[0]);
    EXPECT_EQ(r.clip.frames[1], expected);
}

TEST(AviReader, FaultyFilesGiveOneErrorAndNoClip) {
    const std::vector<uint8_t> good = aviwriter::Write(TestClip(4, true));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    std::vector<Case> cases;
    // The cuts run from an empty file, through one byte short of the 12-byte RIFF header, to a
    // file that lacks only its last byte. All must be reported as truncated, not as some later
    // fault.
    for (size_t cut : {size_t(0), size_t(11), size_t(100), good.size() / 2, good.size() - 1})
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), "truncated"});
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    cases.push_back({"not RIFF", notRiff, "no RIFF AVI header"});
    std::vector<uint8_t> notAvi = good;
    // Offset 8 holds the form type, so this is still a RIFF file but no longer an AVI.
    notAvi[8] = 'W';
    cases.push_back({"not AVI", notAvi, "no RIFF AVI header"});
    // A string copy, so that find can locate the chunk names. The copies of the file share its
    // layout, so the offsets hold in them too.
    const std::string text(good.begin(), good.end());
    std::vector<uint8_t> bits = good;
    // Past the name and size of the chunk, 8 bytes, offset 14 of the bitmap header is the bit
    // count.
    bits[text.find("strf") + 8 + 14] = 24;
    cases.push_back({"24-bit", bits, "24-bit frames"});
    std::vector<uint8_t> huge = good;
    // Offset 4 is the width, lowest byte first, so its third byte adds 0x7F * 65536 to the 10
    // pixels: 8323082.
    huge[text.find("strf") + 8 + 4 + 2] = 0x7F;  // width far above the limit
    cases.push_back({"width", huge, "pixels"});
    std::vector<uint8_t> chunk = good;
    // The highest byte of the chunk's size, which makes it more than 0x40000000 bytes.
    chunk[text.find("avih") + 7] = 0x40;  // a chunk larger than its list
    cases.push_back({"chunk size", chunk, "runs past the end"});
    std::vector<uint8_t> run = good;
    // The first data byte of the first frame, which RLE8 takes as a run count: 200 pixels for a
    // row of 10.
    run[text.find("00dc") + 8] = 200;  // the first run is longer than the row
    cases.push_back({"overlong run", run, "does not decode"});
    aviwriter::Clip none = TestClip(0, true);
    cases.push_back({"no frames", aviwriter::Write(none), "no frames"});
    aviwriter::Clip more = TestClip(3, true);
    // The count in the header now disagrees with the frames present. Too many and too few are both
    // refused, rather than trusting either number.
    more.countedFrames = 5;
    cases.push_back({"counts more", aviwriter::Write(more), "3 frames of the 5"});
    aviwriter::Clip fewer = TestClip(3, true);
    fewer.countedFrames = 2;
    cases.push_back({"counts fewer", aviwriter::Write(fewer), "3 frames of the 2"});
    for (const Case& c : cases) {
        const ReadResult r = Read(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.clip.frames.empty()) << c.what;
        // Must stop the test on failure, since the next line reads the first error.
        ASSERT_EQ(r.errors.size(), 1u) << c.what;
        EXPECT_NE(r.errors[0].find(c.says), std::string::npos) << c.what << ": " << r.errors[0];
    }
}

TEST(AviReader, FrameCountsFromOneToMany) {
    // One is the fewest a clip can have; a file without frames is refused in the test above.
    for (int frames : {1, 2, 30}) {
        const ReadResult r = Read(aviwriter::Write(TestClip(frames, true)));
        ASSERT_TRUE(r.ok) << frames;
        EXPECT_EQ(r.clip.frames.size(), size_t(frames));
    }
}

TEST(AviReader, TheDataSetsWaitingAnimationPlays) {
    platform::AviClip clip;
    // Goes through a path rather than bytes in memory, so the clip has to be in the build
    // directory's testdata before this test runs.
    ASSERT_TRUE(platform::LoadAvi((vextest::BuildDir() + "/testdata/" + aviwriter::kWaitClipName).c_str(), &clip));
    EXPECT_EQ(clip.width, 320);
    EXPECT_EQ(clip.height, 240);
    EXPECT_EQ(clip.frameMilliseconds, 80);
    EXPECT_EQ(clip.colours.size(), 256u);
    ASSERT_EQ(clip.frames.size(), size_t(aviwriter::kWaitClipFrames));
    EXPECT_EQ(clip.frames, aviwriter::WaitClip().frames);
    // Equality with the generated clip would also hold for a still picture; this shows that
    // something moves.
    EXPECT_NE(clip.frames[0], clip.frames[1]);
}

// The control on a 64 x 48 surface whose palette holds the clip's colours
// at 100 and up.
class AnimateTest : public testing::Test {
protected:
    void SetUp() override {
        platform::UseManualClock(1000);
        // A grey ramp fills the palette first. No clip colour is grey, as red there is even and
        // green odd, so a clip colour can match only its own entry from 100 up.
        for (int i = 0; i < 256; ++i) colours_[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        const aviwriter::Clip clip = TestClip(4, true);
        for (size_t i = 0; i < clip.colours.size(); ++i)
            colours_[100 + i] = {clip.colours[i].r, clip.colours[i].g, clip.colours[i].b, 0};
        surface_.pixels = pixels_.data();
        surface_.width = 64, surface_.height = 48, surface_.pitch = 64;
        surface_.colours = colours_;
        top_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        // The window is the origin of the surface, so positions in its client area are also
        // positions in the pixel array.
        surface_.origin = top_;
        platform::SetScreenSurface(&surface_);
        const std::vector<uint8_t> bytes = aviwriter::Write(clip);
        vextest::WriteFile(dir_.file("wait.avi"), std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override {
        // The platform holds a pointer to a member of the fixture, so it must let go before the
        // fixture is gone.
        platform::SetScreenSurface(nullptr);
        DestroyWindow(top_);
        platform::UseRealClock();
    }
    HWND Make(DWORD style, int x = 8, int y = 4, int w = 20, int h = 12) {
        return CreateWindowExA(0, ANIMATE_CLASSA, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, top_, nullptr, nullptr,
                               nullptr);
    }
    // Empties the message queue without waiting for more. Messages a control is sent through the
    // queue, such as timers, take effect only when dispatched here.
    void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    // The clock moves first, so that the timers which have come due are in reach of the pump.
    void Wait(DWORD ms) {
        platform::AdvanceClock(ms);
        Pump();
    }
    // The frame's pixels as the surface shows them at x, y.
    bool Shows(int frame, int x, int y) {
        // Builds the clip again and compares every pixel with its palette index plus 100. One
        // differing pixel is enough to fail.
        const std::vector<uint8_t> f = TestClip(4, true).frames[size_t(frame)];
        for (int r = 0; r < kClipH; ++r)
            for (int c = 0; c < kClipW; ++c)
                if (pixels_[size_t(y + r) * 64 + size_t(x + c)] != 100 + f[size_t(r) * kClipW + size_t(c)]) return false;
        return true;
    }

    vextest::TempDir dir_;
    // Starts at 0, well below the clip's entries, so an area that was never drawn cannot pass for
    // a frame.
    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(64 * 48, 0);
    PALETTEENTRY colours_[256];
    platform::ScreenSurface surface_;
    HWND top_ = nullptr;
};

TEST_F(AnimateTest, PlaysFramesOnTheClockAndRepeatsWithoutEnd) {
    HWND animation = Make(ACS_CENTER);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(platform::AnimateFrame(animation), -1);
    ASSERT_TRUE(Animate_Open(animation, dir_.file("wait.avi").c_str()));
    // The last two arguments are the end frame and the repeat count; -1 means the last frame and
    // no end.
    ASSERT_TRUE(Animate_Play(animation, 0, -1, -1));
    // Centred in the 20 x 12 control at (8, 4): the frame at (13, 7).
    EXPECT_TRUE(Shows(0, 13, 7));
    // Four frames of 50 ms each, so the fifth step is back at frame 0.
    const int expected[] = {0, 1, 2, 3, 0, 1, 2};
    for (int step = 0; step < 7; ++step) {
        EXPECT_EQ(platform::AnimateFrame(animation), expected[step]) << step;
        EXPECT_TRUE(Shows(expected[step], 13, 7)) << step;
        Wait(50);
    }
    // Late timers catch up with the clock rather than with the ticks.
    Wait(120);
    // 470 ms into the play is frame 9, which is 1 in a clip of four. Counting the late timer as a
    // single step from frame 3 would give 0.
    EXPECT_EQ(platform::AnimateFrame(animation), (7 * 50 + 120) / 50 % 4);
    EXPECT_TRUE(SendMessageA(animation, ACM_ISPLAYING, 0, 0));
    ASSERT_TRUE(Animate_Stop(animation));
    const int stopped = platform::AnimateFrame(animation);
    // Ten frame times, which would have moved a running clip on to frame 3, so the frame really is
    // held by the stop.
    Wait(500);
    EXPECT_EQ(platform::AnimateFrame(animation), stopped);
    EXPECT_FALSE(SendMessageA(animation, ACM_ISPLAYING, 0, 0));
    ASSERT_TRUE(Animate_Close(animation));
    EXPECT_EQ(platform::AnimateFrame(animation), -1);
    DestroyWindow(animation);
}

TEST_F(AnimateTest, APlayOfARangeAndCountEndsOnItsLastFrame) {
    HWND animation = Make(0);
    ASSERT_TRUE(Animate_Open(animation, dir_.file("wait.avi").c_str()));
    // Without ACS_CENTER the control takes the clip's size.
    RECT client{};
    // The control was asked for 20 x 12 but must come out as 10 x 6.
    GetClientRect(animation, &client);
    EXPECT_EQ(client.right, kClipW);
    EXPECT_EQ(client.bottom, kClipH);
    // The clip's frames are 0 to 3, so a range ending at 4 is refused as a whole rather than
    // shortened.
    EXPECT_FALSE(Animate_Play(animation, 2, 4, 1));  // past the last frame
    ASSERT_TRUE(Animate_Play(animation, 1, 2, 2));
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        seen.push_back(platform::AnimateFrame(animation));
        Wait(50);
    }
    // Two passes over frames 1 and 2 take four steps. After that the last frame stays up and the
    // control no longer reports that it is playing.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 2, 2, 2}));
    EXPECT_FALSE(SendMessageA(animation, ACM_ISPLAYING, 0, 0));
    EXPECT_TRUE(Shows(2, 8, 4));
    DestroyWindow(animation);
}

TEST_F(AnimateTest, AFaultyFileOpensNothingAndDrawsNoFrame) {
    const std::vector<uint8_t> good = aviwriter::Write(TestClip(4, true));
    // Half the file, so the name and the header are there but the frames do not all follow.
    vextest::WriteFile(dir_.file("cut.avi"), std::string(good.begin(), good.begin() + long(good.size() / 2)));
    HWND animation = Make(ACS_CENTER);
    vextest::LogCapture log;
    EXPECT_FALSE(Animate_Open(animation, dir_.file("cut.avi").c_str()));
    EXPECT_FALSE(Animate_Open(animation, dir_.file("missing.avi").c_str()));
    // One error for the cut file and one for the missing file.
    EXPECT_EQ(log.With("ERROR:").size(), 2u) << log.All();
    // Neither open left a clip behind, so there is nothing to play and the frame stays at -1.
    EXPECT_FALSE(Animate_Play(animation, 0, -1, -1));
    EXPECT_EQ(platform::AnimateFrame(animation), -1);
    Wait(200);
    // The clip's colours sit at 100 and up, so a pixel in that range would mean that part of a
    // frame was drawn. Lower values are allowed, as the control may fill its background.
    for (uint8_t p : pixels_) ASSERT_LT(p, 100);
    DestroyWindow(animation);
}

}  // namespace
