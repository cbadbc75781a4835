// The capture generators of the quiescence search: captures, en passant and promotions only, with
// the full generators' keys, king-capture tests and castling-transit resolution, so that a
// castling made at the last full-width ply is refuted or resolved here as well.
// Order: pawn captures toward the a-file, toward the h-file, promotion steps, knights, bishops,
// rooks, queens, king.
#include "movegen/writers.h"

// Must refute exactly as WhiteTurnLegal does.
MoveEntry* GenerateWhiteCaptures(MoveEntry* e) {
  const Bitboard enemyKing = SquareMask[BlackKingSq], enemy = BlackPieces;
  if (!(e = PawnCaptures(e, WhitePawnAttacksTowardA(), enemyKing, enemy, 9, Rank8))) return nullptr;
  if (!(e = PawnCaptures(e, WhitePawnAttacksTowardH(), enemyKing, enemy, 7, Rank8))) return nullptr;
  e = PromotionSteps(e, ((WhitePawns & Rank7) << 8) & ~T.Pos.Occupied, 8, StepPromoKeys);
  if (!(e = PieceCaptures<KnightTargets>(e, WhiteKnights, enemyKing, enemy, KnightTakes))) return nullptr;
  if (!(e = PieceCaptures<BishopTargets>(e, WhiteBishops, enemyKing, enemy, BishopTakes))) return nullptr;
  if (!(e = PieceCaptures<RookTargets>(e, WhiteRooks, enemyKing, enemy, RookTakes))) return nullptr;
  if (!(e = PieceCaptures<QueenTargets>(e, WhiteQueens, enemyKing, enemy, QueenTakes))) return nullptr;
  const Bitboard king = WhiteKingSteps();
  if (king & enemyKing) return nullptr;
  e = Captures(e, WhiteKingSq, king & enemy, KingTakes);
  ResolveBlackTransit();
  return e;
}

// Must refute exactly as BlackTurnLegal does.
MoveEntry* GenerateBlackCaptures(MoveEntry* e) {
  const Bitboard enemyKing = SquareMask[WhiteKingSq], enemy = WhitePieces;
  if (!(e = PawnCaptures(e, BlackPawnAttacksTowardA(), enemyKing, enemy, -7, Rank1))) return nullptr;
  if (!(e = PawnCaptures(e, BlackPawnAttacksTowardH(), enemyKing, enemy, -9, Rank1))) return nullptr;
  e = PromotionSteps(e, ((BlackPawns & Rank2) >> 8) & ~T.Pos.Occupied, -8, StepPromoKeys);
  if (!(e = PieceCaptures<KnightTargets>(e, BlackKnights, enemyKing, enemy, KnightTakes))) return nullptr;
  if (!(e = PieceCaptures<BishopTargets>(e, BlackBishops, enemyKing, enemy, BishopTakes))) return nullptr;
  if (!(e = PieceCaptures<RookTargets>(e, BlackRooks, enemyKing, enemy, RookTakes))) return nullptr;
  if (!(e = PieceCaptures<QueenTargets>(e, BlackQueens, enemyKing, enemy, QueenTakes))) return nullptr;
  const Bitboard king = BlackKingSteps();
  if (king & enemyKing) return nullptr;
  e = Captures(e, BlackKingSq, king & enemy, KingTakes);
  ResolveWhiteTransit();
  return e;
}

// The generators' king-capture tests without a list: pawns and king through the same helpers,
// knights and sliders read backwards from the enemy king's squares (one, or the three of a
// castling path), since their attack sets are symmetric. A slider's blocked line is looked up
// only when its empty-board reach meets one. Perft's tests hold the two to the same answer.
bool WhiteTurnLegal() {
  const Bitboard enemyKing = SquareMask[BlackKingSq];
  if (WhitePawnAttacks() & enemyKing) return false;
  if (WhiteKingSteps() & enemyKing) return false;
  for (Bitboard squares = enemyKing; squares;) {
    const int s = PopSquare(squares);
    const Bitboard diagonal = WhiteBishops | WhiteQueens, straight = WhiteRooks | WhiteQueens;
    if ((KnightAttacks[s] & WhiteKnights) || ((BishopReach[s] & diagonal) && (BishopAttacksOf(s) & diagonal)) ||
        ((RookReach[s] & straight) && (RookAttacksOf(s) & straight)))
      return false;
  }
  ResolveBlackTransit();
  return true;
}

bool BlackTurnLegal() {
  const Bitboard enemyKing = SquareMask[WhiteKingSq];
  if (BlackPawnAttacks() & enemyKing) return false;
  if (BlackKingSteps() & enemyKing) return false;
  for (Bitboard squares = enemyKing; squares;) {
    const int s = PopSquare(squares);
    const Bitboard diagonal = BlackBishops | BlackQueens, straight = BlackRooks | BlackQueens;
    if ((KnightAttacks[s] & BlackKnights) || ((BishopReach[s] & diagonal) && (BishopAttacksOf(s) & diagonal)) ||
        ((RookReach[s] & straight) && (RookAttacksOf(s) & straight)))
      return false;
  }
  ResolveWhiteTransit();
  return true;
}
