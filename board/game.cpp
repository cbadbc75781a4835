// The game's own moves and side switches: played on the position and the game snapshot, and
// taken back by playing the game again from its set-up.
#include <algorithm>
#include <cstring>

#include "board/board.h"

namespace {

// The position as set up, with its side to move: where a takeback plays the game again from.
Position StartPos;
uint32_t StartSide;

// The side to move that "white" or "black" set before the move of each game ply, or NoSwitch:
// a takeback plays the switches again with the moves.
constexpr uint8_t NoSwitch = 2;
uint8_t SideSetAt[MaxGamePositions];

// The game as the main thread hands it to the search threads.
struct SharedGameCopy {
  Position pos;
  uint32_t side, gameSide;
  int ply;  // records behind the current one
  HistoryRecord history[MaxGamePositions];
};
SharedGameCopy SharedGame;

// The game snapshot: the position as the interface knows it.
void TakeSnapshot() {
  T.Pos.GameEpSquare = T.Pos.EpSquare;
  T.Pos.GameCastling = T.Pos.Castling;
  T.Pos.GameWhiteKingSq = WhiteKingSq;
  T.Pos.GameBlackKingSq = BlackKingSq;
  std::memcpy(T.Pos.GameBoard, T.Pos.Board, sizeof T.Pos.GameBoard);
}

void PlayOnBoard(Move move) {
  MakeMove(move);
  ResolveWhiteTransit();
  ResolveBlackTransit();
  T.GameSide ^= 1;
  TakeSnapshot();
}

// The game's en-passant square belongs to the side that may capture on it: it counts only while
// that side is to move. White captures onto the sixth rank (squares 16..23).
void PutSideToMove(uint32_t side) {
  T.SideToMove = side;
  ClearEpSquare();
  uint32_t owner = T.Pos.GameEpSquare < 32 ? White : Black;
  if (T.Pos.GameEpSquare && owner == side) {
    T.Pos.EpSquare = T.Pos.GameEpSquare;
    T.Pos.HashKey ^= ZobristKeys[0][T.Pos.EpSquare];
  }
}

}  // namespace

void MakeGameMove(Move move) {
  PlayOnBoard(move);
  SideSetAt[GamePly()] = NoSwitch;
}

void SwitchSideToMove(uint32_t side) {
  PutSideToMove(side);
  SideSetAt[GamePly()] = uint8_t(side);
}

void StartGame(uint16_t reversibleMoves) {
  if (T.HistoryPtr != nullptr) std::fill(T.GameHistory, T.HistoryPtr + 1, HistoryRecord{});
  T.HistoryPtr = T.GameHistory;
  T.CurPly = T.PlyStack;
  *T.HistoryPtr = HistoryRecord{T.Pos.HashKey, 0, reversibleMoves};
  T.GameSide = T.SideToMove;
  TakeSnapshot();
  StartPos = T.Pos;
  StartSide = T.SideToMove;
  SideSetAt[0] = NoSwitch;
}

bool TakeBackGameMoves(int plies) {
  if (plies < 0 || plies > GamePly()) return false;
  int keep = GamePly() - plies;
  T.Pos = StartPos;
  T.SideToMove = StartSide;
  T.GameSide = StartSide;
  T.HistoryPtr = T.GameHistory;
  // Each record still holds the move made from it, and playing it again writes the same records.
  for (int ply = 0; ply < keep; ply++) {
    if (SideSetAt[ply] != NoSwitch) PutSideToMove(SideSetAt[ply]);
    PlayOnBoard(T.GameHistory[ply].move);
  }
  if (SideSetAt[keep] != NoSwitch) PutSideToMove(SideSetAt[keep]);
  return true;
}

void ShareGame() {
  SharedGame.pos = T.Pos;
  SharedGame.side = T.SideToMove;
  SharedGame.gameSide = T.GameSide;
  SharedGame.ply = GamePly();
  std::copy(T.GameHistory, T.HistoryPtr + 1, SharedGame.history);
}

void TakeSharedGame() {
  T.Pos = SharedGame.pos;
  T.SideToMove = SharedGame.side;
  T.GameSide = SharedGame.gameSide;
  T.HistoryPtr = std::copy(SharedGame.history, SharedGame.history + SharedGame.ply + 1, T.GameHistory) - 1;
  T.CurPly = T.PlyStack;
}
