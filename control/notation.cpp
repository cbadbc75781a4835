// Coordinate notation (e2e4, e7e8q) and the position line of the log.
#include <cstdio>
#include <cstring>

#include "control/control.h"

namespace {

// Writes two characters without a terminator and returns the place after them, so calls can be
// chained. Square 0 is a8 and 63 is h1: 52 gives column 4 and row 6, "e2".
char* SquareText(char* p, int s) {
  *p++ = char('a' + (s & 7));
  *p++ = char('8' - (s >> 3));
  return p;
}

// Indexed by the move type less BlackCastleShort, so the order must follow that of the castling
// types.
constexpr const char* CastlingText[4] = {"e8g8", "e1g1", "e8c8", "e1c1"};
// The same order as "qnrb" in TextToMove; the two must change together.
constexpr char PromotionLetter[4] = {'q', 'n', 'r', 'b'};

// Castling as the game snapshot allows it: the right held and its owner not in transit.
Move CastlingMove(int from, int to) {
  // Squares 4 and 60 are e8 and e1. A result of 0 sends TextToMove on to read the text as an
  // ordinary move.
  uint16_t c = GameCastling;
  if (from == 4 && to == 2 && (c & CastleBQ) && !(c & BlackInTransit)) return BlackLongWord;
  if (from == 4 && to == 6 && (c & CastleBK) && !(c & BlackInTransit)) return BlackShortWord;
  if (from == 60 && to == 58 && (c & CastleWQ) && !(c & WhiteInTransit)) return WhiteLongWord;
  if (from == 60 && to == 62 && (c & CastleWK) && !(c & WhiteInTransit)) return WhiteShortWord;
  return 0;
}

}  // namespace

// Needs room for six characters, as in "e7e8q" with its terminator, and returns the terminator's
// place.
char* MoveToText(char* buffer, Move move) {
  int type = TypeOf(move);
  if (type >= BlackCastleShort) {
    std::memcpy(buffer, CastlingText[type - BlackCastleShort], 5);
    return buffer + 4;
  }
  char* p = SquareText(SquareText(buffer, MoveFrom(move)), MoveTo(move));
  // A capturing promotion's type is 4 higher, which the mask removes, so both kinds share a
  // letter.
  if (type >= PromoQueen) *p++ = PromotionLetter[type & 3];
  *p = 0;
  return p;
}

Move TextToMove(const char* text) {
  // A text that is too short fails at its terminator, so nothing beyond it is read.
  for (int i = 0; i < 4; i++) {
    char c = text[i];
    bool ok = (i % 2 == 0) ? (c >= 'a' && c <= 'h') : (c >= '1' && c <= '8');
    if (!ok) return 0;
  }
  // The inverse of SquareText: "e2" gives 4 + 8 * 6 = 52.
  int from = (text[0] - 'a') + 8 * ('8' - text[1]);
  int to = (text[2] - 'a') + 8 * ('8' - text[3]);
  if (Move castling = CastlingMove(from, to)) return castling;
  bool occupiedTo = GameBoard[to] != 0;
  if (GameBoard[from] <= 2) {
    if (text[4]) {
      const char* letter = std::strchr("qnrb", text[4]);
      if (!letter) return MakeMoveWord(from, to, Quiet);
      // A capture promoting to a rook gives PromoQueen + 2 + 4.
      return MakeMoveWord(from, to, PromoQueen + int(letter - "qnrb") + (occupiedTo ? 4 : 0));
    }
    if (GameEpSquare && GameEpSquare == to) return MakeMoveWord(from, to, EnPassant);
  }
  return MakeMoveWord(from, to, occupiedTo ? Capture : Quiet);
}

void PositionText(char* buffer) {
  char* p = buffer;
  int empty = 0;
  for (int s = 0; s < 64; s++) {
    // A king is found by its square when the board entry there is zero.
    char letter = Board[s] ? PieceChars[Board[s]] : s == GameWhiteKingSq ? 'K' : s == GameBlackKingSq ? 'k' : 0;
    // The count of empty squares is written before the slash, so no run crosses into the next
    // rank.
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
  *p++ = GameSide ? 'w' : 'b';
  *p++ = ' ';
  char* castling = p;
  uint16_t c = GameCastling;
  if ((c & CastleWK) && !(c & WhiteInTransit)) *p++ = 'K';
  if ((c & CastleWQ) && !(c & WhiteInTransit)) *p++ = 'Q';
  if ((c & CastleBK) && !(c & BlackInTransit)) *p++ = 'k';
  if ((c & CastleBQ) && !(c & BlackInTransit)) *p++ = 'q';
  // p has not moved when no right was written.
  if (p == castling) *p++ = '-';
  *p++ = ' ';
  // Zero can mean "none" because square 0 is a8, where no en passant capture can land.
  if (GameEpSquare)
    p = SquareText(p, GameEpSquare);
  else
    *p++ = '-';
  *p = 0;
}
