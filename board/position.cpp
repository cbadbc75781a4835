// Each thread's position, game history and ply stack, and the consistency check of the position.
#include "board/board.h"

// Each thread has its own copy; constinit demands constant initialisation, so no run-time
// initialiser runs on first use.
thread_local constinit ThreadState T;

namespace {

// The king's real square: a castling pseudo-square stands for its destination.
int RealKingSquare(int k) {
  for (const CastlingRule& c : CastlingRules)
    if (k == c.pseudoSquare) return c.kingTo;
  return k;
}

}  // namespace

// Rebuilds the key from nothing. Place adds no key for castling rights absent at set-up, so a
// match with HashKey needs lostRights to hold only those lost since.
uint64_t ComposeHashKey(uint16_t lostRights) {
  uint64_t key = 0;
  for (int s = 0; s < 64; s++)
    if (T.Pos.Board[s]) key ^= ZobristKeys[T.Pos.Board[s]][s];
  key ^= ZobristKeys[KingCode(White)][RealKingSquare(WhiteKingSq)] ^
         ZobristKeys[KingCode(Black)][RealKingSquare(BlackKingSq)];
  if (T.Pos.EpSquare) key ^= ZobristKeys[0][T.Pos.EpSquare];
  for (const CastlingRule& c : CastlingRules)
    if (lostRights & c.right) key ^= ZobristKeys[0][c.kingTo];
  return key;
}

bool PositionIsConsistent() {
  // Board has no code for kings, so their real squares seed the colour sets before the scan.
  Bitboard colour[2] = {SquareMask[RealKingSquare(BlackKingSq)], SquareMask[RealKingSquare(WhiteKingSq)]};
  int material = 0;
  PlacementSums placement{};
  for (int s = 0; s < 64; s++) {
    int code = T.Pos.Board[s];
    for (int c = 1; c <= 10; c++)
      if (bool(T.Pos.PieceBB[c] & SquareMask[s]) != (code == c)) return false;
    if (code) {
      // Odd codes are White's, matching index 1 of the colour sets.
      colour[code & 1] |= SquareMask[s];
      material += PieceValue[code];
      placement += PiecePlacement[code][s];
    }
  }
  // Board holds one code per square, so an overlap must involve a king.
  if (colour[0] & colour[1]) return false;
  return colour[0] == T.Pos.ColorBB[0] && colour[1] == T.Pos.ColorBB[1] && T.Pos.Occupied == (colour[0] | colour[1]) &&
         T.Pos.OccupiedR90 == RotateR90(T.Pos.Occupied) && T.Pos.OccupiedA1H8 == RotateA1H8(T.Pos.Occupied) &&
         T.Pos.OccupiedA8H1 == RotateA8H1(T.Pos.Occupied) && material == T.Pos.Material &&
         placement == T.Pos.PlacementSum;
}
