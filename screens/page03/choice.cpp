// The training choice kept in the pilot's record.
#include "outside/corekit/corekit.h"
#include "screens/page03/page03.h"

namespace page03 {

StoredChoice ReadStoredChoice(int stored) {
    StoredChoice choice;
    if (stored & kFirstTimeBit) {
        choice.time = kFirstTimeBit;
        choice.mission = stored & ~kFirstTimeBit;
    } else {
        choice.time = kSecondTimeBit;
        choice.mission = stored & ~kSecondTimeBit;
    }
    // A pilot file the player can edit may hold anything: no row, name or
    // text past the eight missions is used.
    if (choice.mission < 0 || choice.mission >= kMissions) {
        debug("WARNING: page03: the stored training choice %d names no mission; mission 0 is chosen\n", stored);
        choice.mission = 0;
    }
    return choice;
}

}  // namespace page03
