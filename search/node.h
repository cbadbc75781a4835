// What the alpha-beta search and the selective search share at a node: the window, the
// scoring and killers of a searched move, the line kept beside helpers, the ends of a node, and
// the loading of the children's table lines ahead of their search. Private to search/.
#pragma once

#include <algorithm>

#include "movegen/movegen.h"
#include "search/order.h"
#include "search/search.h"

// The window and result of one node.
struct Window {
  int alpha;
  int beta;
  int best;
  Bound bound;
};

// The plies from the root to a node, counted on the ply stack: a helper that starts below the
// root counts them as the main search does.
inline int PliesFromRoot(const PlyRecord* ply) { return int(ply - RootPly()); }

// Score of the side to move when it is mated at this node.
inline int MatedScore(const PlyRecord* ply) { return -(MateScore - PliesFromRoot(ply)); }

// The previous move left a king capturable: the parent sees -8190 and never picks it.
inline int Illegal(PlyRecord* ply) {
  ply->spare.key = IllegalScore;
  return IllegalScore;
}

// A move that raises alpha becomes killer1, unless it already is.
inline void UpdateKillers(PlyRecord* ply, Move move) {
  if (move == ply->killer1) return;
  ply->killer2 = ply->killer1;
  ply->killer1 = move;
}

// Selects the next move by key and plays it.
inline Move PlayNext(PlyRecord* ply) {
  SelectBest(ply->cur, ply->end);
  return PlayCurrent(ply);
}

// Books the searched score of the move at cur: the node's best so far, a raised alpha, and the
// move as killer when it raised alpha; true on a beta cut-off, which the caller stores.
inline bool ScoreAndKillers(PlyRecord* ply, Window& w, int score) {
  MoveEntry* cur = ply->cur;
  cur->key = int16_t(score);
  if (score <= w.best) return false;
  ply->best = cur;
  w.best = score;
  if (score <= w.alpha) return false;
  UpdateKillers(ply, cur->move);
  if (score >= w.beta) return true;
  w.alpha = score;
  w.bound = Exact;
  return false;
}

// The node's line becomes its best move so far, then the child's line (a quiescence child
// keeps none).
inline void ExtendLine(PlyRecord* ply, Move move, bool childHasLine) {
  const PlyRecord* child = ply + 1;
  const int length = childHasLine ? child->pvLength : 0;
  ply->pv[0] = move;
  std::copy_n(child->pv, length, ply->pv + 1);
  ply->pvLength = uint8_t(length + 1);
}

// Counts a move made by an alpha-beta node, and looks at the node limit when the thread's share
// of it is reached.
inline void CountSearchNode() {
  if (CountNode(T.Nodes) + T.QuiesceNodes.load(std::memory_order_relaxed) >= T.NextNodeCheck) CheckNodeLimit();
}

// A beta cut-off: stored as a lower bound with the move that caused it.
inline int CutOff(int storeDepth, int score, Move move) {
  StoreTT(storeDepth, LowerBound, score, move);
  return score;
}

// A node without a legal move: its exact score is stored with no move.
inline int EndWithoutMove(PlyRecord* ply, int storeDepth, int score) {
  ply->spare.move = 0;
  ply->spare.key = int16_t(score);
  StoreTT(storeDepth, Exact, score, 0);
  return score;
}

// A random read of the table waits far longer than a node computes, so a node starts loading
// what the children it will search next read. A child's key is predicted from `key` (the current
// one without its en-passant key) for plain moves and captures; lost castling rights, a new
// en-passant square and promotions are left out: a wrong guess only loads a line for nothing.
inline uint64_t KeyWithoutEp() {
  return T.Pos.EpSquare ? T.Pos.HashKey ^ ZobristKeys[0][T.Pos.EpSquare] : T.Pos.HashKey;
}

inline uint64_t ChildKey(uint64_t key, Move move) {
  const int from = MoveFrom(move), to = MoveTo(move);
  // A king's square holds 0 in Board (board.h): its code comes from the side.
  const int mover = T.Pos.Board[from] ? T.Pos.Board[from] : KingCode(int(T.SideToMove)), victim = T.Pos.Board[to];
  uint64_t child = key ^ ZobristKeys[mover][from] ^ ZobristKeys[mover][to];
  if (victim) child ^= ZobristKeys[victim][to];
  return child;
}

// An alpha-beta child reads its tags, its bucket when a tag matches, and its bucket again to store.
inline void PrefetchChild(uint64_t key, Move move) {
  const uint64_t child = ChildKey(key, move);
  Prefetch(TagsOf(child, T.SideToMove ^ 1));
  Prefetch(BucketOf(child, T.SideToMove ^ 1));
}

// A quiescence child nearly always learns from its tags alone that the table has nothing for it,
// and loads its own bucket once it knows that it will store.
inline void PrefetchChildTags(const PlyRecord* ply) {
  const uint64_t key = KeyWithoutEp();
  for (const MoveEntry* e = ply->moves; e < ply->end; e++) Prefetch(TagsOf(ChildKey(key, e->move), T.SideToMove ^ 1));
}

// Whether the side to move is in check, from the move that led here; right after a set-up
// there is none, and the move 0 makes check detection look at every line into the king.
inline bool InCheckHere(PlyRecord* ply) {
  Move last = T.HistoryPtr > T.GameHistory ? T.HistoryPtr[-1].move : 0;
  return DetectCheck(&ply->checkInfo, last) != 0;
}
