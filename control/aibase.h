// The base of the AI controllers (aircraft, ground units, weapons, ships):
// one data word, and Think and Move that do nothing until a class fills them.
#pragma once

#include "control/controlo.h"

class AIBase : public ControlObject {
public:
    AIBase() = default;

    void Think() override {}
    void Move() override {}
    int Kind() const override { return kControlAI; }

protected:
    int word_ = 0;
};
