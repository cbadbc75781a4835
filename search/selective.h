// The selective search's tuning: every margin, depth and count its steps use, in one place, named
// by the step that reads it (the steps are numbered in selective.cpp). A tuner sets these without
// touching the search.
#pragma once

#include "eval/eval.h"
#include "search/search.h"

namespace selective {

// A measuring build may leave steps out, to measure what each gains: bit n of
// TOVREL_SELECTIVE_WITHOUT leaves out step n (make CXXFLAGS=-DTOVREL_SELECTIVE_WITHOUT=...).
#ifndef TOVREL_SELECTIVE_WITHOUT
#define TOVREL_SELECTIVE_WITHOUT 0
#endif
inline constexpr bool Uses(int step) { return ((TOVREL_SELECTIVE_WITHOUT >> step) & 1) == 0; }

// 2. History: a cut-off raises its move by depth squared times HistoryScale (at most
//    HistoryBonusLimit) and lowers the quiet moves tried before it as much; every entry stays
//    within +-HistoryLimit, approaching it ever more slowly. Quiet moves are ordered by it: the
//    history over HistoryKeyDivisor is added to their generator's key, which keeps them below
//    every capture and the killers (which follow the captures that do not lose); a capture that
//    loses material by the exchange goes below them all.
inline constexpr int HistoryLimit = 16384;
inline constexpr int HistoryScale = 32;
inline constexpr int HistoryBonusLimit = 2400;
inline constexpr int HistoryKeyDivisor = 8;
inline constexpr int16_t QuietKiller1Key = -21500;
inline constexpr int16_t QuietKiller2Key = -21501;
inline constexpr int LosingCaptureKey = -31000;
static_assert(-28000 - 200 - HistoryLimit / HistoryKeyDivisor > LosingCaptureKey + QueenValue / 8);
// The quiet moves a node remembers for the history's penalty.
inline constexpr int MaxQuietsTried = 64;

// 3. Null move: from NullMoveMinDepth on, a reduction of NullMoveReduction, one ply more for every
//    NullMoveDepthStep plies of depth, and one more for every NullMoveEvalStep centipawns that the
//    evaluation exceeds beta, at most NullMoveEvalPlies of those.
inline constexpr int NullMoveMinDepth = 2;
inline constexpr int NullMoveReduction = 3;
inline constexpr int NullMoveDepthStep = 4;
inline constexpr int NullMoveEvalStep = 200;
inline constexpr int NullMoveEvalPlies = 3;

// 4. Late-move reductions: below the root, from LmrMinDepth on, for quiet moves and captures that
//    lose by the exchange after the first LmrMinMoves legal moves, LmrBase + ln(depth) * ln(move
//    number) / LmrDivisor plies; one less at a principal node, one more when the position is not
//    improving, and for a quiet move less by one for every LmrHistoryStep of its history.
inline constexpr int LmrMinDepth = 3;
inline constexpr int LmrMinMoves = 3;
inline constexpr double LmrBase = 0.75;
inline constexpr double LmrDivisor = 2.25;
inline constexpr int LmrHistoryStep = 6000;

// 5. Check extension: a move that gives check, and does not lose material by the exchange, is
//    searched a ply deeper while the node lies less than twice the iteration's depth from the
//    root (and within the ply stack).

// 6. Futility near the leaves: a node at most ReverseFutilityDepth plies from its horizon whose
//    evaluation beats beta by ReverseFutilityMargin a ply (a ply less when improving) returns it;
//    a quiet move at most FutilityDepth plies from the horizon is skipped when the evaluation plus
//    FutilityBase + FutilityMargin a ply stays at or below alpha; and up to LateMovePruningDepth
//    plies from the horizon the quiet moves after the first LateMoveBase + depth^2 (half of that
//    when not improving) are skipped.
inline constexpr int ReverseFutilityDepth = 6;
inline constexpr int ReverseFutilityMargin = 80;
inline constexpr int FutilityDepth = 6;
inline constexpr int FutilityBase = 60;
inline constexpr int FutilityMargin = 90;
inline constexpr int LateMovePruningDepth = 6;
inline constexpr int LateMoveBase = 3;

// 7. Quiescence: a capture whose exchange loses material is not searched, nor one whose victim and
//    DeltaMargin cannot lift the standing score to alpha.
inline constexpr int DeltaMargin = 200;

// 8. Internal iterative reduction: a node from IirMinDepth on that has no table move is searched a
//    ply less deep.
inline constexpr int IirMinDepth = 4;

// 9. ProbCut: from ProbCutMinDepth on, a capture whose exchange alone could lift the evaluation
//    ProbCutMargin above beta is searched ProbCutReduction plies shallower against that raised
//    beta (after the quiescence search agrees); when it holds there, the node returns it.
inline constexpr int ProbCutMinDepth = 5;
inline constexpr int ProbCutMargin = 200;
inline constexpr int ProbCutReduction = 4;

// 10. Exchange pruning: below the root, up to SeePruningDepth plies from the horizon, a move whose
//     exchange loses more than SeeMargin a ply is skipped, and a quiet move that gives no check
//     already when it loses more than SeeQuietMargin a ply squared; not the table's move, a
//     killer, or a move in check.
inline constexpr int SeePruningDepth = 8;
inline constexpr int SeeMargin = 150;
inline constexpr int SeeQuietMargin = 25;

// 11. Correction of the static evaluation: each entry (by side and pawn structure) moves toward
//     the searched score less the evaluation, by that difference times depth over
//     CorrectionDepthDivisor, at most CorrectionBonusLimit a time and within +-CorrectionLimit; the
//     evaluation gets the entry over CorrectionGrain added (over ExtendedCorrectionGrain for the
//     extended evaluation, which leaves less to correct).
inline constexpr int CorrectionBits = 14;  // entries a side: 2^CorrectionBits
inline constexpr int CorrectionLimit = 1024;
inline constexpr int CorrectionBonusLimit = 256;
inline constexpr int CorrectionDepthDivisor = 8;
inline constexpr int CorrectionGrain = 8;
inline constexpr int ExtendedCorrectionGrain = 16;

// The deepest node from the root: it is evaluated, not searched, so that the ply stack always
// holds a node's children.
inline constexpr int MaxPly = PlyStackSize - 3;
static_assert(MateScore - MaxPly > EvalLimit, "a mate at the deepest ply must still read as a mate");

}  // namespace selective

// The material balance of an exchange on the move's target square, for the side that makes the
// move: what it captures (and gains by promoting), less what the opponent recaptures, each side
// capturing with its least valuable piece and free to stop when going on would lose. Centipawns,
// with PawnValue..QueenValue; a king captures only last.
int StaticExchange(Move move);
