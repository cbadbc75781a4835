// Check detection: whether the move just made gives check, looking only at the moved piece and at
// the lines through the enemy king that the move can have opened.
//
// Deliberately not looked for, to keep the test cheap: a discovered check after castling, a
// bishop move uncovering a diagonal, a rook move uncovering a rank or file, any discovered check
// by a queen move that is not a promotion, and the second line of a queen promotion that already
// checks directly.
#include "movegen/movegen.h"

// The lines to test for a discovered check.
enum Lines { StraightLines = 1, DiagonalLines = 2, BothLines = 3 };

static void SetSingleCheck(CheckInfo* info, int sq, Bitboard ray, int kind) {
  info->checkers = SquareMask[sq];
  info->ray = ray;
  info->checkerSq = int8_t(sq);
  info->kind = uint8_t(kind);
}

// Adds the discovered checkers x along lines of `kind`: a double check if the moved piece checks.
static int Found(CheckInfo* info, Bitboard x, int kind) {
  if (info->checkerSq >= 0) {
    info->checkers |= x;
    info->ray = 0;
    info->checkerSq = DoubleCheckSq;
    info->kind = uint8_t(info->kind + kind);
  } else {
    const int sq = LowSquare(x);
    SetSingleCheck(info, sq, kind == StraightCheck ? RookAttacksOf(sq) : BishopAttacksOf(sq), kind);
  }
  return info->kind;
}

// The mover's sliders, other than a direct checker, that reach the king on k along the given
// lines; straight lines first. Mover's codes: pawn 2 - mover, knight 4 - mover, and so on.
static int Discovered(CheckInfo* info, int k, int mover, int lines) {
  const Bitboard queens = T.Pos.PieceBB[10 - mover] & ~info->checkers;
  if (lines & StraightLines) {
    Bitboard s = (T.Pos.PieceBB[8 - mover] | queens) & ~info->checkers & RookReach[k];
    if (s && (s &= RookAttacksOf(k))) return Found(info, s, StraightCheck);
  }
  if (lines & DiagonalLines) {
    Bitboard d = (T.Pos.PieceBB[6 - mover] | queens) & ~info->checkers & BishopReach[k];
    if (d && (d &= BishopAttacksOf(k))) return Found(info, d, DiagonalCheck);
  }
  return info->kind;
}

// A pawn of the mover on `to` attacks k: k is beside the square straight ahead of it.
static bool PawnChecks(int to, int k, int mover) {
  const int ahead = mover == White ? to - 8 : to + 8;
  return (k >> 3) == (ahead >> 3) && (k - ahead == 1 || k - ahead == -1);
}

// A slider's direct check from `to` along the lines of `attacksOf`; false when it gives none.
static bool SliderCheck(CheckInfo* info, int to, Bitboard reach, Bitboard (*attacksOf)(int), int kind, Bitboard king) {
  if (!(reach & king)) return false;
  const Bitboard attacks = attacksOf(to);
  if (!(attacks & king)) return false;
  SetSingleCheck(info, to, attacks, kind);
  return true;
}

// Castling checks only through the castled rook, on its destination.
static int CastlingCheck(CheckInfo* info, int type, int k) {
  const int r = CastlingRules[type - BlackCastleShort].rookTo;
  SliderCheck(info, r, RookReach[r], RookAttacksOf, StraightCheck, SquareMask[k]);
  return info->kind;
}

// Without a last move (the word 0 right after a set-up) every pawn, knight and line is examined.
static int SetUpCheck(CheckInfo* info, int k, int mover) {
  for (Bitboard p = T.Pos.PieceBB[2 - mover] | T.Pos.PieceBB[4 - mover]; p;) {
    const int s = PopSquare(p);
    const bool pawn = IsPawn(T.Pos.Board[s]);
    if (pawn ? PawnChecks(s, k, mover) : (KnightAttacks[s] & SquareMask[k]) != 0) {
      SetSingleCheck(info, s, 0, pawn ? PawnCheck : KnightCheck);
      break;
    }
  }
  return Discovered(info, k, mover, BothLines);
}

int DetectCheck(CheckInfo* info, Move move) {
  *info = CheckInfo{0, 0, -1, NoCheck};
  const int k = T.Pos.KingSq[T.SideToMove], mover = T.SideToMove ^ 1, type = TypeOf(move), to = MoveTo(move);
  if (move == 0) return SetUpCheck(info, k, mover);
  if (type >= BlackCastleShort) return CastlingCheck(info, type, k);
  const Bitboard king = SquareMask[k];
  const bool promoted = type >= PromoQueen;
  int lines = BothLines;
  switch (T.Pos.Board[to]) {
    case 1:
    case 2:
      if (PawnChecks(to, k, mover)) SetSingleCheck(info, to, 0, PawnCheck);
      break;
    case 3:
    case 4:
      if (KnightAttacks[to] & king) SetSingleCheck(info, to, 0, KnightCheck);
      break;
    case 5:
    case 6:
      SliderCheck(info, to, BishopReach[to], BishopAttacksOf, DiagonalCheck, king);
      lines = StraightLines;
      break;
    case 7:
    case 8:
      SliderCheck(info, to, RookReach[to], RookAttacksOf, StraightCheck, king);
      if (!promoted) lines = DiagonalLines;
      break;
    case 9:
    case 10:
      if ((QueenReach[to] & king) && (SliderCheck(info, to, RookReach[to], RookAttacksOf, StraightCheck, king) ||
                                      SliderCheck(info, to, BishopReach[to], BishopAttacksOf, DiagonalCheck, king)))
        return info->kind;
      if (!promoted) return NoCheck;
      break;
  }
  // Before the move no line of the mover reached the king, or the mover could have taken it; so
  // only a line through the square the piece left (or the pawn taken en passant) can have opened.
  if (type != EnPassant && !(QueenReach[k] & SquareMask[MoveFrom(move)])) return info->kind;
  return Discovered(info, k, mover, lines);
}
