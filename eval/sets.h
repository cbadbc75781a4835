// What both evaluations share: sets of squares taken over whole bitboards (the dark squares, the
// squares above and below a set's squares on their files, the whole files, the files beside),
// and the slot of the pawn cache.
#pragma once

#include "board/board.h"

// The squares of a1's colour.
inline constexpr Bitboard DarkSquares = 0x55AA55AA55AA55AAull;

inline bool BothSquareColours(Bitboard bishops) { return (bishops & DarkSquares) && (bishops & ~DarkSquares); }

// Squares above (toward the eighth rank) and below some square of b, on its file; the whole
// files of b; the files beside those of b.
inline Bitboard Above(Bitboard b) {
  b <<= 8;
  b |= b << 8;
  b |= b << 16;
  return b | b << 32;
}
inline Bitboard Below(Bitboard b) {
  b >>= 8;
  b |= b >> 8;
  b |= b >> 16;
  return b | b >> 32;
}
inline Bitboard Files(Bitboard b) { return Above(b) | b | Below(b); }
inline Bitboard Beside(Bitboard b) { return ((b << 1) & ~FileH) | ((b >> 1) & ~FileA); }

// Both evaluations keep the terms of the pawns alone in a cache of 1 << PawnCacheBits slots per
// thread. The slot of the current pawns: the top bits of their mix; a full comparison of the pawns
// makes a hit exact.
inline constexpr int PawnCacheBits = 12;
inline unsigned PawnSlotIndex() { return unsigned(PawnMix() >> (64 - PawnCacheBits)); }
