// Game moves, the engine's move with its announcements and result claims, and the time budget.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "book/book.h"
#include "control/control.h"
#include "movegen/movegen.h"
#include "search/search.h"

uint32_t MovesPerControl = 40;
uint32_t IncrementMs = 0;
uint32_t MoveBudgetMs = 0;
uint32_t ClockMs = 0;
bool InBookFlag = false;
uint32_t FixedMoveMs = 0;

namespace {

// Time use. The budget spreads the clock over a whole control. Two caps keep the engine from
// losing on time where that formula fails: with an increment larger than a share of the clock the
// formula exceeds the clock itself, and the fail-low extra time is meant as half of what is left.
inline constexpr uint32_t ClockMarginCs = 100;  // kept back once the clock shows 2 s or more
inline constexpr uint32_t MarginFromCs = 200;
inline constexpr uint32_t ClockShare = 3;            // one move takes at most a third of the clock
inline constexpr uint32_t FailLowBudgetMs = 2000;    // budgets this short get no extra time
inline constexpr uint32_t MaxIncrementMs = 3600000;  // an hour; keeps the sums far from overflow
// A wait shorter than this could stop the search before its first iteration completes, leaving
// a move that was never searched.
inline constexpr uint32_t MinimumWaitMs = 10;

inline constexpr uint32_t MaxMoveSeconds = 86400;  // "st": a day a move at most

// InBookFlag as it was after each game move (index: plies since set-up), for takebacks.
bool InBookAfter[MaxGamePositions];

uint32_t CapToClock(uint64_t budget) { return uint32_t(std::min<uint64_t>(budget, ClockMs / ClockShare)); }

// Plays the engine's move and tells the interface; text receives the move's notation.
bool PlayAndAnnounce(Move move, char* text) {
  if (!PlayGameMove(move)) {
    LogLine("-M: game too long, no move played");
    return false;
  }
  MoveToText(text, move);
  OutputLine("move ", text);
  return true;
}

bool PlayBookMove() {
  const HashEntry* entry = FindEntry();
  if (entry == nullptr || !IsBookEntry(*entry)) return false;
  // Set before the move is played, so that the record of its ply holds it.
  bool wasInBook = std::exchange(InBookFlag, true);
  char text[8];
  if (!PlayAndAnnounce(entry->move, text)) {
    InBookFlag = wasInBook;
    return false;
  }
  LogLine("-M: move(book): ", text);
  EngineState = Waiting;
  return true;
}

// Has the engine thread search for at most the budget, or until "?" asks for the move now; the
// thread is parked on return.
void Search() {
  if (InBookFlag) {
    InBookFlag = false;
    MoveBudgetMs = BudgetOutOfBook(MoveBudgetMs);
  }
  if (FixedMoveMs != 0) MoveBudgetMs = ClockMs != 0 ? CapToClock(FixedMoveMs) : FixedMoveMs;
  EngineState = Thinking;
  StartEngine();
  if (AwaitEngine(std::max(MoveBudgetMs, MinimumWaitMs)))
    StopEngine();
  else
    EndThinking();
}

// Plays the search's move and claims a draw when due; true when a move was played.
bool PlaySearchedMove(Move move, int score) {
  if (move == 0) {
    if (score == 0) {
      OutputLine("1/2-1/2 {Draw: repetition or statemate}");
      LogLine("-M: 1/2-1/2 {Draw: repetition or statemate} (case 1)");
    }
    return false;
  }
  char text[8];
  if (!PlayAndAnnounce(move, text)) return false;
  LogLine("move ", text);
  if (IsDraw(2)) {
    OutputLine("1/2-1/2 {Draw: repetition or statemate}");
    LogLine("-M: 1/2-1/2 {Draw: repetition} (case 4)");
  }
  return true;
}

// The engine claims the game when it is mated now or when its move has mated. A move that mates
// is seen on the board: its score may come from an earlier search's table entry, which counts the
// plies from that search's root. Without a move the engine is mated now when the search found a
// mate against it, whatever the ply count of the score.
void ClaimMate(uint32_t engineSide, Move move, bool played, int score) {
  if (MateFlag) LogLine("-M: mate? ", score);
  if (move == 0 && MateFlag && score < 0) {
    const char* text = engineSide == Black ? "1-0 {White mates 0}" : "0-1 {Black mates 0}";
    OutputLine(text);
    LogLine("-M: ", text, "\n");
  } else if (played && InCheck() && !HasLegalMove()) {
    const char* text = engineSide == White ? "1-0 {Tovrel mates 1}" : "0-1 {Tovrel mates 1}";
    OutputLine(text);
    LogLine("-M: ", text, score);
  }
}

}  // namespace

uint32_t BudgetForClock(int centiseconds) {
  uint32_t clock = uint32_t(std::clamp(centiseconds, 0, int(UINT32_MAX / 10)));
  ClockMs = clock * 10;
  if (clock >= MarginFromCs) clock -= ClockMarginCs;
  return CapToClock(IncrementMs + uint64_t(clock / MovesPerControl) * 10);
}

uint32_t BudgetOutOfBook(uint32_t budget) {
  uint64_t tripled = 3 * uint64_t(budget);
  return CapToClock(std::min(tripled, uint64_t(MovesPerControl) * budget / 10));
}

uint32_t ExtraTimeMs() {
  if (FixedMoveMs != 0 || MoveBudgetMs <= FailLowBudgetMs || ClockMs <= MoveBudgetMs) return 0;
  uint64_t extra = uint64_t(MovesPerControl) * MoveBudgetMs / 2;
  return uint32_t(std::min<uint64_t>(extra, (ClockMs - MoveBudgetMs) / 2));
}

void SetLevel(const char* moves, const char* increment) {
  long perControl = std::strtol(moves, nullptr, 10);
  MovesPerControl = perControl > 0 && perControl <= 100000 ? uint32_t(perControl) : 40;
  double seconds = std::strtod(increment, nullptr);
  IncrementMs = seconds > 0 ? uint32_t(std::lround(std::min(seconds * 1000, double(MaxIncrementMs)))) : 0;
}

void SetMoveTime(int seconds) { FixedMoveMs = uint32_t(std::clamp(seconds, 0, int(MaxMoveSeconds))) * 1000; }

bool SetBoard(const char* text, bool loadBook) {
  if (!SetUpPosition(text)) return false;
  ClearTT();
  if (loadBook && !LoadBook("Tovrel.book")) {
    OutputLine("tellusererror BOOK ERROR!");
    LogLine("-\ttellusererror BOOK ERROR!\n");
  }
  MateFlag = 0;
  MoveNumber = 1;
  InBookAfter[0] = InBookFlag;
  return true;
}

bool TakeBackGame(int plies) {
  if (!TakeBackGameMoves(plies)) return false;
  InBookFlag = InBookAfter[GamePly()];
  LogLine("-M: plies taken back: ", plies);
  return true;
}

bool PlayGameMove(Move move) {
  if (move == 0 || HistoryPtr >= GameHistory + MaxGamePositions - 1) return false;
  MakeGameMove(move);
  InBookAfter[GamePly()] = InBookFlag;
  LogLine(Hex{uint32_t(HashKey >> 32)}, " ", Hex{uint32_t(HashKey)});
  return true;
}

void EngineMove() {
  if (PlayBookMove()) return;
  uint32_t engineSide = GameSide;
  Search();
  int score = RootResult.key;
  Move move = RootResult.move;
  bool played = PlaySearchedMove(move, score);
  ClaimMate(engineSide, move, played, score);
  AdvanceMoveNumber();
  EngineState = Waiting;
  ReleaseEngine();
}
