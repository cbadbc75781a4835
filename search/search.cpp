// Alpha-beta and quiescence search.
#include "search/search.h"

uint32_t NodeCount;
uint32_t QuiesceNodeCount;

int AlphaBeta(int, int, int) { return 0; }
int Quiesce(int, int, int) { return 0; }
