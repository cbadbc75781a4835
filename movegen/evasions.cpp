// The check-evasion generators of the quiescence search: captures of the checker, steps onto the
// squares between a sliding checker and the king, and king moves. An en-passant capture that
// would only block the check is left out. Every attack set is still tested against the enemy
// king, in double check too, and the enemy's castling transit is resolved at the end.
// Order: pawn captures toward the a-file, toward the h-file, knights, bishops, rooks, queens,
// pawn steps, king.
#include "movegen/writers.h"

// Evasion keys of a piece stepping between checker and king: the cheaper piece first.
inline constexpr int BlockBase = -20000;
inline constexpr int KnightBlock = BlockBase - KnightValue, BishopBlock = BlockBase - BishopValue,
                     RookBlock = BlockBase - RookValue, QueenBlock = BlockBase - QueenValue;
inline constexpr int PawnEvasionBase = -20100, KingEvasionBase = -21000, PawnTakesChecker = 20100;

// Narrows the checker's attack line to the empty squares between it and the king on `king`;
// nothing is left for a pawn or knight check and in double check.
static void NarrowRay(CheckInfo* info, int king) {
  if (info->checkerSq >= DoubleCheckSq || info->kind < DiagonalCheck) info->ray = 0;
  else info->ray &= info->kind == DiagonalCheck ? BishopAttacksOf(king) : RookAttacksOf(king);
}

// One capture direction of the pawns against the checker, targets `a`, each from t + off.
// epChecker is the square the pawn that stepped twice stands on.
static MoveEntry* PawnEvasions(MoveEntry* e, Bitboard a, Bitboard enemyKing, const CheckInfo* info, int epChecker,
                               int off, Bitboard lastRank) {
  if (!a) return e;
  if (a & enemyKing) return nullptr;
  if (info->checkerSq >= DoubleCheckSq) return e;
  if (T.Pos.EpSquare && info->checkerSq == epChecker && (a & SquareMask[T.Pos.EpSquare]))
    e = Put(e, EnPassantKey, T.Pos.EpSquare + off, T.Pos.EpSquare, EnPassant);
  if (a & info->checkers) {
    const int t = info->checkerSq;
    if (info->checkers & lastRank) return CapturePromotions(e, t, off);
    e = Put(e, OrderValue[T.Pos.Board[t]] - PawnTakesChecker, t + off, t, Capture);
  }
  return e;
}

// Captures of the checker and blocks by each piece in `pieces`.
template <Bitboard (*Targets)(int)>
static MoveEntry* PieceEvasions(MoveEntry* e, Bitboard pieces, Bitboard enemyKing, const CheckInfo* info, int takes,
                                int block) {
  while (pieces) {
    const int s = PopSquare(pieces);
    const Bitboard t = Targets(s);
    if (t & enemyKing) return nullptr;
    if (info->checkerSq >= DoubleCheckSq) continue;
    if (t & info->checkers) e = Put(e, OrderValue[T.Pos.Board[info->checkerSq]] - takes, s, info->checkerSq, Capture);
    for (Bitboard b = t & info->ray; b;) e = Put(e, block, s, PopSquare(b), Quiet);
  }
  return e;
}

// Must refute exactly as WhiteTurnLegal does.
MoveEntry* GenerateWhiteEvasions(MoveEntry* e, CheckInfo* info) {
  const Bitboard enemyKing = SquareMask[BlackKingSq];
  NarrowRay(info, WhiteKingSq);
  if (!(e = PawnEvasions(e, WhitePawnAttacksTowardA(), enemyKing, info, T.Pos.EpSquare + 8, 9, Rank8))) return nullptr;
  if (!(e = PawnEvasions(e, WhitePawnAttacksTowardH(), enemyKing, info, T.Pos.EpSquare + 8, 7, Rank8))) return nullptr;
  if (!(e = PieceEvasions<KnightTargets>(e, WhiteKnights, enemyKing, info, KnightTakes, KnightBlock))) return nullptr;
  if (!(e = PieceEvasions<BishopTargets>(e, WhiteBishops, enemyKing, info, BishopTakes, BishopBlock))) return nullptr;
  if (!(e = PieceEvasions<RookTargets>(e, WhiteRooks, enemyKing, info, RookTakes, RookBlock))) return nullptr;
  if (!(e = PieceEvasions<QueenTargets>(e, WhiteQueens, enemyKing, info, QueenTakes, QueenBlock))) return nullptr;
  const Bitboard steps = (WhitePawns << 8) & ~T.Pos.Occupied, blocks = steps & info->ray;
  e = PromotionSteps(e, blocks & Rank8, 8, EvasionPromoKeys);
  e = PawnPushes(e, ((steps & Rank3) << 8) & info->ray, 16, PawnEvasionBase, 0);
  e = PawnPushes(e, blocks & ~Rank8, 8, PawnEvasionBase, 0);
  const Bitboard king = WhiteKingSteps() & ~info->ray & ~WhitePieces;
  if (!(e = KingMoves(e, WhiteKingSq, king, enemyKing, BlackPieces, KingEvasionBase, 0))) return nullptr;
  ResolveBlackTransit();
  return e;
}

// Must refute exactly as BlackTurnLegal does.
MoveEntry* GenerateBlackEvasions(MoveEntry* e, CheckInfo* info) {
  const Bitboard enemyKing = SquareMask[WhiteKingSq];
  NarrowRay(info, BlackKingSq);
  if (!(e = PawnEvasions(e, BlackPawnAttacksTowardA(), enemyKing, info, T.Pos.EpSquare - 8, -7, Rank1))) return nullptr;
  if (!(e = PawnEvasions(e, BlackPawnAttacksTowardH(), enemyKing, info, T.Pos.EpSquare - 8, -9, Rank1))) return nullptr;
  if (!(e = PieceEvasions<KnightTargets>(e, BlackKnights, enemyKing, info, KnightTakes, KnightBlock))) return nullptr;
  if (!(e = PieceEvasions<BishopTargets>(e, BlackBishops, enemyKing, info, BishopTakes, BishopBlock))) return nullptr;
  if (!(e = PieceEvasions<RookTargets>(e, BlackRooks, enemyKing, info, RookTakes, RookBlock))) return nullptr;
  if (!(e = PieceEvasions<QueenTargets>(e, BlackQueens, enemyKing, info, QueenTakes, QueenBlock))) return nullptr;
  const Bitboard steps = (BlackPawns >> 8) & ~T.Pos.Occupied, blocks = steps & info->ray;
  e = PromotionSteps(e, blocks & Rank1, -8, EvasionPromoKeys);
  e = PawnPushes(e, ((steps & Rank6) >> 8) & info->ray, -16, PawnEvasionBase, 63);
  e = PawnPushes(e, blocks & ~Rank1, -8, PawnEvasionBase, 63);
  const Bitboard king = BlackKingSteps() & ~info->ray & ~BlackPieces;
  if (!(e = KingMoves(e, BlackKingSq, king, enemyKing, WhitePieces, KingEvasionBase, 63))) return nullptr;
  ResolveWhiteTransit();
  return e;
}
