// Iterative deepening at the root: aspiration windows around the last score, a log line per
// iteration, and the choice of the move to play when the search ends.
#include <algorithm>
#include <chrono>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/order.h"
#include "search/search.h"

namespace {

constexpr int AspirationWidth = 30;
constexpr uint32_t FirstLoggedDepth = 5;

constexpr int PositionTextSize = 96;
constexpr int PvTextSize = 6 * DepthLimit + 1;

PlyRecord* const RootPly = &PlyStack[1];

std::chrono::steady_clock::time_point SearchStart;
// The first move of the line the interface saw last.
Move ShownMove;

void Report(uint32_t depth, int score, Move first) {
  if (!ShowThinking) return;
  ReportIteration(depth, score, first);
  ShownMove = first;
}

// A book entry lends its move but no score.
inline int16_t RootScoreOf(const HashEntry& e) { return IsBookEntry(e) ? 0 : int16_t(EntryScore(e)); }

// Start step 3: an earlier result for the root picks the first depth (returned), the window and
// a move to fall back on. A hash move that would repeat the position a third time restarts the
// search with a window that asks whether anything beats the draw.
uint32_t SeedFromTable(int& alpha, int& beta) {
  const HashEntry* e = FindEntry();
  if (!e || MateFlag) return FirstDepth;
  uint32_t first = FirstDepth;
  int s = EntryScore(*e);
  if (e->depth >= FirstDepth) {
    if (e->bound == Exact) {
      first = e->depth + 1;
      alpha = s - AspirationWidth;
      beta = s + AspirationWidth;
    } else if (e->bound == LowerBound) {
      if (s > -MateScore) alpha = s;
    } else if (s < MateScore) {
      beta = s;
    }
  }
  RootResult = MoveEntry{RootScoreOf(*e), e->move};
  if (RepeatsAfter(e->move, 2)) {
    first = FirstDepth;
    alpha = 0;
    beta = AspirationWidth;
    LowerRepeatingEntryDepth();
  }
  // The search goes on from what the table knows: show that first, so that a return to a
  // position searched before is not met with silence. Its move counts as a completed iteration:
  // a search whose time is up plays it rather than wait for the deeper one.
  if (first > FirstDepth) {
    Report(first - 1, s, e->move);
    if (e->move != 0) CompletedDepth = first - 1;
  }
  return first;
}

void LogIteration(int score) {
  char pv[PvTextSize];
  PvText(pv, int(IterationDepth));
  LogLine("-E:N= ", NodeCount, "\t", IterationDepth, ":\t", score, "\t", pv);
}

// End step 2: slot 0 of the root may hold the best move of an iteration that was stopped. A
// completed iteration's move beats it only while the next one was failing low.
void TakeTableMove() {
  const HashEntry& e = CurrentBucket()[0];
  if (MateFlag || !HoldsPosition(e)) return;
  LogLine("-E:NF= ", NodeCount);
  if (e.move != RootResult.move) {
    LogLine("-E: DIFFERENT MOVE");
    if (FailLowFlag) LogLine("FAIL LOW !!!!!!!!!!!!! not enough time");
  }
  if (FailLowFlag && RootResult.move) return;
  RootResult = MoveEntry{RootScoreOf(e), e.move};
}

// The first legal root move in key order, the table's move and the killers lifted first.
Move BestLegalRootMove() {
  CurPly = RootPly;
  if (RootPly->needGen) {
    RootPly->end = MoveGenerators[SideToMove](RootPly->moves);
    RootPly->needGen = 0;
  }
  Move found = 0;
  if (RootPly->end) {
    const HashEntry* e = FindEntry();
    MarkSpecialMoves(RootPly, e ? e->move : 0);
    SaveSnapshot(RootPly);
    for (MoveEntry* cur = RootPly->moves; cur < RootPly->end && !found; cur++) {
      SelectBest(cur, RootPly->end);
      if (IsLegalMove(cur->move)) found = cur->move;
    }
  }
  CurPly = PlyStack;
  return found;
}

// End step 3: an engine that answers nothing loses on time, so a search that ends without a
// move still plays one, unless the game is really drawn by its own rule (then the draw is
// claimed without a move) or there is no legal move (mate, or stalemate, which is a draw too).
// Where the interface judges the game, a drawn root still gets its move.
void SettleMissingMove() {
  if (RootResult.move) return;
  bool drawn = RootRepetitionDraws && IsDraw(2);
  if (!drawn) RootResult.move = BestLegalRootMove();
  if (RootResult.move || (RootResult.key != 0 && !drawn)) return;
  LogLine("NOMOVE");
  RootResult.key = int16_t(drawn || !InCheck() ? 0 : NoScore);
}

}  // namespace

std::atomic<uint8_t> StopFlag{0};
std::atomic<uint8_t> TimeUpFlag{0};
std::atomic<uint8_t> FailLowFlag{0};
uint32_t IterationDepth;
uint32_t MaxIterationDepth = DepthLimit;
uint8_t MateFlag;
bool RootRepetitionDraws = true;
int RootRepeatCount = 1;
std::atomic<bool> ShowThinking{false};
void (*ReportIteration)(uint32_t depth, int score, Move first) = nullptr;
std::atomic<uint32_t> ProgressDepth{0};
std::atomic<uint64_t> ProgressNodes{0};
std::atomic<uint32_t> CompletedDepth{0};

void NodeLimitReached() {
  TimeUpFlag = 1;
  if (CompletedDepth != 0) StopFlag = 1;
}

void SetMaxDepth(uint32_t depth) { MaxIterationDepth = std::clamp(depth, FirstDepth, DepthLimit); }

// Every node points its record's best field at an entry first thing, so the deepest record
// whose field is set after Think cleared them all is the deepest node's.
uint32_t SelectiveDepth() {
  PlyRecord* reached = PlyStack + PlyStackSize - 1;
  while (reached > RootPly && reached->best == nullptr) reached--;
  return uint32_t(reached - RootPly);
}

uint32_t SearchMs() {
  auto elapsed = std::chrono::steady_clock::now() - SearchStart;
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

Move Think() {
  // Start 1. Fresh result and counters; the root list is generated on the first visit and kept
  //          with its scores as keys through every iteration.
  SearchStart = std::chrono::steady_clock::now();
  PlyStack[0].best = &RootResult;
  RootResult = MoveEntry{0, 0};
  NodeCount = 0;
  QuiesceNodeCount = 0;
  FailLowFlag = 0;
  CompletedDepth = 0;
  ShownMove = 0;
  CurPly = RootPly;
  RootPly->checkInfo.kind = 0;
  RootPly->needGen = 1;
  for (PlyRecord* ply = RootPly + 1; ply < PlyStack + PlyStackSize; ply++) ply->best = nullptr;

  // Start 2-3. Depth 2 with the full window, unless the table knows better.
  int alpha = -MateScore;
  int beta = MateScore;
  IterationDepth = SeedFromTable(alpha, beta);
  const HashEntry& slot0 = CurrentBucket()[0];
  RootRepeatCount = RootRepetitionDraws && HoldsPosition(slot0) && slot0.move != 0 ? 1 : 2;

  // Start 4.
  MateFlag = 0;
  char fen[PositionTextSize];
  PositionText(fen);
  LogLine("-FEN:\t", fen);

  for (; IterationDepth <= MaxIterationDepth; IterationDepth++) {
    // 0. A search whose time is up starts no iteration once it has a completed one: the first
    //    iteration's result may come from the table (the time may be up before it starts).
    if (TimeUpFlag && CompletedDepth != 0) break;
    int depth = int(IterationDepth);
    ProgressDepth = IterationDepth;
    // 1. Search inside the aspiration window.
    int s = AlphaBeta(depth, alpha, beta);

    // 2. A score on or beyond a bound is not exact: search again with the window open on the
    //    failing side, and if that fails too, with the full window. While a fail low is being
    //    resolved the main thread may grant extra time.
    if (s <= alpha || s >= beta) {
      if (StopFlag) break;
      if (RootPly->best->key <= alpha) {
        alpha = -MateScore;
        beta = s + 1;
        FailLowFlag = 1;
      } else if (s >= beta) {
        alpha = s - 1;
        beta = MateScore;
      }
      s = AlphaBeta(depth, alpha, beta);
      if (s <= alpha || s >= beta) {
        if (StopFlag) break;
        FailLowFlag = 0;
        s = AlphaBeta(depth, -MateScore, MateScore);
      }
    }

    // 3. A stopped iteration is discarded.
    if (StopFlag) break;

    // 4. The completed iteration's best pair is the result so far.
    RootResult = *RootPly->best;
    FailLowFlag = 0;
    CompletedDepth = IterationDepth;

    // 5. The log from depth 5 on; the interface at every depth when it asked for thinking output.
    ProgressNodes = uint64_t(NodeCount) + QuiesceNodeCount;
    if (IterationDepth >= FirstLoggedDepth) LogIteration(s);
    Report(IterationDepth, s, RootResult.move);

    // 6. A mate within the horizon cannot be improved by searching deeper.
    int best = RootResult.key;
    if (best <= depth - MateScore || best >= MateScore - depth) {
      MateFlag = 1;
      LogLine("--- MATE: ", best);
      break;
    }

    // 7. The main thread's time ran out and it let this iteration finish.
    if (TimeUpFlag) {
      LogLine("-E: Ended ply after extra time");
      break;
    }

    // 8. Next depth, window around this score.
    alpha = s - AspirationWidth;
    beta = s + AspirationWidth;
  }

  // End 1-3.
  CurPly = PlyStack;
  TakeTableMove();
  SettleMissingMove();

  // End 4. The interface sees the line of the move played, also when it comes from an unfinished
  //        iteration or the table.
  if (RootResult.move != 0 && RootResult.move != ShownMove)
    Report(std::min(IterationDepth, MaxIterationDepth), RootResult.key, RootResult.move);
  return RootResult.move;
}
