// Positions for the tests of both evaluations: the colour twin of a FEN position, and the
// positions of seeded random games.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "control/control.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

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

// Calls visit() at every position of seeded random games, `games` of at most `plies` plies from
// each start, the position set up as the calling thread's and its game moves played.
template <typename Visit>
void ForEachRandomGamePosition(const std::vector<const char*>& starts, int games, int plies, unsigned seed,
                               Visit visit) {
  std::mt19937 random(seed);
  for (const char* fen : starts)
    for (int game = 0; game < games; game++) {
      EXPECT_TRUE(SetBoard(fen, false)) << fen;
      for (int ply = 0; ply < plies; ply++) {
        visit();
        MoveEntry list[MoveListSize];
        std::vector<Move> legal;
        for (MoveEntry *e = list, *end = MoveGenerators[T.SideToMove](list); e < end; e++)
          if (FindLegalMove(e->move) == e->move) legal.push_back(e->move);
        if (legal.empty() || !PlayGameMove(legal[random() % legal.size()])) break;
      }
    }
}

// The scores of those positions, each evaluated with an empty pawn cache, or with the cache kept
// from all the positions before.
inline std::vector<int> RandomGameScores(const std::vector<const char*>& starts, int games, int plies, unsigned seed,
                                         bool keepCache) {
  std::vector<int> scores;
  ClearPawnCache();
  ForEachRandomGamePosition(starts, games, plies, seed, [&] {
    if (!keepCache) ClearPawnCache();
    scores.push_back(Evaluate());
  });
  return scores;
}
