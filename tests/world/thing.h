// The least concrete world object: a combat object with a matrix frame.
// Tests, the benchmark and the fuzz targets build on it until the object
// classes exist.
#pragma once

#include "shell/orient.h"
#include "world/wobject.h"

namespace wotest {

class Thing : public CombatObject {
public:
    Thing(uint16_t type, void* controller, void* renderer, const WOInit* init)
        : CombatObject(type, static_cast<ControlObject*>(controller), static_cast<RenderObject*>(renderer), init),
          orient_(&Position()) {}

    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }

private:
    WOMovingOrient orient_;
};

}  // namespace wotest
