// Coordinate notation (e2e4, e7e8q) of move words, and the position line of the log.
#include <cstdio>

#include "board/board.h"

namespace {

// Adds no terminator and returns the place after the two characters, so calls can be nested.
// Square 52 has file 4 and row 6, giving e2.
char* SquareText(char* p, int s) {
  *p++ = char('a' + (s & 7));
  *p++ = char('8' - (s >> 3));
  return p;
}

}  // namespace

// Returns the address of the terminating zero; a promotion needs six bytes of buffer.
char* MoveToText(char* buffer, Move move) {
  // A castling word encodes the king's step, so it prints like any other move.
  char* p = SquareText(SquareText(buffer, MoveFrom(move)), MoveTo(move));
  if (PromotionOf(move) >= 0) *p++ = PromotionLetters[PromotionOf(move)];
  *p = 0;
  return p;
}

// A shorter text fails at its terminating zero, before anything past it is read.
bool IsMoveText(const char* text) {
  for (int i = 0; i < 4; i++) {
    char c = text[i];
    bool ok = (i % 2 == 0) ? (c >= 'a' && c <= 'h') : (c >= '1' && c <= '8');
    if (!ok) return false;
  }
  return true;
}

void PositionText(char* buffer) {
  char* p = buffer;
  int empty = 0;
  for (int s = 0; s < 64; s++) {
    // Kings have code 0 on Board, as empty squares do, so their squares are compared separately.
    char letter = T.Pos.Board[s]               ? PieceChars[T.Pos.Board[s]]
                  : s == T.Pos.GameWhiteKingSq ? 'K'
                  : s == T.Pos.GameBlackKingSq ? 'k'
                                               : 0;
    if (s > 0 && s % 8 == 0) {
      if (empty) p += std::sprintf(p, "%d", empty);
      empty = 0;
      *p++ = '/';
    }
    if (!letter) {
      empty++;
      continue;
    }
    if (empty) p += std::sprintf(p, "%d", empty);
    empty = 0;
    *p++ = letter;
  }
  if (empty) p += std::sprintf(p, "%d", empty);
  *p++ = ' ';
  *p++ = T.GameSide ? 'w' : 'b';
  *p++ = ' ';
  char* castling = p;
  // MakeCastling keeps the right set beside its transit flag, so such a right is left out.
  for (const CastlingRule* c : {&WhiteShort, &WhiteLong, &BlackShort, &BlackLong})
    if ((T.Pos.GameCastling & c->right) && !(T.Pos.GameCastling & c->transit)) *p++ = c->letter;
  if (p == castling) *p++ = '-';
  *p++ = ' ';
  if (T.Pos.GameEpSquare)
    p = SquareText(p, T.Pos.GameEpSquare);
  else
    *p++ = '-';
  *p = 0;
}
