/*
 * Looks up the running campaign's generation request; a missing campaign also answers false.
 */
#include "world/loadseam.h"

#include "campaign/campaign.h"

bool CustomLoadoutsAllowed() {
    const Campaign* campaign = Campaign::Instance();
    const GenerationRequest* request = campaign ? campaign->GenerationRequest() : nullptr;
    return request && request->AllowCustomLoadouts();
}
