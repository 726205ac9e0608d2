// Airfield surfaces (runways, taxiways): passive objects with a centre line
// whose ground outline the landing and placement code asks for.
#pragma once

#include <cstdint>

#include "shell/blocklist.h"
#include "shell/wopos.h"

// The closed band of half-width halfWidth (whole units) around each pair of
// centre-line points (0 and 1, 2 and 3, ...): four corners per pair, one
// side forward and the other back. An odd last point and pairs of equal
// points add nothing. The list is emptied first.
void AirfieldOutline(const BlockList<WOPosition>& centreLine, int32_t halfWidth, BlockList<WOPosition>& outline);
// Half the band's width for a type's first full extent (1/256 units).
int32_t AirfieldHalfWidth(int32_t fullExtent);
