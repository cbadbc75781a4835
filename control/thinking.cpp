// Thinking output of both protocols, from one walk of the iteration's line and one mate rule.
// xboard: "DEPTH SCORE TIME NODES PV" after every iteration, the time in centiseconds, a mate in N
// moves shown as 100000 + N and being mated as -(100000 + N).
// UCI: "info depth D seldepth S score cp X|mate N nodes N nps N time MS hashfull H pv ...", mate
// in N moves negative when the side to move is mated.
#include <algorithm>
#include <string>

#include "control/control.h"
#include "search/search.h"

namespace {

constexpr int MateShown = 100000;

// The iteration's line from the root, and its mate distance in moves (negative when the side to
// move is mated; 0 for a score that is no mate). The text holds at most `depth` moves, each after
// a blank.
struct ShownLine {
  std::string text;
  int mateMoves;
};

ShownLine ReadShownLine(uint32_t depth, int score, Move first) {
  Variation line;
  ReadVariation(first, ShownLength(depth, score), line);
  ShownLine shown{"", 0};
  if (IsMateScore(score)) shown.mateMoves = score > 0 ? MateMoves(score, line) : -MateMoves(score, line);
  char move[8];
  for (int i = 0; i < std::min(line.length, int(depth)); i++) {
    MoveToText(move, line.moves[i]);
    shown.text += ' ';
    shown.text += move;
  }
  return shown;
}

}  // namespace

void PrintXboardThinking(uint32_t depth, int score, Move first) {
  ShownLine line = ReadShownLine(depth, score, first);
  int shown = score;
  if (IsMateScore(score)) shown = score > 0 ? MateShown + line.mateMoves : -MateShown + line.mateMoves;
  OutputLine(depth, " ", shown, " ", SearchMs() / 10, " ", uint64_t(NodeCount) + QuiesceNodeCount, line.text);
}

void PrintUciInfo(uint32_t depth, int score, Move first) {
  ShownLine line = ReadShownLine(depth, score, first);
  std::string scoreText = IsMateScore(score) ? "mate " + std::to_string(line.mateMoves) : "cp " + std::to_string(score);
  uint64_t nodes = uint64_t(NodeCount) + QuiesceNodeCount;
  uint32_t ms = SearchMs();
  uint64_t nps = nodes * 1000 / std::max(ms, 1u);
  OutputLine("info depth ", depth, " seldepth ", SelectiveDepth(), " score ", scoreText, " nodes ", nodes, " nps ", nps,
             " time ", ms, " hashfull ", TableUsePermille(), line.text.empty() ? "" : " pv", line.text);
}
