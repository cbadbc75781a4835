// Whether a side attacks a square, read from the piece bitboards and the rotated occupancies: the
// check tests of set-up and of the game. The search finds checks through its own generators.
#include "board/board.h"

namespace {

bool WhiteAttacks(int s) {
  return (WhitePawnAttacks() & SquareMask[s]) || (KnightAttacks[s] & WhiteKnights) ||
         (BishopAttacksOf(s) & (WhiteBishops | WhiteQueens)) || (RookAttacksOf(s) & (WhiteRooks | WhiteQueens)) ||
         (KingAttacks[WhiteKingSq] & SquareMask[s]);
}

bool BlackAttacks(int s) {
  return (BlackPawnAttacks() & SquareMask[s]) || (KnightAttacks[s] & BlackKnights) ||
         (BishopAttacksOf(s) & (BlackBishops | BlackQueens)) || (RookAttacksOf(s) & (BlackRooks | BlackQueens)) ||
         (KingAttacks[BlackKingSq] & SquareMask[s]);
}

}  // namespace

const AttackTest SideAttacks[2] = {BlackAttacks, WhiteAttacks};
