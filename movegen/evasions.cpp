#include "movegen/movegen.h"

MoveEntry* GenerateWhiteEvasions(MoveEntry* first, CheckInfo*) { return first; }
MoveEntry* GenerateBlackEvasions(MoveEntry* first, CheckInfo*) { return first; }
