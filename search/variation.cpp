// The line shown to the interface for an iteration, and the mate distance it announces.
//
// The table's line is a guess: slots are overwritten, a stopped search leaves half-made entries,
// and one position's move may not fit the position another key maps to. Every move is therefore
// checked legal before it is shown, and a line that repeats a position is cut there.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// The move the table holds for the current position; without one, the line notes why.
Move TableMove(Variation& line) {
  auto e = FindEntry();
  if (!e) {
    line.end = LineEnd::NoEntry;
    return 0;
  }
  if (e->move == 0) {
    line.end = LineEnd::NoMove;
    line.endScore = EntryScore(*e);
  }
  return e->move;
}

// Follows the line from the current position, one record of the ply stack per move, taking the
// first `knownLength` moves from `known` and the rest from the table; the position is unchanged
// afterwards.
void Follow(Move wanted, int maxLength, Variation& line, const Move* known, int knownLength) {
  Move move = wanted ? FindLegalMove(wanted) : 0;
  if (move == 0) {
    if (wanted) line.end = LineEnd::Illegal;
    line.mates = InCheck() && !HasLegalMove();
    return;
  }
  line.moves[line.length++] = move;  // FindLegalMove saved the snapshot at CurPly
  PushMove(move);
  if (IsDraw(1)) {
    line.mates = false;
    line.end = LineEnd::Drawn;
  } else if (line.length < maxLength) {
    Follow(line.length < knownLength ? known[line.length] : TableMove(line), maxLength, line, known, knownLength);
  } else {
    line.mates = InCheck() && !HasLegalMove();
  }
  PopMove(move);
}

}  // namespace

void ReadVariation(Move first, int maxLength, Variation& line) {
  line.length = 0;
  line.mates = false;
  line.end = LineEnd::Length;
  line.endScore = 0;
  if (maxLength <= 0) return;
  if (first == 0) first = TableMove(line);
  const Move* known = nullptr;
  const int knownLength = SearchedLine(first, known);
  Follow(first, std::min(maxLength, int(DepthLimit)), line, known, knownLength);
}

char* VariationLogText(const Variation& line, char* buffer) {
  char* p = buffer;
  for (int i = 0; i < line.length; i++) {
    p = MoveToText(p, line.moves[i]);
    *p++ = ' ';
  }
  const char* end = line.end == LineEnd::NoEntry || line.end == LineEnd::Illegal                        ? "NOE "
                    : line.end == LineEnd::Drawn || (line.end == LineEnd::NoMove && line.endScore == 0) ? "draw "
                    : line.end == LineEnd::NoMove                                                       ? "# "
                                                                                                        : "";
  std::strcpy(p, end);
  return p + std::strlen(end);
}

bool IsMateScore(int score) { return std::abs(score) > EvalLimit; }

int MateMoves(int score, const Variation& line) {
  // Plies from the root to the mate: odd when the side to move gives it.
  if (line.mates && (line.length % 2 == 1) == (score > 0)) return (line.length + 1) / 2;
  int plies = MateScore - std::abs(score);
  return std::max((plies + 1) / 2, 1);
}
