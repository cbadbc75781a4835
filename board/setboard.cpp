// FEN set-up. The text is parsed and checked into a local record first and committed only when
// it is a position the engine can play, so a refused text leaves the game as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "board/board.h"

namespace {

struct Setup {
  PieceCode board[64];
  int kingSq[2];
  int kingCount[2];
  uint32_t side;
  uint16_t castling;
  uint8_t ep;
  uint16_t clock;  // the halfmove clock: reversible moves since the last capture or pawn move
};

const char* SkipSpaces(const char* p) {
  while (*p == ' ') p++;
  return p;
}

int CodeOfLetter(char c) {
  const char* at = std::strchr(PieceChars + 1, c);
  return c && at ? int(at - PieceChars) : -1;
}

// Placement: pieces from a8 on; '/' is skipped, digits skip squares. False on any other character
// or when the text ends before 64 squares are counted.
bool ParsePlacement(const char*& p, Setup& s) {
  for (int square = 0; square < 64; p++) {
    char c = *p;
    int code = CodeOfLetter(c);
    if (c == '/') continue;
    if (c >= '1' && c <= '8') {
      square += c - '0';
    } else if (code == WhiteKing || code == BlackKing) {
      int side = code == WhiteKing ? White : Black;
      s.kingSq[side] = square++;
      s.kingCount[side]++;
    } else if (code >= 1 && code <= 10) {
      s.board[square++] = PieceCode(code);
    } else {
      return false;
    }
  }
  return true;
}

// Castling letters count only with that king and rook on their home squares.
void ParseCastling(const char*& p, Setup& s) {
  for (int n = 0; n < 4; n++, p++) {
    const CastlingRule* r = CastlingRules;
    while (r < std::end(CastlingRules) && r->letter != *p) r++;
    if (r == std::end(CastlingRules)) {
      if (*p) p++;
      return;
    }
    if (s.kingCount[r->side] == 1 && s.kingSq[r->side] == r->kingFrom && s.board[r->rookFrom] == r->rook)
      s.castling |= r->right;
  }
}

// The en-passant square counts only when the pawn that has just stepped twice stands beyond it
// and its start square is empty.
void ParseEnPassant(const char* p, Setup& s) {
  if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8') return;
  int t = SquareAt(p[0], p[1]);
  bool whiteToMove = s.side == White;
  int pawnSq = whiteToMove ? t + 8 : t - 8, startSq = whiteToMove ? t - 8 : t + 8;
  bool rightRank = whiteToMove ? (t >= 16 && t < 24) : (t >= 40 && t < 48);
  if (rightRank && !s.board[t] && s.board[pawnSq] == (whiteToMove ? BlackPawn : WhitePawn) && !s.board[startSq] &&
      s.kingSq[0] != t && s.kingSq[1] != t && s.kingSq[0] != startSq && s.kingSq[1] != startSq)
    s.ep = uint8_t(t);
}

// The rest of the field that p is in.
const char* SkipField(const char* p) {
  while (*p && *p != ' ') p++;
  return p;
}

// The halfmove clock: digits only, else 0. The counter rises by one per ply from here on, at most
// by the room the game history has, so the clock is capped where that cannot overflow it; any clock
// above 100 means a drawn game anyway.
constexpr int MaxClock = UINT16_MAX - (MaxGamePositions + MaxSearchPlies);
void ParseClock(const char* p, Setup& s) {
  int clock = 0;
  for (; *p >= '0' && *p <= '9'; p++) clock = std::min(10 * clock + (*p - '0'), MaxClock);
  if (*p == 0 || *p == ' ') s.clock = uint16_t(clock);
}

// Refuses what no game reaches and the engine cannot handle: a side without exactly one king, a
// pawn on the first or last rank, more pieces than eight pawns could have promoted to.
bool Playable(const Setup& s) {
  if (s.kingCount[0] != 1 || s.kingCount[1] != 1) return false;
  int count[11] = {};
  for (int sq = 0; sq < 64; sq++) count[s.board[sq]]++;
  for (int sq = 0; sq < 8; sq++)
    if (s.board[sq] == 1 || s.board[sq] == 2 || s.board[56 + sq] == 1 || s.board[56 + sq] == 2) return false;
  for (int side = 0; side < 2; side++) {
    auto extra = [&](int code, int start) { return count[code] > start ? count[code] - start : 0; };
    int white = side;  // code of a piece of this side = black code - 1 + white
    int pawns = count[2 - white];
    int promoted = extra(4 - white, 2) + extra(6 - white, 2) + extra(8 - white, 2) + extra(10 - white, 1);
    if (pawns + promoted > 8) return false;
  }
  return true;
}

bool Parse(const char* text, Setup& s) {
  std::memset(&s, 0, sizeof s);
  const char* p = SkipSpaces(text);
  if (!ParsePlacement(p, s)) return false;
  p = SkipSpaces(p);
  if (*p == 'w' || *p == 'W')
    s.side = White;
  else if (*p == 'b' || *p == 'B')
    s.side = Black;
  else
    return false;
  p = SkipSpaces(p + 1);
  ParseCastling(p, s);
  p = SkipSpaces(p);
  ParseEnPassant(p, s);
  ParseClock(SkipSpaces(SkipField(p)), s);
  return Playable(s);
}

// Writes the parsed position into the global position, with its key, material and derived boards.
void Place(const Setup& s) {
  T.Pos.Occupied = T.Pos.OccupiedR90 = T.Pos.OccupiedA1H8 = T.Pos.OccupiedA8H1 = 0;
  for (Bitboard& b : T.Pos.PieceBB) b = 0;
  for (Bitboard& b : T.Pos.ColorBB) b = 0;
  T.Pos.HashKey = 0;
  T.Pos.PlacementSum = {};
  T.Pos.Material = 0;
  std::memcpy(T.Pos.Board, s.board, 64);
  for (int sq = 0; sq < 64; sq++)
    if (int code = T.Pos.Board[sq]) {
      T.Pos.PieceBB[code] |= SquareMask[sq];
      T.Pos.HashKey ^= ZobristKeys[code][sq];
      T.Pos.PlacementSum += PiecePlacement[code][sq];
      T.Pos.Material += PieceValue[code];
    }
  WhiteKingSq = uint8_t(s.kingSq[1]);
  BlackKingSq = uint8_t(s.kingSq[0]);
  T.Pos.HashKey ^= ZobristKeys[KingCode(White)][WhiteKingSq] ^ ZobristKeys[KingCode(Black)][BlackKingSq];
  T.SideToMove = s.side;
  T.Pos.Castling = s.castling;
  T.Pos.EpSquare = s.ep;
  if (T.Pos.EpSquare) T.Pos.HashKey ^= ZobristKeys[0][T.Pos.EpSquare];
  BlackPieces = SquareMask[BlackKingSq] | BlackQueens | BlackPawns | BlackRooks | BlackBishops | BlackKnights;
  WhitePieces = SquareMask[WhiteKingSq] | WhitePawns | WhiteQueens | WhiteRooks | WhiteBishops | WhiteKnights;
  T.Pos.Occupied = WhitePieces | BlackPieces;
  T.Pos.OccupiedR90 = RotateR90(T.Pos.Occupied);
  T.Pos.OccupiedA1H8 = RotateA1H8(T.Pos.Occupied);
  T.Pos.OccupiedA8H1 = RotateA8H1(T.Pos.Occupied);
}

}  // namespace

bool SetUpPosition(const char* text) {
  Setup s;
  if (!Parse(text, s)) return false;
  Position saved = T.Pos;
  uint32_t savedSide = T.SideToMove;
  Place(s);
  // The side to move must not be able to capture the enemy king.
  if (SideAttacks[T.SideToMove](T.Pos.KingSq[T.SideToMove ^ 1])) {
    T.Pos = saved;
    T.SideToMove = savedSide;
    return false;
  }
  StartGame(s.clock);
  return true;
}
