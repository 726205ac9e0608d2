// The two clocks of the program: real time since start-up and game time,
// which advances once per simulation frame by the real frame time times the
// time factor and stands still while the game is paused. Also the profiling
// timer on the time-stamp counter.
#pragma once

#include <cstdint>

class GameClock {
public:
    // Once per process; later calls do nothing until Term.
    static void Init();
    static void Term();

    // Milliseconds since Init, across the 32-bit counter's wrap.
    static uint32_t RealTime();
    // Adds the real time elapsed since the last reading to the running
    // count and returns the count; the frame's real delta stays as it was.
    static uint32_t FoldReal();
    static void UpdateReal();
    // Once per simulation frame: the real clock, then game time.
    static void Advance();
    // Pausing and resuming hide the paused interval from the real delta.
    static void Pause(bool paused);
    // At the end of a flight: factor 1, game time and frame counter 0.
    static void ResetGame();
    static void SetTimeFactor(float factor);
    // Moves game time (frame-delta cut, network synchronisation). Going back
    // never passes the start of the current frame.
    static void SetGameTime(uint32_t ms);
    // The next frame counts as the first of a flight.
    static void ResetFrameCount() { frameCount_ = 0; }

    static uint32_t GameTime() { return gameTime_; }
    static uint32_t GameDelta() { return gameDelta_; }
    static float GameSeconds() { return gameSeconds_; }
    static float GameDeltaSeconds() { return gameDeltaSeconds_; }
    static uint32_t RealNow() { return realNow_; }
    static uint32_t RealDelta() { return realDelta_; }
    static float RealSeconds() { return realSeconds_; }
    static float RealDeltaSeconds() { return realDeltaSeconds_; }
    static float TimeFactor() { return timeFactor_; }
    static uint32_t FrameCount() { return frameCount_; }

private:
    static bool initialised_;
    static uint32_t base_;
    static uint32_t lastReading_;
    static uint32_t accumulated_;
    static uint32_t pausedAccumulated_;
    static uint32_t realNow_;
    static uint32_t realDelta_;
    static float realSeconds_;
    static float realDeltaSeconds_;
    static float timeFactor_;
    static uint32_t gameDelta_;
    static uint32_t gameTime_;
    static float gameSeconds_;
    static float gameDeltaSeconds_;
    static uint32_t frameCount_;
};

// Sums the time-stamp-counter ticks of a code section over a period of
// samples, then starts again.
class MSTimer {
public:
    static constexpr int kNameMax = 13;

    // Longer names are cut to 13 characters.
    MSTimer(const char* name, int samplesPerPeriod);
    void Start();
    void Stop();

    const char* Name() const { return name_; }
    int Count() const { return count_; }
    double Ticks() const { return accumulated_; }

private:
    int32_t count_ = 0;
    int32_t samplesPerPeriod_;
    double start_ = 0.0;
    double accumulated_ = 0.0;
    char name_[kNameMax + 1];
};
