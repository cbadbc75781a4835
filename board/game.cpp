// The game's own moves: played on the position and the game snapshot, and taken back by playing
// the game again from its set-up.
#include <cstring>

#include "board/board.h"

namespace {

// The position as set up, with its side to move: where a takeback plays the game again from.
Position StartPos;
uint32_t StartSide;

// The game snapshot: the position as the interface knows it.
void TakeSnapshot() {
  GameEpSquare = EpSquare;
  GameCastling = Castling;
  GameWhiteKingSq = WhiteKingSq;
  GameBlackKingSq = BlackKingSq;
  std::memcpy(GameBoard, Board, sizeof GameBoard);
}

}  // namespace

void MakeGameMove(Move move) {
  MakeMove(move);
  ResolveWhiteTransit();
  ResolveBlackTransit();
  GameSide ^= 1;
  TakeSnapshot();
}

void StartGame() {
  while (HistoryPtr > GameHistory) *HistoryPtr-- = HistoryRecord{};
  *HistoryPtr = HistoryRecord{HashKey, 0, 0};
  GameSide = SideToMove;
  TakeSnapshot();
  StartPos = Pos;
  StartSide = SideToMove;
}

bool TakeBackGameMoves(int plies) {
  if (plies < 0 || plies > GamePly()) return false;
  int keep = GamePly() - plies;
  Pos = StartPos;
  SideToMove = StartSide;
  GameSide = StartSide;
  HistoryPtr = GameHistory;
  // Each record still holds the move made from it, and playing it again writes the same records.
  for (int ply = 0; ply < keep; ply++) MakeGameMove(GameHistory[ply].move);
  return true;
}
