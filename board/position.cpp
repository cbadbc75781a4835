// The global position, game history and ply stack, and the consistency check of the position.
#include "board/board.h"

thread_local constinit Position Pos;
thread_local constinit uint32_t SideToMove = 1;
thread_local constinit uint32_t GameSide = 1;
thread_local constinit HistoryRecord GameHistory[MaxGamePositions + MaxSearchPlies];
thread_local constinit HistoryRecord* HistoryPtr = nullptr;
thread_local constinit PlyRecord PlyStack[PlyStackSize];
thread_local constinit PlyRecord* CurPly = nullptr;

namespace {

// The king's real square: a castling pseudo-square stands for its destination.
int RealKingSquare(int k) {
  for (const CastlingRule& c : CastlingRules)
    if (k == c.pseudoSquare) return c.kingTo;
  return k;
}

}  // namespace

uint64_t ComposeHashKey(uint16_t lostRights) {
  uint64_t key = 0;
  for (int s = 0; s < 64; s++)
    if (Board[s]) key ^= ZobristKeys[Board[s]][s];
  key ^= ZobristKeys[KingCode(White)][RealKingSquare(WhiteKingSq)] ^
         ZobristKeys[KingCode(Black)][RealKingSquare(BlackKingSq)];
  if (EpSquare) key ^= ZobristKeys[0][EpSquare];
  for (const CastlingRule& c : CastlingRules)
    if (lostRights & c.right) key ^= ZobristKeys[0][c.kingTo];
  return key;
}

bool PositionIsConsistent() {
  Bitboard colour[2] = {SquareMask[RealKingSquare(BlackKingSq)], SquareMask[RealKingSquare(WhiteKingSq)]};
  int material = 0;
  PlacementSums placement{};
  for (int s = 0; s < 64; s++) {
    int code = Board[s];
    for (int c = 1; c <= 10; c++)
      if (bool(PieceBB[c] & SquareMask[s]) != (code == c)) return false;
    if (code) {
      colour[code & 1] |= SquareMask[s];
      material += PieceValue[code];
      placement += PiecePlacement[code][s];
    }
  }
  if (colour[0] & colour[1]) return false;
  return colour[0] == ColorBB[0] && colour[1] == ColorBB[1] && Occupied == (colour[0] | colour[1]) &&
         OccupiedR90 == RotateR90(Occupied) && OccupiedA1H8 == RotateA1H8(Occupied) &&
         OccupiedA8H1 == RotateA8H1(Occupied) && material == Material && placement == PlacementSum;
}
