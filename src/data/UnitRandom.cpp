// The state of the game's random generator.
#include "data/UnitRandom.h"

uint32_t RandSeed = 0;
