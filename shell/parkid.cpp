/*
 * Looks up log labels for the location and step fields; values beyond the tables, such as the null
 * word's 7 and 15, give the error label.
 */
#include "shell/parkid.h"

const char* ParkID::LocationName() const {
    static const char* const names[] = {"  NONE  ", " IN AIR ", " RUNWAY ", " TAXIWAY",
                                        " PARKWAY", " PARKLOT", "  SPACE "};
    const int location = Location();
    return location < 7 ? names[location] : " ERROR  ";
}

const char* ParkID::StepName() const {
    static const char* const names[] = {" FINISH ", "  PARK  ", " ENTRY  ", " FUNNEL ", "  TAXI  "};
    const int step = Step();
    return step < 5 ? names[step] : " ERROR  ";
}
