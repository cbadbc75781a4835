// Evaluation.
//
// Owns: the evaluation terms and their weights, except the piece-square tables and the values of
// knights, bishops, rooks and queens, which the board keeps summed as pieces move (PlacementSum);
// and beside it the extended evaluation with its own table of weights (extended.h, chosen by
// ExtendedEvaluationOn). Uses: board/ and base/.
//
// Evaluate scores the global position in centipawns from the side to move's view: material,
// material-dependent piece-square tables, pawn shield, pawn structure, rook files and the bishop
// pair; 0 for a dead draw (no pawn, Material < 4). With ExtendedEvaluationOn, any position but a
// dead draw gets EvaluateExtended's score instead. It is a pure function of the position: the
// pawn terms it keeps in a cache, per pawn structure and pawn table, are found again exactly.
#pragma once

#include "board/board.h"

// No pawn and at most one minor piece beside the kings: neither side can mate.
inline bool TooLittleMaterial() { return T.Pos.Material < 4 && !(WhitePawns | BlackPawns); }

// Evaluate's bound: well inside the mate scores (8100 less at most the deepest ply), so a static
// score is never taken for a mate or for the illegal-position marker.
inline constexpr int EvalLimit = 7900;

// Static score of the position for the side to move.
int Evaluate();
// Starts loading the pawn-cache slot Evaluate will read for the current pawns.
void PrefetchPawnSlot();
// Forgets every pawn structure Evaluate has cached; its scores are the same with or without them.
void ClearPawnCache();
