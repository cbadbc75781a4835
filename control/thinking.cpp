// The xboard mode's thinking output: "DEPTH SCORE TIME NODES PV" after every iteration, the time
// in centiseconds, a mate in N moves shown as 100000 + N and being mated as -(100000 + N).
#include <algorithm>
#include <string>

#include "control/control.h"
#include "search/search.h"

namespace {

constexpr int MateShown = 100000;

}  // namespace

void PrintXboardThinking(uint32_t depth, int score, Move first) {
  Variation line;
  ReadVariation(first, ShownLength(depth, score), line);
  int shown = score;
  if (IsMateScore(score)) {
    int moves = MateMoves(score, line);
    shown = score > 0 ? MateShown + moves : -MateShown - moves;
  }
  std::string text;
  char move[8];
  for (int i = 0; i < std::min(line.length, int(depth)); i++) {
    MoveToText(move, line.moves[i]);
    text += ' ';
    text += move;
  }
  OutputLine(depth, " ", shown, " ", SearchMs() / 10, " ", uint64_t(NodeCount) + QuiesceNodeCount, text);
}
