// Random numbers on the program's one seedable source, and the tables built
// from it at start-up: 361 unit directions on a 5-degree grid and 64 random
// reflections.
#pragma once

#include <cstdint>

#include "shell/matrix.h"

constexpr int kRandomDirections = 361;
constexpr int kRandomRotations = 64;

extern Vectort<float> RandomDirections[kRandomDirections];
extern Mat3x3 RandomRotations[kRandomRotations];

// The next value of rand (0..32767), also kept as the last one drawn.
int NextRandom();
int LastRandom();

struct RandomSeed {
    int32_t seed = 0;
    void Randomize();  // seed = rand
};

// A random entry of the direction table with the signs of x, y and z
// flipped by the low bits of a second draw (only x and y with upperOnly).
Vectort<float> RandomDirection(bool upperOnly);

// Builds both tables once; later calls do nothing.
void BuildRandomTables();
// Every rotation back to the identity.
void ResetRandomMatrices();
