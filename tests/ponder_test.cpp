// Thinking on the opponent's time. UCI: "go ponder" searches without a deadline and answers
// nothing until "ponderhit" (the search goes on as the engine's move, the time since "go ponder"
// counted as spent) or "stop" (its move at once); exactly one bestmove either way. xboard: after
// "hard" the engine searches the position after the reply it expects; that reply makes the search
// its move, any other move or a command that changes the game ends it.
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

// When the move comes, told by where it stands against the "readyok" of an "isready" (answered at
// once, also during a search):
// - a ponder search that has finished by itself still waits for the ponder hit;
// - the time since "go ponder" counts: pondering longer than the move's budget (about 0.97 s of a
//   40 s clock) makes the move come at once on the ponder hit, before an "isready" 0.4 s later,
//   when a search that started its budget at the ponder hit would still be thinking;
// - a ponder hit with most of a 2.47 s budget left goes on searching.
TEST(UciPonder, TheMoveComesAfterThePonderHitAndItsBudget) {
  struct Case {
    const char* name;
    std::vector<EngineStep> steps;
    bool moveFirst;
  } cases[] = {
      {"finished",
       {{NoBook + "go ponder wtime 60000 btime 60000 depth 5\n", "info depth 5"},
        {"isready\n", "readyok", false, 300},
        {"ponderhit\n", "bestmove"}},
       false},
      {"budget spent",
       {{NoBook + "go ponder wtime 40000 btime 40000\n", "info depth 4"},
        {"ponderhit\n", "", false, 1500},
        {"isready\n", "readyok", false, 400}},
       true},
      {"budget left",
       {{NoBook + "go ponder wtime 100000 btime 100000\n", "info depth 3"},
        {"ponderhit\n"},
        {"isready\n", "readyok", false, 300},
        {"", "bestmove"}},
       false},
  };
  for (Case& c : cases) {
    c.steps.push_back({"quit\n"});
    EngineRun run = RunPonder(c.steps);
    ASSERT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << c.name << run.output;
    EXPECT_EQ(LineIndex(run.output, "bestmove") < LineIndex(run.output, "readyok"), c.moveFirst)
        << c.name << run.output;
    ExpectCleanExit(run);
  }
}

// "stop" ends the ponder search with its move at once; a later "ponderhit" finds no search.
// On one thread or on two: "stop" answers at once, and "ponderhit" turns the search into the
// move's (a move of 0.3 s on this clock).
TEST(UciPonder, StopAnswersAtOnceAndPonderHitMoves) {
  for (std::string threads : {"", "setoption name Threads value 2\n"}) {
    EngineRun run = RunPonder({{NoBook + threads + "go ponder wtime 60000 btime 60000\n", "info depth 4"},
                               {"stop\n", "bestmove"},
                               {"ponderhit\nisready\n", "readyok"},
                               {"go ponder wtime 12000 btime 12000\n", "info depth"},
                               {"ponderhit\n", "bestmove"},
                               {"quit\n"}});
    EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 2u) << threads << run.output;
    ExpectCleanExit(run);
  }
}

// ---- xboard: hard and easy ----

// With a depth limit and time enough to reach it, the game is the same every time: the engine
// plays d4c6 and expects b7c6, and after b7c6 it plays f1e2.
const std::string Sicilian = "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 1";
const std::string HardStart =
    "xboard\nhard\npost\nlevel 40 5 0\ntime 30000\notim 30000\nsd 5\nsetboard " + Sicilian + "\ngo\n";

// The index in the log of the first line that begins with prefix, or -1.
int LogIndex(const EngineRun& run, const std::string& prefix) { return LineIndex(run.log, prefix); }

TEST(XboardPonder, ExpectedReplyIsAnsweredByThePonderSearch) {
  // The hint comes once the ponder search has reached its depth and shown its thinking.
  EngineRun run =
      RunPonder({{HardStart, "move d4c6"}, {"hint\n", "Hint: b7c6", false, 300}, {"b7c6\n", "move "}, {"quit\n"}});
  EXPECT_EQ(EngineMoves(run.output), (std::vector<std::string>{"d4c6", "f1e2"})) << run.output;
  // The search of the position after b7c6 began before b7c6 came, and nothing was taken back
  // before the quit that ends the next pondering.
  int searched = LogIndex(run, "-FEN:\tr1bqkb1r/p3pppp/2pp1n2/8/4P3/2N5/PPP2PPP/R1BQKB1R w KQkq -");
  ASSERT_GE(searched, 0) << run.log;
  EXPECT_LT(searched, LogIndex(run, "::cmd:: b7c6")) << run.log;
  EXPECT_GT(LogIndex(run, "-M: plies taken back"), LogIndex(run, "move f1e2")) << run.log;
  // The move's thinking comes after the reply, for the interface to keep with the move, although
  // the search ended while pondering, before the hint.
  std::vector<std::string> lines = SplitLines(run.output);
  int move = LineIndex(run.output, "move f1e2");
  ASSERT_GT(move, LineIndex(run.output, "Hint: b7c6") + 1) << run.output;
  EXPECT_EQ(lines[size_t(move - 1)].rfind("5 ", 0), 0u) << run.output;
  ExpectCleanExit(run);
}

TEST(XboardPonder, OtherReplyIsSearchedAnew) {
  EngineRun run = RunPonder({{HardStart, "move d4c6"}, {"a7a6\n", "move "}, {"force\nquit\n"}});
  std::vector<std::string> moves = EngineMoves(run.output);
  ASSERT_EQ(moves.size(), 2u) << run.output;
  EXPECT_LT(LogIndex(run, "-M: plies taken back: 1"), LogIndex(run, "::cmd:: a7a6")) << run.log;
  EXPECT_TRUE(HasLine(run.log, "-FEN:\tr1bqkb1r/1p2pppp/p1Np1n2/8/4P3/2N5/PPP2PPP/R1BQKB1R w KQkq -")) << run.log;
  ExpectCleanExit(run);
}

// Commands while the engine ponders: each case sends its text during the ponder search, then
// "ping 9" to see that everything before it has taken effect; `moves` is the engine's moves in
// all, and `takenBack` whether the expected reply was taken back.
TEST(XboardPonder, CommandsDuringPondering) {
  struct Case {
    std::string text;
    std::vector<std::string> output;  // lines that must appear
    size_t moves;
    bool takenBack;
  } cases[] = {
      {"ping 3\nb7c6\n", {"pong 3"}, 2, false},          // answered at once; the reply still hits
      {"hint\n", {"Hint: b7c6"}, 1, false},
      {"?\n", {}, 1, false},                               // no move of the engine's to hurry
      {"time 30000\notim 30000\nb7c6\n", {}, 2, false},   // the clock is taken while pondering
      {"force\nb7c6\n", {}, 1, true},                     // the reply comes as a move in force mode
      {"undo\n", {}, 1, true},                             // takes back the engine's move too
      {"new\n", {}, 1, true},
      {"easy\nb7c6\n", {}, 2, true},                      // searched anew, without pondering
  };
  for (const Case& c : cases) {
    EngineRun run = RunPonder({{HardStart, "move d4c6"}, {c.text + "ping 9\n", "pong 9"}, {"force\nquit\n"}});
    for (const std::string& line : c.output) EXPECT_TRUE(HasLine(run.output, line)) << c.text << run.output;
    EXPECT_EQ(EngineMoves(run.output).size(), c.moves) << c.text << run.output;
    bool takenBack = LogIndex(run, "-M: plies taken back: 1") >= 0 &&
                     LogIndex(run, "-M: plies taken back: 1") < LogIndex(run, "::cmd:: ping");
    EXPECT_EQ(takenBack, c.takenBack) << c.text << run.log;
    ExpectCleanExit(run);
  }
}

// "quit" and the end of input end the engine during pondering, without a move.
TEST(XboardPonder, QuitAndEndOfInput) {
  for (bool quit : {true, false}) {
    EngineOptions options;
    options.closeInput = !quit;
    options.timeoutMs = 10000;
    EngineRun run = RunEngine({{HardStart, "move d4c6"}, {quit ? "quit\n" : ""}}, options);
    EXPECT_EQ(EngineMoves(run.output).size(), 1u) << run.output;
    ExpectCleanExit(run);
  }
}

}  // namespace
