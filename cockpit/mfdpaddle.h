// Display page 14: a two-paddle ball game between walls, the player's
// paddle on the left against the computer's on the right. The cursor key
// moves the player's paddle and pauses or resumes the game.
#pragma once

#include "cockpit/avionics.h"
#include "cockpit/mfdpage.h"

namespace mfd {
// The game's sounds: 0 serve, 1 hit, 2 miss; by default the player's
// controller plays keys 222, 232 and 239 of its sound list.
inline void (*g_paddleSound)(int which) = nullptr;
// The computer paddle's jitter draw; by default the project's generator.
inline int (*g_paddleRandom)() = nullptr;
}  // namespace mfd

class PaddleGamePage : public MFDPage {
public:
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    void Activate(MFDDisplay* display) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
    void MoveCursor(int direction) override;

    // One frame of the game without drawing: serve, ball, paddles.
    // Answers false when the frame ended before the ball was moved.
    bool Step();

    int margin = 0, paddleHeight = 0, paddleWidth = 0, baseSpeed = 0, paddleStep = 0, ballHalf = 0, hitMargin = 0;
    Box player, computer, topWall, bottomWall;
    int playerMove = 0, computerMove = 0, computerStep = 0;
    float ballX = 0.0f, ballY = 0.0f, dx = -1.0f, dy = 0.0f;
    int speed = 0;
    int playerScore = 0, computerScore = 0, rallyHits = 0;
    int serveToward = 4;  // 4 toward the player, 3 toward the computer
    bool inPlay = false, paused = false;
    int difficulty = 4;
    IntervalTimer serveTimer{1.0f};

private:
    void StartPaddles();
    void BallStep();
    void EndPoint(bool playerScored);
    void Sound(int which);
    void DrawScores(const DrawingSurface& s);
};
