// The game's own moves: played on the position and the game snapshot, and taken back by playing
// the game again from its set-up.
#include <cstring>

#include "board/board.h"

namespace {

Position StartPos;
uint32_t StartSide;

}  // namespace

void MakeGameMove(Move move) {
  MakeMove(move);
  ResolveWhiteTransit();
  ResolveBlackTransit();
  GameEpSquare = EpSquare;
  GameCastling = Castling;
  GameWhiteKingSq = WhiteKingSq;
  GameBlackKingSq = BlackKingSq;
  GameSide ^= 1;
  std::memcpy(GameBoard, Board, sizeof GameBoard);
}

void KeepGameStart() {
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
