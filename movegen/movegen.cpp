// Victim values and the per-colour generator tables.
#include "movegen/movegen.h"

const int16_t OrderValue[13] = {0, 100, 100, 310, 310, 315, 315, 500, 500, 920, 920, 1000, 1000};

const Generator MoveGenerators[2] = {GenerateBlackMoves, GenerateWhiteMoves};
const Generator CaptureGenerators[2] = {GenerateBlackCaptures, GenerateWhiteCaptures};
const EvasionGenerator EvasionGenerators[2] = {GenerateBlackEvasions, GenerateWhiteEvasions};

bool IsLegalMove(Move move) {
  MakeMove(move);
  bool legal = MoveGenerators[SideToMove](CurPly[1].moves) != nullptr;
  UnmakeMove(move);
  return legal;
}
