// The limits of one search, as both protocols fill them, and the time a move may take.
//
// xboard keeps its limits for the game ("level", "time", "st", "sd") and hands a copy to each
// search; UCI fills fresh limits from every "go". Nothing else knows about clocks: the budget of
// a move comes from MoveTimeFor alone, in milliseconds.
//
// The budget spreads the clock over a whole control, less a second of margin, in whole
// centiseconds as the xboard clock counts. Two caps keep the engine from losing on time where
// that rule fails: with an increment larger than a share of the clock the rule exceeds the clock
// itself, and the fail-low extra time is meant as half of what is left. A budget of 0 still lets
// the first iteration finish: a move is never played unsearched.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/search.h"

inline constexpr int64_t NoClock = -1;
inline constexpr uint32_t DefaultMovesPerControl = 40;
inline constexpr uint32_t MaxMovesPerControl = 100000;
inline constexpr uint32_t MaxIncrementMs = 3600000;  // an hour; keeps the sums far from overflow
inline constexpr uint32_t MaxMoveMs = 86400000;      // a day a move at most
inline constexpr uint32_t MaxClockMs = UINT32_MAX / 10 * 10;

// The time of a search; the rest (depth, nodes, root moves, lines, mate) is the search's own.
struct SearchLimits : SearchBounds {
  int64_t clockMs = NoClock;      // the side to move's clock; NoClock when none is known
  uint32_t incrementMs = 0;       // added to the clock after every move
  uint32_t movesPerControl = DefaultMovesPerControl;  // moves the clock must last
  int64_t moveTimeMs = NoClock;   // a fixed time for this move (st, movetime), NoClock for none
  bool untimed = false;           // no time limit: the search ends by depth, nodes or a stop
  bool infinite = false;          // the result waits for a stop even when the search is done
  bool ponder = false;            // on the opponent's time: no deadline until a ponder hit makes
                                  // it the engine's move, with the time since the start spent
};

// The time of one move: wait budgetMs, and extraMs more while an iteration is failing low. A
// search that has not completed its first iteration when the budget is spent may go on until
// firstIterationMs and is then stopped, so that threads starved of a core (more threads than
// cores) cannot lose the game on time; the move is then the best legal one by the table.
struct MoveTime {
  bool limited;
  uint32_t budgetMs;
  uint32_t extraMs;
  uint32_t firstIterationMs = 0;
};
// The time of the next move under the limits; the first searched move after the book gets more.
MoveTime MoveTimeFor(const SearchLimits& limits, bool firstOutOfBook);

// The rules MoveTimeFor combines, each on its own inputs (clockMs: the side's clock, ms).
// The budget for a clock: the clock less a margin, spread evenly over a control, plus the
// increment; at most a third of the clock.
uint32_t BudgetForClock(uint32_t clockMs, uint32_t movesPerControl, uint32_t incrementMs);
// The first searched move after the book: three budgets, at most movesPerControl / 10 of them,
// at most a third of the clock.
uint32_t BudgetOutOfBook(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs);
// A fixed time per move, at most a third of the clock when one is known.
uint32_t FixedBudget(uint32_t fixedMs, int64_t clockMs);
// Extra time for an iteration failing low when the budget ran out: none for budgets of 2 s or
// less, else movesPerControl budgets halved, at most half of what the budget leaves of the clock.
uint32_t ExtraTimeMs(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs);
// How long a first iteration is awaited: the budget, and at least MinFirstIterationMs unless that
// is more than half the clock.
inline constexpr uint32_t MinFirstIterationMs = 20;
uint32_t FirstIterationMs(uint32_t budget, int64_t clockMs);

// Readers of the interfaces' numbers into the limits, and of every number the program reads.
// A whole word of decimal digits with an optional sign, within [min, max]: for UCI, the command
// line and the tools.
bool ReadWholeNumber(std::string_view text, int64_t min, int64_t max, int64_t& value);
// The number a text begins with, as "%d" reads it (an optional sign, digits, anything after them
// ignored; 0 without digits), within the range of an int: for xboard's arguments.
int LeadingNumber(std::string_view text);
// A clock in milliseconds, negative counting as empty.
uint32_t ClockMsOf(int64_t ms);
// Seconds as the interface writes them ("2", "0.5") in milliseconds, 0 when not positive, at
// most limitMs.
uint32_t MsOfSeconds(const char* seconds, uint32_t limitMs);
// Moves per control as "level" and "movestogo" give them; 0 or nonsense means the default.
uint32_t MovesPerControlOf(int64_t moves);
