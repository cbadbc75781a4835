// The time a move may take, from the limits of its search.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "control/limits.h"

namespace {

inline constexpr uint32_t ClockMarginMs = 1000;  // kept back once the clock shows 2 s or more
inline constexpr uint32_t MarginFromMs = 2000;
inline constexpr uint32_t ClockShare = 3;            // one move takes at most a third of the clock
inline constexpr uint32_t FailLowBudgetMs = 2000;    // budgets this short get no extra time

uint32_t CapToClock(uint64_t budget, uint32_t clockMs) {
  return uint32_t(std::min<uint64_t>(budget, clockMs / ClockShare));
}

}  // namespace

uint32_t BudgetForClock(uint32_t clockMs, uint32_t movesPerControl, uint32_t incrementMs) {
  uint32_t clock = clockMs >= MarginFromMs ? clockMs - ClockMarginMs : clockMs;
  // Whole centiseconds per move, as the clock of "time" counts.
  uint64_t share = uint64_t(clock / movesPerControl) / 10 * 10;
  return CapToClock(incrementMs + share, clockMs);
}

uint32_t BudgetOutOfBook(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs) {
  uint64_t tripled = 3 * uint64_t(budget);
  return CapToClock(std::min(tripled, uint64_t(movesPerControl) * budget / 10), clockMs);
}

uint32_t FixedBudget(uint32_t fixedMs, int64_t clockMs) {
  return clockMs == NoClock ? fixedMs : CapToClock(fixedMs, ClockMsOf(clockMs));
}

uint32_t ExtraTimeMs(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs) {
  if (budget <= FailLowBudgetMs || clockMs <= budget) return 0;
  uint64_t extra = uint64_t(movesPerControl) * budget / 2;
  return uint32_t(std::min<uint64_t>(extra, (clockMs - budget) / 2));
}

uint32_t FirstIterationMs(uint32_t budget, int64_t clockMs) {
  uint32_t wait = std::max(budget, MinFirstIterationMs);
  return clockMs == NoClock ? wait : std::max(budget, std::min(wait, ClockMsOf(clockMs) / 2));
}

MoveTime MoveTimeFor(const SearchLimits& limits, bool firstOutOfBook) {
  if (limits.untimed || limits.infinite) return MoveTime{false, 0, 0};
  // A fixed time per move overrides the clock's budget and gets no extra time.
  if (limits.moveTimeMs != NoClock) {
    uint32_t budget = FixedBudget(uint32_t(limits.moveTimeMs), limits.clockMs);
    return MoveTime{true, budget, 0, FirstIterationMs(budget, limits.clockMs)};
  }
  uint32_t clock = limits.clockMs == NoClock ? 0 : ClockMsOf(limits.clockMs);
  uint32_t budget = limits.clockMs == NoClock ? 0 : BudgetForClock(clock, limits.movesPerControl, limits.incrementMs);
  if (firstOutOfBook) budget = BudgetOutOfBook(budget, limits.movesPerControl, clock);
  return MoveTime{true, budget, ExtraTimeMs(budget, limits.movesPerControl, clock),
                  FirstIterationMs(budget, limits.clockMs)};
}

bool ReadWholeNumber(std::string_view text, int64_t min, int64_t max, int64_t& value) {
  // from_chars takes a minus sign but no plus sign.
  const bool plus = !text.empty() && text[0] == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || (text[0] == '-' && !plus))) return false;
  int64_t read = 0;
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (error != std::errc() || stop != text.data() + text.size() || read < min || read > max) return false;
  value = read;
  return true;
}

int LeadingNumber(std::string_view text) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;  // held below 2^31 + 1, so that it cannot overflow
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); at++)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t(INT32_MAX) + 1);
  return int(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

uint32_t ClockMsOf(int64_t ms) { return uint32_t(std::clamp<int64_t>(ms, 0, MaxClockMs)); }

uint32_t MsOfSeconds(const char* seconds, uint32_t limitMs) {
  double value = std::strtod(seconds, nullptr);
  return value > 0 ? uint32_t(std::lround(std::min(value * 1000, double(limitMs)))) : 0;
}

uint32_t MovesPerControlOf(int64_t moves) {
  return moves > 0 && moves <= MaxMovesPerControl ? uint32_t(moves) : DefaultMovesPerControl;
}
