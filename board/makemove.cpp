// Making and unmaking moves. Everything is updated incrementally: bitboards and rotated boards by
// exclusive-or with square masks, the key by exclusive-or with Zobrist keys. UnmakeMove restores
// from the words the caller and MakeMove saved in the ply record.
#include <cassert>

#include "board/board.h"

namespace {

inline void ToggleRotations(int s) {
  OccupiedR90 ^= MaskR90[s];
  OccupiedA1H8 ^= MaskA1H8[s];
  OccupiedA8H1 ^= MaskA8H1[s];
}

// Removes a castling right and its key; nothing happens while its owner is in transit.
inline void LoseRight(uint16_t right, uint16_t transit, int keySquare) {
  if ((Castling & right) && !(Castling & transit)) {
    Castling &= uint16_t(~right);
    HashKey ^= ZobristKeys[0][keySquare];
  }
}

// The castling of each side whose rook starts on each square, -1 for none.
constexpr auto CornerCastling = [] {
  std::array<std::array<int8_t, 64>, 2> corner{};
  for (auto& side : corner) side.fill(-1);
  for (int i = 0; i < 4; i++) corner[CastlingRules[i].side][CastlingRules[i].rookFrom] = int8_t(i);
  return corner;
}();

// The right tied to a corner of `owner`: lost when its rook leaves or is captured there.
inline void LoseCornerRight(int square, int owner) {
  if (const int i = CornerCastling[owner][square]; i >= 0) {
    const CastlingRule& c = CastlingRules[i];
    LoseRight(c.right, c.transit, c.kingTo);
  }
}

inline void LoseBothRights(int side) {
  for (int i : SideCastlings[side]) {
    const CastlingRule& c = CastlingRules[i];
    LoseRight(c.right, c.transit, c.kingTo);
  }
}

// Takes the enemy piece off `to` for a capture or capture-promotion.
inline void RemoveCaptured(PlyRecord* r, int to, int opponent) {
  r->captured = Board[to];
  LoseCornerRight(to, opponent);
  PieceBB[r->captured] ^= SquareMask[to];
  ColorBB[opponent] ^= SquareMask[to];
  HashKey ^= ZobristKeys[r->captured][to];
  PlacementSum -= PiecePlacement[r->captured][to];
}

// Moves the piece on `from` to the empty (or just emptied) square `to`: quiet moves and captures.
// Returns true for a pawn move, which resets the fifty-move counter.
[[gnu::always_inline]] inline bool MovePiece(PlyRecord* r, int from, int to, int mover) {
  ToggleRotations(from);
  int code = Board[from];
  Bitboard ft = SquareMask[from] | SquareMask[to];
  if (code == 0) {
    const int king = KingCode(mover);
    KingSq[mover] = uint8_t(to);
    Board[to] = 0;  // a captured piece's code leaves with it
    HashKey ^= ZobristKeys[king][from] ^ ZobristKeys[king][to];
    LoseBothRights(mover);
  } else {
    r->savedPieceBB = PieceBB[code];
    PieceBB[code] ^= ft;
    Board[to] = PieceCode(code);
    HashKey ^= ZobristKeys[code][from] ^ ZobristKeys[code][to];
    PlacementSum += PiecePlacement[code][to] - PiecePlacement[code][from];
    if (IsPawn(code) && (from - to == 16 || to - from == 16)) {
      EpSquare = uint8_t((from + to) / 2);
      HashKey ^= ZobristKeys[0][EpSquare];
    }
    if (IsRook(code)) LoseCornerRight(from, mover);
  }
  Board[from] = 0;
  ColorBB[mover] ^= ft;
  Occupied = WhitePieces | BlackPieces;
  return IsPawn(code);
}

inline void MakeEnPassant(PlyRecord* r, int from, int to, int mover) {
  int pawn = Board[from];
  int cap = to + EpCaptureOffset[mover];
  r->savedPieceBB = PieceBB[pawn];
  r->captured = Board[cap];
  Board[to] = PieceCode(pawn);
  Board[from] = 0;
  Board[cap] = 0;
  Material -= 1;
  HashKey ^= ZobristKeys[r->captured][cap] ^ ZobristKeys[pawn][from] ^ ZobristKeys[pawn][to];
  PieceBB[r->captured] ^= SquareMask[cap];
  ColorBB[mover ^ 1] ^= SquareMask[cap];
  PieceBB[pawn] ^= SquareMask[from] | SquareMask[to];
  ColorBB[mover] ^= SquareMask[from] | SquareMask[to];
  Occupied = WhitePieces | BlackPieces;
  OccupiedR90 ^= MaskR90[from] ^ EpR90[to];
  OccupiedA1H8 ^= MaskA1H8[from] ^ EpA1H8[to];
  OccupiedA8H1 ^= MaskA8H1[from] ^ EpA8H1[to];
}

// Promotion pieces in type order (queen, knight, rook, bishop): White's codes and the material
// gained over the pawn; Black's codes are one higher.
constexpr PieceCode PromotedWhite[4] = {9, 3, 7, 5};
constexpr int8_t PromotionGain[4] = {8, 2, 4, 2};

inline void MakePromotion(PlyRecord* r, int from, int to, int type, int mover) {
  int promoted = PromotedWhite[type & 3] + (mover == Black);
  int pawn = PawnCode(mover);
  r->materialDelta = PromotionGain[type & 3];
  if (type >= CapturePromoQueen) {
    RemoveCaptured(r, to, mover ^ 1);
    r->materialDelta = int8_t(r->materialDelta - PieceValue[r->captured]);
  } else {
    ToggleRotations(to);
  }
  Material = uint8_t(Material + r->materialDelta);
  ToggleRotations(from);
  r->savedPieceBB = PieceBB[pawn];
  Board[from] = 0;
  Board[to] = PieceCode(promoted);
  HashKey ^= ZobristKeys[pawn][from] ^ ZobristKeys[promoted][to];
  PlacementSum += PiecePlacement[promoted][to];
  PieceBB[promoted] |= SquareMask[to];
  PieceBB[pawn] ^= SquareMask[from];
  ColorBB[mover] ^= SquareMask[from] | SquareMask[to];
  Occupied = WhitePieces | BlackPieces;
}

// The other wing's right is lost at once; this castling's right stays with the transit and
// castled flags until the opponent's next generation resolves the pseudo-square.
inline void MakeCastling(int type, int mover) {
  const CastlingRule& c = CastlingRules[type - BlackCastleShort];
  const CastlingRule& other = CastlingRules[c.otherWing];
  const int king = KingCode(mover);
  LoseRight(other.right, c.transit, other.kingTo);
  Castling |= c.right | c.transit | c.castled;
  HashKey ^= ZobristKeys[king][c.kingFrom] ^ ZobristKeys[king][c.kingTo] ^ ZobristKeys[c.rook][c.rookFrom] ^
             ZobristKeys[c.rook][c.rookTo];
  PlacementSum += PiecePlacement[c.rook][c.rookTo] - PiecePlacement[c.rook][c.rookFrom];
  Board[c.rookTo] = c.rook;
  Board[c.rookFrom] = 0;
  PieceBB[c.rook] ^= SquareMask[c.rookFrom] | SquareMask[c.rookTo];
  Bitboard four = SquareMask[c.kingFrom] | SquareMask[c.kingTo] | SquareMask[c.rookFrom] | SquareMask[c.rookTo];
  ColorBB[mover] ^= four;
  Occupied ^= four;
  ToggleRotations(c.kingFrom);
  ToggleRotations(c.kingTo);
  ToggleRotations(c.rookFrom);
  ToggleRotations(c.rookTo);
  KingSq[mover] = c.pseudoSquare;
}

}  // namespace

void MakeMove(Move move) {
  PlyRecord* r = CurPly;
  int to = MoveTo(move), from = MoveFrom(move), type = TypeOf(move);
  int mover = int(SideToMove);
  HistoryPtr->move = move;
  uint16_t reversible = uint16_t(HistoryPtr->IrreversibleCount + 1);
  HistoryRecord* next = ++HistoryPtr;
  next->IrreversibleCount = 0;
  ClearEpSquare();
  if (type == Quiet) {
    ToggleRotations(to);
    if (!MovePiece(r, from, to, mover)) next->IrreversibleCount = reversible;
  } else if (type == Capture) {
    RemoveCaptured(r, to, mover ^ 1);
    r->materialDelta = int8_t(-PieceValue[r->captured]);
    Material = uint8_t(Material + r->materialDelta);
    MovePiece(r, from, to, mover);
  } else if (type == EnPassant) {
    MakeEnPassant(r, from, to, mover);
  } else if (type < BlackCastleShort) {
    MakePromotion(r, from, to, type, mover);
  } else {
    MakeCastling(type, mover);
  }
  SideToMove ^= 1;
  next->key = HashKey;
#ifdef TOVREL_CHECKS
  assert(PositionIsConsistent());
#endif
}

void UnmakeMove(Move move) {
  const PlyRecord* r = CurPly;
  int to = MoveTo(move), from = MoveFrom(move), type = TypeOf(move);
  int mover = int(SideToMove ^ 1), opponent = mover ^ 1;
  SideToMove = uint32_t(mover);
  OccupiedR90 = r->savedRotated[0];
  OccupiedA1H8 = r->savedRotated[1];
  OccupiedA8H1 = r->savedRotated[2];
  Occupied = r->savedOccupied;
  ColorBB[mover] = r->savedOwnPieces;
  EpSquare = r->savedEp;
  HashKey = r->savedKey;
  PlacementSum = r->savedPlacement;
  Castling = r->savedCastling;  // unchanged by en passant and plain promotions, so always right
  if (type == Quiet || type == Capture) {
    int code = Board[to];
    Board[from] = PieceCode(code);
    if (code == 0)
      KingSq[mover] = uint8_t(from);
    else
      PieceBB[code] = r->savedPieceBB;
    Board[to] = 0;
    if (type == Capture) {
      Material = uint8_t(Material - r->materialDelta);
      PieceBB[r->captured] |= SquareMask[to];
      ColorBB[opponent] |= SquareMask[to];
      Board[to] = r->captured;
    }
  } else if (type == EnPassant) {
    int pawn = Board[to];
    int cap = to + EpCaptureOffset[mover];
    Board[from] = PieceCode(pawn);
    Board[to] = 0;
    Material += 1;
    Board[cap] = r->captured;
    ColorBB[opponent] |= SquareMask[cap];
    PieceBB[r->captured] |= SquareMask[cap];
    PieceBB[pawn] = r->savedPieceBB;
  } else if (type < BlackCastleShort) {
    int pawn = PawnCode(mover);
    Material = uint8_t(Material - r->materialDelta);
    Board[from] = PieceCode(pawn);
    PieceBB[pawn] = r->savedPieceBB;
    PieceBB[Board[to]] ^= SquareMask[to];
    Board[to] = 0;
    if (type >= CapturePromoQueen) {
      PieceBB[r->captured] |= SquareMask[to];
      ColorBB[opponent] |= SquareMask[to];
      Board[to] = r->captured;
    }
  } else {
    const CastlingRule& c = CastlingRules[type - BlackCastleShort];
    KingSq[mover] = c.kingFrom;
    Board[c.rookTo] = 0;
    Board[c.rookFrom] = c.rook;
    PieceBB[c.rook] ^= SquareMask[c.rookFrom] | SquareMask[c.rookTo];
  }
  HistoryPtr--;
#ifdef TOVREL_CHECKS
  assert(PositionIsConsistent());
#endif
}
