/*
 * Watches one approach at a time and turns distance, errors and angle of attack into radio calls
 * and a landing grade. CallTheBall clears the shared state and engages the officer. From then on
 * Update makes at most one call a pass, chosen by the distance window, and files what it saw in
 * four checkpoints. Grade averages those checkpoints with the touchdown, so it has to run before
 * ResetCallState wipes them. GradeTable stands apart: it reads none of that state and works from
 * random draws alone.
 */
#include "world/lso.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "platform/random.h"
#include "shell/gameclock.h"
#include "world/towerradio.h"

namespace {

constexpr float kDegrees = 57.29577951f;
constexpr float kRadians = 0.01745329252f;
// The officer's own channel.
constexpr float kChannel = -5.0f;
// Half the width of a call window, with both ends left out. The closest centres are 100 apart, so
// windows cannot overlap: 1400 covers 1363 to 1437 and 1500 begins at 1463.
constexpr float kWindow = 37.0f;
// The reminder has not been set since the last pass.
constexpr float kUnset = -1.0f;

// One row of calls for a zone: the message for each of three distances, and the severity that
// Grade later averages as a score.
struct ZoneCalls {
    int far, middle, close;
    uint8_t severity;
};
// Indexed by what PositionZone answers, so the order of the rows matters.
constexpr ZoneCalls kZones[18] = {
    {24753, 24771, 24771, 2}, {24752, 24770, 24786, 2}, {24748, 24766, 24783, 2}, {24749, 24767, 24784, 3},
    {24750, 24768, 24785, 3}, {24755, 24773, 24787, 3}, {24759, 24779, 24790, 2}, {24760, 24778, 24789, 3},
    {24759, 24777, 24788, 3}, {24751, 24769, 24781, 3}, {24745, 24763, 24781, 2}, {24746, 24764, 24782, 3},
    {24747, 24765, 24781, 3}, {24754, 24772, 24781, 3}, {24757, 24776, 24781, 2}, {24758, 24775, 24791, 2},
    {24756, 24774, 24781, 2}, {24762, 24780, 24781, 1},
};
// The last row. It also stands in for the real zone in the nearer position calls while the gear is
// up.
constexpr int kOffZone = 17;

// All that is remembered between passes. ResetCallState clears everything except gradeGiven, which
// Update clears at a distance of 400 or more.
struct State {
    bool engaged = false;
    bool wavedOff = false;
    bool calledBall = false;
    bool gradeGiven = false;
    // Game time in seconds when the next reminder is due, or kUnset before the first one.
    float reminder = kUnset;
    float lastWindow = 0.0f;  // the window of the last look (its centre), 0 for none
    LSO::Checkpoint checkpoints[LSO::kCheckpoints];
};
State g_state;

bool InWindow(float d, float centre) { return std::fabs(d - centre) < kWindow; }

// The call window the distance is in (its centre); 0 for none.
float WindowOf(float d) {
    for (float centre : {1900.0f, 1800.0f, 1600.0f, 1500.0f, 1400.0f, 1200.0f, 1000.0f, 800.0f, 600.0f, 400.0f})
        if (InWindow(d, centre)) return centre;
    // No window is centred on 0, so 0 is free to mean none.
    return 0.0f;
}

// The call for an angle of attack (degrees) in the five bands; 0 for none.
int AlphaCall(float a, const int (&calls)[4]) {
    // Tested from the top down, so each line needs only its lower edge. 7.5 to 11.5 degrees is
    // silent; 12 degrees takes the second call and 5 the last.
    if (a > 13.5f) return calls[0];
    if (a > 11.5f) return calls[1];
    if (a >= 7.5f) return 0;
    if (a >= 6.0f) return calls[2];
    return calls[3];
}

// Files both classes under a checkpoint. Update numbers these from far to near: 3 for 1800 and
// 1600, 2 for 1400 and 1200, 1 for 1000 and 800, 0 for 600 and 400.
void Classes(int checkpoint, float alphaDegrees, float sinkRate) {
    g_state.checkpoints[checkpoint].alphaClass = uint8_t(LSO::AlphaClass(alphaDegrees));
    // Vertical speed comes in feet per second; the bands are feet per minute.
    g_state.checkpoints[checkpoint].sinkClass = uint8_t(LSO::SinkClass(sinkRate * 60.0f));
}

}  // namespace

// The reset has to come first, because it would clear the two flags set after it. FLT_MAX is a
// time the clock does not reach, so no reminder falls due.
void LSO::CallTheBall() {
    ResetCallState();
    g_state.engaged = true;
    g_state.calledBall = true;
    g_state.reminder = FLT_MAX;
    Tower().Interrupt(4);
    Tower().Send(kChannel, nullptr, nullptr, 24798, 0);
}

void LSO::ResetCallState() {
    g_state.engaged = false;
    g_state.wavedOff = false;
    g_state.calledBall = false;
    // The next pass reminds again.
    g_state.reminder = kUnset;
    // Forgets the last window, so that a new approach starting in the same window is still spoken
    // to.
    g_state.lastWindow = 0.0f;
    // Back to kNotRecorded, which Grade leaves out of its average.
    for (Checkpoint& c : g_state.checkpoints) c = Checkpoint{};
}

// Both errors form one angle. Above 4 degrees it is off the zones, up to 1 degree it is zone 0,
// and between them its direction picks a sector. Errors of 0.03 and 0.03 give 0.042 at 45 degrees:
// sector 1, zone 2.
int LSO::PositionZone(float glideError, float lineUpError) {
    const float m = std::sqrt(lineUpError * lineUpError + glideError * glideError);
    if (m > 0.06981317f) return kOffZone;
    if (m <= 0.01745329f) return 0;
    float a = std::atan2(glideError, lineUpError) * kDegrees;
    // atan2 answers -180 to 180; the sector tests need 0 to 360.
    if (a < 0.0f) a += 360.0f;
    int sector;
    // The even sectors are one degree wide and lie on the axes, the odd ones fill the quarters
    // between. Sector 0 straddles the wrap, hence its two tests.
    if (a < 0.5f || a >= 359.5f) sector = 0;
    else if (a < 89.5f) sector = 1;
    else if (a < 90.5f) sector = 2;
    else if (a < 179.5f) sector = 3;
    else if (a < 180.5f) sector = 4;
    else if (a < 269.5f) sector = 5;
    else if (a < 270.5f) sector = 6;
    else sector = 7;
    return 1 + sector;
}

// 3 is the best class and covers 7.4 to 8.8 degrees; classes 2, 1 and 0 lie further out on both
// sides. 9 degrees is class 2.
int LSO::AlphaClass(float a) {
    if (a > 20.0f) return 0;
    if (a > 9.3f) return 1;
    if (a > 8.8f) return 2;
    if (a > 7.4f) return 3;
    if (a > 6.9f) return 2;
    if (a > -5.0f) return 1;
    return 0;
}

// The best class, 3, is a descent of about 200 to 400 feet per minute. Any climb is class 1, and a
// descent of 1200 or more is 0.
int LSO::SinkClass(float v) {
    if (v > 0.0f) return 1;
    if (v > -199.0f) return 2;
    if (v > -399.0f) return 3;
    if (v > -1000.0f) return 2;
    if (v > -1200.0f) return 1;
    return 0;
}

bool LSO::WaveOffNeeded(float glideError, float lineUpError, float distance) {
    const float glide = std::fabs(glideError) * kDegrees, lineUp = std::fabs(lineUpError) * kDegrees;
    // Close in, a glide error of 4 degrees is enough, and one of 2 degrees needs a line-up error
    // of half a degree with it: 2.5 with 0.6 waves off, 2.5 with 0.3 does not.
    if (distance <= 1000.0f) return (lineUp >= 0.5f || glide >= 4.0f) && glide >= 2.0f;
    return std::sqrt(glideError * glideError + lineUpError * lineUpError) * kDegrees > 4.0f;
}

void LSO::Update(bool gearDown, bool hookDown, float glideError, float lineUpError, float alpha, float d,
                 float sinkRate, bool force) {
    // One conversion: every band below is in degrees.
    const float a = alpha * kDegrees;
    const int zone = PositionZone(glideError, lineUpError);
    const int offered = gearDown ? zone : kOffZone;
    int call = 0, priority = 0;
    // Files the severity even when the chosen call is 0, so a silent look still counts in the
    // grade.
    auto position = [&](int checkpoint, int usedZone, int id, int p) {
        g_state.checkpoints[checkpoint].severity = kZones[usedZone].severity;
        call = id;
        priority = p;
    };
    if (d >= 400.0f) g_state.gradeGiven = false;
    // Looks a second apart can fall twice into one window: it speaks once.
    const float window = WindowOf(d);
    // The test for 0 keeps two looks between windows from passing as a repeat.
    const bool again = window != 0.0f && window == g_state.lastWindow;
    g_state.lastWindow = window;
    if (g_state.engaged) {
        // A repeat files nothing either, so the checkpoint keeps the first look's values; the
        // wave-off test below still runs.
        if (again) {
            // said at the last look
        } else if (InWindow(d, 1800.0f)) {
            position(3, zone, kZones[zone].far, 0);
        } else if (InWindow(d, 1600.0f)) {
            call = AlphaCall(a, {24810, 24806, 24801, 24805});
            Classes(3, a, sinkRate);
            // May be set without a call; the check for 0 near the end drops it then.
            priority = 3;
        } else if (InWindow(d, 1400.0f)) {
            position(2, zone, kZones[zone].far, 0);
        } else if (InWindow(d, 1900.0f)) {
            if (!gearDown) call = 24794, priority = 4;
        } else if (InWindow(d, 1200.0f)) {
            call = AlphaCall(a, {24811, 24806, 24802, 24804});
            Classes(2, a, sinkRate);
            priority = 3;
        } else if (InWindow(d, 1500.0f)) {
            if (!hookDown) call = 24796, priority = 4;
        } else if (InWindow(d, 1000.0f)) {
            position(1, offered, kZones[offered].middle, 1);
        } else if (InWindow(d, 800.0f)) {
            if (gearDown) {
                call = AlphaCall(a, {24808, 24809, 24805, 24804});
                Classes(1, a, sinkRate);
                priority = 3;
            } else {
                g_state.wavedOff = true;
            }
        } else if (InWindow(d, 600.0f)) {
            // Zone 0 is on the path and gets no call here.
            position(0, offered, offered == 0 ? 0 : kZones[offered].close, 2);
        } else if (InWindow(d, 400.0f)) {
            if (gearDown) {
                call = a > 13.5f ? 24799 : a > 11.5f ? 24808 : a >= 7.5f ? 0 : 24800;
                Classes(0, a, sinkRate);
                priority = 3;
            } else {
                g_state.wavedOff = true;
            }
        }
        // Once raised, the wave-off stays until ResetCallState, even if the approach recovers.
        g_state.wavedOff = g_state.wavedOff || WaveOffNeeded(glideError, lineUpError, d);
    } else if (std::fabs(lineUpError) < 15.0f * kRadians && std::fabs(glideError) < 7.5f * kRadians) {
        const float now = GameClock::GameSeconds();
        if (d > 1400.0f) {
            if (g_state.reminder == kUnset) g_state.reminder = now;
            // The first pass is due at once, later ones every 20 seconds. With the gear up nothing
            // is said, but the time still moves on: due at 100, next at 120.
            if (now >= g_state.reminder) {
                if (gearDown) call = 24797, priority = 4;
                g_state.reminder = now + 20.0f;
            }
        }
        // Runs after the reminder and replaces it when both fall in one pass, as they can between
        // 1400 and 1437.
        if (!again && (InWindow(d, 1400.0f) || InWindow(d, 1000.0f))) call = kZones[kOffZone].middle, priority = 1;
        if (!again && InWindow(d, 600.0f)) call = kZones[kOffZone].close, priority = 2;
    }
    // Overrides whatever was chosen above and files checkpoint 3, engaged or not.
    if (force) position(3, zone, kZones[zone].far, 0);
    // Leaves before Interrupt, so a pass with nothing to say does not disturb the channel.
    if (call == 0) return;
    Tower().Interrupt(priority);
    Tower().Send(kChannel, nullptr, nullptr, call, 0);
}

int LSO::Grade(int outcome, float sinkRate) {
    g_state.gradeGiven = true;
    if (outcome == 0) return 4;
    if (outcome == 1) return 3;
    if (!g_state.engaged || g_state.wavedOff) return 5;
    static constexpr float kWeights[kCheckpoints] = {1.0f, 1.25f, 1.75f, 3.0f};
    float score = 0.0f, weight = 0.0f;
    for (int i = 0; i < kCheckpoints; ++i) {
        const Checkpoint& c = g_state.checkpoints[i];
        for (uint8_t value : {c.severity, c.alphaClass, c.sinkClass}) {
            // Skipped in both sums, so a missed look neither lowers nor raises the average.
            if (value == kNotRecorded) continue;
            score += kWeights[i] * float(value);
            weight += kWeights[i];
        }
    }
    // The touchdown always counts, with weight 5, so the divisor below is never 0.
    score += 5.0f * float(SinkClass(sinkRate * 60.0f));
    if (outcome == 4) score *= 0.75f;
    if (outcome == 3) score *= 1.25f;
    // Rounds to the nearest class. With no checkpoints and a class 3 touchdown, 15 / 5 gives 3 and
    // grade 1; outcome 4 makes it 11.25 / 5, rounded to 2, grade 2.
    const int k = int(std::floor(score / (weight + 5.0f) + 0.5f));
    return k == 2 ? 2 : k == 3 ? 1 : 3;
}

int LSO::GradeTable(int hours, int rank, int attempt, int* wire) {
    auto draw = [] { return (platform::Random() & 0xFFFF) % 100; };
    if (wire) *wire = 0;
    // Only the first two attempts can fail to land, and the shift halves the chances each time.
    // Rank 0 on attempt 1 has f 7 and g 5: draws 0 to 6 give 4, 7 to 11 give 5, the rest land.
    if (attempt == 1 || attempt == 2) {
        const int s = attempt;
        int f, g;
        if (rank > 6) f = g = 3 >> s;
        else if (rank == 0) f = 15 >> s, g = 10 >> s;
        else if (rank == 1) f = 10 >> s, g = 8 >> s;
        else if (rank == 2) f = 8 >> s, g = 5 >> s;
        else f = g = 5 >> s;
        const int r = draw();
        if (r < f + g) return r < f ? 4 : 5;
    }
    int one, two, three;
    switch (rank) {
        case 0: one = 10, two = 30, three = 25; break;
        case 1:
        case 6: one = 8, two = 30, three = 35; break;
        case 2:
        case 5: one = 6, two = 28, three = 45; break;
        default: one = 5, two = 25, three = 55; break;
    }
    const int r = draw();
    // Wire 1 is grade 3 whatever the hours, without a second draw.
    if (r <= one) {
        if (wire) *wire = 1;
        return 3;
    }
    if (wire) *wire = r <= two ? 2 : r <= three ? 3 : 4;
    // The grade is drawn from 0 to c - 1: up to lo is grade 1, up to hi grade 2, above it 3. Rank
    // 0 with 200 hours has 75, 20 and 45, so 46 to 74 is grade 3.
    int c = 90, lo = 40, hi = 88;
    const bool longer = hours > 1500;
    switch (rank) {
        case 0: c = 75, lo = 20, hi = hours <= 250 ? 45 : 55; break;
        case 1:
            c = 82;
            if (hours <= 250) lo = 25, hi = 57;
            else if (hours <= 500) lo = 30, hi = 62;
            else if (hours <= 750) lo = 35, hi = 67;
            else lo = 35, hi = 72;
            break;
        case 2:
            c = 87;
            if (hours <= 750) lo = 38, hi = 73;
            else if (hours <= 1000) lo = 40, hi = 75;
            else if (hours <= 1500) lo = 43, hi = 78;
            else lo = 43, hi = 80;
            break;
        case 3:
            if (hours <= 1000) lo = 40, hi = 75;
            else if (hours <= 1500) lo = 44, hi = 81;
            else lo = 47, hi = 87;
            break;
        case 4: lo = longer ? 49 : 45, hi = longer ? 88 : 85; break;
        case 5: lo = 40, hi = longer ? 88 : 85; break;
        case 6: lo = longer ? 40 : 35, hi = longer ? 88 : 80; break;
        default:
            if (rank > 6) c = 94, lo = 60, hi = 92;
            break;
    }
    const int g = (platform::Random() & 0xFFFF) % c;
    return g <= lo ? 1 : g <= hi ? 2 : 3;
}

bool LSO::Engaged() { return g_state.engaged; }
bool LSO::WavedOff() { return g_state.wavedOff; }
bool LSO::GradeGiven() { return g_state.gradeGiven; }
void LSO::SetGradeGiven(bool given) { g_state.gradeGiven = given; }
const LSO::Checkpoint& LSO::CheckpointAt(int index) {
    // Stands in for an index out of range, so the reference is valid and reads as not recorded.
    static const Checkpoint none;
    return index >= 0 && index < kCheckpoints ? g_state.checkpoints[index] : none;
}
