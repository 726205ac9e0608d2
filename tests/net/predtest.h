// What the motion tests share: a link that records what would go out and
// keeps its own game clock, positions in metres and turned frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "net/motionlink.h"
#include "net/msg.h"
#include "net/wire.h"
#include "shell/matrix.h"
#include "shell/wopos.h"

namespace predtest {

class Link : public MotionLink {
public:
    Link() { SetMotionLink(this); }
    ~Link() override { SetMotionLink(nullptr); }

    struct Sent {
        uint8_t type;
        WOID object;
        uint32_t time;
        std::vector<uint8_t> payload;
    };

    uint32_t GameTime() override { return now; }
    bool Connected() override { return connected; }
    void SendState(const WOID& object, uint32_t time, const uint8_t* record, int length) override {
        sent.push_back({netwire::kObjectState, object, time, std::vector<uint8_t>(record, record + length)});
    }
    void Forward(uint8_t type, const WOID& object, uint32_t time, const uint8_t* payload, int length) override {
        sent.push_back({type, object, time, std::vector<uint8_t>(payload, payload + length)});
    }

    void SendShipControls(const WOID& ship, const int32_t values[3]) override {
        const auto* bytes = reinterpret_cast<const uint8_t*>(values);
        sent.push_back({netwire::kShipControls, ship, now, std::vector<uint8_t>(bytes, bytes + 12)});
    }

    uint32_t now = 10000;
    bool connected = true;
    std::vector<Sent> sent;
};

// Metres to 24.8, rounded to the nearest raw step.
inline WOPosition At(double x, double y, double z) {
    const auto raw = [](double v) { return static_cast<int32_t>(std::lround(v * 256.0)); };
    return WOPosition::FromRaw(raw(x), raw(y), raw(z));
}

inline double MetresX(const WOPosition& p) { return p.x.Raw() / 256.0; }

// A level frame turned by degrees about the vertical: row A forward.
inline Mat3x3 Yaw(double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
    return Mat3x3(c, s, 0, -s, c, 0, 0, 0, 1);
}

// A state message for the object, stamped.
inline NetMessage StateMessage(const WOID& object, uint32_t stamp, const WOPosition& position,
                               const Mat3x3& matrix = Mat3x3(), uint8_t flags = 0) {
    netwire::ObjectState state;
    state.position[0] = position.x.Raw();
    state.position[1] = position.y.Raw();
    state.position[2] = position.z.Raw();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) state.matrix[3 * r + c] = matrix.m[r][c];
    state.auxA = 120.0f;
    state.velocity[0] = 0.1f;
    state.flags = flags;
    uint8_t record[netwire::kStateLength];
    netwire::WriteState(state, record);
    return NetMessage(netwire::kObjectState, object, stamp, record, sizeof record, false);
}

}  // namespace predtest
