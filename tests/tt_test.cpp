// Transposition table (probe, replacement, book entries, principal variation) and the draw test
// on the game history.
#include <gtest/gtest.h>

#include <string>

#include "control/control.h"
#include "knight_shuffle.h"
#include "search/search.h"

namespace {

constexpr Move E2E4 = MakeMoveWord(52, 36, Quiet);
constexpr Move E7E5 = MakeMoveWord(12, 28, Quiet);
constexpr Move G1F3 = MakeMoveWord(62, 45, Quiet);

class TransTableTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override {
    ASSERT_TRUE(SetBoard(StartFen, false));
    T.CurPly = &T.PlyStack[1];
    MoveNumber = 1;
  }
  void TearDown() override { T.CurPly = T.PlyStack; }

  // A slot holding some other position, with the given depth + age worth.
  static HashEntry Foreign(int worth, Bound bound) {
    HashEntry e{};
    e.check = uint16_t((T.Pos.HashKey >> 16) ^ 1);
    e.keyHigh = uint32_t(T.Pos.HashKey >> 32);
    e.depth = uint32_t(worth - 1);
    e.age = 1;
    e.bound = bound;
    e.score = 8190;
    return e;
  }
};

TEST_F(TransTableTest, StoreThenProbeBySearchDepth) {
  int alpha = -100, beta = 100, score = 0;
  Move hashMove = 1;
  EXPECT_FALSE(ProbeTT(3, alpha, beta, score, hashMove));
  EXPECT_EQ(hashMove, 0);

  StoreTT(3, Exact, -8097, E2E4);  // a mate score comes back unchanged
  for (int depth : {3, 1, 0, -5}) {
    EXPECT_TRUE(ProbeTT(depth, alpha, beta, score, hashMove)) << depth;
    EXPECT_EQ(score, -8097);
    EXPECT_EQ(T.CurPly->spare.key, -8097);
  }
  EXPECT_FALSE(ProbeTT(4, alpha, beta, score, hashMove));
  EXPECT_EQ(hashMove, E2E4);  // too shallow for a score, still the first move to try
}

TEST_F(TransTableTest, BoundsCutOrNarrowTheWindow) {
  struct Case {
    Bound bound;
    int stored, alpha, beta;
    bool settled;
    int newAlpha, newBeta;
  } cases[] = {
      {LowerBound, 50, 0, 50, true, 0, 50},     // reaches beta
      {LowerBound, 30, 0, 50, false, 30, 50},   // raises alpha
      {LowerBound, -10, 0, 50, false, 0, 50},   // tells nothing
      {UpperBound, 0, 0, 50, true, 0, 50},      // at or below alpha
      {UpperBound, 30, 0, 50, false, 0, 30},    // lowers beta
      {UpperBound, 70, 0, 50, false, 0, 50},
      {Exact, 70, 0, 50, true, 0, 50},
  };
  for (const Case& c : cases) {
    ClearTT();
    StoreTT(2, c.bound, c.stored, E2E4);
    int alpha = c.alpha, beta = c.beta, score = 0;
    Move hashMove = 0;
    EXPECT_EQ(ProbeTT(2, alpha, beta, score, hashMove), c.settled) << c.bound << " " << c.stored;
    if (c.settled) {
      EXPECT_EQ(score, c.stored);
    }
    EXPECT_EQ(alpha, c.newAlpha) << c.bound << " " << c.stored;
    EXPECT_EQ(beta, c.newBeta) << c.bound << " " << c.stored;
  }
}

// Worth is depth + age; MoveNumber is 1, so a new entry of depth d is worth d + 1.
TEST_F(TransTableTest, ReplacementWeighsDepthAndAge) {
  enum Outcome { Slot0, Slot1, Dropped };
  struct Case {
    int worth0;
    Bound bound0;
    int worth1;
    Bound bound1;
    int newWorth;
    Bound bound;
    Outcome outcome;
  } cases[] = {
      {10, Exact, 7, Exact, 9, UpperBound, Slot1},
      {10, Exact, 7, Exact, 11, UpperBound, Slot0},
      {10, Exact, 7, UpperBound, 7, Exact, Slot1},
      {10, Exact, 7, Exact, 7, Exact, Dropped},
      {10, Exact, 7, LowerBound, 7, LowerBound, Dropped},
      {10, Exact, 7, Exact, 6, Exact, Dropped},
      {10, LowerBound, 7, Exact, 10, Exact, Slot0},
  };
  for (const Case& c : cases) {
    HashSlot* bucket = CurrentBucket();
    HashEntry old0 = Foreign(c.worth0, c.bound0), old1 = Foreign(c.worth1, c.bound1);
    StoreSlot(bucket[0], old0);
    StoreSlot(bucket[1], old1);
    StoreTT(c.newWorth - 1, c.bound, 25, E2E4);
    HashEntry found;
    int slot = FindSlot(found);
    std::string name = std::to_string(c.newWorth) + " against " + std::to_string(c.worth0) + ", " + std::to_string(c.worth1);
    switch (c.outcome) {
      case Slot0:
        EXPECT_EQ(slot, 0) << name;
        EXPECT_EQ(LoadSlot(bucket[1]).depth, old0.depth) << name;  // pushed down
        break;
      case Slot1:
        EXPECT_EQ(slot, 1) << name;
        EXPECT_EQ(LoadSlot(bucket[0]).depth, old0.depth) << name;
        break;
      case Dropped:
        EXPECT_EQ(slot, NoSlot) << name;
        break;
    }
    if (slot != NoSlot) {
      EXPECT_EQ(found.move, E2E4);
      EXPECT_EQ(EntryScore(found), 25);
      EXPECT_EQ(found.age, 1u);
    }
  }
}

// Slot 0 keeps its own position until a deeper result, or an exact one of equal depth, comes.
TEST_F(TransTableTest, SamePositionInSlotZero) {
  struct Case {
    Bound stored;
    int depth;
    Bound bound;
    bool replaced;
  } cases[] = {
      {Exact, 4, LowerBound, false}, {Exact, 4, Exact, false}, {Exact, 5, UpperBound, true},
      {LowerBound, 4, Exact, true},  {LowerBound, 3, Exact, false},
  };
  for (const Case& c : cases) {
    ClearTT();
    HashSlot* bucket = CurrentBucket();
    StoreTT(4, c.stored, 10, E2E4);
    StoreSlot(bucket[1], Foreign(3, Exact));
    StoreTT(c.depth, c.bound, 20, G1F3);
    EXPECT_EQ(LoadSlot(bucket[0]).move, c.replaced ? G1F3 : E2E4) << c.depth << " " << c.bound;
    EXPECT_EQ(LoadSlot(bucket[1]).depth, 2u);  // slot 1 is not looked at
  }
}

// A root whose table move would repeat the position a third time clears the lowest bit of the
// depth of the slot holding it, in slot 0 or slot 1, and touches nothing else; without an entry
// nothing changes.
TEST_F(TransTableTest, RepeatingEntryLosesTheLowestBitOfItsDepth) {
  HashSlot* bucket = CurrentBucket();
  for (int slot : {0, 1})
    for (int depth : {5, 6}) {
      ClearTT();
      const HashEntry other = Foreign(100, Exact);
      if (slot == 1) StoreSlot(bucket[0], other);
      StoreTT(depth, LowerBound, 25, E2E4);
      HashEntry found;
      ASSERT_EQ(FindSlot(found), slot);
      LowerRepeatingEntryDepth();
      const HashEntry e = LoadSlot(bucket[slot]);
      EXPECT_EQ(e.depth, uint32_t(depth & ~1)) << "slot " << slot << ", depth " << depth;
      EXPECT_EQ(e.move, E2E4);
      EXPECT_EQ(e.bound, uint32_t(LowerBound));
      EXPECT_EQ(EntryScore(e), 25);
      if (slot == 1) {
        EXPECT_EQ(LoadSlot(bucket[0]).depth, other.depth);
      }
    }
  ClearTT();
  StoreSlot(bucket[0], Foreign(7, Exact));
  StoreSlot(bucket[1], Foreign(7, Exact));
  LowerRepeatingEntryDepth();
  EXPECT_EQ(LoadSlot(bucket[0]).depth, 6u);
  EXPECT_EQ(LoadSlot(bucket[1]).depth, 6u);
}

// The book writes move, key and age 0 into a cleared slot: its score field still reads -8190,
// which must never be taken for the value of the position.
TEST_F(TransTableTest, BookEntryLendsOnlyItsMove) {
  StoreBookEntry(E2E4);
  ASSERT_TRUE(IsBookEntry(LoadSlot(CurrentBucket()[0])));
  for (int depth : {0, -3, 2}) {
    int alpha = -50, beta = 50, score = 0;
    Move hashMove = 0;
    EXPECT_FALSE(ProbeTT(depth, alpha, beta, score, hashMove)) << depth;
    EXPECT_EQ(hashMove, E2E4);
    EXPECT_EQ(alpha, -50);
    EXPECT_EQ(beta, 50);
  }
}

// The log's line: the table's moves, each checked legal, and why the line ends short.
TEST_F(TransTableTest, LoggedLineFollowsTheTable) {
  char text[VariationLogSize];
  auto logLine = [&text](int n) {
    Variation line;
    ReadVariation(0, n, line);
    VariationLogText(line, text);
  };
  logLine(3);
  EXPECT_STREQ(text, "NOE ");

  uint64_t key = T.Pos.HashKey;
  StoreTT(3, Exact, 10, E2E4);
  SaveSnapshot(T.CurPly);
  MakeMove(E2E4);
  StoreTT(2, Exact, -10, E7E5);
  UnmakeMove(E2E4);
  logLine(3);
  EXPECT_STREQ(text, "e2e4 e7e5 NOE ");
  logLine(1);
  EXPECT_STREQ(text, "e2e4 ");
  logLine(0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(T.Pos.HashKey, key);
  EXPECT_EQ(T.CurPly, &T.PlyStack[1]);
  EXPECT_EQ(T.HistoryPtr, T.GameHistory);

  ClearTT();
  StoreTT(1, Exact, 0, 0);
  logLine(3);
  EXPECT_STREQ(text, "draw ");
  ClearTT();
  StoreTT(1, Exact, -8098, 0);
  logLine(3);
  EXPECT_STREQ(text, "# ");

  // A move that another position's entry left under a colliding key is not played: here one from
  // an empty square, which would corrupt the position if it were made.
  ClearTT();
  StoreTT(3, Exact, 10, MakeMoveWord(SqE4, SqE5, Quiet));
  logLine(3);
  EXPECT_STREQ(text, "NOE ");
  EXPECT_TRUE(PositionIsConsistent());
  EXPECT_EQ(T.Pos.HashKey, key);
}

// An entry's worth is its depth less the searches since it was written, counted in the 9 bits of
// the age: the same past the 511th search of a game as before it, also where the age wraps (the
// age after 511 is 1, 0 being the book's).
TEST_F(TransTableTest, ReplacementCountsAgesInTheirOwnBits) {
  struct Case {
    int searches;     // AdvanceMoveNumber calls from 1
    int slotAgeBack;  // searches before the current one that wrote slot 0
    int slotDepth, newDepth;
    bool pushesDown;  // the new entry takes slot 0, else slot 1
  } cases[] = {
      {10, 0, 10, 1, false},  {10, 2, 10, 9, true},  {10, 2, 10, 7, false},
      {700, 0, 10, 1, false}, {700, 2, 10, 9, true}, {700, 2, 10, 7, false},
      {511, 1, 10, 1, false}, {511, 1, 10, 9, true},  // slot written at age 511, now age 1
  };
  for (const Case& c : cases) {
    ClearTT();
    MoveNumber = 1;
    for (int k = 0; k < c.searches - c.slotAgeBack; k++) AdvanceMoveNumber();
    HashEntry old = Foreign(c.slotDepth + 1, Exact);
    old.age = MoveNumber & AgeMask;
    for (int k = 0; k < c.slotAgeBack; k++) AdvanceMoveNumber();
    HashSlot* bucket = CurrentBucket();
    StoreSlot(bucket[0], old);
    StoreTT(c.newDepth, LowerBound, 25, E2E4);
    HashEntry found;
    EXPECT_EQ(FindSlot(found), c.pushesDown ? 0 : 1) << c.searches << " " << c.slotAgeBack << " " << c.newDepth;
    EXPECT_EQ(LoadSlot(bucket[c.pushesDown ? 1 : 0]).depth, old.depth);
  }
}

// A large table is cleared in parts on several threads: every slot and tag ends zero, the last
// bucket as well as the first.
TEST_F(TransTableTest, ClearingOnSeveralThreadsEmptiesEverySlot) {
  SearchThreads = 4;
  SetTableBits(21);
  ClearTT();
  const uint32_t buckets = TTBucketMask + 1;
  for (uint32_t b = 0; b < buckets; b += 997)
    for (int side = 0; side < 2; side++) {
      StoreSlot(TransTable[side][b][1], Foreign(5, Exact));
      StoreTag(TransTags[side][b][0], 0x5A);
    }
  StoreSlot(TransTable[1][buckets - 1][1], Foreign(5, Exact));
  ClearTT();
  uint64_t nonzero = 0;
  for (int side = 0; side < 2; side++)
    for (uint32_t b = 0; b < buckets; b++)
      for (int n = 0; n < 2; n++) {
        const HashSlot& slot = TransTable[side][b][n];
        nonzero += (slot.words[0] | slot.words[1] | slot.words[2] | TransTags[side][b][n]) != 0;
      }
  EXPECT_EQ(nonzero, 0u);
  SearchThreads = 1;
  SetTableBits(DefaultBucketBits);
  ClearTT();
}

// The sampled use counts the current search's entries only: not those of earlier searches,
// not book entries. Each store goes to its own bucket among the sampled first 500.
TEST_F(TransTableTest, TableUseCountsTheCurrentSearchOnly) {
  auto storeAt = [](int bucket, int depth) {
    T.Pos.HashKey = (uint64_t(1000 + bucket) << 32) | uint32_t(bucket);
    StoreTT(depth, Exact, 0, E2E4);
  };
  for (int bucket = 0; bucket < 200; bucket++) storeAt(bucket, 2);
  EXPECT_EQ(TableUsePermille(), 100);  // 200 of 2000 slots
  AdvanceMoveNumber();
  EXPECT_EQ(TableUsePermille(), 0);
  for (int bucket = 0; bucket < 50; bucket++) storeAt(bucket, 3);  // the same positions again
  for (int bucket = 200; bucket < 300; bucket++) storeAt(bucket, 2);
  for (int bucket = 300; bucket < 320; bucket++) {
    T.Pos.HashKey = (uint64_t(1000 + bucket) << 32) | uint32_t(bucket);
    StoreBookEntry(E2E4);
  }
  EXPECT_EQ(TableUsePermille(), 75);  // 150 of 2000 slots
}

using DrawTest = TransTableTest;

TEST_F(DrawTest, RepetitionNeedsEnoughReversibleMovesAndOccurrences) {
  PlayShuffle(0, 4);  // the start again, but only four reversible moves
  EXPECT_FALSE(IsDraw(1));
  PlayShuffle(4, 2);  // occurred once before, four plies back
  EXPECT_TRUE(IsDraw(1));
  EXPECT_FALSE(IsDraw(2));
  PlayShuffle(6, 4);  // and twice
  EXPECT_TRUE(IsDraw(2));
  T.HistoryPtr->IrreversibleCount = 5;
  EXPECT_FALSE(IsDraw(1));
  T.HistoryPtr->IrreversibleCount = 101;
  EXPECT_TRUE(IsDraw(2));
}

// The selective search's null move: taken back exactly (side, en-passant square, key, history),
// and no repetition is counted across it, although the position after two of them is the one
// before them.
TEST_F(DrawTest, NullMoveIsTakenBackExactlyAndEndsTheRepetitionRun) {
  ASSERT_TRUE(SetBoard("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", false));
  const uint64_t key = T.Pos.HashKey;
  const HistoryRecord* history = T.HistoryPtr;
  ASSERT_NE(T.Pos.EpSquare, 0);
  SaveSnapshot(T.CurPly);
  PushNullMove();
  EXPECT_EQ(T.SideToMove, 1u);
  EXPECT_EQ(T.Pos.EpSquare, 0);
  EXPECT_NE(T.Pos.HashKey, key);
  EXPECT_EQ(T.HistoryPtr, history + 1);
  EXPECT_EQ(T.HistoryPtr->key, T.Pos.HashKey);
  EXPECT_EQ(history->move, 0);
  PopNullMove();
  EXPECT_EQ(T.SideToMove, 0u);
  EXPECT_EQ(T.Pos.HashKey, key);
  EXPECT_EQ(T.HistoryPtr, history);
  EXPECT_TRUE(PositionIsConsistent());

  ASSERT_TRUE(SetBoard(StartFen, false));
  PlayShuffle(0, 6);  // the start position again, after six reversible moves
  ASSERT_TRUE(IsDraw(1));
  for (int k = 0; k < 2; k++) {
    SaveSnapshot(T.CurPly);
    PushNullMove();
  }
  EXPECT_FALSE(IsDraw(1));
  PopNullMove();
  PopNullMove();
  EXPECT_TRUE(IsDraw(1));
}

// A clock from the set-up counts moves the history does not hold: the repetition scan reaches
// back to the first record and no further (the sanitizer build sees any read before it).
TEST_F(DrawTest, RepetitionScanStopsAtTheSetUp) {
  ASSERT_TRUE(SetBoard("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 90 46", false));
  PlayShuffle(0, 2);
  EXPECT_FALSE(IsDraw(1));
  EXPECT_FALSE(RepeatsAfter(ShuffleMove(2), 1));
  EXPECT_FALSE(RepeatsAfter(ShuffleMove(2), 2));
  PlayShuffle(2, 1);
  EXPECT_TRUE(RepeatsAfter(ShuffleMove(3), 1));  // the set-up position again
  PlayShuffle(3, 1);
  EXPECT_TRUE(IsDraw(1));
  EXPECT_FALSE(IsDraw(2));
  PlayShuffle(4, 5);  // the position after the first move, twice before
  EXPECT_EQ(T.HistoryPtr->IrreversibleCount, 99);
  EXPECT_TRUE(IsDraw(2));
}

// The fifty-move rule on the clock of the set-up; an absurd clock is drawn and stays drawn.
TEST_F(DrawTest, FiftyMovesFromTheClock) {
  struct Case {
    const char* clock;
    bool drawn, drawnAfterAMove;
  } cases[] = {
      {"99", false, false},
      {"100", false, true},
      {"101", true, true},
      {"65535", true, true},
      {"99999999999999999999", true, true},
  };
  for (const Case& c : cases) {
    std::string fen = std::string("8/8/8/4k3/8/8/4K3/4R3 w - - ") + c.clock + " 150";
    ASSERT_TRUE(SetBoard(fen.c_str(), false));
    EXPECT_EQ(IsDraw(2), c.drawn) << fen;
    MakeMove(MakeMoveWord(SqE1, SqA1, Quiet));
    EXPECT_EQ(IsDraw(2), c.drawnAfterAMove) << fen;
  }
}

TEST_F(DrawTest, MaterialDraws) {
  struct Case {
    const char* fen;
    bool drawn;
  } cases[] = {
      {"7k/8/8/8/8/8/8/K1B5 w - -", true},
      {"7k/8/8/8/8/8/8/K1N5 b - -", true},
      {"7k/8/8/8/8/8/8/K1NN4 w - -", false},
      {"7k/8/8/8/8/8/7P/K7 w - -", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false));
    EXPECT_EQ(IsDraw(1), c.drawn) << c.fen;
    EXPECT_EQ(IsDraw(2), c.drawn) << c.fen;
  }
}

TEST_F(DrawTest, RepeatsAfterLooksAheadWithoutMoving) {
  PlayShuffle(0, 7);
  HistoryRecord* before = T.HistoryPtr;
  uint64_t key = T.Pos.HashKey;
  EXPECT_TRUE(RepeatsAfter(ShuffleMove(7), 2));  // the start position a third time
  EXPECT_FALSE(RepeatsAfter(MakeMoveWord(21, 38, Quiet), 2));
  EXPECT_FALSE(RepeatsAfter(MakeMoveWord(21, 36, Capture), 1));
  EXPECT_EQ(T.HistoryPtr, before);
  EXPECT_EQ(T.Pos.HashKey, key);
  EXPECT_EQ(T.SideToMove, uint32_t(Black));
}

}  // namespace
