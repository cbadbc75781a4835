// Thinking output of both protocols, from one walk of the iteration's line and one mate rule.
#include <algorithm>
#include <string>

#include "control/thinking.h"
#include "search/search.h"

namespace {

constexpr int MateShown = 100000;

// The iteration's line from the root, and its mate distance in moves (negative when the side to
// move is mated; 0 for a score that is no mate). The text holds at most `depth` moves, each after
// a blank; the selective search's line to a mate is shown whole, since its extensions reach
// mates beyond the depth.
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
  const int length = SelectiveSearchOn && line.mates ? line.length : std::min(line.length, int(depth));
  for (int i = 0; i < length; i++) {
    MoveToText(move, line.moves[i]);
    shown.text += ' ';
    shown.text += move;
  }
  return shown;
}

}  // namespace

void PrintXboardThinking(uint32_t depth, int score, Move first, uint32_t) {
  ShownLine line = ReadShownLine(depth, score, first);
  int shown = score;
  if (IsMateScore(score)) shown = score > 0 ? MateShown + line.mateMoves : -MateShown + line.mateMoves;
  OutputLine(depth, " ", shown, " ", SearchMs() / 10, " ", SearchNodes(), line.text);
}

void PrintUciInfo(uint32_t depth, int score, Move first, uint32_t rank) {
  ShownLine line = ReadShownLine(depth, score, first);
  std::string scoreText = IsMateScore(score) ? "mate " + std::to_string(line.mateMoves) : "cp " + std::to_string(score);
  uint64_t nodes = SearchNodes();
  uint32_t ms = SearchMs();
  uint64_t nps = nodes * 1000 / std::max(ms, 1u);
  // A line from the table (or a stalemate's) reaches no node beyond the root: the depth it
  // stands for is its reach.
  uint32_t seldepth = std::max(SelectiveDepth(), depth);
  std::string rankText = rank > 0 ? " multipv " + std::to_string(rank) : "";
  OutputLine("info depth ", depth, " seldepth ", seldepth, rankText, " score ", scoreText, " nodes ", nodes, " nps ", nps,
             " time ", ms, " hashfull ", TableUsePermille(), line.text.empty() ? "" : " pv", line.text);
}
