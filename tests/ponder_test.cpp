// Thinking on the opponent's time in the UCI mode: "go ponder" searches without a deadline and
// answers nothing until "ponderhit" (the search goes on as the engine's move, the time since
// "go ponder" counted as spent) or "stop" (its move at once); exactly one bestmove either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine_process.h"

namespace {

const std::string NoBook = "uci\nsetoption name OwnBook value false\nposition startpos\n";

// The index of the first line of the output that begins with prefix, or -1.
int LineIndex(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines = SplitLines(output);
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].rfind(prefix, 0) == 0) return int(i);
  return -1;
}

EngineRun RunPonder(const std::vector<EngineStep>& steps) {
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 15000;
  return RunEngine(steps, options);
}

TEST(UciPonder, OptionIsListed) {
  EngineRun run = RunEngine({{"uci\n", "uciok"}, {"quit\n"}});
  EXPECT_TRUE(HasLine(run.output, "option name Ponder type check default false")) << run.output;
  ExpectCleanExit(run);
}

// A ponder search that has finished by itself still waits for the ponder hit; the "readyok" in
// between shows that nothing was answered before it.
TEST(UciPonder, NothingBeforeThePonderHit) {
  EngineRun run = RunPonder({{NoBook + "go ponder wtime 60000 btime 60000 depth 5\n", "info depth 5"},
                             {"isready\n", "readyok", false, 300},
                             {"ponderhit\n", "bestmove"},
                             {"quit\n"}});
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << run.output;
  EXPECT_LT(LineIndex(run.output, "readyok"), LineIndex(run.output, "bestmove")) << run.output;
  ExpectCleanExit(run);
}

// "stop" ends the ponder search with its move at once; a later "ponderhit" finds no search.
TEST(UciPonder, StopAnswersAtOnce) {
  EngineRun run = RunPonder({{NoBook + "go ponder wtime 60000 btime 60000\n", "info depth 4"},
                             {"stop\n", "bestmove"},
                             {"ponderhit\nisready\n", "readyok"},
                             {"quit\n"}});
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << run.output;
  ExpectCleanExit(run);
}

// The time since "go ponder" counts: pondering longer than the move's budget (about 0.97 s of a
// 40 s clock) makes the move come at once on the ponder hit, before an "isready" sent 0.4 s later;
// a search that started its budget at the ponder hit would still be thinking then.
TEST(UciPonder, PonderingTimeIsSpent) {
  EngineRun run = RunPonder({{NoBook + "go ponder wtime 40000 btime 40000\n", "info depth 4"},
                             {"ponderhit\n", "", false, 1500},
                             {"isready\n", "readyok", false, 400},
                             {"quit\n"}});
  ASSERT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << run.output;
  EXPECT_LT(LineIndex(run.output, "bestmove"), LineIndex(run.output, "readyok")) << run.output;
  ExpectCleanExit(run);
}

// A "ponderhit" with a budget left goes on searching: the move comes when the budget is spent,
// not at the ponder hit.
TEST(UciPonder, PonderHitKeepsSearching) {
  EngineRun run = RunPonder({{NoBook + "go ponder wtime 100000 btime 100000\n", "info depth 3"},
                             {"ponderhit\n"},
                             {"isready\n", "readyok", false, 300},
                             {"", "bestmove"},
                             {"quit\n"}});
  ASSERT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << run.output;
  EXPECT_LT(LineIndex(run.output, "readyok"), LineIndex(run.output, "bestmove")) << run.output;
  ExpectCleanExit(run);
}

}  // namespace
