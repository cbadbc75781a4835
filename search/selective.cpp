// The selective search: the alpha-beta search's negamax on the same ply stack, table and move
// lists, which searches most moves to less than the full depth and proves most nodes with null
// windows, so that it reaches about twice the depth in the same time. On only when
// SelectiveSearchOn is set; the full-width search stays the default.
//
// The steps, each with why it pays (the gains measured are in doc/measurements.md):
//  1. Principal-variation search: after the first move, a null window asks only whether a move
//     beats alpha; the few that do are searched again with the full window.
//  2. History of quiet moves: the quiet moves that cut off elsewhere at this side are tried first.
//  3. Null move: a position that still beats beta after a free move for the opponent is not
//     worth a full search.
//  4. Late-move reductions: a quiet move late in a well-ordered list rarely matters, nor does a
//     capture that loses by the exchange; it is searched shallower (below the root), and again at
//     full depth when it raises alpha.
//  5. Check extension: a check that does not lose material by the exchange is searched a ply
//     deeper, so that forcing lines are seen through (extending every check lost in self-play).
//  6. Futility near the leaves: a node far above beta returns; quiet moves that cannot lift a
//     node far below alpha, and late quiet moves near the leaves, are skipped.
//  7. Quiescence pruning: captures that lose material by the exchange, and captures that cannot
//     reach alpha, are not searched.
//  8. Internal iterative reduction: a node without a table move is likely badly ordered and
//     searched a ply less deep.
//  9. ProbCut: a capture that wins enough to stand far above beta at a lesser depth is taken as
//     a cut-off without the full search.
// 10. Exchange pruning: near the horizon a move that loses material by the exchange seldom
//     pays; the more it loses, the deeper it is left out.
// 11. Correction of the evaluation: where the searches of a pawn structure keep ending above or
//     below the static evaluation, the evaluation the search reads (its pruning steps, the
//     quiescence search's standing score) is moved as far.
//
// Mate scores are stored in the table as distances from the node, not from the root, since the
// same position is met at many plies; every node counts its plies on the ply stack.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "eval/eval.h"
#include "eval/extended.h"
#include "movegen/movegen.h"
#include "search/node.h"
#include "search/order.h"
#include "search/search.h"
#include "search/selective.h"

using namespace selective;

std::atomic<bool> SelectiveSearchOn{false};

namespace {

// Step 4's reductions by depth and number of the move, both up to 63.
const auto Reductions = [] {
  std::array<std::array<int8_t, 64>, 64> r{};
  for (int depth = 1; depth < 64; depth++)
    for (int number = 1; number < 64; number++)
      r[depth][number] = int8_t(LmrBase + std::log(depth) * std::log(number) / LmrDivisor);
  return r;
}();

// A mate score as the table keeps it, counted from the node; and back, counted from the root.
inline int ToTable(int score, int fromRoot) {
  return score > EvalLimit ? score + fromRoot : score < -EvalLimit ? score - fromRoot : score;
}
inline int FromTable(int score, int fromRoot) {
  return score > EvalLimit ? score - fromRoot : score < -EvalLimit ? score + fromRoot : score;
}

// A helper leaves the root's entry to the main search, which takes its move from there and keeps
// the entry to the moves it searches.
inline void Store(int depth, Bound bound, int score, Move move, int fromRoot) {
  if (fromRoot > 0 || !T.Helper) StoreTT(depth, bound, ToTable(score, fromRoot), move);
}

// A node without a legal move (or a quiescence node in check without an evasion): its exact
// score is stored with no move.
inline int EndWithoutMove(PlyRecord* ply, int depth, int score, int fromRoot) {
  ply->spare.move = 0;
  ply->spare.key = int16_t(score);
  Store(depth, Exact, score, 0, fromRoot);
  return score;
}

// What the table knows of the node: its move, and its result when one is stored.
struct TableView {
  Move move = 0;
  bool scored = false;
  int score = 0;
  int depth = 0;
  Bound bound = UpperBound;
};

TableView ReadTable(int fromRoot) {
  TableView view;
  if (auto e = FindEntry()) {
    view.move = e->move;
    if (!IsBookEntry(*e)) {
      view.scored = true;
      view.score = FromTable(EntryScore(*e), fromRoot);
      view.depth = int(e->depth);
      view.bound = Bound(e->bound);
    }
  }
  return view;
}

// Whether the stored result, at least `depth` deep, decides a node with this window.
inline bool Settles(const TableView& view, int depth, int alpha, int beta) {
  if (!view.scored || view.depth < depth) return false;
  return view.bound == Exact || (view.bound == LowerBound && view.score >= beta) ||
         (view.bound == UpperBound && view.score <= alpha);
}

inline bool IsQuiet(Move move) { return TypeOf(move) == Quiet || TypeOf(move) >= BlackCastleShort; }

// More than any exchange can lose: the bound for a king's move.
constexpr int KingOrderLoss = 30000;

// The most a move can lose by the exchange: the mover, less what it takes (the king, whose square
// holds no code, may lose more than any exchange).
inline int MostLost(Move move) {
  const int mover = T.Pos.Board[MoveFrom(move)];
  return mover ? OrderValue[mover] - OrderValue[T.Pos.Board[MoveTo(move)]] : KingOrderLoss;
}

// Whether a capture can lose material by the exchange: only one that takes a lesser piece can.
inline bool CanLose(Move move) { return MostLost(move) > 0; }

// Whether a capture loses material by the exchange.
inline bool Loses(Move move) { return CanLose(move) && StaticExchange(move) < 0; }

// Moves a history or correction entry toward +-limit by `bonus`, the less the nearer it is.
inline void Toward(int16_t& entry, int bonus, int limit) {
  entry = int16_t(entry + bonus - entry * std::abs(bonus) / limit);
}

static_assert(sizeof T.Correction[0] / sizeof(int16_t) == 1u << CorrectionBits);

// Step 11's entry for the side to move and its pawns.
inline int16_t& CorrectionOf() { return T.Correction[T.SideToMove][PawnMix() >> (64 - CorrectionBits)]; }

// The static evaluation with step 11's correction.
inline int CorrectedEvaluation() {
  const int raw = Evaluate();
  if (!Uses(11)) return raw;
  const int grain = ExtendedEvaluationOn.load(std::memory_order_relaxed) ? ExtendedCorrectionGrain : CorrectionGrain;
  return std::clamp(raw + CorrectionOf() / grain, -EvalLimit + 1, EvalLimit - 1);
}

// Step 11: a searched score that tells more than the evaluation moves the node's correction.
inline void Correct(const PlyRecord* ply, int depth, int score, Bound bound, Move best) {
  if (!Uses(11) || ply->staticEval == NoScore || std::abs(score) >= EvalLimit) return;
  if (best && !IsQuiet(best)) return;
  if ((bound == LowerBound && score <= ply->staticEval) || (bound == UpperBound && score >= ply->staticEval)) return;
  const int bonus = std::clamp((score - ply->staticEval) * depth / CorrectionDepthDivisor, -CorrectionBonusLimit,
                               CorrectionBonusLimit);
  Toward(CorrectionOf(), bonus, CorrectionLimit);
}

inline int16_t& HistoryOf(Move move) { return T.History[T.SideToMove][MoveFrom(move)][MoveTo(move)]; }

inline void AddHistory(Move move, int bonus) { Toward(HistoryOf(move), bonus, HistoryLimit); }

// Step 2: a quiet move that cut off gains, the quiet moves tried before it lose as much.
void RewardCutOff(Move move, const Move* tried, int triedCount, int depth) {
  const int bonus = std::min(HistoryScale * depth * depth, HistoryBonusLimit);
  AddHistory(move, bonus);
  for (int k = 0; k < triedCount; k++)
    if (tried[k] != move) AddHistory(tried[k], -bonus);
}

// Step 2's ordering, out of check below the root: the table's move first, then the captures that
// do not lose by the exchange, the killers, the quiet moves by their history added to the
// generator's keys, and last the captures that lose.
void OrderMoves(PlyRecord* ply, Move hashMove) {
  for (MoveEntry* e = ply->moves; e < ply->end; e++) {
    const Move move = e->move;
    if (move == hashMove) {
      e->key = HashMoveKey;
    } else if (IsQuiet(move)) {
      e->key = move == ply->killer1   ? QuietKiller1Key
               : move == ply->killer2 ? QuietKiller2Key
                                      : int16_t(e->key + HistoryOf(move) / HistoryKeyDivisor);
    } else if (TypeOf(move) == Capture && PromotionOf(move) < 0 && Loses(move)) {
      e->key = int16_t(LosingCaptureKey + OrderValue[T.Pos.Board[MoveTo(move)]] / 8);
    }
  }
}

// Step 3's guard against zugzwang: the side to move has a piece besides its king and pawns.
inline bool HasPieces() {
  const Bitboard own = T.Pos.ColorBB[T.SideToMove];
  return (own & ~T.Pos.PieceBB[PawnCode(int(T.SideToMove))] & ~SquareMask[T.Pos.KingSq[T.SideToMove]]) != 0;
}

// Makes the move and tells the child whether it stands in check, so that it need not find out;
// true when it does.
inline bool PushKnowingCheck(Move move) {
  PushMove(move);
  T.CurPly->checkKnown = 1;
  return DetectCheck(&T.CurPly->checkInfo, move) != 0;
}

// The side to move is in check: known from the parent, or found from the move that led here.
inline bool InCheckAt(PlyRecord* ply) { return ply->checkKnown ? ply->checkInfo.kind != 0 : InCheckHere(ply); }

}  // namespace

int SelectiveQuiesce(int alpha, int beta) {
  PlyRecord* ply = T.CurPly;
  ply->best = &ply->spare;
  ply->pvLength = 0;
  const int fromRoot = PliesFromRoot(ply);

  // Beside helpers, whose mates reach the table first, a principal node finds a mate itself, so
  // that the main search's own line shows it.
  PrefetchPawnSlot();
  const TableView table = ReadTable(fromRoot);
  if (Settles(table, 0, alpha, beta) && !(T.TrackLines && beta - alpha > 1 && IsMateScore(table.score))) {
    ply->spare.key = int16_t(table.score);
    return table.score;
  }

  const bool inCheck = InCheckAt(ply);
  Window w{alpha, beta, NoScore, UpperBound};
  int standPat = NoScore;
  if (inCheck) {
    ply->end = EvasionGenerators[T.SideToMove](ply->moves, &ply->checkInfo);
    if (!ply->end) return Illegal(ply);
  } else {
    if (!TurnLegal[T.SideToMove]()) return Illegal(ply);
    standPat = w.best = CorrectedEvaluation();
    ply->spare.key = int16_t(w.best);
    if (w.best >= w.beta || fromRoot >= MaxPly) return w.best;
    w.alpha = std::max(w.alpha, w.best);
    ply->end = CaptureGenerators[T.SideToMove](ply->moves);
    if (ply->end == ply->moves) return w.best;
    PrefetchChildTags(ply);
  }
  if (inCheck && fromRoot >= MaxPly) return Evaluate();

  // The node stores after its moves: its bucket and tags load meanwhile.
  PrefetchForWrite(CurrentBucket());
  PrefetchForWrite(CurrentTags());
  SaveSnapshot(ply);
  MarkSpecialMoves(ply, table.move);
  for (ply->cur = ply->moves; ply->cur < ply->end; ply->cur++) {
    SelectBest(ply->cur, ply->end);
    const Move move = ply->cur->move;
    // 7. Out of check, a capture that cannot reach alpha or loses material is left out; a
    //    promotion to a queen is always tried.
    if (Uses(7) && !inCheck && PromotionOf(move) != 0) {
      const int victim = TypeOf(move) == EnPassant ? PawnValue : OrderValue[T.Pos.Board[MoveTo(move)]];
      if (standPat + victim + DeltaMargin <= w.alpha) continue;
      if (TypeOf(move) == Capture && Loses(move)) continue;
    }
    PushMove(move);
    CountNode(T.QuiesceNodes);
    T.CurPly->checkKnown = 0;
    const int score = TooLittleMaterial() ? 0 : -SelectiveQuiesce(-w.beta, -w.alpha);
    PopMove(move);
    ply->cur->key = int16_t(score);
    if (score <= w.best) continue;
    ply->best = ply->cur;
    w.best = score;
    if (score <= w.alpha) continue;
    if (score >= w.beta) {
      Store(0, LowerBound, score, move, fromRoot);
      return score;
    }
    w.alpha = score;
    w.bound = Exact;
  }

  if (w.best == NoScore) return EndWithoutMove(ply, 0, MatedScore(ply), fromRoot);
  Store(inCheck ? 1 : 0, w.bound, w.best, ply->best->move, fromRoot);
  return w.best;
}

int SelectiveSearch(int depth, int alpha, int beta) {
  if (depth <= 0) return SelectiveQuiesce(alpha, beta);
  PlyRecord* ply = T.CurPly;
  ply->best = &ply->spare;
  ply->pvLength = 0;
  const int fromRoot = PliesFromRoot(ply);
  const bool pvNode = beta - alpha > 1;

  // The root is legal and keeps its list across iterations; any other node first makes sure that
  // the move that led to it was legal. A position that occurred before on the way here, or in the
  // game, is a draw: the side that is ahead looks for another way.
  if (!(fromRoot == 0 ? EnsureMoveList(ply) : TurnLegal[T.SideToMove]())) return Illegal(ply);
  if (fromRoot > 0 ? IsDraw(1) : Bounds.rootRepetitionDraws && IsDraw(2)) {
    ply->spare.key = 0;
    return 0;
  }
  if (fromRoot >= MaxPly) return Evaluate();
  const bool inCheck = fromRoot == 0 ? InCheck() : InCheckAt(ply);

  // The table settles a null-window node; a principal one takes only its move, so that its line
  // is searched and shown whole.
  const TableView table = ReadTable(fromRoot);
  if (!pvNode && fromRoot > 0 && Settles(table, depth, alpha, beta)) {
    ply->spare.key = int16_t(table.score);
    return table.score;
  }

  // The static evaluation, sharpened by a stored bound on the right side of it.
  ply->staticEval = int16_t(inCheck ? NoScore : CorrectedEvaluation());
  int eval = ply->staticEval;
  if (!inCheck && table.scored && !IsMateScore(table.score) &&
      (table.bound == Exact || (table.bound == LowerBound) == (table.score > eval)))
    eval = table.score;
  const bool improving = !inCheck && fromRoot >= 2 && ply->staticEval > ply[-2].staticEval;

  if (!pvNode && !inCheck && fromRoot > 0) {
    // 6. Reverse futility: far enough above beta near the horizon, the node stands.
    if (Uses(6) && depth <= ReverseFutilityDepth && eval - ReverseFutilityMargin * (depth - improving) >= beta && eval < EvalLimit)
      return eval;

    // 3. Null move: not right after another, not with king and pawns alone (zugzwang), and not
    //    for a mate (a pass proves none).
    if (Uses(3) && depth >= NullMoveMinDepth && eval >= beta && T.HistoryPtr[-1].move != 0 && HasPieces() && beta > -EvalLimit) {
      const int reduction = NullMoveReduction + depth / NullMoveDepthStep +
                            std::min((eval - beta) / NullMoveEvalStep, NullMoveEvalPlies);
      SaveSnapshot(ply);
      PushNullMove();
      CountSearchNode();
      T.CurPly->checkInfo.kind = NoCheck;
      T.CurPly->checkKnown = 1;
      int score = -SelectiveSearch(depth - 1 - reduction, -beta, -beta + 1);
      PopNullMove();
      if (StopFlag) return eval;
      if (score >= beta) return score > EvalLimit ? beta : score;
    }

    // 9. ProbCut: a good capture that beats beta by a margin at a lesser depth most likely beats
    //    beta at the full depth too.
    const int probBeta = beta + ProbCutMargin;
    if (Uses(9) && depth >= ProbCutMinDepth && beta > -EvalLimit && probBeta < EvalLimit) {
      ply->end = CaptureGenerators[T.SideToMove](ply->moves);
      SaveSnapshot(ply);
      for (ply->cur = ply->moves; ply->cur < ply->end; ply->cur++) {
        SelectBest(ply->cur, ply->end);
        const Move move = ply->cur->move;
        // No exchange wins more than its first capture takes.
        const int needed = probBeta - ply->staticEval;
        if (TypeOf(move) == Capture && OrderValue[T.Pos.Board[MoveTo(move)]] < needed) continue;
        if (StaticExchange(move) < needed) continue;
        PushKnowingCheck(move);
        CountSearchNode();
        int score = -SelectiveQuiesce(-probBeta, -probBeta + 1);
        if (score >= probBeta) score = -SelectiveSearch(depth - 1 - ProbCutReduction, -probBeta, -probBeta + 1);
        PopMove(move);
        if (StopFlag) return eval;
        if (score >= probBeta) {
          Store(depth - ProbCutReduction, LowerBound, score, move, fromRoot);
          return score;
        }
      }
    }
  }

  // 8. Internal iterative reduction.
  if (Uses(8) && depth >= IirMinDepth && table.move == 0 && fromRoot > 0) depth--;

  // The node's moves: evasions in check; the root's kept list, keyed by the last iteration.
  if (fromRoot > 0) {
    ply->end = inCheck ? EvasionGenerators[T.SideToMove](ply->moves, &ply->checkInfo)
                       : MoveGenerators[T.SideToMove](ply->moves);
    if (!ply->end) return Illegal(ply);
  }
  if (fromRoot > 0 && !inCheck)
    OrderMoves(ply, table.move);
  else
    MarkSpecialMoves(ply, table.move);
  SaveSnapshot(ply);
  if (table.move) PrefetchChild(KeyWithoutEp(), table.move);

  Window w{alpha, beta, NoScore, UpperBound};
  Move quiets[MaxQuietsTried];
  int quietCount = 0;
  int legal = 0;
  // The enemy king's lines, for the moves that steps 6 and 10 may skip without making them (only
  // below the root and out of check).
  const Bitboard kingLines = fromRoot > 0 && !inCheck ? EnemyKingLines() : 0;
  for (ply->cur = ply->moves; ply->cur < ply->end; ply->cur++) {
    SelectBest(ply->cur, ply->end);
    const Move move = ply->cur->move;
    const bool quiet = IsQuiet(move);
    const bool killer = move == ply->killer1 || move == ply->killer2;
    const int history = quiet ? HistoryOf(move) : 0;
    // A capture that loses by the exchange: step 2 ordered it after the quiet moves.
    const bool losing = !quiet && fromRoot > 0 && !inCheck && ply->cur->key <= LosingCaptureKey + QueenValue / 8;

    // Steps 6 and 10 skip moves only below the root and out of check, never the table's move or a
    // killer, and only once a legal move has a score that is no mate.
    const bool skippable =
        fromRoot > 0 && !inCheck && legal > 0 && w.best > -EvalLimit && move != table.move && !killer;

    // 6. Futility and late-move pruning of quiet moves that give no check. A move that surely
    //    gives none is skipped unmade.
    bool prunable = false;
    if (Uses(6) && skippable && !pvNode && quiet) {
      const bool late = depth <= LateMovePruningDepth && legal >= (LateMoveBase + depth * depth) >> !improving;
      const bool futile = depth <= FutilityDepth && ply->staticEval + FutilityBase + FutilityMargin * depth <= w.alpha;
      prunable = late || futile;
    }
    // 10. Moves that lose material by the exchange near the horizon: a quiet move that gives no
    //     check when it loses more than SeeQuietMargin a ply squared, any other move when it
    //     loses more than SeeMargin a ply.
    //     The exchange is computed only for a move that can lose that much.
    if (Uses(10) && skippable && depth <= SeePruningDepth && !prunable && HasPieces()) {
      const int skipLoss = SeeMargin * depth, pruneLoss = SeeQuietMargin * depth * depth;
      if (MostLost(move) > (quiet ? std::min(skipLoss, pruneLoss) : skipLoss)) {
        const int balance = StaticExchange(move);
        if (balance < -skipLoss) continue;
        if (quiet && balance < -pruneLoss) prunable = true;
      }
    }
    if (prunable && !MayGiveCheck(move, kingLines)) continue;
    const bool givesCheck = PushKnowingCheck(move);
    if (prunable && !givesCheck) {
      PopMove(move);
      continue;
    }
    CountSearchNode();

    // 5. Check extension, within reach of the ply stack.
    int extension = 0;
    if (Uses(5) && givesCheck && fromRoot < std::min(2 * int(T.IterationDepth), MaxPly / 2)) {
      // Only a check that does not lose material by the exchange (judged before the move).
      extension = 1;
      if (CanLose(move)) {
        PopMove(move);
        extension = StaticExchange(move) >= 0;
        PushMove(move);
      }
    }
    const int newDepth = depth - 1 + extension;
    int score;
    int nullWindowScore = NoScore;  // of a move searched again with the full window
    if (legal == 0) {
      score = -SelectiveSearch(newDepth, -w.beta, -w.alpha);
    } else {
      // 4. Late quiet moves and losing captures searched shallower; not at the root, whose every
      //    move is worth its full depth (the move to play is among them).
      int reduction = 0;
      if (Uses(4) && fromRoot > 0 && depth >= LmrMinDepth && legal >= LmrMinMoves && (quiet || losing) && !inCheck &&
          !givesCheck && !killer) {
        reduction = Reductions[std::min(depth, 63)][std::min(legal + 1, 63)] - pvNode + !improving -
                    history / LmrHistoryStep;
        reduction = std::clamp(reduction, 0, newDepth - 1);
      }
      // 1. A null window first; the full one only for a move that beats alpha.
      const int trialBeta = Uses(1) ? w.alpha + 1 : w.beta;
      score = -SelectiveSearch(newDepth - reduction, -trialBeta, -w.alpha);
      if (score > w.alpha && reduction > 0 && !StopFlag) score = -SelectiveSearch(newDepth, -trialBeta, -w.alpha);
      if (score > w.alpha && score < w.beta && trialBeta < w.beta && !StopFlag) {
        nullWindowScore = score;
        score = -SelectiveSearch(newDepth, -w.beta, -w.alpha);
      }
    }
    PopMove(move);
    if (StopFlag) {
      // A root move that beat the best so far on the null window, and whose full search the stop
      // cut short, is the better move by what is known: the main search's root entry keeps it as
      // the stopped iteration's move, which the search plays.
      if (fromRoot == 0 && nullWindowScore != NoScore && !T.Helper) {
        DropEntry();
        Store(depth, LowerBound, nullWindowScore, move, 0);
      }
      return w.best;
    }
    ply->cur->key = int16_t(score);
    if (score == -IllegalScore) continue;
    legal++;
    if (score > w.best) {
      ply->best = ply->cur;
      w.best = score;
      if (score > w.alpha) {
        if (score >= w.beta) {
          if (quiet) {
            UpdateKillers(ply, move);
            if (Uses(2)) RewardCutOff(move, quiets, quietCount, depth);
          }
          Correct(ply, depth, score, LowerBound, move);
          Store(depth, LowerBound, score, move, fromRoot);
          return score;
        }
        w.alpha = score;
        w.bound = Exact;
      }
      if (T.TrackLines) ExtendLine(ply, move, true);
    }
    if (quiet && quietCount < MaxQuietsTried) quiets[quietCount++] = move;
  }

  // No legal move: checkmate or stalemate.
  if (legal == 0) return EndWithoutMove(ply, depth, inCheck ? MatedScore(ply) : 0, fromRoot);
  Correct(ply, depth, w.best, w.bound, w.bound == Exact ? ply->best->move : 0);
  Store(depth, w.bound, w.best, ply->best->move, fromRoot);
  return w.best;
}

void AgeHistory() {
  for (auto& side : T.History)
    for (auto& from : side)
      for (int16_t& h : from) h = int16_t(h / 2);
}
