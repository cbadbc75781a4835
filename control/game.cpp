// Set-up, game moves, takebacks, the book's move and the search of the engine's move.
#include <utility>

#include "book/book.h"
#include "control/engine.h"
#include "control/game.h"
#include "search/search.h"

bool InBookFlag = false;

namespace {

// InBookFlag as it was after each game move (index: plies since set-up), for takebacks.
bool InBookAfter[MaxGamePositions];

}  // namespace

SetUpResult SetBoard(const char* text, bool loadBook, bool keepTable) {
  if (!SetUpPosition(text)) return SetUpRefused;
  bool bookMissing = false;
  if (!keepTable) {
    ClearTT();
    bookMissing = loadBook && !LoadBook(BookToLoad());
    MoveNumber = 1;
  }
  ForgetLastSearch();
  InBookAfter[0] = InBookFlag;
  return bookMissing ? SetUpNoBook : SetUpDone;
}

bool PlayGameMove(Move move) {
  if (move == 0 || T.HistoryPtr >= T.GameHistory + MaxGamePositions - 1) return false;
  MakeGameMove(move);
  InBookAfter[GamePly()] = InBookFlag;
  LogLine(Hex{uint32_t(T.Pos.HashKey >> 32)}, " ", Hex{uint32_t(T.Pos.HashKey)});
  return true;
}

bool TakeBackGame(int plies) {
  if (!TakeBackGameMoves(plies)) return false;
  InBookFlag = InBookAfter[GamePly()];
  LogLine("-M: plies taken back: ", plies);
  return true;
}

Move BookMove() {
  auto entry = FindEntry();
  if (!entry || !IsBookEntry(*entry)) return 0;
  InBookFlag = true;
  return entry->move;
}

SearchResult SearchMove(const SearchLimits& limits, LineJudge judge) {
  SearchResult result = RunSearch(limits, std::exchange(InBookFlag, false), judge);
  AdvanceMoveNumber();
  return result;
}
