// Move words and move-list entries, shared by every subsystem.
//
// A Move is 16 bits: to-square in bits 0-5, from-square in bits 6-11, MoveType in bits 12-15.
// The word 0 is never a real move and means "no move" everywhere.
// A MoveEntry is a signed 16-bit ordering key followed by the move; lists are plain arrays
// given as [first, end) pointer pairs.
#pragma once

#include <cstdint>

using Move = uint16_t;

enum MoveType : int {
  Quiet = 0,
  Capture = 1,
  EnPassant = 2,
  PromoQueen = 4,
  PromoKnight = 5,
  PromoRook = 6,
  PromoBishop = 7,
  CapturePromoQueen = 8,
  CapturePromoKnight = 9,
  CapturePromoRook = 10,
  CapturePromoBishop = 11,
  BlackCastleShort = 12,
  WhiteCastleShort = 13,
  BlackCastleLong = 14,
  WhiteCastleLong = 15,
};

struct MoveEntry {
  int16_t key;
  Move move;
};
static_assert(sizeof(MoveEntry) == 4);

inline constexpr Move MakeMoveWord(int from, int to, int type) {
  return Move(to | (from << 6) | (type << 12));
}
inline constexpr int MoveTo(Move m) { return m & 63; }
inline constexpr int MoveFrom(Move m) { return (m >> 6) & 63; }
inline constexpr int TypeOf(Move m) { return m >> 12; }
// The promotion piece (0 queen, 1 knight, 2 rook, 3 bishop), or -1 for a move that promotes nothing.
inline constexpr int PromotionOf(Move m) {
  return TypeOf(m) >= PromoQueen && TypeOf(m) <= CapturePromoBishop ? (TypeOf(m) & 3) : -1;
}

// The four castling moves are fixed words: only the king's step is encoded.
inline constexpr Move WhiteShortWord = 0xDF3E;  // e1g1
inline constexpr Move WhiteLongWord = 0xFF3A;   // e1c1
inline constexpr Move BlackShortWord = 0xC106;  // e8g8
inline constexpr Move BlackLongWord = 0xE102;   // e8c8
