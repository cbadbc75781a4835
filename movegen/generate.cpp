#include "movegen/movegen.h"

MoveEntry* GenerateWhiteMoves(MoveEntry* first) { return first; }
MoveEntry* GenerateBlackMoves(MoveEntry* first) { return first; }
