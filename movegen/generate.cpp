// The full generators: every pseudo-legal move of the side to move, with its ordering key.
// Order: pawn captures toward the a-file, toward the h-file, knights, queens, rooks, bishops,
// pawn steps, king, castling. White's and Black's are line for line the same procedure.
#include "movegen/writers.h"

// Castling tests only the right, its side's transit flag and the empty squares between king and
// rook; passing through or out of check is refuted by the opponent's next generation through the
// pseudo-square.
static MoveEntry* PutCastling(MoveEntry* e, const CastlingRule& c, int key) {
  if ((T.Pos.Castling & (c.right | c.transit)) == c.right && !(T.Pos.Occupied & c.between))
    *e++ = {int16_t(key), c.word};
  return e;
}
static MoveEntry* WhiteCastlings(MoveEntry* e) {
  return PutCastling(PutCastling(e, WhiteShort, ShortCastlingKey), WhiteLong, LongCastlingKey);
}
static MoveEntry* BlackCastlings(MoveEntry* e) {
  return PutCastling(PutCastling(e, BlackShort, ShortCastlingKey), BlackLong, LongCastlingKey);
}

// Must refute exactly as WhiteTurnLegal does.
MoveEntry* GenerateWhiteMoves(MoveEntry* e) {
  const Bitboard enemyKing = SquareMask[BlackKingSq], enemy = BlackPieces;
  if (!(e = PawnCaptures(e, WhitePawnAttacksTowardA(), enemyKing, enemy, 9, Rank8))) return nullptr;
  if (!(e = PawnCaptures(e, WhitePawnAttacksTowardH(), enemyKing, enemy, 7, Rank8))) return nullptr;
  if (!(e = PieceMoves<KnightTargets>(e, WhiteKnights, enemyKing, enemy, KnightTakes, PstKnight, 0))) return nullptr;
  if (!(e = PieceMoves<QueenTargets>(e, WhiteQueens, enemyKing, enemy, QueenTakes, PstQueen, 0))) return nullptr;
  if (!(e = PieceMoves<RookTargets>(e, WhiteRooks, enemyKing, enemy, RookTakes, PstRook, 0))) return nullptr;
  if (!(e = PieceMoves<BishopTargets>(e, WhiteBishops, enemyKing, enemy, BishopTakes, PstBishop, 0))) return nullptr;
  const Bitboard steps = (WhitePawns << 8) & ~T.Pos.Occupied;
  e = PromotionSteps(e, steps & Rank8, 8, StepPromoKeys);
  e = PawnPushes(e, ((steps & Rank3) << 8) & ~T.Pos.Occupied, 16, QuietBase, 0);
  e = PawnPushes(e, steps & ~Rank8, 8, QuietBase, 0);
  const Bitboard king = WhiteKingSteps() & ~WhitePieces;
  if (!(e = KingMoves(e, WhiteKingSq, king, enemyKing, enemy, QuietBase, 0))) return nullptr;
  ResolveBlackTransit();
  return WhiteCastlings(e);
}

// Must refute exactly as BlackTurnLegal does.
MoveEntry* GenerateBlackMoves(MoveEntry* e) {
  const Bitboard enemyKing = SquareMask[WhiteKingSq], enemy = WhitePieces;
  if (!(e = PawnCaptures(e, BlackPawnAttacksTowardA(), enemyKing, enemy, -7, Rank1))) return nullptr;
  if (!(e = PawnCaptures(e, BlackPawnAttacksTowardH(), enemyKing, enemy, -9, Rank1))) return nullptr;
  if (!(e = PieceMoves<KnightTargets>(e, BlackKnights, enemyKing, enemy, KnightTakes, PstKnight, 63))) return nullptr;
  if (!(e = PieceMoves<QueenTargets>(e, BlackQueens, enemyKing, enemy, QueenTakes, PstQueen, 63))) return nullptr;
  if (!(e = PieceMoves<RookTargets>(e, BlackRooks, enemyKing, enemy, RookTakes, PstRook, 63))) return nullptr;
  if (!(e = PieceMoves<BishopTargets>(e, BlackBishops, enemyKing, enemy, BishopTakes, PstBishop, 63))) return nullptr;
  const Bitboard steps = (BlackPawns >> 8) & ~T.Pos.Occupied;
  e = PromotionSteps(e, steps & Rank1, -8, StepPromoKeys);
  e = PawnPushes(e, ((steps & Rank6) >> 8) & ~T.Pos.Occupied, -16, QuietBase, 63);
  e = PawnPushes(e, steps & ~Rank1, -8, QuietBase, 63);
  const Bitboard king = BlackKingSteps() & ~BlackPieces;
  if (!(e = KingMoves(e, BlackKingSq, king, enemyKing, enemy, QuietBase, 63))) return nullptr;
  ResolveWhiteTransit();
  return BlackCastlings(e);
}
