// The bench of tovrel-bench and of `tovrel bench`: a fixed list of positions searched to a fixed
// depth, each from a cleared table, printing the best move, score and nodes of each, then the
// totals. The node total is the search's signature: any change of search behaviour changes it.
// The time and the nodes per second count the searches only, not the set-up (whose table
// clearing costs more than a short search) or the printing.
//
// Given a number of threads, the bench searches on that many: it then prints for each position
// the move and the milliseconds to reach the depth, and the nodes per second; the nodes of
// several threads differ from run to run, so they are no signature.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "search/search.h"

namespace {

constexpr uint32_t DefaultDepth = 7;

// Openings, middlegames, endgames and tactics.
const char* const Positions[] = {
#include "bench_positions.h"  // data/bench.epd, a string each
};

// A whole number from min to max, or 0.
uint32_t WholeNumber(const char* word, uint32_t min, uint32_t max) {
  int64_t number = 0;
  return ReadWholeNumber(word, min, max, number) ? uint32_t(number) : 0;
}

}  // namespace

int BenchCommand(const char* name, int count, char* const* words) {
  uint32_t depth = count > 0 ? WholeNumber(words[0], 2, UINT32_MAX) : DefaultDepth;
  uint32_t threads = count > 1 ? WholeNumber(words[1], 1, MaxSearchThreads) : 0;
  if (depth == 0 || count > 2 || (count == 2 && threads == 0)) {
    std::fprintf(stderr, "usage: %s [DEPTH >= 2 [THREADS]]\n", name);
    return 2;
  }
  InitTables();
  SetMaxDepth(depth);
  if (threads > 0) SearchThreads = threads;
  uint64_t total = 0;
  std::chrono::steady_clock::duration searching{};
  int number = 0;
  for (const char* fen : Positions) {
    ++number;
    if (!SetBoard(fen, false)) {
      std::fprintf(stderr, "position %d refused: %s\n", number, fen);
      return 1;
    }
    // SetBoard has cleared the table.
    const auto start = std::chrono::steady_clock::now();
    const SearchOutcome found = threads > 0 ? ThinkOnThreads() : Think();
    const Move move = found.move;
    auto took = std::chrono::steady_clock::now() - start;
    AwaitHelpers();
    searching += took;
    uint64_t nodes = SearchNodes();
    total += nodes;
    char text[8];
    MoveToText(text, move);
    if (threads > 0)
      std::printf("%2d  %-6s %8lld ms\n", number, move ? text : "-",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    else
      std::printf("%2d  %-6s %6d %10llu\n", number, move ? text : "-", found.score,
                  static_cast<unsigned long long>(nodes));
  }
  EndHelpers();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(searching).count();
  unsigned long long nps = ms > 0 ? total * 1000 / uint64_t(ms) : 0;
  if (threads > 0)
    std::printf("threads %u: %lld ms %llu nps\n", threads, static_cast<long long>(ms), nps);
  else
    std::printf("total %llu nodes %lld ms %llu nps\n", static_cast<unsigned long long>(total),
                static_cast<long long>(ms), nps);
  return 0;
}
