// The default models of every renderer class. First form: there are no
// renderer classes yet, so nothing is loaded or released.
#pragma once

class WORenderManager {
public:
    static void LoadDefaults() {}
    static void FreeDefaults() {}
};
