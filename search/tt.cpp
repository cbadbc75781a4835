// The transposition table: its memory, probes, stores and replacement, and the book's entries.
//
// A slot's worth for replacement is its depth less the searches since it was written, so that
// among entries of equal depth the later search wins and old deep entries fade out as MoveNumber
// grows. The age stamp is the low 9 bits of MoveNumber, which AdvanceMoveNumber keeps from being
// 0 so that a search entry is never taken for a book entry; the searches since a stamp are
// counted in the same 9 bits, so that the rule holds past the 511th search of a game.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "search/search.h"

int TTBucketBits = DefaultBucketBits;
uint32_t TTBucketMask = (1u << DefaultBucketBits) - 1;
HashSlot (*TransTable[2])[2];
uint8_t (*TransTags[2])[2];

std::atomic<uint16_t> MoveNumber{1};

namespace {

// A part of the table smaller than this is not worth a thread of its own to clear.
constexpr size_t MinClearPart = size_t(16) << 20;

// Aligned to a 2 MB huge page so that the kernel can back the table with huge pages: random
// probes then miss the cache but rarely the TLB.
constexpr size_t HugePage = size_t(1) << 21;

int WantedBits = DefaultBucketBits;
void* TableMemory = nullptr;  // both halves of slots, then both halves of tags

// Takes the memory for 2^WantedBits buckets per half; on failure keeps the table it has, or,
// without one yet, takes the default size. Without even that the engine cannot play.
void AllocateTT() {
  size_t buckets = size_t(1) << WantedBits;
  size_t slotBytes = 2 * buckets * sizeof(HashSlot[2]);
  size_t bytes = (slotBytes + 2 * buckets * 2 + HugePage - 1) / HugePage * HugePage;
  void* memory = std::aligned_alloc(HugePage, bytes);
  if (memory == nullptr) {
    if (TableMemory != nullptr) {
      WantedBits = TTBucketBits;
    } else if (WantedBits != DefaultBucketBits) {
      WantedBits = DefaultBucketBits;
      AllocateTT();
    } else {
      std::fputs("Tovrel: no memory for the transposition table\n", stderr);
      std::exit(1);
    }
    return;
  }
#ifdef MADV_HUGEPAGE
  madvise(memory, bytes, MADV_HUGEPAGE);  // before the first write touches the pages
#endif
  std::free(TableMemory);
  TableMemory = memory;
  TTBucketBits = WantedBits;
  TTBucketMask = uint32_t(buckets - 1);
  auto* slots = static_cast<HashSlot(*)[2]>(memory);
  auto* tags = reinterpret_cast<uint8_t(*)[2]>(static_cast<char*>(memory) + slotBytes);
  for (int side = 0; side < 2; side++) {
    TransTable[side] = slots + side * buckets;
    TransTags[side] = tags + side * buckets;
  }
}

// The searches since an entry of this age was written, `now` being the current age.
inline int SearchesSince(uint32_t age, uint32_t now) { return int((now - age) & AgeMask); }

// Whether a new entry of this depth and bound is worth more than the slot: the new entry wins
// ties only as an exact score over a bound.
inline bool Beats(int depth, Bound bound, const HashEntry& slot, uint32_t now) {
  const int slotWorth = int(slot.depth) - SearchesSince(slot.age, now);
  return depth > slotWorth || (depth == slotWorth && bound == Exact && slot.bound != Exact);
}

// Writes the entry into a slot, and its tag beside it.
inline void PutSlot(HashSlot& slot, uint8_t& tag, const HashEntry& e) {
  StoreSlot(slot, e);
  StoreTag(tag, uint8_t(e.keyHigh));
}

// An entry with the current position's key.
inline HashEntry KeyedEntry(HashEntry e) {
  e.check = uint16_t(T.Pos.HashKey >> 16);
  e.keyHigh = uint32_t(T.Pos.HashKey >> 32);
  return e;
}

// The current position's entry for a search result.
inline HashEntry NewEntry(int depth, Bound bound, int score, Move move) {
  HashEntry e = KeyedEntry({});
  e.move = move;
  e.depth = uint32_t(depth);
  e.bound = bound;
  e.age = MoveNumber.load(std::memory_order_relaxed) & AgeMask;
  e.score = uint32_t(score - NoScore);
  return e;
}

}  // namespace

void AdvanceMoveNumber() {
  uint16_t next = uint16_t(MoveNumber + 1);
  if ((next & AgeMask) == 0) ++next;
  MoveNumber = next;
}

// Zeroes every slot (move 0, depth 0, Exact, age 0, score -8190) and every tag, which stays the
// low byte of its slot's keyHigh. A kernel that refuses huge pages leaves ordinary ones. A large
// table is cleared in as many parts as there are search threads, each on a thread of its own:
// clearing (and first touching) gigabytes takes seconds on one core.
void ClearTT() {
  AwaitHelpers();
  if (TableMemory == nullptr || WantedBits != TTBucketBits) AllocateTT();
  const size_t bytes = (size_t(1) << TTBucketBits) * BytesPerBucket;
  const size_t parts = std::clamp<size_t>(SearchThreads.load(), 1, bytes / MinClearPart + 1);
  char* memory = static_cast<char*>(TableMemory);
  auto clearPart = [memory, bytes, parts](size_t k) {
    const size_t from = bytes * k / parts, to = bytes * (k + 1) / parts;
    std::memset(memory + from, 0, to - from);
  };
  std::vector<std::thread> clearing;
  for (size_t k = 1; k < parts; k++) clearing.emplace_back(clearPart, k);
  clearPart(0);
  for (std::thread& thread : clearing) thread.join();
}

void SetTableBits(int bits) { WantedBits = std::clamp(bits, MinBucketBits, MaxBucketBits); }

// The first 500 buckets of each half: 2000 slots, enough for a figure in permille. A slot counts
// when it holds a position and the current search wrote it: its age is the current one, which is
// never 0, so book entries and cleared slots never count.
int TableUsePermille() {
  constexpr int Sampled = 500;
  uint32_t age = MoveNumber & AgeMask;
  int used = 0;
  for (int side = 0; side < 2; side++)
    for (int bucket = 0; bucket < Sampled; bucket++)
      for (const HashSlot& slot : TransTable[side][bucket]) {
        HashEntry e = LoadSlot(slot);
        used += e.age == age && (e.keyHigh != 0 || e.check != 0);
      }
  return used / 2;
}

// A book entry lends only its move: its placeholder score would read as a lost position.
bool ProbeBucket(int depth, int& alpha, int& beta, int& score, Move& hashMove) {
  HashEntry e;
  if (SlotInBucket(T.Pos.HashKey, e) == NoSlot) return false;
  hashMove = e.move;
  if (IsBookEntry(e) || int(e.depth) < depth) return false;
  int s = EntryScore(e);
  // The main search beside helpers: a bound of a mate (the helpers', most likely) does not settle
  // a node that may lie on a shown line, so that a mate is shown with the main search's own line
  // to it. Other bounds settle as usual: a line that ends in the table costs no false claim.
  if (T.TrackLines && e.bound != Exact && beta - alpha > 1 && IsMateScore(s)) return false;
  bool settled = false;
  if (e.bound == Exact)
    settled = true;
  else if (e.bound == LowerBound) {
    if (s >= beta) settled = true;
    else if (s > alpha) alpha = s;
  } else {
    if (s <= alpha) settled = true;
    else if (s < beta) beta = s;
  }
  if (settled) {
    score = s;
    T.CurPly->spare.key = int16_t(s);
  }
  return settled;
}

// Slot 0 keeps its own position unless the new result is deeper or equally deep and exact;
// otherwise a worthier entry pushes slot 0 down into slot 1, or else replaces slot 1.
void StoreTT(int depth, Bound bound, int score, Move move) {
  HashSlot* bucket = CurrentBucket();
  uint8_t* tags = CurrentTags();
  HashEntry first = LoadSlot(bucket[0]);
  if (HoldsPosition(first)) {
    int stored = first.depth;
    if (depth > stored || (depth == stored && bound == Exact && first.bound != Exact))
      PutSlot(bucket[0], tags[0], NewEntry(depth, bound, score, move));
    return;
  }
  const uint32_t now = MoveNumber.load(std::memory_order_relaxed) & AgeMask;
  if (Beats(depth, bound, first, now)) {
    PutSlot(bucket[1], tags[1], first);
    PutSlot(bucket[0], tags[0], NewEntry(depth, bound, score, move));
  } else if (Beats(depth, bound, LoadSlot(bucket[1]), now)) {
    PutSlot(bucket[1], tags[1], NewEntry(depth, bound, score, move));
  }
}

// A cleared slot and tag are zero, as ClearTT leaves them. Slot 1 goes first: both slots can
// hold the position (an entry pushed down, then a new one written above it).
void DropEntry() {
  HashSlot* bucket = CurrentBucket();
  uint8_t* tags = CurrentTags();
  HashEntry second = LoadSlot(bucket[1]);
  if (HoldsPosition(second)) {
    second = HashEntry{};
    PutSlot(bucket[1], tags[1], second);
  }
  if (HoldsPosition(LoadSlot(bucket[0]))) {
    PutSlot(bucket[0], tags[0], second);
    PutSlot(bucket[1], tags[1], HashEntry{});
  }
}

// Age 0 with a move is what marks the book entry.
void StoreBookEntry(Move move) {
  HashEntry e = KeyedEntry(LoadSlot(CurrentBucket()[0]));
  e.move = move;
  e.age = 0;
  PutSlot(CurrentBucket()[0], CurrentTags()[0], e);
}

void LowerRepeatingEntryDepth() {
  HashEntry e;
  int n = FindSlot(e);
  if (n == NoSlot) return;
  e.depth &= ~1u;
  PutSlot(CurrentBucket()[n], CurrentTags()[n], e);
}
