// Time use: the time control and the clock the interface sends, and the budget of each move.
//
// The budget spreads the clock over a whole control. Two caps keep the engine from losing on time
// where that formula fails: with an increment larger than a share of the clock the formula
// exceeds the clock itself, and the fail-low extra time is meant as half of what is left. Every
// rule takes its inputs as arguments; only the setters of "level" and "st" write the globals.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/control.h"

uint32_t MovesPerControl = 40;
uint32_t IncrementMs = 0;
uint32_t MoveBudgetMs = 0;
uint32_t ClockMs = 0;
uint32_t FixedMoveMs = 0;

namespace {

inline constexpr uint32_t ClockMarginCs = 100;  // kept back once the clock shows 2 s or more
inline constexpr uint32_t MarginFromCs = 200;
inline constexpr uint32_t ClockShare = 3;            // one move takes at most a third of the clock
inline constexpr uint32_t FailLowBudgetMs = 2000;    // budgets this short get no extra time
inline constexpr uint32_t MaxIncrementMs = 3600000;  // an hour; keeps the sums far from overflow
inline constexpr uint32_t MaxMoveSeconds = 86400;    // "st": a day a move at most
inline constexpr uint32_t MaxClockCs = UINT32_MAX / 10;

uint32_t CapToClock(uint64_t budget, uint32_t clockMs) {
  return uint32_t(std::min<uint64_t>(budget, clockMs / ClockShare));
}

}  // namespace

uint32_t ClockMsOf(int centiseconds) { return uint32_t(std::clamp(centiseconds, 0, int(MaxClockCs))) * 10; }

uint32_t BudgetForClock(int centiseconds, uint32_t movesPerControl, uint32_t incrementMs) {
  uint32_t clock = uint32_t(std::clamp(centiseconds, 0, int(MaxClockCs)));
  uint32_t clockMs = clock * 10;
  if (clock >= MarginFromCs) clock -= ClockMarginCs;
  return CapToClock(incrementMs + uint64_t(clock / movesPerControl) * 10, clockMs);
}

uint32_t BudgetOutOfBook(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs) {
  uint64_t tripled = 3 * uint64_t(budget);
  return CapToClock(std::min(tripled, uint64_t(movesPerControl) * budget / 10), clockMs);
}

uint32_t FixedBudget(uint32_t fixedMs, uint32_t clockMs) {
  return clockMs != 0 ? CapToClock(fixedMs, clockMs) : fixedMs;  // no clock known: no cap
}

uint32_t ExtraTimeMs(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs) {
  if (budget <= FailLowBudgetMs || clockMs <= budget) return 0;
  uint64_t extra = uint64_t(movesPerControl) * budget / 2;
  return uint32_t(std::min<uint64_t>(extra, (clockMs - budget) / 2));
}

namespace {

// Seconds as the interface writes them ("2", "0.5") in milliseconds, 0 when not positive, at
// most limitMs.
uint32_t MsOfSeconds(const char* seconds, uint32_t limitMs) {
  double value = std::strtod(seconds, nullptr);
  return value > 0 ? uint32_t(std::lround(std::min(value * 1000, double(limitMs)))) : 0;
}

}  // namespace

void SetLevel(const char* moves, const char* increment) {
  long perControl = std::strtol(moves, nullptr, 10);
  MovesPerControl = perControl > 0 && perControl <= 100000 ? uint32_t(perControl) : 40;
  IncrementMs = MsOfSeconds(increment, MaxIncrementMs);
  FixedMoveMs = 0;  // the clock decides again
}

void SetMoveTime(const char* seconds) { FixedMoveMs = MsOfSeconds(seconds, MaxMoveSeconds * 1000); }
