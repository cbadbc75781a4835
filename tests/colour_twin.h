// The colour twin of a FEN position, for the tests of the evaluations' symmetry.
#pragma once

#include <cctype>
#include <string>

// The position with colours swapped, seen from the other side: the board turned over (the rows
// reversed), or, with `mirror`, turned about its centre. Castling and en passant are dropped.
inline std::string ColourTwin(const std::string& fen, bool mirror) {
  std::string squares;
  size_t i = 0;
  for (; fen[i] != ' '; i++) {
    char c = fen[i];
    if (std::isdigit(static_cast<unsigned char>(c)))
      squares.append(size_t(c - '0'), '.');
    else if (c != '/')
      squares += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
  }
  std::string placement;
  for (int row = 0; row < 8; row++) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      char c = squares[size_t(mirror ? 63 - (row * 8 + file) : (7 - row) * 8 + file)];
      if (c == '.') {
        empty++;
        continue;
      }
      if (empty) placement += char('0' + empty);
      empty = 0;
      placement += c;
    }
    if (empty) placement += char('0' + empty);
    if (row < 7) placement += '/';
  }
  return placement + (fen[i + 1] == 'w' ? " b - -" : " w - -");
}
