// The flight's avionics, made and destroyed by the cockpit renderer. First
// form: the two calls the views and the cockpit make, with no systems
// behind them yet: the update does nothing and there is no landing
// reference, so the landing camera stays where it is.
#pragma once

#include "shell/wopos.h"

class Avionics {
public:
    // Every frame, before the instruments.
    void Update() {}
    // The landing reference position (the deck's touchdown point); false
    // when there is none.
    bool LandingReference(WOPosition& out) const {
        (void)out;
        return false;
    }
};

// The one avionics object of a flight; null outside one.
inline Avionics* g_Avionics = nullptr;
