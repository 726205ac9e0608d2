/*
 * Narrows a generation request in place to one force type or one aircraft type for a single side.
 * Both filters walk their lists from the end, drop each entry that does not match and report
 * whether a match was found. Nothing restores the dropped entries when the answer is false.
 */
#include "uidata/filters.h"

#include "outside/tessel/tessel.h"
#include "uidata/text.h"

bool FilterGroundForces(GenerationRequest& request, unsigned char side, unsigned short forceType) {
    if (!request.UseSide(side)) return false;
    bool found = false;
    for (int z = 0; z < request.NumberZoneRequests(); ++z) {
        ZoneRequest* zone = request.ZoneRequestAt(z);
        // Downwards, so the entries still to visit keep their indexes.
        for (int j = zone->NumStandardForcesRequested(side) - 1; j >= 0; --j) {
            // Only the low 16 bits are compared: an entry of 0x20005 matches forceType 5.
            if ((zone->StandardForce(side, j) & 0xFFFF) == forceType)
                found = true;
            else
                zone->CancelStandardForce(side, j);
        }
    }
    return found;
}

bool FilterAircraft(GenerationRequest& request, unsigned char side, unsigned short aircraftType,
                    unsigned short number) {
    SideRequest* details = request.SideDetails(side);
    // The result is false either way; the check runs for its warning.
    if (!details) return UI_WITHIN(side, kUISides, "side") && false;
    BlockList<ObjectAvailability*, 10>& squadrons = details->SquadronDetails();
    bool found = false;
    for (int i = squadrons.Count() - 1; i >= 0; --i) {
        ObjectAvailability* entry = squadrons[i];
        if (entry->type == aircraftType) {
            entry->total = static_cast<uint16_t>(number);
            entry->referenceTotal = entry->used = 0;
            found = true;
        } else {
            squadrons.RemoveAtSwap(i);  // the side still owns the entry
        }
    }
    return found;
}
