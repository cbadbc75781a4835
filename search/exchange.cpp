// The static exchange on one square: the captures that follow a move, played out on the
// occupancies alone (the rotated ones with them, so that the slider lookups see through every
// piece that has taken its turn), then put back.
#include <algorithm>

#include "movegen/movegen.h"
#include "search/selective.h"

namespace {

constexpr int KingValue = 20000;  // a king captures only when nothing can take it back
// By promotion piece: queen, knight, rook, bishop.
constexpr int PromotionValue[4] = {QueenValue, KnightValue, RookValue, BishopValue};

// A king's square holds 0 in Board; every other piece is worth its ordering value.
inline int ValueOn(int s) { return T.Pos.Board[s] ? OrderValue[T.Pos.Board[s]] : KingValue; }

// Takes the piece on s out of every occupancy.
inline void Lift(int s) {
  T.Pos.Occupied ^= SquareMask[s];
  T.Pos.OccupiedR90 ^= MaskR90[s];
  T.Pos.OccupiedA1H8 ^= MaskA1H8[s];
  T.Pos.OccupiedA8H1 ^= MaskA8H1[s];
}

// The bishops and queens of either side, and its rooks and queens, that attack t along a line
// through the occupancies as they stand.
inline Bitboard DiagonalAttackers(int t) {
  return BishopAttacksOf(t) & (WhiteBishops | BlackBishops | WhiteQueens | BlackQueens) & T.Pos.Occupied;
}
inline Bitboard StraightAttackers(int t) {
  return RookAttacksOf(t) & (WhiteRooks | BlackRooks | WhiteQueens | BlackQueens) & T.Pos.Occupied;
}

// Every piece of either side still on the board that attacks t.
Bitboard AttackersOf(int t) {
  const Bitboard target = SquareMask[t];
  const Bitboard pawns = ((((target >> 9) & ~FileA) | ((target >> 7) & ~FileH)) & WhitePawns) |
                         ((((target << 7) & ~FileA) | ((target << 9) & ~FileH)) & BlackPawns);
  const Bitboard knights = KnightAttacks[t] & (WhiteKnights | BlackKnights);
  const Bitboard kings = KingAttacks[t] & (SquareMask[WhiteKingSq] | SquareMask[BlackKingSq]);
  return ((pawns | knights | kings) & T.Pos.Occupied) | DiagonalAttackers(t) | StraightAttackers(t);
}

// The least valuable of `side`'s pieces among the attackers: its square and value; false when
// it has none. A side's codes are White's, plus one for Black; its king is what is left.
bool LeastValuableAttacker(Bitboard attackers, int side, int& square, int& value) {
  const Bitboard own = attackers & T.Pos.ColorBB[side];
  if (!own) return false;
  for (int code = WhitePawn + (side == White ? 0 : 1); code <= WhiteQueen + 1; code += 2)
    if (const Bitboard set = own & T.Pos.PieceBB[code]) {
      square = LowSquare(set);
      value = OrderValue[code];
      return true;
    }
  square = T.Pos.KingSq[side];
  value = KingValue;
  return true;
}

}  // namespace

int StaticExchange(Move move) {
  const int from = MoveFrom(move), to = MoveTo(move), side = int(T.SideToMove);
  const Bitboard saved[4] = {T.Pos.Occupied, T.Pos.OccupiedR90, T.Pos.OccupiedA1H8, T.Pos.OccupiedA8H1};
  // gain[d]: what the side making the d-th capture has won if the exchange stops after it.
  int gain[40];
  int d = 0;
  int onSquare = ValueOn(from);
  gain[0] = TypeOf(move) == EnPassant ? PawnValue : OrderValue[T.Pos.Board[to]];
  if (PromotionOf(move) >= 0) {
    onSquare = PromotionValue[PromotionOf(move)];
    gain[0] += onSquare - PawnValue;
  }
  Lift(from);
  if (TypeOf(move) == EnPassant) Lift(to + EpCaptureOffset[side]);
  int toMove = side ^ 1, square = 0, value = 0;
  Bitboard attackers = AttackersOf(to);
  while (d + 1 < int(std::size(gain)) && LeastValuableAttacker(attackers, toMove, square, value)) {
    d++;
    gain[d] = onSquare - gain[d - 1];
    // Neither side can gain by going on: the side to capture stops, or its opponent did before.
    if (std::max(-gain[d - 1], gain[d]) < 0) break;
    // The piece that captures uncovers the line behind it: a diagonal behind a pawn or a bishop,
    // a rank or file behind a rook, either behind a queen or the king, none behind a knight.
    const int code = T.Pos.Board[square];  // 0 for the king
    const bool queenOrKing = code == 0 || code == WhiteQueen || code == BlackQueen;
    Lift(square);
    attackers ^= SquareMask[square];
    if (queenOrKing || IsPawn(code) || code == WhiteBishop || code == BlackBishop) attackers |= DiagonalAttackers(to);
    if (queenOrKing || IsRook(code)) attackers |= StraightAttackers(to);
    onSquare = value;
    toMove ^= 1;
  }
  // Back from the last capture: each side takes the better of stopping and capturing.
  for (; d > 0; d--) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
  T.Pos.Occupied = saved[0];
  T.Pos.OccupiedR90 = saved[1];
  T.Pos.OccupiedA1H8 = saved[2];
  T.Pos.OccupiedA8H1 = saved[3];
  return gain[0];
}
