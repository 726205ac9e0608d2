// The radio director: callsigns and the radio traffic of a flight. First
// form: the flight's life cycle; with no flights there are no callsigns to
// build and no traffic to direct.
#pragma once

class RadioDirector {
public:
    static void BuildCallsigns() {}
    static void FreeCallsigns() {}
    static void Create() {}
    static void Destroy() {}
    // The callsigns of the player's flight; adds nothing to count.
    static void PlayerFlightCallsigns(int* count) { (void)count; }
};
