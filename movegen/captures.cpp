#include "movegen/movegen.h"

MoveEntry* GenerateWhiteCaptures(MoveEntry* first) { return first; }
MoveEntry* GenerateBlackCaptures(MoveEntry* first) { return first; }
