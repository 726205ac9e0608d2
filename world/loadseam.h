// What a weapon load asks of the campaign's generation request (tessel).
#pragma once

// GenerationRequest::AllowCustomLoadouts of the campaign's request. Without
// a request nothing allows custom loadouts: false.
bool CustomLoadoutsAllowed();
