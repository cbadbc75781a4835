// Time use: the budget of "time", "level", the first move out of the book and the fail-low
// extra time, and a simulation that no ordinary control makes the engine lose on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "control/control.h"

namespace {

class TimeBudget : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    MovesPerControl = 40;
    IncrementMs = 0;
    MoveBudgetMs = 0;
    ClockMs = 0;
  }
};

TEST_F(TimeBudget, ClockGivesBudget) {
  struct Case {
    uint32_t moves, incrementMs;
    int centiseconds;
    uint32_t budget, clockMs;
  } cases[] = {
      {40, 0, 30000, 7470, 300000},   // one second kept back, the rest over 40 moves
      {40, 0, 150, 30, 1500},         // below two seconds nothing is kept back
      {40, 0, 200, 20, 2000},         // the margin starts at two seconds
      {40, 2000, 30000, 9470, 300000},
      {40, 0, -500, 0, 0},            // a negative clock counts as empty
      {40, 10000, 500, 1666, 5000},   // an increment beyond the clock: a third of the clock
      {1, 0, 6000, 20000, 60000},     // one move per control: still a third of the clock
      {40, 0, INT_MAX, 107374150, 4294967290u},  // no overflow on absurd clocks
  };
  for (const Case& c : cases) {
    MovesPerControl = c.moves;
    IncrementMs = c.incrementMs;
    EXPECT_EQ(BudgetForClock(c.centiseconds), c.budget) << c.centiseconds;
    EXPECT_EQ(ClockMs, c.clockMs) << c.centiseconds;
  }
}

TEST_F(TimeBudget, LevelSetsControlAndIncrement) {
  struct Case {
    const char *moves, *increment;
    uint32_t perControl, incrementMs;
  } cases[] = {
      {"0", "0", 40, 0},   {"40", "2", 40, 2000}, {"0", "0.5", 40, 500},
      {"30", "-3", 30, 0}, {"-5", "x", 40, 0},    {"", "", 40, 0},
  };
  for (const Case& c : cases) {
    SetLevel(c.moves, c.increment);
    EXPECT_EQ(MovesPerControl, c.perControl) << c.moves;
    EXPECT_EQ(IncrementMs, c.incrementMs) << c.increment;
  }
}

TEST_F(TimeBudget, FirstMoveOutOfBook) {
  ClockMs = 600000;
  MovesPerControl = 40;
  EXPECT_EQ(BudgetOutOfBook(1000), 3000u);  // tripled
  MovesPerControl = 20;
  EXPECT_EQ(BudgetOutOfBook(1000), 2000u);  // capped at 20 / 10 budgets
  MovesPerControl = 5;
  EXPECT_EQ(BudgetOutOfBook(1000), 500u);
  MovesPerControl = 40;
  ClockMs = 6000;
  EXPECT_EQ(BudgetOutOfBook(1500), 2000u);  // never more than a third of the clock
}

TEST_F(TimeBudget, FailLowExtraTime) {
  ClockMs = 10000000;
  MoveBudgetMs = 2000;
  EXPECT_EQ(ExtraTimeMs(), 0u);  // short budgets get no extra time
  MoveBudgetMs = 2001;
  EXPECT_EQ(ExtraTimeMs(), 40020u);
  ClockMs = 10000;
  MoveBudgetMs = 3000;
  EXPECT_EQ(ExtraTimeMs(), 3500u);  // half of what the budget leaves on the clock
  ClockMs = 3000;
  EXPECT_EQ(ExtraTimeMs(), 0u);
}

// Plays `moves` engine moves under a control, each taking the longest the engine may think:
// the budget (tripled on the first move out of the book), the fail-low extra time whenever it
// is granted, and a fixed overhead for the interface and for stopping the search. Returns the
// least time left on the clock after any move.
int64_t LeastClockLeft(uint32_t perControl, uint32_t baseMs, double incrementS, int moves) {
  const int64_t overheadMs = 20;
  std::string movesText = std::to_string(perControl);
  std::string incrementText = std::to_string(incrementS);
  SetLevel(movesText.c_str(), incrementText.c_str());
  int64_t clock = baseMs, least = clock;
  for (int move = 1; move <= moves; move++) {
    MoveBudgetMs = BudgetForClock(int(clock / 10));
    if (move == 8) MoveBudgetMs = BudgetOutOfBook(MoveBudgetMs);
    int64_t spent = std::max<int64_t>(MoveBudgetMs, 10) + ExtraTimeMs() + overheadMs;
    clock -= spent;
    least = std::min(least, clock);
    clock += IncrementMs;
    if (perControl != 0 && move % perControl == 0) clock += baseMs;
  }
  return least;
}

TEST_F(TimeBudget, NoLossOnTime) {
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

}  // namespace
