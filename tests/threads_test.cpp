// Searching on several threads: the shared table never trusts a slot torn by two writers, a
// search with helpers plays a legal move and leaves the game as it was, and both protocols set the
// number of threads and stop such a search at once.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "control/control.h"
#include "search/search.h"
#include "tests/engine_process.h"
#include "tests/movegen_helpers.h"

namespace {

const std::string Middlegame = "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq -";

// Two writers fill one slot, each with entries of its own keys whose move and score follow from
// the key, while a reader checks that every entry it takes for one of those keys carries that
// key's move and score. A slot read halfway through a write mixes the words of two entries.
TEST(ThreadsTable, TornSlotsAreNeverTrusted) {
  constexpr int Keys = 64, Rounds = 2000000;
  auto entryOf = [](uint64_t key) {
    HashEntry e{};
    e.check = uint16_t(key >> 16);
    e.keyHigh = uint32_t(key >> 32);
    e.move = uint16_t(key * 7);
    e.depth = uint32_t(key % 100);
    e.bound = uint32_t(key % 3);
    e.age = uint32_t(key % 500 + 1);
    e.score = uint32_t(key % 16000);
    return e;
  };
  auto keyOf = [](int writer, int k) { return (uint64_t(writer * Keys + k + 1) * 0x9E3779B97F4A7C15ull) | 0xFFFF; };
  HashSlot slot{};
  std::atomic<bool> reading{false}, done{false};
  auto write = [&](int writer) {
    while (!reading) std::this_thread::yield();
    for (int round = 0; round < Rounds; round++) StoreSlot(slot, entryOf(keyOf(writer, round % Keys)));
  };
  std::thread first(write, 0), second(write, 1);
  std::thread reader([&] {
    int wrong = 0, checked = 0;
    reading = true;
    // The last read comes after both writers have ended, so at least one entry is whole.
    for (bool last = false; !last;) {
      last = done;
      HashEntry e = LoadSlot(slot);
      for (int writer = 0; writer < 2; writer++)
        for (int k = 0; k < Keys; k++) {
          HashEntry expected = entryOf(keyOf(writer, k));
          if (e.keyHigh != expected.keyHigh || e.check != expected.check) continue;
          checked++;
          wrong += e.move != expected.move || e.depth != expected.depth || e.bound != expected.bound ||
                   e.age != expected.age || e.score != expected.score;
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(wrong, 0);
  });
  first.join();
  second.join();
  done = true;
  reader.join();
}

// Two threads search the game of the calling thread: a legal move, every thread's nodes counted,
// the game unchanged, and a second search on the same helpers.
TEST(ThreadsSearch, HelpersSearchTheSameRoot) {
  InitTables();
  ASSERT_TRUE(SetBoard(Middlegame.c_str(), false));
  uint64_t key = T.Pos.HashKey;
  SearchThreads = 2;
  SetMaxDepth(7);
  for (int search = 0; search < 2; search++) {
    Move move = ThinkOnThreads().move;
    AwaitHelpers();  // the move comes before the helpers have stopped
    EXPECT_TRUE(LegalReply(Middlegame.c_str(), {}, MoveText(move))) << MoveText(move);
    EXPECT_GT(SearchNodes(), uint64_t(T.Nodes) + T.QuiesceNodes);
    EXPECT_EQ(T.Pos.HashKey, key);
    EXPECT_EQ(T.CurPly, T.PlyStack);
    EXPECT_TRUE(PositionIsConsistent());
  }
  EndHelpers();
  SearchThreads = 1;
  SetMaxDepth(DepthLimit);
}

// UCI with Threads 2: a search to a depth, a timed one, and an infinite one that "stop" ends
// with one bestmove and "quit" ends with none.
TEST(ThreadsUci, SearchesStopAndQuit) {
  const std::string start = "uci\nsetoption name OwnBook value false\nsetoption name Threads value 2\nposition fen " +
                            Middlegame + "\n";
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = SlowBuild ? 60000 : 15000;  // depth 7 takes seconds in a slow build
  struct Case {
    std::vector<EngineStep> steps;
    size_t bestmoves;
  } cases[] = {
      {{{start + "go depth 7\n", "bestmove"}, {"quit\n"}}, 1},
      {{{start + "go wtime 3000 btime 3000\n", "bestmove"}, {"quit\n"}}, 1},
      {{{start + "go infinite\n", "info depth 5"}, {"stop\n", "bestmove"}, {"isready\n", "readyok"}, {"quit\n"}}, 1},
      {{{start + "go infinite\n", "info depth 5"}, {"quit\n"}}, 0},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine(c.steps, options);
    std::vector<std::string> answers = LinesStartingWith(run.output, "bestmove ");
    ASSERT_EQ(answers.size(), c.bestmoves) << run.output;
    if (!answers.empty()) {
      std::string move = answers[0].substr(9, answers[0].find(' ', 9) - 9);
      EXPECT_TRUE(LegalReply(Middlegame.c_str(), {}, move)) << run.output;
    }
    ExpectCleanExit(run);
  }
}

// xboard with two threads, from the command line or from "cores": "?" for a move at once, a move
// on a short clock, and "quit" while the engine thinks.
TEST(ThreadsXboard, MoveNowShortClockAndQuit) {
  const std::string setboard = "force\nsetboard " + Middlegame + "\n";
  const std::string longClock = "level 40 5 0\ntime 30000\notim 30000\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string cores;
  } ways[] = {{{"--threads", "2"}, ""}, {{}, "cores 2\n"}};
  for (const Case& way : ways) {
    EngineOptions options;
    options.closeInput = false;
    options.timeoutMs = 15000;
    options.arguments = way.arguments;
    EngineRun run = RunEngine({{"xboard\nprotover 2\nnew\n" + way.cores + longClock + setboard + "go\n"},
                               {"?\n", "move ", false, 500},
                               {setboard + ShortClock + "go\n", "move "},
                               {setboard + longClock + "go\n"},
                               {"quit\n", "", false, 500}},
                              options);
    std::vector<std::string> moves = EngineMoves(run.output);
    ASSERT_EQ(moves.size(), 2u) << run.output;
    for (const std::string& move : moves) EXPECT_TRUE(LegalReply(Middlegame.c_str(), {}, move)) << move;
    ExpectCleanExit(run);
  }
}

// Four threads play both sides of a game on a short clock ("go" after each move hands the engine
// the other side): every move legal after the ones before it. Under ThreadSanitizer this is the
// whole game's check for races between the threads.
TEST(ThreadsXboard, FourThreadsPlayBothSides) {
  constexpr int Plies = 24;
  std::vector<EngineStep> steps{{"xboard\nprotover 2\nnew\ncores 4\n" + ShortClock + "go\n", "move "}};
  for (int ply = 1; ply < Plies; ply++) steps.push_back({"time 500\notim 500\ngo\n", "move "});
  steps.push_back({"quit\n"});
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 60000;
  EngineRun run = RunEngine(steps, options);
  std::vector<std::string> moves = EngineMoves(run.output);
  ASSERT_EQ(moves.size(), size_t(Plies)) << run.output;
  for (size_t ply = 0; ply < moves.size(); ply++)
    EXPECT_TRUE(LegalReply(StartFen, std::vector<std::string>(moves.begin(), moves.begin() + std::ptrdiff_t(ply)), moves[ply]))
        << "ply " << ply << ": " << moves[ply];
  ExpectCleanExit(run);
}

// The bench on two threads: a line for each position, then the nodes per second; a thread count
// out of range is refused.
TEST(ThreadsBench, PrintsEachPositionAndTheSpeed) {
  char dir[] = "/tmp/tovrel-bench-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto run = [&dir](const std::string& words, std::string& output) {
    FILE* pipe = popen(("cd " + std::string(dir) + " && " + TOVREL_BINARY + " bench " + words + " 2>&1").c_str(), "r");
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) output += line;
    return pipe ? pclose(pipe) : -1;
  };
  std::string output;
  EXPECT_EQ(run("4 2", output), 0);
  std::vector<std::string> lines = SplitLines(output);
  ASSERT_EQ(lines.size(), 31u) << output;
  EXPECT_EQ(lines.back().rfind("threads 2: ", 0), 0u) << output;
  EXPECT_NE(lines.back().find(" nps"), std::string::npos) << output;
  for (const char* refused : {"4 0", "4 257", "4 2 2"}) {
    std::string usage;
    EXPECT_NE(run(refused, usage), 0) << refused;
    EXPECT_EQ(usage.rfind("usage:", 0), 0u) << refused << ": " << usage;
  }
  std::remove((std::string(dir) + "/Tovrel.log").c_str());
  rmdir(dir);
}

}  // namespace

// Far more threads than cores (here 128 on two) must not cost the move its time: the helpers are
// created when their number is set, the time counts from the "go", and the first iteration is not
// awaited past it. Left out in the slow builds (sanitizers, checks), whose threads run many times slower.
TEST(MoveClock, ManyThreadsOnTwoCoresKeepTheMoveTime) {
  if (SlowBuild) GTEST_SKIP() << "timing in a slow build says nothing";
  cpu_set_t all, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "fewer than two cores";
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; cpu++)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), taken++;
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);  // the engine inherits it
  const std::string go = "position startpos moves e2e4 e7e5\ngo movetime 100\n";
  constexpr size_t Searches = 5;
  EngineOptions options;
  options.closeInput = false;
  std::vector<EngineStep> steps = {
      {"uci\nsetoption name OwnBook value false\nsetoption name Threads value 128\nisready\n", "readyok"}};
  for (size_t k = 0; k < Searches; k++) steps.push_back({go, "bestmove"});
  steps.push_back({"quit\n"});
  EngineRun run = RunEngine(steps, options);
  sched_setaffinity(0, sizeof all, &all);
  ASSERT_EQ(run.answerMs.size(), Searches + 1) << run.output;
  // The quickest of five answers: a search may meet cores busy with other work, but not all five.
  // f7b2239 took 260 ms and more on every one, this engine about 100 to 150 ms.
  const long long quickest = *std::min_element(run.answerMs.begin() + 1, run.answerMs.end());
  EXPECT_LT(quickest, 200) << "ms; all: " << testing::PrintToString(run.answerMs);
  ExpectCleanExit(run);
}
