// The generation request filters: cut a campaign-generation request down to
// one kind of unit for one side.
#pragma once

class GenerationRequest;

// Cancels every standard ground force of the side other than forceType in
// every zone; true when some zone asked for forceType. A request that does
// not use the side is left alone (false).
bool FilterGroundForces(GenerationRequest& request, unsigned char side, unsigned short forceType);

// Takes every squadron entry of the side other than aircraftType off its
// list (the side keeps and frees the entry) and sets the kept entries'
// counts to number, 0, 0; true when one was kept.
bool FilterAircraft(GenerationRequest& request, unsigned char side, unsigned short aircraftType,
                    unsigned short number);
