// Searching on several threads: the thread that runs Think is the main one and decides time,
// output and the move; SearchThreads - 1 helpers search the same root beside it and share what
// they find through the table (the helpers' results themselves are never used).
//
// Each helper owns its position, ply stack and counters (thread-local) and takes the shared game
// before each search. A helper makes the root's list of legal moves itself and never stores the
// root's entry, which stays the main search's alone (a restricted search keeps it to what its own
// lines find). While the main search works through the first move of its line, which takes the
// longest, the helpers search the other moves of each node along that line, at the same depth or
// the next one, so that the main search finds those settled in the table. They return when
// StopFlag is set: by the thread that runs the clock, or by the main search thread once Think has
// returned.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "movegen/movegen.h"
#include "search/order.h"
#include "search/search.h"

std::atomic<uint32_t> SearchThreads{1};

namespace {

struct NodeCounters {
  std::atomic<uint64_t>* alphaBeta;
  std::atomic<uint64_t>* quiescence;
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

// The main search thread's counters, for the node limit of a search on several threads.
NodeCounters MainNodes;
// Set when ThinkOnThreads has returned while its helpers may still be stopping: StopFlag as Think
// left it, which AwaitHelpers restores once they have.
bool HelpersStopping = false;
uint8_t StopAfterThink = 0;

// Helper number `helper` at a node of the main search's line, `depth` above the horizon, whose
// score for the side to move is expected to be `expected`: first the node's moves but the line's
// own, then the line's next node. The main search takes the line's move first and reaches the
// others last, in a window that starts at the line's score; the helper asks of each in a null
// window whether it beats the expected score, an answer that settles the move for the main search
// unless the line scores less. The moves are ordered as the main search orders them and taken
// from the last one back, so that the two meet in the middle; several helpers start at evenly
// spaced moves and wrap around. Ends early once the main search has gone past this iteration.
void HelpLine(uint32_t helper, int depth, int expected) {
  PlyRecord* ply = T.CurPly;
  if (!EnsureMoveList(ply)) return;
  auto e = FindEntry();
  MarkSpecialMoves(ply, e ? e->move : 0);
  for (MoveEntry* cur = ply->moves; cur < ply->end; cur++) SelectBest(cur, ply->end);
  const int others = int(ply->end - ply->moves) - 1;
  if (others < 0) return;
  const int start = int((helper - 1) * uint32_t(others) / HelperCount);
  const int iteration = int(T.IterationDepth);
  SaveSnapshot(ply);
  // Plays the move at cur, runs `search` at the child and takes the move back.
  auto atChild = [ply](auto search) {
    Move move = PlayCurrent(ply);
    T.CurPly->needGen = 1;
    search();
    PopMove(move);
  };
  for (int k = 0; k < others; k++) {
    if (StopFlag || int(ProgressDepth.load(std::memory_order_relaxed)) > iteration) return;
    ply->cur = ply->end - 1 - (start + k) % others;
    atChild([&] { AlphaBeta(depth - 1, -expected - 1, -expected); });
  }
  if (depth <= 2 || StopFlag) return;
  ply->cur = ply->moves;
  atChild([&] { HelpLine(helper, depth - 1, -expected); });
}

// A helper of the selective search searches the whole root as the main search does, every other
// helper starting a ply deeper, each in an aspiration window around its own last score: what one
// stores in the table shortens the others' searches.
void HelpSelectively(uint32_t helper) {
  AgeHistory();
  int score = 0;
  for (uint32_t depth = FirstDepth + helper % 2; depth <= DepthLimit && !StopFlag; depth++) {
    T.IterationDepth = depth;
    const bool windowed = depth > FirstDepth + 1;
    const int alpha = windowed ? score - AspirationWidth : -MateScore;
    const int beta = windowed ? score + AspirationWidth : MateScore;
    int s = SelectiveSearch(int(depth), alpha, beta);
    if (!StopFlag && (s <= alpha || s >= beta)) s = SelectiveSearch(int(depth), -MateScore, MateScore);
    score = s;
  }
}

// A helper's search: iterations from the main search's depth on, each along the main search's
// line as the table holds it, expecting its latest score at the root; beyond the depth limit
// until stopped, as the main search may still be busy.
void Help(uint32_t helper) {
  T.IterationDepth = 0;
  T.NextNodeCheck = FirstNodeCheck();
  StartAfresh();
  T.CurPly = RootPly();
  if (MakeRootList() > 1) {
    if (SelectiveSearchOn) {
      HelpSelectively(helper);
    } else {
      int score = 0;
      for (uint32_t depth = FirstDepth; depth <= DepthLimit && !StopFlag; depth++) {
        depth = std::max(depth, ProgressDepth.load());
        auto e = FindEntry();
        if (e && !IsBookEntry(*e)) score = EntryScore(*e);
        T.IterationDepth = depth;
        HelpLine(helper, int(depth), score);
      }
    }
  }
  T.CurPly = T.PlyStack;
}

void HelperThread(uint32_t helper) {
  T.Helper = true;
  std::unique_lock<std::mutex> hold(HelperLock);
  HelperNodes[helper - 1] = {&T.Nodes, &T.QuiesceNodes};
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

}  // namespace

void MatchHelpers() {
  AwaitHelpers();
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

int MakeRootList() {
  PlyRecord* root = RootPly();
  MoveEntry* end = MoveGenerators[T.SideToMove](root->moves);
  if (end == nullptr) return 0;
  SaveSnapshot(root);
  MoveEntry* kept = root->moves;
  for (MoveEntry* e = root->moves; e < end; e++)
    if (IsLegalMove(e->move) &&
        (Bounds.rootMoveCount == 0 || std::count(Bounds.rootMoves, Bounds.rootMoves + Bounds.rootMoveCount, e->move)))
      *kept++ = *e;
  root->end = kept;
  root->needGen = 0;
  return int(kept - root->moves);
}

SearchOutcome ThinkOnThreads(SearchClock::time_point start) {
  MatchHelpers();
  T.TrackLines = HelperCount > 0;
  if (HelperCount == 0) return Think(start);
  ShareGame();
  {
    std::lock_guard<std::mutex> hold(HelperLock);
    for (uint32_t k = 0; k < HelperCount; k++) {
      HelperNodes[k].alphaBeta->store(0);
      HelperNodes[k].quiescence->store(0);
    }
    MainNodes = {&T.Nodes, &T.QuiesceNodes};
    Searching = HelperCount;
    ++SearchNumber;
    ProgressDepth = 0;  // the helpers follow this search's depths, not the last one's
  }
  HelperWake.notify_all();
  SearchOutcome found = Think(start);
  // The helpers stop at the flag. The move is the main search's alone, so it goes out at once,
  // without waiting for every helper to see the flag (with more threads than cores that can take
  // long); whatever next needs the table, the shared game or the helpers waits for them first.
  StopAfterThink = StopFlag.exchange(1);
  HelpersStopping = true;
  return found;
}

void AwaitHelpers() {
  if (!HelpersStopping) return;
  std::unique_lock<std::mutex> hold(HelperLock);
  HelpersIdle.wait(hold, [] { return Searching == 0; });
  StopFlag = StopAfterThink;
  HelpersStopping = false;
}

uint64_t FirstNodeCheck() {
  return Bounds.nodes == NoNodeLimit ? NoNodeLimit : std::max<uint64_t>(Bounds.nodes / (HelperCount + 1), 1);
}

// The limit is on the sum of every thread's nodes, as the output counts them; each thread looks
// at the sum when it has counted its share of what is left, and at every node once it is reached.
void CheckNodeLimit() {
  const uint64_t own = T.Nodes.load(std::memory_order_relaxed) + T.QuiesceNodes.load(std::memory_order_relaxed);
  const uint64_t total = SearchNodes();
  if (total >= Bounds.nodes) {
    NodeLimitReached();
    T.NextNodeCheck = own + 1;
  } else {
    T.NextNodeCheck = own + std::max<uint64_t>((Bounds.nodes - total) / (HelperCount + 1), 1);
  }
}

uint64_t SearchNodes() {
  auto sum = [](const NodeCounters& c) {
    return c.alphaBeta->load(std::memory_order_relaxed) + c.quiescence->load(std::memory_order_relaxed);
  };
  uint64_t nodes = sum(HelperCount == 0 ? NodeCounters{&T.Nodes, &T.QuiesceNodes} : MainNodes);
  for (uint32_t k = 0; k < HelperCount; k++) nodes += sum(HelperNodes[k]);
  return nodes;
}

void EndHelpers() {
  AwaitHelpers();
  {
    std::lock_guard<std::mutex> hold(HelperLock);
    HelpersEnd = true;
  }
  HelperWake.notify_all();
  for (uint32_t k = 0; k < HelperCount; k++) Helpers[k].join();
  HelperCount = 0;
}
