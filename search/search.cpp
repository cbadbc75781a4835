// Fail-soft alpha-beta search and the quiescence search below its horizon.
//
// Both work on the ply stack: each node owns the record at CurPly (its move list, killers,
// snapshot and best entry) and hands the next record to its children. Neither allocates.
#include <algorithm>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/node.h"
#include "search/order.h"
#include "search/search.h"

namespace {

// The quiescence search evaluates the positions after the moves of its deepest node.
constexpr int QuiesceFloor = -8;

}  // namespace

int AlphaBeta(int depth, int alpha, int beta) {
  PlyRecord* ply = T.CurPly;
  // 1. Until a move scores, the spare entry stands for the node's best; no line yet.
  ply->best = &ply->spare;
  ply->pvLength = 0;

  // 2. A deep enough table entry settles the node; otherwise it names the first move to try.
  int score;
  Move hashMove;
  if (ProbeTT(depth, alpha, beta, score, hashMove)) return score;
  const uint64_t key = KeyWithoutEp();
  if (hashMove) PrefetchChild(key, hashMove);

  // 3. Generate once: the root keeps its list, keyed by the last scores, across iterations.
  if (!EnsureMoveList(ply)) return Illegal(ply);

  // 4. Draw test, after the probe so that a table hit costs nothing more. Right below the root
  //    one earlier occurrence counts as a draw, deeper down the game must really be drawn. The
  //    root's moves are searched even when its position occurred before, so that a won game is
  //    not drawn by a repetition the engine walks into; only a game already drawn by its own
  //    rule is not searched, and only where the engine judges the game (the xboard mode).
  const int fromRoot = PliesFromRoot(ply);
  if (fromRoot > 0 ? IsDraw(fromRoot > 1 ? 2 : 1) : Bounds.rootRepetitionDraws && IsDraw(2)) {
    ply->spare.key = 0;
    return 0;
  }

  // 5-7. Order the list and save what UnmakeMove needs.
  Window w{alpha, beta, NoScore, UpperBound};
  MarkSpecialMoves(ply, hashMove);
  SaveSnapshot(ply);

  // 8. Every move with the full window, best key first; depth-1 children go to quiescence. The
  //    next move is chosen before this one is searched, so that its bucket loads meanwhile.
  SelectBest(ply->moves, ply->end);
  for (ply->cur = ply->moves; ply->cur < ply->end; ply->cur++) {
    if (ply->cur + 1 < ply->end) {
      SelectBest(ply->cur + 1, ply->end);
      PrefetchChild(key, ply->cur[1].move);
    }
    Move move = PlayCurrent(ply);
    CountSearchNode();
    T.CurPly->needGen = 1;
    score = depth == 1 ? -Quiesce(0, -w.beta, -w.alpha) : -AlphaBeta(depth - 1, -w.beta, -w.alpha);
    PopMove(move);
    // An interrupted subtree's score means nothing: leave without storing.
    if (StopFlag) return w.best;
    if (ScoreAndKillers(ply, w, score)) return CutOff(depth, score, move);
    // With helpers beside it the table's line may be theirs: the main search keeps its own, the
    // best move's (a bound of the table may have raised alpha to the best move's score).
    if (T.TrackLines && ply->best == ply->cur) ExtendLine(ply, move, depth > 1);
  }

  // 9. Some move was legal: store the node's result.
  if (w.best != NoScore) {
    StoreTT(depth, w.bound, w.best, ply->best->move);
    return w.best;
  }

  // 10. No legal move: checkmate or stalemate.
  return EndWithoutMove(ply, depth, InCheckHere(ply) ? MatedScore(ply) : 0);
}

int Quiesce(int depth, int alpha, int beta) {
  PlyRecord* ply = T.CurPly;
  // 1. Until a move scores, the spare entry stands for the node's best.
  ply->best = &ply->spare;

  // 2. Every entry of the position qualifies, whatever its depth. The evaluation's pawn-cache
  //    slot starts loading first: out of check the evaluation follows unless the table settles
  //    the node. In check the load is for nothing, but the check is known only after the probe.
  PrefetchPawnSlot();
  int score;
  Move hashMove;
  if (ProbeTT(depth, alpha, beta, score, hashMove)) return score;

  // 3. The move that led here tells whether the side to move is in check.
  bool inCheck = DetectCheck(&ply->checkInfo, ply[-1].cur->move) != 0;
  Window w{alpha, beta, NoScore, UpperBound};
  if (inCheck) {
    // 4. In check there is no standing pat: every evasion is tried, so mates are seen.
    ply->end = EvasionGenerators[T.SideToMove](ply->moves, &ply->checkInfo);
    if (!ply->end) return Illegal(ply);
  } else {
    // 5. Stand pat on the static value; only captures and promotions may do better, so they are
    //    generated only when standing pat does not already reach beta.
    if (!TurnLegal[T.SideToMove]()) return Illegal(ply);
    w.best = Evaluate();
    ply->spare.key = int16_t(w.best);
    if (w.best > w.alpha) {
      if (w.best >= w.beta) return w.best;
      w.alpha = w.best;
    }
    ply->end = CaptureGenerators[T.SideToMove](ply->moves);
    if (ply->end == ply->moves) return w.best;
    PrefetchChildTags(ply);
  }

  // 6. Save what UnmakeMove needs and order the list as the alpha-beta search does. The node
  //    stores its result after its moves: its bucket and tags load for that store while they
  //    are searched, so that another search thread's copies of them are gone by then.
  PrefetchForWrite(CurrentBucket());
  PrefetchForWrite(CurrentTags());
  SaveSnapshot(ply);
  MarkSpecialMoves(ply, hashMove);

  // 7. Each move until one reaches beta; the deepest node only evaluates the results.
  for (ply->cur = ply->moves; ply->cur < ply->end; ply->cur++) {
    Move move = PlayNext(ply);
    CountNode(T.QuiesceNodes);
    if (depth == QuiesceFloor)
      score = -Evaluate();
    else if (TooLittleMaterial())
      score = 0;
    else
      score = -Quiesce(depth - 1, -w.beta, -w.alpha);
    PopMove(move);
    if (ScoreAndKillers(ply, w, score)) return CutOff(0, score, move);
  }

  // 8. In check with no legal evasion: mated.
  if (w.best == NoScore) return EndWithoutMove(ply, 0, MatedScore(ply));

  // 9. A result in check covers every evasion, so it is stored one deeper than a capture-only one.
  StoreTT(inCheck ? 1 : 0, w.bound, w.best, ply->best->move);
  return w.best;
}
