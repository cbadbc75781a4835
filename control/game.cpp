// Game moves, set-up and takebacks, and the engine's move with its announcements and result claims.
#include <algorithm>
#include <utility>

#include "book/book.h"
#include "control/control.h"
#include "movegen/movegen.h"
#include "search/search.h"

bool InBookFlag = false;

namespace {

// A wait shorter than this could stop the search before its first iteration completes, leaving
// a move that was never searched.
inline constexpr uint32_t MinimumWaitMs = 10;

// InBookFlag as it was after each game move (index: plies since set-up), for takebacks.
bool InBookAfter[MaxGamePositions];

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

uint32_t GameMoveBudget(uint32_t& extraMs) {
  if (InBookFlag) {
    InBookFlag = false;
    MoveBudgetMs = BudgetOutOfBook(MoveBudgetMs, MovesPerControl, ClockMs);
  }
  if (FixedMoveMs != 0) MoveBudgetMs = FixedBudget(FixedMoveMs, ClockMs);
  extraMs = FixedMoveMs != 0 ? 0 : ExtraTimeMs(MoveBudgetMs, MovesPerControl, ClockMs);
  return MoveBudgetMs;
}

bool SetBoard(const char* text, bool loadBook) {
  if (!SetUpPosition(text)) return false;
  ClearTT();
  if (loadBook && !LoadBook(BookToLoad())) {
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

LineAction ThinkFor(uint32_t budgetMs, uint32_t extraMs, LineReader reader) {
  EngineState = Thinking;
  StartEngine();
  LineAction asked = AwaitEngine(std::max(budgetMs, MinimumWaitMs), reader);
  if (asked == LineAction::Keep)
    EndThinking(extraMs);
  else
    StopEngine();
  return asked;
}

void EngineMove() {
  if (PlayBookMove()) return;
  uint32_t engineSide = SideToMove;
  uint32_t extra;
  uint32_t budget = GameMoveBudget(extra);
  // A command that ends the game or the engine's part in it drops the move.
  if (ThinkFor(budget, extra, ReadXboardLine) != LineAction::Abort) {
    int score = RootResult.key;
    Move move = RootResult.move;
    bool played = PlaySearchedMove(move, score);
    ClaimMate(engineSide, move, played, score);
  }
  AdvanceMoveNumber();
  EngineState = Waiting;
  ReleaseEngine();
}
