/*
 * Draws the frames of a radar sweep pixel by pixel and returns them as a clip ready for Write.
 * Each pixel gets a brightness level from its angle behind the sweep, and green turns the level
 * into a palette index; the contacts are painted over the finished scope.
 */
#include "tools/avi/waitclip.h"

#include <cmath>

#include "tools/uiart/uiartwriter.h"

namespace aviwriter {

namespace {

constexpr double kTurn = 6.283185307179586;
constexpr int kCentreX = kWaitClipWidth / 2, kCentreY = kWaitClipHeight / 2;
constexpr int kRadius = 104;
constexpr double kTrail = kTurn / 4;  // how far behind the sweep the glow lasts

struct Contact {
    double bearing, range;  // from north clockwise; 0..1 of the radius
};
constexpr Contact kContacts[] = {{0.6, 0.72}, {1.9, 0.45}, {2.6, 0.85}, {4.1, 0.3}, {5.3, 0.62}};

// How far the sweep at `sweep` has gone past `bearing`, 0..2 pi.
double Behind(double sweep, double bearing) {
    // fmod keeps the sign of its first argument, so a sweep of 0.5 and a bearing of 1.5 give -1,
    // which becomes about 5.28.
    double d = std::fmod(sweep - bearing, kTurn);
    return d < 0 ? d + kTurn : d;
}

}  // namespace

Clip WaitClip() {
    const std::vector<PaletteEntry> palette = uiart::Palette();
    Clip clip;
    clip.width = kWaitClipWidth, clip.height = kWaitClipHeight;
    clip.frameMilliseconds = 80;
    for (const PaletteEntry& e : palette) clip.colours.push_back({e.r, e.g, e.b});
    auto green = [&](int level) { return uint8_t(uiart::Nearest(palette, 0, uint8_t(51 * level), 0)); };
    const uint8_t black = uint8_t(uiart::Nearest(palette, 0, 0, 0));
    const uint8_t bezel = uint8_t(uiart::Nearest(palette, 84, 84, 84));
    for (int k = 0; k < kWaitClipFrames; ++k) {
        // The last frame stops one step short of a full turn, so the loop does not show the same
        // picture twice running.
        const double sweep = kTurn * k / kWaitClipFrames;
        std::vector<uint8_t> frame(size_t(clip.width) * size_t(clip.height), black);
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x) {
                const double dx = x - kCentreX + 0.5, dy = y - kCentreY + 0.5;
                const double r = std::sqrt(dx * dx + dy * dy);
                uint8_t& p = frame[size_t(y) * size_t(clip.width) + size_t(x)];
                if (r >= kRadius + 4) continue;
                if (r >= kRadius) {
                    p = bezel;
                    continue;
                }
                const double bearing = std::atan2(dx, -dy);
                const double behind = Behind(sweep, bearing);
                int level = 1;
                // The glow falls in three equal steps, 4, 3, 2, over the quarter turn behind the
                // sweep; beyond it the level stays 1.
                if (behind < kTrail) level = 4 - int(behind / kTrail * 3);
                const bool ring = std::fabs(std::fmod(r, kRadius / 3.0)) < 1.0;
                // Pixel centres lie at half steps, so 0.6 catches -0.5 and 0.5: lines two pixels
                // wide.
                const bool cross = std::fabs(dx) < 0.6 || std::fabs(dy) < 0.6;
                if ((ring || cross) && level < 3) level = 2 + (level > 1);
                // behind * r is the arc length in pixels, which keeps the bright line about
                // equally thick from centre to rim.
                if (behind * r < 1.5 || kTurn - behind < 0.02) level = 5;
                p = green(level);
            }
        // Contacts glow when the sweep has passed them and fade behind it.
        for (const Contact& c : kContacts) {
            const double behind = Behind(sweep, c.bearing);
            const int level = behind < kTrail ? 5 : behind < 2 * kTrail ? 3 : 2;
            // A range of at most 1 keeps the dot within the frame, so the loops below need no
            // bounds check.
            const double cx = kCentreX + std::sin(c.bearing) * c.range * kRadius;
            const double cy = kCentreY - std::cos(c.bearing) * c.range * kRadius;
            for (int y = int(cy) - 3; y <= int(cy) + 3; ++y)
                for (int x = int(cx) - 3; x <= int(cx) + 3; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 7.5)
                        frame[size_t(y) * size_t(clip.width) + size_t(x)] = green(level);
        }
        clip.frames.push_back(std::move(frame));
    }
    return clip;
}

}  // namespace aviwriter
