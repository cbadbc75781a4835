// Making and unmaking moves. Everything is updated incrementally: bitboards and rotated boards by
// exclusive-or with square masks, the key by exclusive-or with Zobrist keys. UnmakeMove restores
// from the words the caller and MakeMove saved in the ply record.
#include <cassert>

#include "board/board.h"

namespace {

inline void ToggleRotations(int s) {
  T.Pos.OccupiedR90 ^= MaskR90[s];
  T.Pos.OccupiedA1H8 ^= MaskA1H8[s];
  T.Pos.OccupiedA8H1 ^= MaskA8H1[s];
}

// Removes a castling right and its key; nothing happens while its owner is in transit.
inline void LoseRight(uint16_t right, uint16_t transit, int keySquare) {
  if ((T.Pos.Castling & right) && !(T.Pos.Castling & transit)) {
    T.Pos.Castling &= uint16_t(~right);
    T.Pos.HashKey ^= ZobristKeys[0][keySquare];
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
  r->captured = T.Pos.Board[to];
  LoseCornerRight(to, opponent);
  T.Pos.PieceBB[r->captured] ^= SquareMask[to];
  T.Pos.ColorBB[opponent] ^= SquareMask[to];
  T.Pos.HashKey ^= ZobristKeys[r->captured][to];
  T.Pos.PlacementSum -= PiecePlacement[r->captured][to];
}

// Moves the piece on `from` to the empty (or just emptied) square `to`: quiet moves and captures.
// Returns true for a pawn move, which resets the fifty-move counter.
[[gnu::always_inline]] inline bool MovePiece(PlyRecord* r, int from, int to, int mover) {
  ToggleRotations(from);
  int code = T.Pos.Board[from];
  Bitboard ft = SquareMask[from] | SquareMask[to];
  if (code == 0) {
    const int king = KingCode(mover);
    T.Pos.KingSq[mover] = uint8_t(to);
    T.Pos.Board[to] = 0;  // a captured piece's code leaves with it
    T.Pos.HashKey ^= ZobristKeys[king][from] ^ ZobristKeys[king][to];
    LoseBothRights(mover);
  } else {
    r->savedPieceBB = T.Pos.PieceBB[code];
    T.Pos.PieceBB[code] ^= ft;
    T.Pos.Board[to] = PieceCode(code);
    T.Pos.HashKey ^= ZobristKeys[code][from] ^ ZobristKeys[code][to];
    T.Pos.PlacementSum += PiecePlacement[code][to] - PiecePlacement[code][from];
    if (IsPawn(code) && (from - to == 16 || to - from == 16)) {
      T.Pos.EpSquare = uint8_t((from + to) / 2);
      T.Pos.HashKey ^= ZobristKeys[0][T.Pos.EpSquare];
    }
    if (IsRook(code)) LoseCornerRight(from, mover);
  }
  T.Pos.Board[from] = 0;
  T.Pos.ColorBB[mover] ^= ft;
  T.Pos.Occupied = WhitePieces | BlackPieces;
  return IsPawn(code);
}

inline void MakeEnPassant(PlyRecord* r, int from, int to, int mover) {
  int pawn = T.Pos.Board[from];
  int cap = to + EpCaptureOffset[mover];
  r->savedPieceBB = T.Pos.PieceBB[pawn];
  r->captured = T.Pos.Board[cap];
  T.Pos.Board[to] = PieceCode(pawn);
  T.Pos.Board[from] = 0;
  T.Pos.Board[cap] = 0;
  T.Pos.Material -= 1;
  T.Pos.HashKey ^= ZobristKeys[r->captured][cap] ^ ZobristKeys[pawn][from] ^ ZobristKeys[pawn][to];
  T.Pos.PieceBB[r->captured] ^= SquareMask[cap];
  T.Pos.ColorBB[mover ^ 1] ^= SquareMask[cap];
  T.Pos.PieceBB[pawn] ^= SquareMask[from] | SquareMask[to];
  T.Pos.ColorBB[mover] ^= SquareMask[from] | SquareMask[to];
  T.Pos.Occupied = WhitePieces | BlackPieces;
  T.Pos.OccupiedR90 ^= MaskR90[from] ^ EpR90[to];
  T.Pos.OccupiedA1H8 ^= MaskA1H8[from] ^ EpA1H8[to];
  T.Pos.OccupiedA8H1 ^= MaskA8H1[from] ^ EpA8H1[to];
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
  T.Pos.Material = uint8_t(T.Pos.Material + r->materialDelta);
  ToggleRotations(from);
  r->savedPieceBB = T.Pos.PieceBB[pawn];
  T.Pos.Board[from] = 0;
  T.Pos.Board[to] = PieceCode(promoted);
  T.Pos.HashKey ^= ZobristKeys[pawn][from] ^ ZobristKeys[promoted][to];
  T.Pos.PlacementSum += PiecePlacement[promoted][to];
  T.Pos.PieceBB[promoted] |= SquareMask[to];
  T.Pos.PieceBB[pawn] ^= SquareMask[from];
  T.Pos.ColorBB[mover] ^= SquareMask[from] | SquareMask[to];
  T.Pos.Occupied = WhitePieces | BlackPieces;
}

// The other wing's right is lost at once; this castling's right stays with the transit and
// castled flags until the opponent's next generation resolves the pseudo-square.
inline void MakeCastling(int type, int mover) {
  const CastlingRule& c = CastlingRules[type - BlackCastleShort];
  const CastlingRule& other = CastlingRules[c.otherWing];
  const int king = KingCode(mover);
  LoseRight(other.right, c.transit, other.kingTo);
  T.Pos.Castling |= c.right | c.transit | c.castled;
  T.Pos.HashKey ^= ZobristKeys[king][c.kingFrom] ^ ZobristKeys[king][c.kingTo] ^ ZobristKeys[c.rook][c.rookFrom] ^
                   ZobristKeys[c.rook][c.rookTo];
  T.Pos.PlacementSum += PiecePlacement[c.rook][c.rookTo] - PiecePlacement[c.rook][c.rookFrom];
  T.Pos.Board[c.rookTo] = c.rook;
  T.Pos.Board[c.rookFrom] = 0;
  T.Pos.PieceBB[c.rook] ^= SquareMask[c.rookFrom] | SquareMask[c.rookTo];
  Bitboard four = SquareMask[c.kingFrom] | SquareMask[c.kingTo] | SquareMask[c.rookFrom] | SquareMask[c.rookTo];
  T.Pos.ColorBB[mover] ^= four;
  T.Pos.Occupied ^= four;
  ToggleRotations(c.kingFrom);
  ToggleRotations(c.kingTo);
  ToggleRotations(c.rookFrom);
  ToggleRotations(c.rookTo);
  T.Pos.KingSq[mover] = c.pseudoSquare;
}

}  // namespace

void MakeMove(Move move) {
  PlyRecord* r = T.CurPly;
  int to = MoveTo(move), from = MoveFrom(move), type = TypeOf(move);
  int mover = int(T.SideToMove);
  T.HistoryPtr->move = move;
  uint16_t reversible = uint16_t(T.HistoryPtr->IrreversibleCount + 1);
  HistoryRecord* next = ++T.HistoryPtr;
  next->IrreversibleCount = 0;
  ClearEpSquare();
  if (type == Quiet) {
    ToggleRotations(to);
    if (!MovePiece(r, from, to, mover)) next->IrreversibleCount = reversible;
  } else if (type == Capture) {
    RemoveCaptured(r, to, mover ^ 1);
    r->materialDelta = int8_t(-PieceValue[r->captured]);
    T.Pos.Material = uint8_t(T.Pos.Material + r->materialDelta);
    MovePiece(r, from, to, mover);
  } else if (type == EnPassant) {
    MakeEnPassant(r, from, to, mover);
  } else if (type < BlackCastleShort) {
    MakePromotion(r, from, to, type, mover);
  } else {
    MakeCastling(type, mover);
  }
  T.SideToMove ^= 1;
  next->key = T.Pos.HashKey;
#ifdef TOVREL_CHECKS
  assert(PositionIsConsistent());
#endif
}

void UnmakeMove(Move move) {
  const PlyRecord* r = T.CurPly;
  int to = MoveTo(move), from = MoveFrom(move), type = TypeOf(move);
  int mover = int(T.SideToMove ^ 1), opponent = mover ^ 1;
  T.SideToMove = uint32_t(mover);
  T.Pos.OccupiedR90 = r->savedRotated[0];
  T.Pos.OccupiedA1H8 = r->savedRotated[1];
  T.Pos.OccupiedA8H1 = r->savedRotated[2];
  T.Pos.Occupied = r->savedOccupied;
  T.Pos.ColorBB[mover] = r->savedOwnPieces;
  T.Pos.EpSquare = r->savedEp;
  T.Pos.HashKey = r->savedKey;
  T.Pos.PlacementSum = r->savedPlacement;
  T.Pos.Castling = r->savedCastling;  // unchanged by en passant and plain promotions, so always right
  if (type == Quiet || type == Capture) {
    int code = T.Pos.Board[to];
    T.Pos.Board[from] = PieceCode(code);
    if (code == 0)
      T.Pos.KingSq[mover] = uint8_t(from);
    else
      T.Pos.PieceBB[code] = r->savedPieceBB;
    T.Pos.Board[to] = 0;
    if (type == Capture) {
      T.Pos.Material = uint8_t(T.Pos.Material - r->materialDelta);
      T.Pos.PieceBB[r->captured] |= SquareMask[to];
      T.Pos.ColorBB[opponent] |= SquareMask[to];
      T.Pos.Board[to] = r->captured;
    }
  } else if (type == EnPassant) {
    int pawn = T.Pos.Board[to];
    int cap = to + EpCaptureOffset[mover];
    T.Pos.Board[from] = PieceCode(pawn);
    T.Pos.Board[to] = 0;
    T.Pos.Material += 1;
    T.Pos.Board[cap] = r->captured;
    T.Pos.ColorBB[opponent] |= SquareMask[cap];
    T.Pos.PieceBB[r->captured] |= SquareMask[cap];
    T.Pos.PieceBB[pawn] = r->savedPieceBB;
  } else if (type < BlackCastleShort) {
    int pawn = PawnCode(mover);
    T.Pos.Material = uint8_t(T.Pos.Material - r->materialDelta);
    T.Pos.Board[from] = PieceCode(pawn);
    T.Pos.PieceBB[pawn] = r->savedPieceBB;
    T.Pos.PieceBB[T.Pos.Board[to]] ^= SquareMask[to];
    T.Pos.Board[to] = 0;
    if (type >= CapturePromoQueen) {
      T.Pos.PieceBB[r->captured] |= SquareMask[to];
      T.Pos.ColorBB[opponent] |= SquareMask[to];
      T.Pos.Board[to] = r->captured;
    }
  } else {
    const CastlingRule& c = CastlingRules[type - BlackCastleShort];
    T.Pos.KingSq[mover] = c.kingFrom;
    T.Pos.Board[c.rookTo] = 0;
    T.Pos.Board[c.rookFrom] = c.rook;
    T.Pos.PieceBB[c.rook] ^= SquareMask[c.rookFrom] | SquareMask[c.rookTo];
  }
  T.HistoryPtr--;
#ifdef TOVREL_CHECKS
  assert(PositionIsConsistent());
#endif
}

void MakeNullMove() {
  T.HistoryPtr->move = 0;
  HistoryRecord* next = ++T.HistoryPtr;
  next->IrreversibleCount = 0;
  ClearEpSquare();
  T.SideToMove ^= 1;
  next->key = T.Pos.HashKey;
}

void UnmakeNullMove() {
  const PlyRecord* r = T.CurPly;
  T.SideToMove ^= 1;
  T.Pos.EpSquare = r->savedEp;
  T.Pos.HashKey = r->savedKey;
  --T.HistoryPtr;
}
