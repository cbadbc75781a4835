// Search: transposition table, draw test, alpha-beta, quiescence, iterative deepening and the
// helper threads that search beside it.
//
// Owns: the table, the search result, the stop, time-up and fail-low flags that the thread
// running the clock sets, the entry ages (MoveNumber), the depth limit, the thinking output and
// the helper threads. Each search thread has its own iteration depth and node counters; the
// table is the one thing the search threads share.
// Uses: movegen/, eval/, board/ and base/.
//
// TransTable has one half per side to move, 2^TTBucketBits buckets of two slots each (2^18 by
// default); the bucket is the low TTBucketBits bits of HashKey. A slot holds a position when its
// check field equals HashKey bits 16..31 and keyHigh equals bits 32..63. Replacement: slot 0 is
// overwritten for its own position only by a deeper (or equally deep exact) result; otherwise a
// new entry whose depth beats slot 0's depth less the searches since it was written pushes slot 0
// into slot 1, or else replaces slot 1 if it beats that.
// Age 0 with a move marks a book entry: it supplies a move and never a score.
// Scores are centipawns from the side to move's view: 8190 illegal position (king capturable),
// -8190 no move found yet, -(8100 - d) mated d plies from the root, +-8100 the full window.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "board/board.h"
#include "movegen/movegen.h"

enum Bound : uint32_t { Exact = 0, LowerBound = 1, UpperBound = 2 };

// A slot's content, as the table's functions read and write it.
struct HashEntry {
  uint16_t move;      // best move here, 0 for none
  uint16_t check;     // HashKey bits 16..31
  uint32_t keyHigh;   // HashKey bits 32..63
  uint32_t depth;     // 7 bits
  uint32_t bound;     // 2 bits
  uint32_t age;       // 9 bits: low 9 bits of MoveNumber; 0 marks a book entry
  uint32_t score;     // 14 bits: score - NoScore
};

// Every search thread reads and writes the one table, a word at a time (relaxed atomics, plain
// loads and stores on x86-64): a slot is three words, the move and check word (move in the low
// half), the key word and the data word (depth in bits 0..6, bound 7..8, age 9..17, score from
// 18). The key word is stored folded with the other two (keyHigh ^ word 0 ^ word 2), so a slot
// read while another thread wrote it, some words old and some new, unfolds to a key that is not
// its position's: a torn slot is never taken for the position. A cleared slot is all zero words:
// move 0, depth 0, Exact, age 0, score -8190, keyHigh 0.
struct HashSlot {
  uint32_t words[3];
};
inline uint32_t LoadWord(const uint32_t& word) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_relaxed);
}
inline void StoreWord(uint32_t& word, uint32_t value) {
  std::atomic_ref<uint32_t>(word).store(value, std::memory_order_relaxed);
}
inline HashEntry LoadSlot(const HashSlot& slot) {
  uint32_t moveAndCheck = LoadWord(slot.words[0]), folded = LoadWord(slot.words[1]), data = LoadWord(slot.words[2]);
  return HashEntry{uint16_t(moveAndCheck), uint16_t(moveAndCheck >> 16), folded ^ moveAndCheck ^ data,
                   data & 0x7F, (data >> 7) & 3, (data >> 9) & 0x1FF, data >> 18};
}
inline void StoreSlot(HashSlot& slot, const HashEntry& e) {
  uint32_t moveAndCheck = e.move | uint32_t(e.check) << 16;
  uint32_t data = (e.depth & 0x7F) | (e.bound & 3) << 7 | (e.age & 0x1FF) << 9 | (e.score & 0x3FFF) << 18;
  StoreWord(slot.words[0], moveAndCheck);
  StoreWord(slot.words[1], e.keyHigh ^ moveAndCheck ^ data);
  StoreWord(slot.words[2], data);
}
// A slot's tag (below), read and written as a relaxed atomic byte.
inline uint8_t LoadTag(const uint8_t& tag) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(tag)).load(std::memory_order_relaxed);
}
inline void StoreTag(uint8_t& tag, uint8_t value) {
  std::atomic_ref<uint8_t>(tag).store(value, std::memory_order_relaxed);
}

// Each half has 2^TTBucketBits buckets: 2^18 (12 MB of slots) unless a size was asked for with
// SetTableBits. The memory is taken by the first ClearTT that needs it, so that start-up stays quick.
inline constexpr int DefaultBucketBits = 18;
// Below 16 bits a bucket would not fix the key bits that the check field leaves out.
inline constexpr int MinBucketBits = 16, MaxBucketBits = 28;
extern int TTBucketBits;
extern uint32_t TTBucketMask;  // 2^TTBucketBits - 1
extern HashSlot (*TransTable[2])[2];
// Beside the table, the low byte of each slot's keyHigh (0 in a cleared slot). Nearly every
// quiescence probe finds nothing, and learns so from this 1 MB (at the default size), which stays
// in the cache, instead of waiting for its bucket to come from memory. Slots are written only by
// the functions of tt.cpp, and each keeps the slot's tag. Under several threads a tag may lag
// behind its slot for a moment: it only decides whether the bucket is read.
extern uint8_t (*TransTags[2])[2];
// Bytes of slots and tags per bucket number (both halves).
inline constexpr size_t BytesPerBucket = 2 * (2 * sizeof(HashSlot) + 2);

inline constexpr int IllegalScore = 8190;
inline constexpr int NoScore = -8190;
inline constexpr int MateScore = 8100;

// The bucket and the tags of a key with a side to move; the bucket of the current position and
// whether an entry holds it.
inline uint32_t BucketIndex(uint64_t key) { return uint32_t(key) & TTBucketMask; }
inline HashSlot* BucketOf(uint64_t key, uint32_t side) { return TransTable[side][BucketIndex(key)]; }
inline uint8_t* TagsOf(uint64_t key, uint32_t side) { return TransTags[side][BucketIndex(key)]; }
inline uint8_t TagOf(uint64_t key) { return uint8_t(key >> 32); }
inline HashSlot* CurrentBucket() { return BucketOf(T.Pos.HashKey, T.SideToMove); }
inline uint8_t* CurrentTags() { return TagsOf(T.Pos.HashKey, T.SideToMove); }
inline bool HoldsKey(const HashEntry& e, uint64_t key) {
  return e.check == uint16_t(key >> 16) && e.keyHigh == uint32_t(key >> 32);
}
inline bool HoldsPosition(const HashEntry& e) { return HoldsKey(e, T.Pos.HashKey); }
// Whether a tag of the key's bucket is the key's, so that the bucket may hold its position.
inline bool TagMatches(uint64_t key) {
  const uint8_t* tags = TagsOf(key, T.SideToMove);
  return LoadTag(tags[0]) == TagOf(key) || LoadTag(tags[1]) == TagOf(key);
}
// The slot (0 or 1) of the key's bucket holding the key's position, slot 0 first, its entry read
// into `found`; NoSlot when neither does.
inline constexpr int NoSlot = -1;
inline int SlotInBucket(uint64_t key, HashEntry& found) {
  const HashSlot* bucket = BucketOf(key, T.SideToMove);
  for (int n = 0; n < 2; n++) {
    // The check half of the first word rules out nearly every other position at once.
    if (LoadWord(bucket[n].words[0]) >> 16 != uint16_t(key >> 16)) continue;
    found = LoadSlot(bucket[n]);
    if (HoldsKey(found, key)) return n;
  }
  return NoSlot;
}
// The slot holding the current position, as SlotInBucket; the bucket is read only when a tag
// matches.
inline int FindSlot(HashEntry& found) {
  return TagMatches(T.Pos.HashKey) ? SlotInBucket(T.Pos.HashKey, found) : NoSlot;
}
// The current position's entry as read, or none.
inline std::optional<HashEntry> FindEntry() {
  HashEntry e;
  if (FindSlot(e) == NoSlot) return std::nullopt;
  return e;
}
inline int EntryScore(const HashEntry& e) { return int(e.score) + NoScore; }
inline bool IsBookEntry(const HashEntry& e) { return e.age == 0 && e.move != 0; }

// Entry ages are the low bits of MoveNumber, the count of the engine's searched moves; age 0
// marks book entries, so MoveNumber never takes a value whose age would be 0. Helpers that are
// still stopping read it while the main thread raises it, hence the atomic.
inline constexpr uint16_t AgeMask = 511;
extern std::atomic<uint16_t> MoveNumber;
// Raises MoveNumber by one, past the values whose age would be 0.
void AdvanceMoveNumber();

// Empties every slot; first takes the memory of the size SetTableBits asked for, when it differs
// from the table's (a refused allocation keeps the table as it was: see TTBucketBits).
void ClearTT();
// The table size for the next ClearTT: 2^bits buckets per half, MinBucketBits..MaxBucketBits.
void SetTableBits(int bits);
// Permille of the slots that the current search has written (holding a position with the current
// age; never book entries), from a sample at the table's start.
int TableUsePermille();
// Probes the current position. Returns true with `score` when the node can return at once;
// otherwise sets hashMove (0 without an entry) and may narrow alpha and beta. Most probes end
// at the tags, which the search tests inline; ProbeBucket reads the bucket after a tag matched,
// and sets hashMove only when it finds the position.
bool ProbeBucket(int depth, int& alpha, int& beta, int& score, Move& hashMove);
inline bool ProbeTT(int depth, int& alpha, int& beta, int& score, Move& hashMove) {
  hashMove = 0;
  return TagMatches(T.Pos.HashKey) && ProbeBucket(depth, alpha, beta, score, hashMove);
}
void StoreTT(int depth, Bound bound, int score, Move move);
// Empties the slots holding the current position; a slot 1 that holds another position moves up
// into slot 0.
void DropEntry();
// Makes slot 0 the book entry of the current position: key, move and age 0; depth, bound and
// score stay as they were.
void StoreBookEntry(Move move);
// For a root whose table move would repeat the position a third time, which the stored result
// did not see: clears the lowest bit of the entry's depth, so that an entry of odd depth settles
// one iteration fewer and the root is searched again one iteration sooner. Nothing without an
// entry.
void LowerRepeatingEntryDepth();

// Draw by material, by the fifty-move counter, or by `count` earlier occurrences of the position.
bool IsDraw(int count);
// IsDraw(count) for the position after a quiet move, without making it.
bool RepeatsAfter(Move move, int count);

int AlphaBeta(int depth, int alpha, int beta);
int Quiesce(int depth, int alpha, int beta);
// The selective search beside the full-width one (selective.cpp): principal-variation windows,
// null move, late-move reductions, check extensions, futility, a history of quiet moves and
// a quiescence search that leaves out losing captures. Every search thread uses it while
// SelectiveSearchOn is set, which changes only while no search runs.
extern std::atomic<bool> SelectiveSearchOn;
int SelectiveSearch(int depth, int alpha, int beta);
int SelectiveQuiesce(int alpha, int beta);
// Halves the calling thread's history, so that a new search weighs its own cut-offs more.
void AgeHistory();
// The root of an iteration, in the search that is on.
inline int SearchRoot(int depth, int alpha, int beta) {
  return SelectiveSearchOn.load(std::memory_order_relaxed) ? SelectiveSearch(depth, alpha, beta)
                                                            : AlphaBeta(depth, alpha, beta);
}
// Every search thread forgets what its earlier searches left (its killers, its pawn cache) at its
// next search, so that a new game (UCI's) searches exactly as after a start. The table is not
// touched.
void ForgetSearches();
// Called by each search thread when it starts a search: forgets, when ForgetSearches asked it to.
void StartAfresh();
// Iterative deepening on the calling thread; returns what it found (and leaves the result in
// Main.result). The thinking output's time counts from `start`.
using SearchClock = std::chrono::steady_clock;
struct SearchOutcome;
SearchOutcome Think(SearchClock::time_point start = SearchClock::now());
// The root's record in the calling thread's ply stack; record 0 is below it.
inline PlyRecord* RootPly() { return &T.PlyStack[1]; }
// Makes the move at cur of the node at CurPly and moves CurPly to the child's record.
inline Move PlayCurrent(PlyRecord* ply) {
  Move move = ply->cur->move;
  PushMove(move);
  return move;
}
// Generates the node's list unless it has one (the root keeps its list across iterations); false
// when the generation finds the last move illegal.
inline bool EnsureMoveList(PlyRecord* ply) {
  if (ply->needGen) {
    ply->end = MoveGenerators[T.SideToMove](ply->moves);
    if (!ply->end) return false;
    ply->needGen = 0;
  }
  return true;
}
// Makes the root's list of legal moves (those of Bounds.rootMoves, when it has any) at RootPly, marked
// as generated; returns their number. A root whose generation fails gets none.
int MakeRootList();
// The width of the aspiration window around an iteration's score.
inline constexpr int AspirationWidth = 30;

// Several search threads: Think on the calling thread, with SearchThreads - 1 helper threads
// searching the calling thread's game beside it until Think returns (they are started, or ended,
// to match SearchThreads first). With one thread this is Think. SearchThreads is set only while
// no search runs.
inline constexpr uint32_t MaxSearchThreads = 256;
extern std::atomic<uint32_t> SearchThreads;
// Starts or ends helpers until there are SearchThreads - 1, at once: a GUI sets the number before
// it asks whether the engine is ready, so that no move's time pays for creating them.
void MatchHelpers();
// ThinkOnThreads returns once the main search has its move, while its helpers may still be
// stopping; this waits for them. Everything that changes what the helpers read (the table, the
// shared game, the search's limits, the helpers themselves) calls it first.
void AwaitHelpers();
SearchOutcome ThinkOnThreads(SearchClock::time_point start = SearchClock::now());
// The nodes of the current search, alpha-beta and quiescence, on every search thread: read by the
// main search thread, and by a helper for the node limit.
uint64_t SearchNodes();
// Ends the helper threads; called once no search runs, at the latest before the process ends.
void EndHelpers();

// The deepest iteration the ply stack allows: an iteration of depth d uses records up to d + 10
// and advances CurPly one beyond.
inline constexpr uint32_t DepthLimit = 127;
static_assert(DepthLimit + 11 < PlyStackSize);

// True for the scores of a mate within the search's reach, beyond every evaluation.
bool IsMateScore(int score);
// The line shown for an iteration: `first` (the table's move when 0), then the moves the table
// holds for the positions that follow, at most maxLength moves. It ends before a move that is not
// legal and after one that leads to a repetition (or another draw). The position is unchanged
// afterwards.
// Why a line ends: its length reached, no entry for the next position, an entry without a move
// (endScore: a draw's 0, else a mate), a table move that is not legal there (another position's
// under the same key), or a position that repeats.
enum class LineEnd : uint8_t { Length, NoEntry, NoMove, Illegal, Drawn };
struct Variation {
  Move moves[DepthLimit];
  int length;
  bool mates;  // the line ends in checkmate
  LineEnd end;
  int endScore;
};
void ReadVariation(Move first, int maxLength, Variation& line);
// With helpers searching beside it, the main search keeps the lines it found itself, and a line
// it reads from the root follows the one that begins with `first` before the table: its length
// (0 without one, and on any other thread) and its moves.
int SearchedLine(Move first, const Move*& moves);
// The line as the log writes it: each move followed by a blank, then why it ends short: "NOE "
// (no entry, or none for this position), "draw " or "# " (an entry without a move: a draw, a
// mate). Returns the end of the text; the buffer holds VariationLogSize bytes.
inline constexpr int VariationLogSize = 6 * DepthLimit + 8;
char* VariationLogText(const Variation& line, char* buffer);
// How far to read an iteration's line: its depth, and for a mate score as far as the mate, so
// that the distance is counted on the board; only the first `depth` moves are shown.
inline int ShownLength(uint32_t depth, int score) { return IsMateScore(score) ? int(DepthLimit) : int(depth); }
// The moves to the mate that a mate score announces: counted along the line when it ends in that
// mate, else from the score, and then at least 1 (a mate still to come). 0 only for a side to
// move that is mated now.
int MateMoves(int score, const Variation& line);

// Set by the thread that runs the clock, read by the searching thread.
extern std::atomic<uint8_t> StopFlag;     // the search returns at its next poll
extern std::atomic<uint8_t> TimeUpFlag;   // Think ends after the iteration it is in
extern std::atomic<uint8_t> FailLowFlag;  // set by Think while a fail low is being resolved

// Iterations run from FirstDepth (or deeper, on an earlier result in the table) to
// Bounds.depth; a limit below FirstDepth still runs the first iteration.
inline constexpr uint32_t FirstDepth = 2;
inline constexpr int MaxRootMoves = 256;
inline constexpr uint32_t MaxPvLines = 256;
// Once the search has counted this many nodes it ends as when the time is up: at once when an
// iteration has completed, else after the first one.
inline constexpr uint64_t NoNodeLimit = UINT64_MAX;

// What a search is asked beside its time, in one structure: the protocols fill it (as part of
// their limits) and SetSearchBounds hands it to the search before it starts, as Bounds, which
// every search thread reads and none writes.
// - depth: the deepest iteration, FirstDepth..DepthLimit once set;
// - nodes: the limit on every search thread's nodes together;
// - rootRepetitionDraws: a root whose game is drawn by its own rule (material, the fifty-move
//   rule, a third occurrence) scores as a draw without a search (the xboard mode, where the
//   engine judges the game); otherwise (analysis, UCI) its moves are searched all the same. A
//   root that occurred only once before is searched in either case;
// - rootMoves: when rootMoveCount > 0, the only root moves searched (legal moves);
// - lines: the best root moves searched and reported in every iteration, each with its own score
//   and line (fewer when the root has fewer moves), 1..MaxPvLines;
// - mateMoves: when above 0, iterating ends once the best line is a mate for the side to move in
//   at most this many moves, and goes on past any other mate (a longer one, or one against it).
// A search with a move set or more than one line is a restricted one: it generates its root
// list itself, and keeps the table's root entry to what a search of every move finds.
struct SearchBounds {
  uint32_t depth = DepthLimit;
  uint64_t nodes = NoNodeLimit;
  bool rootRepetitionDraws = true;
  Move rootMoves[MaxRootMoves] = {};
  int rootMoveCount = 0;
  uint32_t lines = 1;
  uint32_t mateMoves = 0;
};
extern SearchBounds Bounds;
// Sets Bounds from `bounds`, each within its range.
void SetSearchBounds(const SearchBounds& bounds);
// Sets Bounds.depth alone, within FirstDepth..DepthLimit.
void SetMaxDepth(uint32_t depth);

// What a search found, as it ends: the move to play (0 for none), the reply it expects (0 for
// none), the move's score, the depth of the last completed iteration (0 for none), and whether
// the search ended on a mate found within its horizon.
struct SearchOutcome {
  Move move = 0;
  Move ponder = 0;
  int score = 0;
  uint32_t depth = 0;
  bool mate = false;
};
// A new game: a mate the last search found no longer keeps the next search from building on the
// table.
void ForgetLastSearch();

// Thinking output: ReportIteration, set by the protocol, is called on the searching thread after
// every completed iteration (and for the table's line of an earlier search that the search
// builds on), with the root position on the board. `rank` numbers the lines of an iteration
// from 1, best first, when more than one was asked for (Bounds.lines > 1), and is 0 otherwise.
extern std::atomic<bool> ShowThinking;
extern void (*ReportIteration)(uint32_t depth, int score, Move first, uint32_t rank);
// Milliseconds since the current search started.
uint32_t SearchMs();
// The deepest ply from the root that a node of the current search has reached.
uint32_t SelectiveDepth();
void NodeLimitReached();
// Each search thread counts toward the limit: the count at which a search thread starts looking
// at the sum of every thread's nodes, and the look itself.
uint64_t FirstNodeCheck();
void CheckNodeLimit();
// What the search has done so far, for the thread that runs the clock and status requests: the
// depth of the iteration under way, the nodes of the iterations completed, and the depth of the
// last completed iteration (0 before the first).
extern std::atomic<uint32_t> ProgressDepth;
extern std::atomic<uint64_t> ProgressNodes;
extern std::atomic<uint32_t> CompletedDepth;
// Counts a node: one more on the counter, without the cost of an atomic increment, since only
// its own thread writes it. Returns the new count.
inline uint64_t CountNode(std::atomic<uint64_t>& counter) {
  uint64_t n = counter.load(std::memory_order_relaxed) + 1;
  counter.store(n, std::memory_order_relaxed);
  return n;
}
// What only the main search writes, in one structure of its own that no helper touches: the
// result so far (score in the key half, the move in the other); whether the last search ended on
// a mate found within its horizon (the next one then does not build on the table's root entry);
// when its thinking output's time started; the first move of the best line the interface saw
// last; the lines of the iterations; and, beside helpers, its own lines.
// The lines: lineCount of them (1 unless restricted; at most Bounds.lines and the root's moves).
// lines holds the iteration's lines, best first once it is complete: foundLines of them (fewer
// than lineCount only on a drawn root, which has no move), the first scoredLines with scores of
// the last completed iteration, for the next one's windows. ownLines: with helpers, the lines the
// main search itself found for them (the ply stack's at the root), by their first move, and the
// root they belong to: helpers store bounds of their own moves along them, so the table alone
// may show another line than the score's.
struct OwnLine {
  Move moves[DepthLimit];
  int length;
};
struct MainSearch {
  MoveEntry result;
  uint8_t mateFound;
  SearchClock::time_point start;
  Move shownMove;
  MoveEntry lines[MaxPvLines];
  uint32_t lineCount, foundLines, scoredLines;
  OwnLine ownLines[MaxPvLines];
  uint32_t ownLineCount;
  uint64_t ownLinesRoot;
};
extern MainSearch Main;
