// tovrel-perft: counts the legal move paths of a given length from a position, per root move.
//
//   tovrel-perft [--time] "FEN" DEPTH [MOVE ...]
//
// The FEN is set up and the moves (coordinate notation) are played as game moves; then one line
// "MOVE COUNT" per legal root move, sorted by move text, and "total COUNT". A move counts as
// legal when the opponent's generation after it does not find a king capture, which is how the
// search itself tells legal from illegal: the full generation where the path goes on, the
// generators' king-capture test alone at the last ply, which writes no moves.
// --time adds the elapsed time and the leaf nodes per second on standard error. Bad input gives
// a message on standard error and exit code 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "control/control.h"
#include "movegen/movegen.h"

namespace {

// The root works in record 1 and each ply below it in the next record.
constexpr int MaxDepth = PlyStackSize - 2;

uint64_t Perft(int depth);

// Makes the move, counts the paths of `depth` - 1 more plies behind it and takes it back;
// -1 when the move is illegal. The child's list, generated to test legality, is its own list.
int64_t CountAfter(Move move, int depth) {
  PushMove(move);
  int64_t count = -1;
  if (depth == 1)
    count = TurnLegal[T.SideToMove]() ? 1 : -1;
  else if ((T.CurPly->end = MoveGenerators[T.SideToMove](T.CurPly->moves)))
    count = int64_t(Perft(depth - 1));
  PopMove(move);
  return count;
}

// Counts the paths of `depth` plies from the current node, whose moves are already generated.
uint64_t Perft(int depth) {
  PlyRecord* node = T.CurPly;
  SaveSnapshot(node);
  uint64_t total = 0;
  for (const MoveEntry* m = node->moves; m < node->end; ++m) {
    const int64_t count = CountAfter(m->move, depth);
    if (count > 0) total += uint64_t(count);
  }
  return total;
}

int Fail(const char* message, const char* detail) {
  std::fprintf(stderr, "tovrel-perft: %s%s\n", message, detail);
  return 2;
}

// Sets up the position and plays the game moves: 0, or the exit code after a message.
int SetUp(const std::vector<const char*>& args) {
  if (!SetBoard(args[0], false)) return Fail("bad FEN: ", args[0]);
  for (size_t i = 2; i < args.size(); ++i) {
    if (!PlayGameMove(TextToMove(args[i]))) return Fail("illegal move: ", args[i]);
  }
  return 0;
}

// Prints the count of every legal root move, sorted by move text, and returns their sum.
uint64_t RootCounts(int depth) {
  PlyRecord* root = T.CurPly;
  SaveSnapshot(root);
  std::vector<std::pair<std::string, uint64_t>> lines;
  for (const MoveEntry* m = root->moves; m < root->end; ++m) {
    const int64_t count = CountAfter(m->move, depth);
    if (count < 0) continue;
    char text[8];
    MoveToText(text, m->move);
    lines.emplace_back(text, uint64_t(count));
  }
  std::sort(lines.begin(), lines.end());
  uint64_t total = 0;
  for (const auto& [text, count] : lines) {
    std::printf("%s %llu\n", text.c_str(), static_cast<unsigned long long>(count));
    total += count;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  bool timed = false;
  std::vector<const char*> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--time") == 0) timed = true;
    else args.push_back(argv[i]);
  }
  if (args.size() < 2) return Fail("usage: tovrel-perft [--time] \"FEN\" DEPTH [MOVE ...]", "");
  int64_t depth = 0;
  if (!ReadWholeNumber(args[1], 0, MaxDepth, depth)) return Fail("bad depth: ", args[1]);

  InitTables();
  T.CurPly = &T.PlyStack[1];
  if (const int failed = SetUp(args)) return failed;
  if (!(T.CurPly->end = MoveGenerators[T.SideToMove](T.CurPly->moves))) return Fail("illegal position", "");

  const auto start = std::chrono::steady_clock::now();
  const uint64_t total = depth == 0 ? 1 : RootCounts(int(depth));
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("total %llu\n", static_cast<unsigned long long>(total));
  if (timed) {
    const double seconds = elapsed.count();
    std::fprintf(stderr, "time %.3f s, %.0f nodes/s\n", seconds, seconds > 0 ? double(total) / seconds : 0.0);
  }
  return 0;
}
