// Iterative deepening at the root.
#include "search/search.h"

uint32_t IterationDepth;
uint32_t MaxIterationDepth = PlyStackSize - 13;
uint8_t MateFlag;

Move Think() { return 0; }
