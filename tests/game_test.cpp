// Game moves and time use: legality of the interface's moves, the game snapshot, the engine's
// move through the engine thread, the budget of "time", "level", the first move out of the book
// and the fail-low extra time, and a simulation that no ordinary control loses on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "control/control.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

TEST(TimeBudget, ClockGivesBudget) {
  struct Case {
    uint32_t moves, incrementMs;
    int64_t clockMs;
    uint32_t budget;
  } cases[] = {
      {40, 0, 300000, 7470},  // one second kept back, the rest over 40 moves in whole centiseconds
      {40, 0, 1500, 30},      // below two seconds nothing is kept back
      {40, 0, 2000, 20},      // the margin starts at two seconds
      {40, 2000, 300000, 9470},
      {40, 0, -5000, 0},                  // a negative clock counts as empty
      {40, 10000, 5000, 1666},            // an increment beyond the clock: a third of the clock
      {1, 0, 60000, 20000},               // one move per control: still a third of the clock
      {40, 0, INT64_MAX, 107374150},      // no overflow on absurd clocks
  };
  for (const Case& c : cases)
    EXPECT_EQ(BudgetForClock(ClockMsOf(c.clockMs), c.moves, c.incrementMs), c.budget) << c.clockMs;
}

TEST(TimeBudget, ReadersOfTheInterfacesNumbers) {
  EXPECT_EQ(MovesPerControlOf(0), 40u);
  EXPECT_EQ(MovesPerControlOf(30), 30u);
  EXPECT_EQ(MovesPerControlOf(-5), 40u);
  EXPECT_EQ(MovesPerControlOf(int64_t(1) << 40), 40u);
  struct Case {
    const char* seconds;
    uint32_t ms;
  } cases[] = {{"0", 0}, {"2", 2000}, {"0.5", 500}, {"-3", 0}, {"x", 0}, {"", 0}, {"1e9", MaxIncrementMs}};
  for (const Case& c : cases) EXPECT_EQ(MsOfSeconds(c.seconds, MaxIncrementMs), c.ms) << c.seconds;
}

TEST(TimeBudget, FirstMoveOutOfBook) {
  EXPECT_EQ(BudgetOutOfBook(1000, 40, 600000), 3000u);  // tripled
  EXPECT_EQ(BudgetOutOfBook(1000, 20, 600000), 2000u);  // capped at 20 / 10 budgets
  EXPECT_EQ(BudgetOutOfBook(1000, 5, 600000), 500u);
  EXPECT_EQ(BudgetOutOfBook(1500, 40, 6000), 2000u);  // never more than a third of the clock
}

TEST(TimeBudget, FailLowExtraTime) {
  EXPECT_EQ(ExtraTimeMs(2000, 40, 10000000), 0u);  // short budgets get no extra time
  EXPECT_EQ(ExtraTimeMs(2001, 40, 10000000), 40020u);
  EXPECT_EQ(ExtraTimeMs(3000, 40, 10000), 3500u);  // half of what the budget leaves on the clock
  EXPECT_EQ(ExtraTimeMs(3000, 40, 3000), 0u);
}

TEST(TimeBudget, FixedMoveTime) {
  EXPECT_EQ(FixedBudget(5000, NoClock), 5000u);  // no clock known
  EXPECT_EQ(FixedBudget(5000, 60000), 5000u);
  EXPECT_EQ(FixedBudget(5000, 9000), 3000u);  // never more than a third of the clock
  EXPECT_EQ(FixedBudget(5000, 0), 0u);        // an empty clock: the first iteration only
}

// The whole rule from the limits both protocols fill.
TEST(TimeBudget, MoveTimeFromLimits) {
  SearchLimits clock;
  clock.clockMs = 300000;
  SearchLimits fixed = clock;
  fixed.moveTimeMs = 5000;
  SearchLimits fixedNoClock;
  fixedNoClock.moveTimeMs = 5000;
  SearchLimits untimed;
  untimed.untimed = true;
  SearchLimits infinite = clock;
  infinite.infinite = true;
  SearchLimits noClock;  // xboard before its first "time": no time at all
  struct Case {
    const SearchLimits& limits;
    bool outOfBook;
    MoveTime time;
  } cases[] = {
      {clock, false, {true, 7470, 146265}},     // extra time: half of what the budget leaves
      {clock, true, {true, 22410, 138795}},     // tripled out of the book
      {fixed, true, {true, 5000, 0}},           // a fixed time overrides, with no extra time
      {fixedNoClock, false, {true, 5000, 0}},
      {untimed, false, {false, 0, 0}},
      {infinite, false, {false, 0, 0}},
      {noClock, false, {true, 0, 0}},
  };
  for (const Case& c : cases) {
    MoveTime time = MoveTimeFor(c.limits, c.outOfBook);
    EXPECT_EQ(time.limited, c.time.limited);
    EXPECT_EQ(time.budgetMs, c.time.budgetMs);
    EXPECT_EQ(time.extraMs, c.time.extraMs);
  }
}

// Plays `moves` engine moves under a control, each taking the longest the engine may think:
// the budget (tripled on the first move out of the book), the fail-low extra time whenever it
// is granted, and a fixed overhead for the interface, the first iteration and stopping the
// search. Returns the least time left on the clock after any move.
int64_t LeastClockLeft(uint32_t perControl, uint32_t baseMs, double incrementS, int moves) {
  const int64_t overheadMs = 20;
  std::string incrementText = std::to_string(incrementS);
  SearchLimits limits;
  limits.movesPerControl = MovesPerControlOf(perControl);
  limits.incrementMs = MsOfSeconds(incrementText.c_str(), MaxIncrementMs);
  int64_t clock = baseMs, least = clock;
  for (int move = 1; move <= moves; move++) {
    limits.clockMs = clock / 10 * 10;  // the clock of "time" counts centiseconds
    MoveTime time = MoveTimeFor(limits, move == 8);
    int64_t spent = time.budgetMs + time.extraMs + overheadMs;
    clock -= spent;
    least = std::min(least, clock);
    clock += limits.incrementMs;
    if (perControl != 0 && move % perControl == 0) clock += baseMs;
  }
  return least;
}

TEST(TimeBudget, NoLossOnTime) {
  struct Case {
    uint32_t perControl, baseMs;
    double incrementS;
  } cases[] = {
      {40, 60000, 0},   // 40 moves in a minute
      {40, 300000, 0},  // 40 moves in five minutes
      {40, 5000, 0},    // 40 moves in five seconds
      {10, 10000, 0},   // few moves per control
      {1, 5000, 0},     // one move per control
      {0, 120000, 0},   // sudden death
      {0, 60000, 1},    // increment
      {0, 3000, 12},    // an increment far larger than the clock
      {0, 2000, 0.5},   // very short, fractional increment
  };
  for (const Case& c : cases)
    EXPECT_GT(LeastClockLeft(c.perControl, c.baseMs, c.incrementS, 100), 0)
        << c.perControl << " moves, " << c.baseMs << " ms, increment " << c.incrementS;
}

class GameMoves : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override { T.CurPly = &T.PlyStack[0]; }
};

TEST_F(GameMoves, OnlyLegalMovesAreAccepted) {
  struct Case {
    const char* fen;
    const char* move;
    bool legal;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", true},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e5", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e7e5", false},  // not White's
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "d4d5", false},  // empty square
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e2d3", false},                         // pinned
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e1d1", true},
      {"4k3/8/8/8/8/8/3r4/4K3 w - -", "e1e2", false},  // into check
      {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", true},
      {"4k3/8/8/8/8/8/5r2/4K2R w K -", "e1g1", false},  // through check
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", true},  // en passant
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", true},
      {"8/8/8/8/4Pk2/8/8/7K b - e3", "f4e3", true},  // the king onto the en-passant square
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false)) << c.fen;
    uint64_t key = T.Pos.HashKey;
    EXPECT_EQ(TextToMove(c.move) != 0, c.legal) << c.fen << " " << c.move;
    EXPECT_EQ(T.Pos.HashKey, key);
    EXPECT_TRUE(PositionIsConsistent());
    EXPECT_EQ(T.CurPly, &T.PlyStack[0]);
  }
}

TEST_F(GameMoves, CastlingResolvesInTheSnapshot) {
  ASSERT_TRUE(SetBoard("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", false));
  ASSERT_TRUE(PlayGameMove(TextToMove("e1g1")));
  EXPECT_EQ(T.Pos.GameWhiteKingSq, 62);
  EXPECT_EQ(WhiteKingSq, 62);
  EXPECT_EQ(T.Pos.GameCastling & (CastleWK | CastleWQ | WhiteInTransit), 0);
  EXPECT_EQ(T.Pos.GameBoard[61], 7);  // the rook on f1
  EXPECT_EQ(T.GameSide, 0u);
  Move blackLong = TextToMove("e8c8");
  EXPECT_EQ(TypeOf(blackLong), BlackCastleLong);
  ASSERT_TRUE(PlayGameMove(blackLong));
  EXPECT_EQ(T.Pos.GameBlackKingSq, 2);
  EXPECT_EQ(T.Pos.GameCastling & (CastleBK | CastleBQ | BlackInTransit), 0);
  EXPECT_EQ(T.Pos.GameBoard[3], 8);  // the rook on d8
  EXPECT_EQ(T.GameSide, 1u);
  EXPECT_TRUE(PositionIsConsistent());
}

TEST_F(GameMoves, RefusesNoMoveAndTooLongGames) {
  ASSERT_TRUE(SetBoard("4k3/8/8/8/8/8/8/4K2R w K -", false));
  EXPECT_FALSE(PlayGameMove(0));
  T.HistoryPtr = T.GameHistory + MaxGamePositions - 1;
  uint64_t key = T.Pos.HashKey;
  EXPECT_FALSE(PlayGameMove(TextToMove("h1h2")));
  EXPECT_EQ(T.Pos.HashKey, key);
  T.HistoryPtr = T.GameHistory + MaxGamePositions - 2;
  EXPECT_TRUE(PlayGameMove(TextToMove("h1h2")));
}

// The whole hand-over in this process: the engine thread parks, searches a mate in one (with no
// clock known, its first iteration), parks again, and ends at quit.
TEST_F(GameMoves, EngineMoveThroughTheEngineThread) {
  CreateEngineThread();
  StopEngine();
  EXPECT_EQ(EngineState, Parked);
  StopEngine();  // already parked: returns at once
  ASSERT_TRUE(SetBoard("6k1/5ppp/8/8/8/8/8/R5K1 w - -", false));
  MoveNumber = 511;
  EngineMove();
  EXPECT_EQ(EngineState, Parked);
  EXPECT_TRUE(WaitStopped(0));
  EXPECT_EQ(T.Pos.GameBoard[0], 7);  // Ra8 mate was played
  EXPECT_EQ(T.GameSide, 0u);
  EXPECT_TRUE(Main.mateFound);
  EXPECT_EQ(MoveNumber, 513);  // the age 512 & 511 = 0 belongs to book entries
  StopEngine();
  EngineState = Quitting;
  StartEngine();
  JoinEngineThread();
}

// The engine's claims are judged on the board: a mating move is claimed although its score, read
// back from an earlier search's entry, does not say mate in one; a move that does not mate is not
// claimed although the search called it mate in one.
TEST_F(GameMoves, MateClaimsFollowTheBoard) {
  struct Case {
    const char* fen;
    int storedScore;
    const char* move;
    const char* claim;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", MateScore - 3, "a1a8", "1-0 {Tovrel mates 1}\n"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", MateScore - 1, "a1a8", "1-0 {Tovrel mates 1}\n"},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - -", MateScore - 3, "a8a1", "0-1 {Tovrel mates 1}\n"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", MateScore - 1, "a1a7", ""},
  };
  CreateEngineThread();
  StopEngine();
  for (const Case& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false));
    Move move = TextToMove(c.move);
    StoreTT(MaxSearchPlies / 2, Exact, c.storedScore, move);  // deep enough to settle every iteration
    testing::internal::CaptureStdout();
    EngineMove();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "move " + std::string(c.move) + "\n" + c.claim) << c.fen << " " << c.move;
  }
  StopEngine();
  EngineState = Quitting;
  StartEngine();
  JoinEngineThread();
}

}  // namespace

// The two readers of numbers: whole words for UCI, the command line and the tools; the number a
// word begins with for xboard's arguments.
TEST(NumberReaders, WholeWordsAndLeadingNumbers) {
  struct Whole {
    const char* text;
    bool read;
    int64_t value;
  } wholes[] = {{"42", true, 42},
                {"+42", true, 42},
                {"-7", true, -7},
                {"0", true, 0},
                {"", false, 0},
                {"+", false, 0},
                {"-", false, 0},
                {"+-5", false, 0},
                {"4x", false, 0},
                {" 4", false, 0},
                {"101", false, 0},  // past the maximum
                {"99999999999999999999", false, 0}};
  for (const Whole& c : wholes) {
    int64_t value = 0;
    EXPECT_EQ(ReadWholeNumber(c.text, -100, 100, value), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  struct Leading {
    const char* text;
    int value;
  } leadings[] = {{"12", 12},
                  {"12abc", 12},
                  {"-3", -3},
                  {"+3", 3},
                  {"abc", 0},
                  {"-", 0},
                  {"99999999999", INT32_MAX},
                  {"-99999999999", INT32_MIN}};
  for (const Leading& c : leadings) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}
