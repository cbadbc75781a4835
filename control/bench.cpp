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
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq -",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq -",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - -",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PBQ2PPP/R4RK1 w - -",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - -",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - -",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - -",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - -",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - -",
    "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - -",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - -",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - -",
    "8/pp3k2/2p5/3p4/3P4/2P5/PP3K2/8 w - -",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - -",
    "8/5pk1/6p1/8/2Q5/6PP/5PK1/1q6 w - -",
    "8/5pk1/R5p1/7p/7P/6P1/r4PK1/8 w - -",
    "8/P7/8/8/8/8/6kp/K7 w - -",
    "8/3k4/3p4/p2Pp3/P3Pb2/2B5/5K2/8 w - -",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
};

// A whole number from min to max, or 0.
uint32_t WholeNumber(const char* word, uint32_t min, uint32_t max) {
  uint32_t number = 0;
  const char* end = word + std::strlen(word);
  auto [stop, error] = std::from_chars(word, end, number);
  return error == std::errc() && stop == end && number >= min && number <= max ? number : 0;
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
    Move move = threads > 0 ? ThinkOnThreads() : Think();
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
      std::printf("%2d  %-6s %6d %10llu\n", number, move ? text : "-", int(RootResult.key),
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
