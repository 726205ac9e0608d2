/*
 * Keeps real and game time as static counters in milliseconds, with second-valued floats beside
 * them. Each simulation frame goes through Advance, which folds the timer into the real count,
 * takes the real delta from it and scales that into game time. Pause rewinds the real count, while
 * SetGameTime moves game time alone. Init must run first, because readings are relative to its
 * base. MSTimer stands apart and shares no state with the clock.
 */
#include "shell/gameclock.h"

#include <cstring>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"

bool GameClock::initialised_ = false;
uint32_t GameClock::base_ = 0;
uint32_t GameClock::lastReading_ = 0;
uint32_t GameClock::accumulated_ = 0;
uint32_t GameClock::pausedAccumulated_ = 0;
uint32_t GameClock::realNow_ = 0;
uint32_t GameClock::realDelta_ = 0;
float GameClock::realSeconds_ = 0.0f;
float GameClock::realDeltaSeconds_ = 0.0f;
float GameClock::timeFactor_ = 1.0f;
uint32_t GameClock::gameDelta_ = 0;
uint32_t GameClock::gameTime_ = 0;
float GameClock::gameSeconds_ = 0.0f;
float GameClock::gameDeltaSeconds_ = 0.0f;
uint32_t GameClock::frameCount_ = 0;

void GameClock::Init() {
    if (initialised_) return;
    initialised_ = true;
    base_ = timeGetTime();
    lastReading_ = accumulated_ = pausedAccumulated_ = 0;
    realNow_ = realDelta_ = 0;
    realSeconds_ = realDeltaSeconds_ = 0.0f;
    ResetGame();
}

void GameClock::Term() { initialised_ = false; }

// Unsigned differences stay right when the counter wraps.
uint32_t GameClock::RealTime() { return timeGetTime() - base_; }

uint32_t GameClock::FoldReal() {
    const uint32_t reading = RealTime();
    accumulated_ += reading - lastReading_;
    lastReading_ = reading;
    return accumulated_;
}

void GameClock::UpdateReal() {
    FoldReal();
    // Never backwards: an update while paused must not turn into a huge
    // delta once the paused time is taken out again.
    realDelta_ = accumulated_ >= realNow_ ? accumulated_ - realNow_ : 0;
    realNow_ = accumulated_;
    const float oldSeconds = realSeconds_;
    realSeconds_ = static_cast<float>(accumulated_) * 0.001f;
    realDeltaSeconds_ = realSeconds_ - oldSeconds;
}

void GameClock::Advance() {
    UpdateReal();
    // The cast drops the fraction: 17 ms at factor 0.5 advance game time by 8 ms.
    gameDelta_ = static_cast<uint32_t>(static_cast<float>(realDelta_) * timeFactor_);
    gameTime_ += gameDelta_;
    ++frameCount_;
    gameDeltaSeconds_ = static_cast<float>(gameDelta_) * 0.001f;
    gameSeconds_ += gameDeltaSeconds_;
}

// Resuming restores the count saved at the pause and takes a fresh reading. Paused at 5000 and
// resumed at reading 9000, the next reading of 9016 gives 5016. Resume only after a pause, or an
// old count comes back.
void GameClock::Pause(bool paused) {
    if (paused) {
        pausedAccumulated_ = accumulated_;
    } else {
        lastReading_ = RealTime();
        accumulated_ = pausedAccumulated_;
    }
}

void GameClock::ResetGame() {
    timeFactor_ = 1.0f;
    gameDelta_ = gameTime_ = 0;
    gameSeconds_ = gameDeltaSeconds_ = 0.0f;
    frameCount_ = 0;
}

void GameClock::SetTimeFactor(float factor) { timeFactor_ = factor; }

// With time 1000 and delta 20 the frame began at 980: 990 leaves delta 10, 970 stops at 980 with
// delta 0, and 1015 makes the delta 35.
void GameClock::SetGameTime(uint32_t ms) {
    const uint32_t t = gameTime_, d = gameDelta_;
    if (ms == t) return;
    if (ms < t) {
        const uint32_t frameStart = t - d;
        if (ms > frameStart) {
            gameDelta_ = ms - frameStart;
            gameTime_ = ms;
        } else {
            gameDelta_ = 0;
            gameTime_ = frameStart;
        }
    } else {
        gameDelta_ += ms - t;
        gameTime_ = ms;
    }
    gameSeconds_ = static_cast<float>(gameTime_) * 0.001f;
    gameDeltaSeconds_ = static_cast<float>(gameDelta_) * 0.001f;
}

MSTimer::MSTimer(const char* name, int samplesPerPeriod) : samplesPerPeriod_(samplesPerPeriod) {
    std::strncpy(name_, name, kNameMax);
    // strncpy writes no NUL when the name fills all 13 characters.
    name_[kNameMax] = '\0';
}

void MSTimer::Start() { start_ = rdtsc(); }

void MSTimer::Stop() {
    ++count_;
    accumulated_ += rdtsc() - start_;
    if (count_ >= samplesPerPeriod_) {
        accumulated_ = 0.0;
        count_ = 0;
    }
}
