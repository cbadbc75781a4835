// Iterative deepening at the root: aspiration windows around the last score, a log line per
// iteration, the lines of a restricted root, and the choice of the move to play when the search
// ends.
//
// A restricted search (a move set, or more than one line) makes its root list of legal moves
// before the first iteration, so that AlphaBeta finds it generated and searches nothing else.
// Each further line of an iteration sets the lines above it aside behind the list's end. The
// table's root entry must never settle or seed a search of other moves: it is dropped before
// the search, before each further line, and after a search of a move set; between the lines and
// iterations of a search of every move it holds the best line.
#include <algorithm>
#include <chrono>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/order.h"
#include "search/search.h"

namespace {

constexpr uint32_t FirstLoggedDepth = 5;

constexpr int PositionTextSize = 96;

// Keeps the root's line of the line just searched, replacing one with the same first move.
void KeepOwnLine() {
  const PlyRecord* root = RootPly();
  if (!T.TrackLines || root->pvLength == 0) return;
  uint32_t k = 0;
  while (k < Main.ownLineCount && Main.ownLines[k].moves[0] != root->pv[0]) k++;
  if (k == MaxPvLines) return;
  if (k == Main.ownLineCount) Main.ownLineCount++;
  Main.ownLines[k].length = std::min(int(root->pvLength), int(DepthLimit));
  std::copy_n(root->pv, Main.ownLines[k].length, Main.ownLines[k].moves);
}

// Rank 0 is the best line; only with more than one line asked for is the rank shown.
void Report(uint32_t depth, int score, Move first, uint32_t rank = 0) {
  if (!ShowThinking) return;
  ReportIteration(depth, score, first, Bounds.lines > 1 ? rank + 1 : 0);
  if (rank == 0) Main.shownMove = first;
}

// Start of a restricted search: drops the table's root entry and keeps the root's legal moves
// (those of the set, when there is one) as the list of every iteration. Returns their number;
// a position whose generation fails is left to the first visit, which finds it illegal.
int PrepareRestrictedRoot() {
  DropEntry();
  return MakeRootList();
}

// A book entry lends its move but no score.
inline int16_t RootScoreOf(const HashEntry& e) { return IsBookEntry(e) ? 0 : int16_t(EntryScore(e)); }

// Start step 3: an earlier result for the root picks the first depth (returned), the window and
// a move to fall back on. A hash move that would repeat the position a third time restarts the
// search with a window that asks whether anything beats the draw.
uint32_t SeedFromTable(int& alpha, int& beta) {
  auto e = FindEntry();
  if (!e || Main.mateFound) return FirstDepth;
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
  Main.result = MoveEntry{RootScoreOf(*e), e->move};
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

// Steps 1-2 of an iteration for one line: the root inside the window; a score on or beyond a
// bound is not exact, so the root is searched again with the window open on the failing side, and
// if that fails too, with the full window. While the best line resolves a fail low the main
// thread may grant extra time. The score counts only when StopFlag is clear.
int SearchLine(int depth, int alpha, int beta, bool best) {
  int s = SearchRoot(depth, alpha, beta);
  if ((s > alpha && s < beta) || StopFlag) return s;
  if (RootPly()->best->key <= alpha) {
    alpha = -MateScore;
    beta = s + 1;
    if (best) FailLowFlag = 1;
  } else if (s >= beta) {
    alpha = s - 1;
    beta = MateScore;
  }
  s = SearchRoot(depth, alpha, beta);
  if ((s > alpha && s < beta) || StopFlag) return s;
  FailLowFlag = 0;
  return SearchRoot(depth, -MateScore, MateScore);
}

// Step 4b, after a complete best line: the other lines, each a search of the root without the
// lines above it, in a window around the score of its rank in the last iteration (the full window
// before there is one), then all sorted by score. A stop leaves this iteration's best line as the
// result. Either way the table's root entry is the result again. False when stopped.
bool SearchOtherLines(int depth) {
  PlyRecord* root = RootPly();
  MoveEntry* end = root->end;
  uint32_t found = 1;
  for (; found < Main.lineCount; found++) {
    Move above = Main.lines[found - 1].move;
    MoveEntry* entry = std::find_if(root->moves, root->end, [above](const MoveEntry& e) { return e.move == above; });
    if (entry == root->end) break;  // a drawn root has no move to set aside
    std::swap(*entry, *--root->end);
    DropEntry();
    int previous = Main.lines[found].key;
    int s = found < Main.scoredLines ? SearchLine(depth, previous - AspirationWidth, previous + AspirationWidth, false)
                                     : SearchLine(depth, -MateScore, MateScore, false);
    if (StopFlag) break;
    Main.lines[found] = MoveEntry{int16_t(s), root->best->move};
    KeepOwnLine();
  }
  root->end = end;
  bool complete = !StopFlag;
  if (complete) {
    std::stable_sort(Main.lines, Main.lines + found,
                     [](const MoveEntry& a, const MoveEntry& b) { return a.key > b.key; });
    Main.foundLines = Main.scoredLines = found;
    Main.result = Main.lines[0];
  }
  if (Main.result.move) {
    DropEntry();
    StoreTT(depth, Exact, Main.result.key, Main.result.move);
  }
  return complete;
}

// Step 6: a mate within the horizon cannot be improved by searching deeper, so iterating ends
// once every line has one; under a mate limit instead once the best line is the side to move's
// mate in at most Bounds.mateMoves moves, counted as the thinking output counts them.
bool SearchSettled(int depth) {
  int best = Main.result.key;
  if (Bounds.mateMoves != 0) {
    if (best < 0 || !IsMateScore(best)) return false;
    Variation line;
    ReadVariation(Main.result.move, ShownLength(uint32_t(depth), best), line);
    return MateMoves(best, line) <= int(Bounds.mateMoves);
  }
  for (uint32_t k = 0; k < Main.foundLines; k++)
    if (Main.lines[k].key > depth - MateScore && Main.lines[k].key < MateScore - depth) return false;
  return true;
}

void LogIteration(int score) {
  Variation line;
  ReadVariation(0, int(T.IterationDepth), line);
  char pv[VariationLogSize];
  VariationLogText(line, pv);
  LogLine("-E:N= ", uint32_t(T.Nodes), "\t", T.IterationDepth, ":\t", score, "\t", pv);
}

// End step 2: slot 0 of the root may hold the best move of an iteration that was stopped. A
// completed iteration's move beats it only while the next one was failing low.
void TakeTableMove() {
  const HashEntry e = LoadSlot(CurrentBucket()[0]);
  if (Main.mateFound || !HoldsPosition(e)) return;
  LogLine("-E:NF= ", uint32_t(T.Nodes));
  if (e.move != Main.result.move) {
    LogLine("-E: DIFFERENT MOVE");
    if (FailLowFlag) LogLine("FAIL LOW !!!!!!!!!!!!! not enough time");
  }
  if (FailLowFlag && Main.result.move) return;
  Main.result = MoveEntry{RootScoreOf(e), e.move};
}

// The first legal root move in key order, the table's move and the killers lifted first.
Move BestLegalRootMove() {
  T.CurPly = RootPly();
  Move found = 0;
  if (EnsureMoveList(RootPly())) {
    auto e = FindEntry();
    MarkSpecialMoves(RootPly(), e ? e->move : 0);
    SaveSnapshot(RootPly());
    for (MoveEntry* cur = RootPly()->moves; cur < RootPly()->end && !found; cur++) {
      SelectBest(cur, RootPly()->end);
      if (IsLegalMove(cur->move)) found = cur->move;
    }
  }
  T.CurPly = T.PlyStack;
  return found;
}

// End step 3: an engine that answers nothing loses on time, so a search that ends without a
// move still plays one, unless the game is really drawn by its own rule (then the draw is
// claimed without a move) or there is no legal move (mate, or stalemate, which is a draw too).
// Where the interface judges the game, a drawn root still gets its move.
void SettleMissingMove() {
  if (Main.result.move) return;
  bool drawn = Bounds.rootRepetitionDraws && IsDraw(2);
  if (!drawn) Main.result.move = BestLegalRootMove();
  if (Main.result.move || (Main.result.key != 0 && !drawn)) return;
  LogLine("NOMOVE");
  Main.result.key = int16_t(drawn || !InCheck() ? 0 : NoScore);
}

}  // namespace

std::atomic<uint8_t> StopFlag{0};
std::atomic<uint8_t> TimeUpFlag{0};
std::atomic<uint8_t> FailLowFlag{0};
SearchBounds Bounds;
MainSearch Main;
std::atomic<bool> ShowThinking{false};
void (*ReportIteration)(uint32_t depth, int score, Move first, uint32_t rank) = nullptr;
std::atomic<uint32_t> ProgressDepth{0};
std::atomic<uint64_t> ProgressNodes{0};
std::atomic<uint32_t> CompletedDepth{0};

std::atomic<uint32_t> SearchGeneration{0};

void ForgetSearches() { ++SearchGeneration; }

void StartAfresh() {
  const uint32_t generation = SearchGeneration;
  if (T.Generation == generation) return;
  for (PlyRecord& ply : T.PlyStack) ply.killer1 = ply.killer2 = 0;
  std::fill_n(&T.History[0][0][0], sizeof T.History / sizeof(int16_t), int16_t(0));
  std::fill_n(&T.Correction[0][0], sizeof T.Correction / sizeof(int16_t), int16_t(0));
  ClearPawnCache();
  T.Generation = generation;
}

void NodeLimitReached() {
  TimeUpFlag = 1;
  if (CompletedDepth != 0) StopFlag = 1;
}

// Only the main search thread reads its own lines: the thread of the command loop, which may show
// a line (a hint) while the search runs, reads the table alone.
int SearchedLine(Move first, const Move*& moves) {
  if (!T.TrackLines || first == 0 || Main.ownLinesRoot != (T.Pos.HashKey ^ T.SideToMove)) return 0;
  for (uint32_t k = 0; k < Main.ownLineCount; k++)
    if (Main.ownLines[k].moves[0] == first) {
      moves = Main.ownLines[k].moves;
      return Main.ownLines[k].length;
    }
  return 0;
}

void SetMaxDepth(uint32_t depth) { Bounds.depth = std::clamp(depth, FirstDepth, DepthLimit); }

// Every node points its record's best field at an entry first thing, so the deepest record
// whose field is set after Think cleared them all is the deepest node's.
uint32_t SelectiveDepth() {
  PlyRecord* reached = T.PlyStack + PlyStackSize - 1;
  while (reached > RootPly() && reached->best == nullptr) reached--;
  return uint32_t(reached - RootPly());
}

uint32_t SearchMs() {
  auto elapsed = std::chrono::steady_clock::now() - Main.start;
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

SearchOutcome Think(SearchClock::time_point start) {
  // Start 1. Fresh result and counters; the root list is generated on the first visit and kept
  //          with its scores as keys through every iteration.
  Main.start = start;
  StartAfresh();
  if (SelectiveSearchOn) AgeHistory();
  T.PlyStack[0].best = &Main.result;
  Main.result = MoveEntry{0, 0};
  T.Nodes = 0;
  T.QuiesceNodes = 0;
  T.NextNodeCheck = FirstNodeCheck();
  FailLowFlag = 0;
  CompletedDepth = 0;
  Main.shownMove = 0;
  T.CurPly = RootPly();
  RootPly()->checkInfo.kind = 0;
  RootPly()->needGen = 1;
  for (PlyRecord* ply = RootPly() + 1; ply < T.PlyStack + PlyStackSize; ply++) ply->best = nullptr;
  Main.ownLineCount = 0;
  Main.ownLinesRoot = T.Pos.HashKey ^ T.SideToMove;
  bool restricted = Bounds.rootMoveCount > 0 || Bounds.lines > 1;
  Main.lineCount = restricted ? std::clamp(uint32_t(PrepareRestrictedRoot()), 1u, Bounds.lines) : 1;
  Main.scoredLines = 0;

  // Start 2-3. Depth 2 with the full window, unless the table knows better.
  int alpha = -MateScore;
  int beta = MateScore;
  T.IterationDepth = SeedFromTable(alpha, beta);

  // Start 4.
  Main.mateFound = 0;
  char fen[PositionTextSize];
  PositionText(fen);
  LogLine("-FEN:\t", fen);

  for (; T.IterationDepth <= Bounds.depth; T.IterationDepth++) {
    // 0. A search whose time is up starts no iteration once it has a completed one: the first
    //    iteration's result may come from the table (the time may be up before it starts).
    if (TimeUpFlag && CompletedDepth != 0) break;
    int depth = int(T.IterationDepth);
    ProgressDepth = T.IterationDepth;
    // 1-2. The best line, inside the aspiration window.
    int s = SearchLine(depth, alpha, beta, true);

    // 3. A stopped iteration is discarded.
    if (StopFlag) break;

    // 4. The completed iteration's best pair is the result so far.
    Main.result = *RootPly()->best;
    KeepOwnLine();
    FailLowFlag = 0;
    CompletedDepth = T.IterationDepth;
    Main.lines[0] = Main.result;
    Main.foundLines = 1;

    // 4b. The other lines; their sorting may put another line first.
    if (Main.lineCount > 1) {
      if (!SearchOtherLines(depth)) break;
      s = Main.result.key;
    }

    // 5. The log from depth 5 on; the interface at every depth when it asked for thinking output.
    ProgressNodes = SearchNodes();
    if (T.IterationDepth >= FirstLoggedDepth) LogIteration(s);
    for (uint32_t k = 0; k < Main.foundLines; k++) Report(T.IterationDepth, Main.lines[k].key, Main.lines[k].move, k);

    // 6. Enough is found.
    if (SearchSettled(depth)) {
      Main.mateFound = 1;
      LogLine("--- MATE: ", Main.result.key);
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
  T.CurPly = T.PlyStack;
  TakeTableMove();
  SettleMissingMove();

  // End 4. The interface sees the line of the move played, also when it comes from an unfinished
  //        iteration or the table.
  if (Main.result.move != 0 && Main.result.move != Main.shownMove)
    Report(std::min(T.IterationDepth, Bounds.depth), Main.result.key, Main.result.move);
  // End 5. A search of a move set leaves no root entry that a search of every move would take
  //        for its own.
  if (Bounds.rootMoveCount > 0) DropEntry();

  // End 6. What the search found, with the reply it expects after the move (read from the
  //        root's record, as the thinking output reads its lines, so that record 0 keeps the
  //        result and the root's list stays as the search left it).
  SearchOutcome found{Main.result.move, 0, Main.result.key, CompletedDepth, Main.mateFound != 0};
  if (found.move != 0) {
    Variation line;
    T.CurPly = RootPly();
    ReadVariation(found.move, 2, line);
    T.CurPly = T.PlyStack;
    if (line.length == 2) found.ponder = line.moves[1];
  }
  return found;
}

void ForgetLastSearch() { Main.mateFound = 0; }

void SetSearchBounds(const SearchBounds& bounds) {
  Bounds = bounds;
  SetMaxDepth(bounds.depth);
  Bounds.rootMoveCount = std::clamp(bounds.rootMoveCount, 0, MaxRootMoves);
  Bounds.lines = std::clamp(bounds.lines, 1u, MaxPvLines);
}
