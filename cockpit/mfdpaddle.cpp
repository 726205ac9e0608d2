/*
 * Plays a two-paddle ball game, the player's paddle on the left against a computer one on the
 * right. Draw runs one Step a frame unless paused, so speeds are in pixels a frame, not a second.
 * Step waits for the serve timer, has BallStep settle bounces, lost points and the computer's
 * choice, then moves the paddles and the ball. EndPoint clears inPlay and restarts the timer,
 * which puts Step back to waiting, and the scores show during that wait.
 */
#include "cockpit/mfdpaddle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "platform/random.h"
#include "shell/gameclock.h"

namespace {

constexpr float kQuarterTurn = 1.5707963f;
constexpr int kTowardPlayer = 4, kTowardComputer = 3;
// These values index kPaddleSoundKeys, so both have to keep the same order.
enum { kServeSound, kHitSound, kMissSound };
// The player's sound-list keys of the serve, the bounce and the lost point.
constexpr int kPaddleSoundKeys[3] = {222, 232, 239};


}  // namespace

// Sizes and speeds scale with the display: 300 by 300 gives a paddle 45 high and 7 wide, a ball
// half-size of 10 and a base speed of 24. Activating on a display clears the scores and starts a
// new game.
void PaddleGamePage::Activate(MFDDisplay* d) {
    MFDPage::Activate(d);
    if (!d) return;
    const Font* second = Colors()->font2 ? Colors()->font2 : LabelFont();
    const float W = float(d->width), H = float(d->height);
    difficulty = 4;
    serveToward = kTowardPlayer;
    paused = false;
    margin = (second ? second->charWidth : 0) + 2;
    paddleHeight = mfd::Trunc(0.15f * H);
    paddleWidth = mfd::Trunc(0.025f * W);
    baseSpeed = mfd::Trunc(0.08f * W);
    paddleStep = mfd::Trunc(0.045f * W);
    ballHalf = mfd::Trunc(0.035f * std::min(W, H));
    hitMargin = mfd::Trunc(0.6f * float(ballHalf));
    playerScore = computerScore = 0;
    StartPaddles();
    ballX = float(d->centreX), ballY = float(d->centreY);
    dx = -1.0f, dy = 0.0f;
    speed = baseSpeed;
    const int inner = d->left + paddleWidth + margin, outer = d->right - paddleWidth - margin;
    topWall = {inner, mfd::Trunc(float(d->top) + 0.01666f * H), outer, mfd::Trunc(float(d->top) + 0.1f * H)};
    bottomWall = {inner, mfd::Trunc(float(d->bottom) - 0.1f * H), outer, mfd::Trunc(float(d->bottom) - 0.01666f * H)};
    rallyHits = 0;
    inPlay = false;
    playerMove = computerMove = 0;
}

void PaddleGamePage::StartPaddles() {
    const MFDDisplay& d = *display;
    const int half = paddleHeight / 2;
    player = {d.left + margin, d.centreY - half, d.left + margin + paddleWidth, d.centreY + half};
    computer = {d.right - paddleWidth - margin, d.centreY - half, d.right - margin, d.centreY + half};
}

// A move is stored, not applied: the next Step in play uses it up, so one call shifts the paddle
// by one paddleStep. Direction 1 is up and 3 is down; 2 pauses and 4 resumes.
void PaddleGamePage::MoveCursor(int direction) {
    switch (direction) {
    case 1: playerMove = 1; break;
    case 3: playerMove = 2; break;
    case 2: paused = true; break;
    case 4: paused = false; break;
    default: break;
    }
}

void PaddleGamePage::Sound(int which) {
    if (mfd::g_paddleSound)
        mfd::g_paddleSound(which);
    else if (g_PlayerControl && which >= 0 && which < 3)
        g_PlayerControl->PlayCockpitSound(kPaddleSoundKeys[which]);
}

// The next serve goes toward the side that lost the point.
void PaddleGamePage::EndPoint(bool playerScored) {
    if (playerScored)
        ++playerScore, serveToward = kTowardComputer;
    else
        ++computerScore, serveToward = kTowardPlayer;
    inPlay = false;
    rallyHits = 0;
    serveTimer.Reset(GameClock::GameSeconds());
    Sound(kMissSound);
}

void PaddleGamePage::BallStep() {
    const int left = mfd::Trunc(ballX - float(ballHalf)), right = mfd::Trunc(ballX + float(ballHalf));
    const int top = mfd::Trunc(ballY - float(ballHalf)), bottom = mfd::Trunc(ballY + float(ballHalf));
    const int n = rallyHits;
    // Long rallies speed the ball up. Up to 10 hits the speed stays as served; 18 hits give extra
    // 2, so a base of 24 becomes 26.
    const int extra = n >= 36 ? 6 : n >= 31 ? 5 : n >= 26 ? 4 : n >= 21 ? 3 : n >= 16 ? 2 : n >= 11 ? 1 : -1;
    if (extra >= 0) speed = baseSpeed + extra;
    // Slightly more than the ball's vertical movement, so the paddle can catch up: dy 0.5 at speed
    // 24 gives 14.
    computerStep = mfd::Trunc(std::fabs(dy) * float(speed) + 2.0f);
    computerMove = 0;
    // The computer reacts only to a ball past the middle and coming its way.
    if (right > display->left + display->width / 2 && dx > 0.0f) {
        // Difficulty 4 gives 64, so about one draw in 64 adds 5 pixels of slack and the paddle
        // holds still a little longer. The test for cube > 0 avoids a remainder by zero.
        const int cube = difficulty * difficulty * difficulty;
        auto jitter = [&] {
            const int r = mfd::g_paddleRandom ? mfd::g_paddleRandom() : platform::Random();
            return cube > 0 && r % cube == 0 ? 5 : 0;
        };
        if (top + jitter() < computer.top)
            computerMove = 1;
        else if (computer.bottom < bottom - jitter())
            computerMove = 2;
    }
    const float band = float(paddleHeight + 2 * hitMargin);
    // Turns the place of the hit into an angle from about -45 to 45 degrees. Near the paddle's top
    // dy is about -0.7, which is upward as y grows downward; near the middle the ball leaves
    // almost level.
    auto angle = [&](const Box& paddle) {
        return ((ballY - float(paddle.top - hitMargin)) / band - 0.5f) * kQuarterTurn;
    };
    // Tests the ball's centre, with hitMargin allowed beyond both ends of the paddle.
    auto hits = [&](const Box& paddle) {
        return float(paddle.top - hitMargin) < ballY && ballY < float(paddle.bottom + hitMargin);
    };
    // Three separate cases: the ball at the player's paddle, between the paddles, or at the
    // computer's. The walls are tested only in the middle one.
    if (left < player.right) {
        if (hits(player)) {
            ++rallyHits;
            const float a = angle(player);
            dx = std::cos(a), dy = std::sin(a);
            Sound(kHitSound);
        } else {
            EndPoint(false);
        }
    } else if (right <= computer.left) {
        if (top < topWall.bottom || bottom > bottomWall.top) {
            dy = -dy;
            Sound(kHitSound);
        }
    } else if (hits(computer)) {
        const float a = angle(computer);
        dx = -std::cos(a), dy = std::sin(a);
        ++rallyHits;
        Sound(kHitSound);
    } else {
        EndPoint(true);
    }
}

// Returns false while paused or waiting to serve, which Draw uses to show the scores instead of
// the court.
bool PaddleGamePage::Step() {
    if (!display || paused) return false;
    if (!inPlay) {
        if (!serveTimer.Tick()) return false;
        StartPaddles();
        Sound(kServeSound);
        ballX = float(display->centreX), ballY = float(display->centreY);
        dx = serveToward == kTowardPlayer ? -1.0f : 1.0f, dy = 0.0f;
        speed = baseSpeed;
        inPlay = true;
    }
    // Runs before the moves below because it sets the ball's direction, computerMove and
    // computerStep for them.
    BallStep();
    if (playerMove == 1 && player.top - paddleStep >= display->top)
        player.top -= paddleStep, player.bottom -= paddleStep;
    else if (playerMove == 2 && player.bottom + paddleStep <= display->bottom)
        player.top += paddleStep, player.bottom += paddleStep;
    playerMove = 0;
    if (computerMove == 1)
        computer.top -= computerStep, computer.bottom -= computerStep;
    else if (computerMove == 2)
        computer.top += computerStep, computer.bottom += computerStep;
    // BallStep may just have ended the point, and the ball then stays where it was lost.
    if (inPlay) ballX += dx * float(speed), ballY += dy * float(speed);
    return true;
}

void PaddleGamePage::DrawScores(const DrawingSurface& s) {
    const Font* font = LabelFont();
    if (!font) return;
    const int cw = font->charWidth, ch = font->charHeight, ink = Ink(6);
    char text[16];
    std::snprintf(text, sizeof text, "%d", playerScore);
    s.primitives->Text(s, text, font, display->left + 2 * cw, display->top + 3 * ch, ink);
    // The printed length aligns this score to the right: a score of 10 starts four character
    // widths from the edge and leaves two free.
    const int n = std::snprintf(text, sizeof text, "%d", computerScore);
    s.primitives->Text(s, text, font, display->right - (n + 2) * cw, display->top + 3 * ch, ink);
}

void PaddleGamePage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    if (!d || !s.primitives) return;
    // A paddleHeight of 0 marks a page whose sizes have not been worked out yet.
    if (d != display || paddleHeight == 0) Activate(d);
    if (!paused) {
        if (!Step()) {
            DrawScores(s);
            return;
        }
        const int ink = Ink(5);
        s.primitives->FilledBox(s, player.left, player.top, player.right, player.bottom, ink);
        s.primitives->FilledBox(s, computer.left, computer.top, computer.right, computer.bottom, ink);
        // The step that ends a point still returns true, so that frame shows the paddles without a
        // ball.
        if (inPlay)
            s.primitives->FilledBox(s, mfd::Trunc(ballX - float(ballHalf)), mfd::Trunc(ballY - float(ballHalf)),
                                    mfd::Trunc(ballX + float(ballHalf)), mfd::Trunc(ballY + float(ballHalf)), ink);
    }
    const int wall = Ink(2);
    s.primitives->FilledBox(s, topWall.left, topWall.top, topWall.right, topWall.bottom, wall);
    s.primitives->FilledBox(s, bottomWall.left, bottomWall.top, bottomWall.right, bottomWall.bottom, wall);
}
