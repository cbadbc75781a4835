// Entry writers shared by the generators of both colours; private to movegen/.
//
// Each writer walks its sets from the lowest bit up and appends entries in that order. Writers
// that look at attack sets return nullptr as soon as one of them meets the enemy king mask; the
// caller then returns nullptr too. Colour enters only through parameters that the per-colour
// generators pass as constants: a from-square offset, the last rank, and `flip`, which is 0 for
// White and 63 for Black, whose piece-square tables are read at 63 - square.
#pragma once

#include "movegen/movegen.h"

inline constexpr Bitboard Rank8 = 0xFF00000000000000;
inline constexpr Bitboard Rank7 = 0x00FF000000000000;
inline constexpr Bitboard Rank6 = 0x0000FF0000000000;
inline constexpr Bitboard Rank3 = 0x0000000000FF0000;
inline constexpr Bitboard Rank2 = 0x000000000000FF00;
inline constexpr Bitboard Rank1 = 0x00000000000000FF;

// Attack-set constants of the ordering keys: the attacker's OrderValue plus 19950.
inline constexpr int PawnTakes = 20050, KnightTakes = 20260, BishopTakes = 20265;
inline constexpr int RookTakes = 20450, QueenTakes = 20870, KingTakes = 20950;
inline constexpr int EnPassantKey = -19950;
inline constexpr int QuietBase = -28000;
inline constexpr int ShortCastlingKey = -27980, LongCastlingKey = -27990;

// Keys of the four promotions, queen, knight, rook, bishop, without and with capture.
inline constexpr int StepPromoKeys[4] = {-19200, -20050, -20080, -20090};
inline constexpr int EvasionPromoKeys[4] = {-20800, -20801, -20802, -20803};
inline constexpr int CapturePromoKeys[4] = {-19150, -20000, -20030, -20040};

inline MoveEntry* Put(MoveEntry* e, int key, int from, int to, int type) {
  *e = MoveEntry{int16_t(key), MakeMoveWord(from, to, type)};
  return e + 1;
}

inline Bitboard KnightTargets(int s) { return KnightAttacks[s]; }
inline Bitboard BishopTargets(int s) { return BishopAttacksOf(s); }
inline Bitboard RookTargets(int s) { return RookAttacksOf(s); }
inline Bitboard QueenTargets(int s) { return RookAttacksOf(s) | BishopAttacksOf(s); }

// The squares a side's king attacks less those the enemy king attacks: where it may move, and
// what every generator and TurnLegal test against the enemy king.
inline Bitboard WhiteKingSteps() { return KingAttacks[WhiteKingSq] & ~KingAttacks[BlackKingSq]; }
inline Bitboard BlackKingSteps() { return KingAttacks[BlackKingSq] & ~KingAttacks[WhiteKingSq]; }

// The piece-square table of a kind at the current material.
inline const int16_t* Pst(PstKind kind) { return PstByMaterial[kind][T.Pos.Material]; }

// The four capture-promotions onto t, from t + off.
inline MoveEntry* CapturePromotions(MoveEntry* e, int t, int off) {
  const int v = OrderValue[T.Pos.Board[t]];
  for (int i = 0; i < 4; ++i) e = Put(e, v + CapturePromoKeys[i], t + off, t, CapturePromoQueen + i);
  return e;
}

// One capture direction of the pawns, targets `a`, each from t + off (full and capture
// generators): en passant first, then capture-promotions on the last rank, then plain captures.
inline MoveEntry* PawnCaptures(MoveEntry* e, Bitboard a, Bitboard enemyKing, Bitboard enemy, int off,
                               Bitboard lastRank) {
  if (!a) return e;
  if (a & enemyKing) return nullptr;
  if (T.Pos.EpSquare && (a & SquareMask[T.Pos.EpSquare]))
    e = Put(e, EnPassantKey, T.Pos.EpSquare + off, T.Pos.EpSquare, EnPassant);
  const Bitboard z = a & enemy;
  for (Bitboard p = z & lastRank; p;) e = CapturePromotions(e, PopSquare(p), off);
  for (Bitboard c = z & ~lastRank; c;) {
    const int t = PopSquare(c);
    e = Put(e, OrderValue[T.Pos.Board[t]] - PawnTakes, t + off, t, Capture);
  }
  return e;
}

// Pawn steps onto the last rank, targets `t`, each from t + off: four promotions apiece.
inline MoveEntry* PromotionSteps(MoveEntry* e, Bitboard targets, int off, const int (&keys)[4]) {
  while (targets) {
    const int t = PopSquare(targets);
    for (int i = 0; i < 4; ++i) e = Put(e, keys[i], t + off, t, PromoQueen + i);
  }
  return e;
}

// Quiet pawn steps onto `targets`, each from t + off, keyed base + piece-square delta.
inline MoveEntry* PawnPushes(MoveEntry* e, Bitboard targets, int off, int base, int flip) {
  const int16_t* pst = Pst(PstPawn);
  while (targets) {
    const int t = PopSquare(targets);
    e = Put(e, base + pst[t ^ flip] - pst[(t + off) ^ flip], t + off, t, Quiet);
  }
  return e;
}

// Captures of `caps` by the piece on s.
inline MoveEntry* Captures(MoveEntry* e, int s, Bitboard caps, int takes) {
  while (caps) {
    const int t = PopSquare(caps);
    e = Put(e, OrderValue[T.Pos.Board[t]] - takes, s, t, Capture);
  }
  return e;
}

// Captures of `caps`, then quiet moves to `quiets`, of the piece on s.
inline MoveEntry* TargetMoves(MoveEntry* e, int s, Bitboard caps, Bitboard quiets, int takes, int base,
                              const int16_t* pst, int flip) {
  e = Captures(e, s, caps, takes);
  base -= pst[s ^ flip];
  while (quiets) {
    const int t = PopSquare(quiets);
    e = Put(e, base + pst[t ^ flip], s, t, Quiet);
  }
  return e;
}

// Full generator: every move of each piece in `pieces`.
template <Bitboard (*Targets)(int)>
inline MoveEntry* PieceMoves(MoveEntry* e, Bitboard pieces, Bitboard enemyKing, Bitboard enemy, int takes,
                             PstKind kind, int flip) {
  const int16_t* pst = Pst(kind);
  while (pieces) {
    const int s = PopSquare(pieces);
    const Bitboard t = Targets(s);
    if (t & enemyKing) return nullptr;
    e = TargetMoves(e, s, t & enemy, t & ~T.Pos.Occupied, takes, QuietBase, pst, flip);
  }
  return e;
}

// Capture generator: the captures of each piece in `pieces`.
template <Bitboard (*Targets)(int)>
inline MoveEntry* PieceCaptures(MoveEntry* e, Bitboard pieces, Bitboard enemyKing, Bitboard enemy, int takes) {
  while (pieces) {
    const int s = PopSquare(pieces);
    const Bitboard t = Targets(s);
    if (t & enemyKing) return nullptr;
    e = Captures(e, s, t & enemy, takes);
  }
  return e;
}

// King moves to `targets` (already without own pieces and the enemy king's neighbourhood).
inline MoveEntry* KingMoves(MoveEntry* e, int k, Bitboard targets, Bitboard enemyKing, Bitboard enemy, int base,
                            int flip) {
  if (targets & enemyKing) return nullptr;
  return TargetMoves(e, k, targets & enemy, targets & ~enemy, KingTakes, base, Pst(PstKing), flip);
}
