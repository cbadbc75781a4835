// Searching on several threads: the thread that runs Think is the main one and decides time,
// output and the move; SearchThreads - 1 helpers search the same root beside it and share what
// they find through the table (the helpers' results themselves are never used).
//
// Each helper owns its position, ply stack and counters (thread-local) and takes the shared game
// before each search. A helper iterates over the root's legal moves itself and never stores the
// root's entry, which stays the main search's alone (a restricted search keeps it to what its own
// lines find). Helpers with an odd number search one depth ahead of the others, and none stays
// behind the depth the main thread has reached, so that their entries are ones the main search
// has yet to compute. They return when StopFlag is set: by the thread that runs the clock, or by
// the main search thread once Think has returned.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "movegen/movegen.h"
#include "search/search.h"

std::atomic<uint32_t> SearchThreads{1};

namespace {

struct NodeCounters {
  std::atomic<uint32_t>* alphaBeta;
  std::atomic<uint32_t>* quiescence;
};

// The helpers: their threads and, for the sums, the addresses of their node counters. Changed
// only by the main search thread between searches.
std::thread Helpers[MaxSearchThreads - 1];
NodeCounters HelperNodes[MaxSearchThreads - 1];
uint32_t HelperCount = 0;

// Under HelperLock: the number of the latest search (a helper searches each number once), the
// helpers still searching it, the helpers started and registered, and the order to end.
std::mutex HelperLock;
std::condition_variable HelperWake;
std::condition_variable HelpersIdle;
uint32_t SearchNumber = 0;
uint32_t Searching = 0;
uint32_t Registered = 0;
bool HelpersEnd = false;

// One iteration over the root's moves, best key first, in the window: each move's score becomes
// its key for the next iteration. Fail-soft; nothing is stored for the root.
int SearchRootMoves(int depth, int alpha, int beta) {
  PlyRecord* root = RootPly();
  std::stable_sort(root->moves, root->end, [](const MoveEntry& a, const MoveEntry& b) { return a.key > b.key; });
  int best = NoScore;
  SaveSnapshot(root);
  for (root->cur = root->moves; root->cur < root->end; root->cur++) {
    Move move = root->cur->move;
    MakeMove(move);
    CurPly = root + 1;
    CurPly->needGen = 1;
    int bound = std::max(alpha, best);
    int score = depth == 1 ? -Quiesce(0, -beta, -bound) : -AlphaBeta(depth - 1, -beta, -bound);
    CurPly = root;
    UnmakeMove(move);
    if (StopFlag) break;
    root->cur->key = int16_t(score);
    best = std::max(best, score);
    if (best >= beta) break;
  }
  return best;
}

// A helper's search: iterations with aspiration windows, the full window after a failure.
void Help(uint32_t helper) {
  IterationDepth = 0;
  PlyRecord* root = RootPly();
  CurPly = root;
  if (MakeRootList() > 0) {
    int score = 0;
    uint32_t ahead = helper % 2;
    for (uint32_t depth = FirstDepth + ahead; depth <= MaxIterationDepth && !StopFlag; depth++) {
      depth = std::max(depth, std::min(ProgressDepth.load() + ahead, MaxIterationDepth));
      IterationDepth = depth;
      int window = depth > FirstDepth + ahead ? AspirationWidth : MateScore;
      int s = SearchRootMoves(int(depth), score - window, score + window);
      if (!StopFlag && (s <= score - window || s >= score + window) && window < MateScore)
        s = SearchRootMoves(int(depth), -MateScore, MateScore);
      score = s;
    }
  }
  CurPly = PlyStack;
}

void HelperThread(uint32_t helper) {
  std::unique_lock<std::mutex> hold(HelperLock);
  HelperNodes[helper - 1] = {&NodeCount, &QuiesceNodeCount};
  ++Registered;
  HelpersIdle.notify_all();
  for (uint32_t searched = SearchNumber;;) {
    HelperWake.wait(hold, [searched] { return HelpersEnd || SearchNumber != searched; });
    if (HelpersEnd) return;
    searched = SearchNumber;
    hold.unlock();
    TakeSharedGame();
    Help(helper);
    hold.lock();
    if (--Searching == 0) HelpersIdle.notify_all();
  }
}

// Starts or ends helpers until there are SearchThreads - 1; waits until each new one has
// registered its counters.
void MatchHelpers() {
  uint32_t wanted = std::clamp(SearchThreads.load(), 1u, MaxSearchThreads) - 1;
  if (wanted == HelperCount) return;
  EndHelpers();
  std::unique_lock<std::mutex> hold(HelperLock);
  HelpersEnd = false;
  Registered = 0;
  for (HelperCount = 0; HelperCount < wanted; HelperCount++)
    Helpers[HelperCount] = std::thread(HelperThread, HelperCount + 1);
  HelpersIdle.wait(hold, [] { return Registered == HelperCount; });
}

}  // namespace

int MakeRootList() {
  PlyRecord* root = RootPly();
  MoveEntry* end = MoveGenerators[SideToMove](root->moves);
  if (end == nullptr) return 0;
  SaveSnapshot(root);
  MoveEntry* kept = root->moves;
  for (MoveEntry* e = root->moves; e < end; e++)
    if (IsLegalMove(e->move) && (RootMoveSetSize == 0 || std::count(RootMoveSet, RootMoveSet + RootMoveSetSize, e->move)))
      *kept++ = *e;
  root->end = kept;
  root->needGen = 0;
  return int(kept - root->moves);
}

Move ThinkOnThreads() {
  MatchHelpers();
  if (HelperCount == 0) return Think();
  ShareGame();
  {
    std::lock_guard<std::mutex> hold(HelperLock);
    for (uint32_t k = 0; k < HelperCount; k++) {
      HelperNodes[k].alphaBeta->store(0);
      HelperNodes[k].quiescence->store(0);
    }
    Searching = HelperCount;
    ++SearchNumber;
  }
  HelperWake.notify_all();
  Move move = Think();
  // The helpers stop at the flag; then it is as Think left it, for whoever searches next on this
  // thread without a new start (the bench). A stop that comes meanwhile finds the search over.
  uint8_t stopped = StopFlag.exchange(1);
  std::unique_lock<std::mutex> hold(HelperLock);
  HelpersIdle.wait(hold, [] { return Searching == 0; });
  StopFlag = stopped;
  return move;
}

uint64_t SearchNodes() {
  uint64_t nodes = uint64_t(NodeCount) + QuiesceNodeCount;
  for (uint32_t k = 0; k < HelperCount; k++)
    nodes += uint64_t(HelperNodes[k].alphaBeta->load(std::memory_order_relaxed)) +
             HelperNodes[k].quiescence->load(std::memory_order_relaxed);
  return nodes;
}

void EndHelpers() {
  {
    std::lock_guard<std::mutex> hold(HelperLock);
    HelpersEnd = true;
  }
  HelperWake.notify_all();
  for (uint32_t k = 0; k < HelperCount; k++) Helpers[k].join();
  HelperCount = 0;
}
