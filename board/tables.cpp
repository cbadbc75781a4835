// Precomputed tables: attack sets, masks, en-passant masks, piece values and the
// material-dependent piece-square tables.
#include <array>
#include <cstdlib>

#include "board/board.h"

Bitboard KingAttacks[68];
Bitboard KnightAttacks[64];
Bitboard RankAttacks[64][256];
Bitboard FileAttacks[64][256];
Bitboard DiagA1H8Attacks[64][256];
Bitboard DiagA8H1Attacks[64][256];
Bitboard QueenReach[64], RookReach[64], BishopReach[64];
Bitboard SquareMask[68];
Bitboard MaskR90[64], MaskA1H8[64], MaskA8H1[64];
Bitboard FileAbove[64], FileBelow[64];
Bitboard EpR90[48], EpA1H8[48], EpA8H1[48];

const uint8_t PieceValue[13] = {100, 1, 1, 3, 3, 3, 3, 5, 5, 9, 9, 150, 200};
const int8_t EpCaptureOffset[2] = {-8, 8};
const char PieceChars[] = ".PpNnBbRrQqKk";

// ---- Rotated layouts ----
// Each layout is a permutation of the squares in which the squares of one file or one diagonal
// are adjacent bits, so that a line's occupancy is a single byte.

namespace {

// Diagonal geometry: a square's a1-h8 diagonal (row + file constant) is listed from its
// lower-left end, its a8-h1 diagonal (file - row constant) from its upper-left end.
constexpr int DiagLength(int s, bool a1h8) {
  int row = s >> 3, file = s & 7;
  int offset = a1h8 ? row + file - 7 : file - row;
  return 8 - (offset < 0 ? -offset : offset);
}
constexpr int DiagIndex(int s, bool a1h8) {
  int row = s >> 3, file = s & 7;
  if (a1h8) return row + file > 7 ? 7 - row : file;
  return row < file ? row : file;
}
// The k-th square of s's diagonal.
constexpr int DiagSquare(int s, bool a1h8, int k) {
  int row = s >> 3, file = s & 7, i = DiagIndex(s, a1h8);
  return a1h8 ? (row + i - k) * 8 + file - i + k : (row - i + k) * 8 + file - i + k;
}

using Layout = std::array<uint8_t, 64>;

constexpr Layout MakeR90() {
  Layout p{};
  for (int s = 0; s < 64; s++) p[s] = uint8_t((7 - (s & 7)) * 8 + (s >> 3));
  return p;
}

// Diagonals with row + file = 0..14 laid end to end, each from its lower-left end.
constexpr Layout MakeA1H8() {
  Layout p{};
  int pos = 0;
  for (int d = 0; d <= 14; d++)
    for (int file = d > 7 ? d - 7 : 0; file <= (d < 7 ? d : 7); file++) p[(d - file) * 8 + file] = uint8_t(pos++);
  return p;
}

// Diagonals with file - row = 7..-7 laid end to end, each from its upper-left end.
constexpr Layout MakeA8H1() {
  Layout p{};
  int pos = 0;
  for (int c = 7; c >= -7; c--)
    for (int row = c > 0 ? 0 : -c; row <= (c > 0 ? 7 - c : 7); row++) p[row * 8 + row + c] = uint8_t(pos++);
  return p;
}

constexpr Layout PositionR90 = MakeR90();
constexpr Layout PositionA1H8 = MakeA1H8();
constexpr Layout PositionA8H1 = MakeA8H1();

// Shift that brings a square's diagonal to the low bits: 64 - first position - length.
constexpr std::array<uint8_t, 64> MakeShift(const Layout& position, bool a1h8) {
  std::array<uint8_t, 64> shift{};
  for (int s = 0; s < 64; s++) shift[s] = uint8_t(64 - position[DiagSquare(s, a1h8, 0)] - DiagLength(s, a1h8));
  return shift;
}
constexpr std::array<uint8_t, 64> MakeLenMask(bool a1h8) {
  std::array<uint8_t, 64> mask{};
  for (int s = 0; s < 64; s++) mask[s] = uint8_t((1u << DiagLength(s, a1h8)) - 1);
  return mask;
}

Bitboard Rotate(Bitboard b, const Layout& position) {
  Bitboard r = 0;
  for (int s = 0; s < 64; s++)
    if (b & (0x8000000000000000ull >> s)) r |= 0x8000000000000000ull >> position[s];
  return r;
}

}  // namespace

extern constexpr std::array<uint8_t, 64> ShiftA1H8 = MakeShift(PositionA1H8, true);
extern constexpr std::array<uint8_t, 64> ShiftA8H1 = MakeShift(PositionA8H1, false);
extern constexpr std::array<uint8_t, 64> LenMaskA1H8 = MakeLenMask(true);
extern constexpr std::array<uint8_t, 64> LenMaskA8H1 = MakeLenMask(false);

static_assert(ShiftA1H8[0] == 63 && ShiftA1H8[7] == 28 && ShiftA1H8[63] == 0);
static_assert(ShiftA8H1[7] == 63 && ShiftA8H1[0] == 28);
static_assert(LenMaskA1H8[0] == 1 && LenMaskA1H8[7] == 255 && LenMaskA1H8[57] == 127);

Bitboard RotateR90(Bitboard b) { return Rotate(b, PositionR90); }
Bitboard RotateA1H8(Bitboard b) { return Rotate(b, PositionA1H8); }
Bitboard RotateA8H1(Bitboard b) { return Rotate(b, PositionA8H1); }

// ---- Piece-square tables, rank 8 first, files a to h, from White's side ----

namespace {

using Table = int16_t[64];
using KingTable = int16_t[68];

// King tables carry four extra entries: a king on a castling pseudo-square is valued at its
// destination.
constexpr void FillPseudoSquares(int16_t* t) {
  for (const CastlingRule& c : CastlingRules) t[c.pseudoSquare] = t[c.kingTo];
}

struct KingTableData {
  int16_t v[68];
};

constexpr KingTableData MakeKingTable(const int16_t (&half)[32]) {
  // The king tables are symmetric top to bottom: ranks 8..5 are given, 4..1 mirror them.
  KingTableData k{};
  for (int s = 0; s < 32; s++) {
    k.v[s] = half[s];
    k.v[(7 - (s >> 3)) * 8 + (s & 7)] = half[s];
  }
  FillPseudoSquares(k.v);
  return k;
}

// K3 and K4 grow toward the centre: d = distance from the nearest edges, row plus file.
constexpr KingTableData MakeCentreKingTable(int scale) {
  KingTableData k{};
  for (int s = 0; s < 64; s++) {
    int row = s >> 3, file = s & 7;
    int d = (row < 7 - row ? row : 7 - row) + (file < 7 - file ? file : 7 - file);
    k.v[s] = int16_t(scale * d - 4 * scale);
  }
  FillPseudoSquares(k.v);
  return k;
}

constexpr int16_t K1Half[32] = {
    8,   12,  -4,  -6,  -6,  -4,  12,  8,    //
    -6,  -10, -20, -25, -25, -20, -10, -6,   //
    -12, -18, -25, -30, -30, -25, -18, -12,  //
    -15, -25, -30, -45, -45, -30, -25, -15,
};
constexpr int16_t K2Half[32] = {
    4,  6,   -2,  -3,  -3,  -2,  6,   4,   //
    -3, -5,  -10, -15, -15, -10, -5,  -3,  //
    -5, -9,  -12, -18, -18, -12, -9,  -5,  //
    -8, -12, -18, -25, -25, -18, -12, -8,
};
constexpr KingTableData K1 = MakeKingTable(K1Half);
constexpr KingTableData K2 = MakeKingTable(K2Half);
constexpr KingTableData K3 = MakeCentreKingTable(2);
constexpr KingTableData K4 = MakeCentreKingTable(4);

constexpr Table P1 = {
    99, 99, 99, 99, 99, 99, 99, 99,  //
    8,  11, 13, 20, 20, 13, 11, 8,   //
    4,  5,  8,  16, 16, 8,  5,  4,   //
    1,  1,  4,  16, 16, 4,  1,  1,   //
    0,  0,  3,  12, 12, 3,  0,  0,   //
    0,  -1, 1,  2,  2,  -1, -1, 0,   //
    0,  0,  0,  -9, -9, 0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,  0,
};
constexpr Table P2 = {
    99, 99, 99, 99, 99, 99, 99, 99,  //
    19, 24, 28, 33, 33, 28, 24, 19,  //
    9,  10, 14, 20, 20, 14, 10, 9,   //
    3,  6,  10, 16, 16, 10, 6,  3,   //
    1,  4,  6,  14, 14, 6,  4,  1,   //
    0,  1,  0,  4,  4,  0,  1,  0,   //
    0,  0,  0,  -9, -9, 0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,  0,
};
constexpr Table P3 = {
    99, 99, 99, 99, 99, 99, 99, 99,  //
    32, 34, 37, 39, 39, 37, 34, 32,  //
    20, 22, 25, 30, 30, 25, 22, 20,  //
    12, 15, 21, 24, 24, 21, 15, 12,  //
    6,  8,  17, 20, 20, 17, 8,  6,   //
    2,  3,  1,  4,  4,  1,  3,  2,   //
    0,  0,  0,  -9, -9, 0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,  0,
};
constexpr Table P4 = {
    99, 99, 99, 99, 99, 99, 99, 99,  //
    42, 46, 50, 54, 54, 50, 46, 42,  //
    30, 34, 38, 42, 42, 38, 34, 30,  //
    18, 20, 24, 26, 26, 24, 20, 18,  //
    7,  9,  12, 15, 15, 12, 9,  7,   //
    1,  3,  1,  4,  4,  1,  3,  1,   //
    0,  0,  0,  -9, -9, 0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,  0,
};
constexpr Table N1 = {
    -14, -11, -6,  -4,  -4,  -6,  -11, -14,  //
    -9,  -5,  0,   1,   1,   0,   -5,  -9,   //
    -4,  3,   8,   9,   9,   8,   3,   -4,   //
    -5,  5,   9,   13,  13,  9,   5,   -5,   //
    -6,  2,   9,   12,  12,  9,   2,   -6,   //
    -4,  1,   10,  9,   9,   10,  1,   -4,   //
    -10, -6,  -1,  2,   2,   -1,  -6,  -10,  //
    -20, -18, -12, -10, -10, -12, -18, -20,
};
constexpr Table N2 = {
    -14, -11, -6, -4, -4, -6, -11, -14,  //
    -9,  -5,  0,  1,  1,  0,  -5,  -9,   //
    -4,  3,   8,  9,  9,  8,  3,   -4,   //
    -5,  5,   9,  13, 13, 9,  5,   -5,   //
    -6,  2,   9,  12, 12, 9,  2,   -6,   //
    -7,  0,   7,  9,  9,  7,  0,   -7,   //
    -10, -6,  -1, 2,  2,  -1, -6,  -10,  //
    -15, -12, -8, -6, -6, -8, -12, -15,
};
constexpr Table B1 = {
    0,   5,   5,   5,  5,  5,   5,   0,    //
    0,   2,   2,   2,  2,  2,   2,   0,    //
    2,   4,   7,   7,  7,  7,   4,   2,    //
    2,   6,   7,   8,  8,  7,   6,   2,    //
    0,   3,   8,   8,  8,  8,   3,   0,    //
    1,   3,   5,   4,  4,  5,   3,   1,    //
    2,   10,  3,   3,  3,  3,   10,  2,    //
    -15, -13, -14, -9, -9, -14, -13, -15,
};
constexpr Table B2 = {
    -2, 4,  5,  5,  5,  5,  4,  -2,  //
    0,  2,  2,  2,  2,  2,  2,  0,   //
    2,  4,  7,  7,  7,  7,  4,  2,   //
    2,  5,  7,  8,  8,  7,  5,  2,   //
    1,  3,  5,  8,  8,  5,  3,  1,   //
    1,  3,  5,  5,  5,  5,  3,  1,   //
    2,  5,  3,  3,  3,  3,  5,  2,   //
    -5, -4, -4, -2, -2, -4, -4, -5,
};
constexpr Table R1 = {
    2,   4,  5, 6, 6, 5, 4,  2,    //
    7,   9,  11, 12, 12, 11, 9, 7, //
    -1,  0,  4, 5, 5, 4, 0,  -1,   //
    -3,  -2, 3, 4, 4, 3, -2, -3,   //
    -4,  -3, 2, 3, 3, 2, -3, -4,   //
    -4,  -3, 2, 3, 3, 2, -3, -4,   //
    -6,  -2, 2, 3, 3, 2, -2, -6,   //
    -10, -9, 0, 1, 1, 0, -9, -10,
};
constexpr Table R2 = {
    2,  4,  5, 6, 6, 5, 4,  2,    //
    7,  9,  11, 12, 12, 11, 9, 7, //
    -1, 0,  4, 5, 5, 4, 0,  -1,   //
    -3, -2, 3, 4, 4, 3, -2, -3,   //
    -4, -3, 2, 3, 3, 2, -3, -4,   //
    -4, -3, 2, 3, 3, 2, -3, -4,   //
    -6, -2, 2, 3, 3, 2, -2, -6,   //
    -8, -6, 0, 1, 1, 0, -6, -8,
};
constexpr Table Q1 = {
    -1, 0,  1, 2, 2, 1, 0,  -1,  //
    2,  4,  3, 3, 3, 3, 4,  2,   //
    1,  2,  2, 2, 2, 2, 2,  1,   //
    0,  1,  1, 1, 1, 1, 1,  0,   //
    0,  1,  1, 1, 1, 1, 1,  0,   //
    -1, 2,  1, 1, 1, 1, 2,  -1,  //
    -2, -2, 0, 3, 3, 0, -2, -2,  //
    -4, -3, 0, 9, 9, 0, -3, -4,
};
constexpr Table Q2 = {
    -1, 2,  3, 4, 4, 3, 2,  -1,  //
    6,  7,  8, 9, 9, 8, 7,  6,   //
    3,  4,  5, 6, 6, 5, 4,  3,   //
    1,  2,  4, 7, 7, 4, 2,  1,   //
    0,  1,  3, 5, 5, 3, 1,  0,   //
    -1, 0,  1, 3, 3, 1, 0,  -1,  //
    -2, -2, 0, 0, 0, 0, -2, -2,  //
    -4, -3, 0, 1, 1, 0, -3, -4,
};

// One row per material band, highest material first; a kind's tables by band.
struct Band {
  int lowest;  // smallest Material of the band
  const int16_t* tables[6];
};
constexpr Band Bands[] = {
    {OpeningMaterial, {K1.v, P1, N1, B1, R1, Q1}},
    {63, {K2.v, P2, N2, B2, R2, Q2}},
    {47, {K2.v, P3, N2, B2, R2, Q2}},
    {15, {K3.v, P3, N2, B2, R2, Q2}},
    {0, {K4.v, P4, N2, B2, R2, Q2}},
};

// The piece kinds summed in PlacementSum have one table for every band below the first.
constexpr bool OneTableBelowOpening() {
  for (int kind = PstKnight; kind <= PstQueen; kind++)
    for (const Band& band : Bands)
      if (band.lowest < OpeningMaterial && band.tables[kind] != Bands[1].tables[kind]) return false;
  return true;
}
static_assert(OneTableBelowOpening());

}  // namespace

const int16_t* PstByMaterial[6][256];
PlacementSums PiecePlacement[13][64];

namespace {

// Walks from `pos` along a line of `length` squares whose occupancy is `b`, bit (top >> k) standing
// for square k of the line; returns the reached squares as such a byte. The first occupied square
// in each direction is included.
unsigned SlideByte(int pos, int length, unsigned b, unsigned top) {
  unsigned reached = 0;
  for (int k = pos + 1; k < length; k++) {
    reached |= top >> k;
    if (b & (top >> k)) break;
  }
  for (int k = pos - 1; k >= 0; k--) {
    reached |= top >> k;
    if (b & (top >> k)) break;
  }
  return reached;
}

void InitStepAttacks() {
  for (int s = 0; s < 64; s++) {
    int row = s >> 3, file = s & 7;
    KingAttacks[s] = KnightAttacks[s] = 0;
    for (int dr = -2; dr <= 2; dr++)
      for (int df = -2; df <= 2; df++) {
        int r = row + dr, f = file + df;
        if (r < 0 || r > 7 || f < 0 || f > 7 || (dr == 0 && df == 0)) continue;
        Bitboard bit = 0x8000000000000000ull >> (r * 8 + f);
        if (std::abs(dr) <= 1 && std::abs(df) <= 1) KingAttacks[s] |= bit;
        if (std::abs(dr * df) == 2) KnightAttacks[s] |= bit;
      }
  }
  for (const CastlingRule& c : CastlingRules) KingAttacks[c.pseudoSquare] = KingAttacks[c.kingTo];
}

void InitSlideAttacks() {
  for (int s = 0; s < 64; s++) {
    int row = s >> 3, file = s & 7;
    for (unsigned b = 0; b < 256; b++) {
      unsigned rank = SlideByte(file, 8, b | (0x80u >> file), 0x80);
      RankAttacks[s][b] = Bitboard(rank) << (8 * (7 - row));
      unsigned rows = SlideByte(row, 8, b | (0x80u >> row), 0x80);
      FileAttacks[s][b] = 0;
      for (int k = 0; k < 8; k++)
        if (rows & (0x80u >> k)) FileAttacks[s][b] |= 0x8000000000000000ull >> (k * 8 + file);
    }
    // Diagonal bytes: the first square of the line is bit L - 1, the last bit 0.
    int lenA = DiagLength(s, true), lenB = DiagLength(s, false);
    unsigned topA = 1u << (lenA - 1), topB = 1u << (lenB - 1);
    int posA = DiagIndex(s, true), posB = DiagIndex(s, false);
    for (unsigned b = 0; b <= LenMaskA1H8[s]; b++) {
      unsigned reached = SlideByte(posA, lenA, b | (topA >> posA), topA);
      DiagA1H8Attacks[s][b] = 0;
      for (int k = 0; k < lenA; k++)
        if (reached & (topA >> k)) DiagA1H8Attacks[s][b] |= 0x8000000000000000ull >> DiagSquare(s, true, k);
    }
    for (unsigned b = 0; b <= LenMaskA8H1[s]; b++) {
      unsigned reached = SlideByte(posB, lenB, b | (topB >> posB), topB);
      DiagA8H1Attacks[s][b] = 0;
      for (int k = 0; k < lenB; k++)
        if (reached & (topB >> k)) DiagA8H1Attacks[s][b] |= 0x8000000000000000ull >> DiagSquare(s, false, k);
    }
  }
}

void InitMasks() {
  for (int s = 0; s < 64; s++) SquareMask[s] = 0x8000000000000000ull >> s;
  for (const CastlingRule& c : CastlingRules)
    SquareMask[c.pseudoSquare] = SquareMask[c.kingFrom] | SquareMask[c.rookTo] | SquareMask[c.kingTo];
  for (int s = 0; s < 64; s++) {
    MaskR90[s] = RotateR90(SquareMask[s]);
    MaskA1H8[s] = RotateA1H8(SquareMask[s]);
    MaskA8H1[s] = RotateA8H1(SquareMask[s]);
    int row = s >> 3, file = s & 7;
    Bitboard fileMask = 0x8080808080808080ull >> file;
    // Rows in front of s: shifting left by 8 * (8 - row) keeps rows 0..row-1; right by
    // 8 * (row + 1) keeps rows row+1..7. A shift by 64 gives the empty set.
    int up = 8 * (8 - row), down = 8 * (row + 1);
    FileAbove[s] = up < 64 ? fileMask << up : 0;
    FileBelow[s] = down < 64 ? fileMask >> down : 0;
    Bitboard self = SquareMask[s];
    RookReach[s] = RankAttacks[s][(self >> (8 * (7 - row))) & 0xFF] |
                   FileAttacks[s][(MaskR90[s] >> (8 * file)) & 0xFF];
    BishopReach[s] = DiagA1H8Attacks[s][(MaskA1H8[s] >> ShiftA1H8[s]) & LenMaskA1H8[s]] |
                     DiagA8H1Attacks[s][(MaskA8H1[s] >> ShiftA8H1[s]) & LenMaskA8H1[s]];
    QueenReach[s] = RookReach[s] | BishopReach[s];
  }
}

// An en-passant capture changes the target square and the taken pawn's square at once.
void InitEpMasks() {
  for (int k = 0; k < 8; k++) {
    EpR90[16 + k] = MaskR90[16 + k] | MaskR90[24 + k];
    EpR90[40 + k] = MaskR90[40 + k] | MaskR90[32 + k];
    EpA1H8[16 + k] = MaskA1H8[16 + k] | MaskA1H8[24 + k];
    EpA1H8[40 + k] = MaskA1H8[40 + k] | MaskA1H8[32 + k];
    EpA8H1[16 + k] = MaskA8H1[16 + k] | MaskA8H1[24 + k];
    EpA8H1[40 + k] = MaskA8H1[40 + k] | MaskA8H1[32 + k];
  }
}

// Material above 127 (many promotions) uses the tables of the highest band.
void InitPstByMaterial() {
  for (int m = 0; m < 256; m++) {
    const Band* band = Bands;
    while (m < band->lowest) band++;
    for (int kind = 0; kind < 6; kind++) PstByMaterial[kind][m] = band->tables[kind];
  }
}

// Codes 3..10 are White's and Black's knights, bishops, rooks and queens, kind (code - 1) / 2 + 1.
void InitPiecePlacement() {
  constexpr int values[] = {0, 0, KnightValue, BishopValue, RookValue, QueenValue};
  for (int code = 3; code <= 10; code++) {
    const int kind = (code - 1) / 2 + 1, sign = code & 1 ? 1 : -1, flip = code & 1 ? 0 : 63;
    const int16_t *opening = Bands[0].tables[kind], *later = Bands[1].tables[kind];
    for (int s = 0; s < 64; s++)
      PiecePlacement[code][s] = {sign * (values[kind] + opening[s ^ flip]), sign * (values[kind] + later[s ^ flip])};
  }
}

}  // namespace

void InitTables() {
  InitStepAttacks();
  InitSlideAttacks();
  InitMasks();
  InitEpMasks();
  InitPstByMaterial();
  InitPiecePlacement();
}
