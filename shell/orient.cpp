#include "shell/orient.h"

#include <cmath>

namespace {

constexpr double kHalfTurn = 3.14159265358979323846;

// The heading-only frame's rotation and flip: (x, y, z) -> (x cos h' + y sin
// h', x sin h' - y cos h', -z) with h' = -heading. It is its own inverse.
Vectort<Fint> HeadingMap(const Vectort<Fint>& v, float heading) {
    const float c = std::cos(-heading), s = std::sin(-heading);
    const Vectort<float> u = v.ToFloat();
    auto truncated = [](float units) { return Fint::FromRaw(static_cast<int32_t>(units * 256.0f)); };
    return {truncated(u.x * c + u.y * s), truncated(u.x * s - u.y * c), truncated(-u.z)};
}

}  // namespace

float WOMatrixOrient::Heading() const { return -VectorHeading(matrix_.Row(0)); }

// The angle between the forward axis and its horizontal projection, taken
// with atan2: acos of their cosine loses precision near level.
float WOMatrixOrient::Pitch() const {
    const auto& m = matrix_.m;
    const float angle =
        static_cast<float>(std::atan2(std::fabs(double{m[0][2]}), std::hypot(double{m[0][0]}, double{m[0][1]})));
    return m[0][2] > 0.0f ? angle : -angle;
}

// The world's up direction seen in the frame is the matrix's third column.
float WOMatrixOrient::Roll() const { return -VectorBank(matrix_.Column(2)); }

void WOMatrixOrient::SetHeading(float heading) {
    matrix_.PreRotateZ(-Heading());
    matrix_.PreRotateZ(heading);
}

Vectort<Fint>& WOMatrixOrient::WorldToLocal(Vectort<Fint>& out, const WOPosition& world) const {
    const Vectort<double> d = (world - Position()).ToDouble();
    const auto& m = matrix_.m;
    out = {Fint(m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z), Fint(m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z),
           Fint(m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z)};
    return out;
}

WOPosition& WOMatrixOrient::LocalToWorld(WOPosition& out, const Vectort<Fint>& local) const {
    out = Position() + matrix_.TransformFint(local);
    return out;
}

Mat3x3& WOHeadingOrient::GetMatrix(Mat3x3& out) const {
    out.SetIdentity();
    out.PreRotateX(kHalfTurn);
    out.PreRotateZ(heading_);
    return out;
}

// The offset is mapped, not the two large positions, so no precision is lost
// far from the origin.
Vectort<Fint>& WOHeadingOrient::WorldToLocal(Vectort<Fint>& out, const WOPosition& world) const {
    out = HeadingMap(world - Position(), heading_);
    return out;
}

WOPosition& WOHeadingOrient::LocalToWorld(WOPosition& out, const Vectort<Fint>& local) const {
    out = HeadingMap(local, heading_) + Position();
    return out;
}
