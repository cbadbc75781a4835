// The xboard commands beyond the basic game: thinking output, ping, fixed depth and time, move
// now, takebacks and analysis, through the engine binary.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "control/control.h"
#include "tests/engine_process.h"
#include "tests/movegen_helpers.h"

namespace {

// "DEPTH SCORE TIME NODES PV": a line of thinking output as the interface reads it.
struct Thinking {
  int depth, score;
  std::vector<std::string> pv;
};

bool ParseThinking(const std::string& line, Thinking& t) {
  std::istringstream fields(line);
  long time, nodes;
  if (!(fields >> t.depth >> t.score >> time >> nodes) || time < 0 || nodes < 0) return false;
  t.pv.clear();
  for (std::string move; fields >> move; t.pv.push_back(move))
    if (!IsMoveText(move.c_str()) || move.size() > 5) return false;
  return line.back() != ' ';
}

std::vector<Thinking> ThinkingLines(const std::string& output) {
  std::vector<Thinking> found;
  Thinking t;
  for (const std::string& line : SplitLines(output))
    if (ParseThinking(line, t)) found.push_back(t);
  return found;
}

// A long clock: without "st" or "?" a move would take about 25 seconds.
const std::string LongClock = "level 40 0:00 0\ntime 100000\notim 100000\n";

TEST(XboardThinking, PostShowsEveryIterationAndNopostNothing) {
  struct Case {
    const char* commands;
    const char* answer;       // the engine's last answer
    std::vector<int> depths;  // of the thinking lines, in order
    int score;                // of the last line
  } cases[] = {
      {"post\nsd 4\ngo\n", "move ", {2, 3, 4}, 0},
      {"post\nnopost\nsd 4\ngo\n", "move ", {}, 0},
      {"post\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - -\ngo\n", "1-0", {2}, 100001},  // mates in one move
      {"post\nsetboard 6k1/8/8/8/8/8/5PPP/r5K1 w - -\ngo\n", "0-1", {2}, -100000},  // mated, no move
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + c.commands, c.answer}, {"quit\n"}});
    std::vector<Thinking> lines = ThinkingLines(run.output);
    std::vector<int> depths;
    for (const Thinking& t : lines) depths.push_back(t.depth);
    EXPECT_EQ(depths, c.depths) << c.commands << run.output;
    if (!lines.empty()) {
      EXPECT_EQ(lines.back().score, c.score) << c.commands;
      std::vector<std::string> moves = EngineMoves(run.output);
      EXPECT_EQ(lines.back().pv.empty(), moves.empty()) << c.commands;
      if (!moves.empty()) {
        EXPECT_EQ(lines.back().pv[0], moves[0]) << "the variation starts with the move";
      }
    }
    ExpectCleanExit(run);
  }
}

TEST(XboardCommands, PingIsAnsweredAfterEveryCommandBeforeIt) {
  // Sent while the engine thinks, the second ping is answered after its move.
  EngineRun run = RunEngine(
      {{"xboard\nnew\n" + ShortClock + "ping 7\ne2e4\nping 8\n", "pong 8"}, {"ping x\nquit\n"}});
  std::vector<std::string> lines = SplitLines(run.output);
  std::vector<std::string> answers;
  for (const std::string& line : lines)
    if (line.rfind("pong", 0) == 0 || line.rfind("move", 0) == 0) answers.push_back(line.substr(0, 4));
  EXPECT_EQ(answers, (std::vector<std::string>{"pong", "move", "pong"})) << run.output;
  EXPECT_TRUE(HasLine(run.output, "pong 7"));
  EXPECT_EQ(LinesStartingWith(run.output, "pong").size(), 2u) << "ping without a number has no answer";
  ExpectCleanExit(run);
}

// With a budget of about 25 seconds, "st 1" and "?" each bring the move within a few seconds.
TEST(XboardCommands, MoveTimeAndMoveNowCutTheSearch) {
  for (const char* commands : {"st 1\ngo\n", "go\n?\n"}) {
    auto start = std::chrono::steady_clock::now();
    EngineRun run = RunEngine({{"xboard\nnew\n" + LongClock + commands, "move "}, {"quit\n"}});
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(EngineMoves(run.output).size(), 1u) << commands << run.output;
    EXPECT_TRUE(LegalReply(StartFen, {}, EngineMoves(run.output)[0]));
    EXPECT_LT(seconds.count(), 10) << commands;
    ExpectCleanExit(run);
  }
}

TEST(XboardTakeback, UndoAndRemoveRefuseWhatWasNotPlayed) {
  // After remove, the engine still waits to answer the opponent: d2d4 gets a reply.
  EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + "e2e4\n", "move "},
                             {"remove\nremove\nd2d4\n", "move "},
                             {"force\nundo\nundo\nundo\nquit\n"}});
  std::vector<std::string> expected = {"Error (cannot undo): remove", "Error (cannot undo): undo"};
  EXPECT_EQ(LinesStartingWith(run.output, "Error"), expected) << run.output;
  std::vector<std::string> moves = EngineMoves(run.output);
  ASSERT_EQ(moves.size(), 2u) << run.output;
  EXPECT_TRUE(LegalReply(StartFen, {"d2d4"}, moves[1])) << moves[1];
  ExpectCleanExit(run);
}

// The hash keys of the game's positions, taken-back plies dropped, as the log tells them.
std::vector<std::string> GameKeys(const std::string& log) {
  std::vector<std::string> keys;
  const std::string takeBack = "-M: plies taken back: ";
  for (const std::string& line : SplitLines(log)) {
    if (line.rfind(takeBack, 0) == 0) keys.resize(keys.size() - std::stoul(line.substr(takeBack.size())));
    if (line.find_first_not_of("0123456789abcdef ") == std::string::npos && line.find(' ') != std::string::npos)
      keys.push_back(line);
  }
  return keys;
}

// The game of the repetition test, Black's king shuffling a8-b8 and White's h1-h2, once straight
// and once with takebacks in the middle: the same positions, and the engine's move h2h1 brings
// the third occurrence in both.
TEST(XboardTakeback, TakenBackMovesLeaveNoTrace) {
  const std::string setup = "xboard\nnew\n" + ShortClock + "force\nsetboard k5r1/8/8/8/7p/7P/8/7K b - -\n";
  const char* games[] = {
      "a8b8\nh1h2\nb8a8\nh2h1\na8b8\nh1h2\nb8a8\n",
      "a8b8\nh1h2\nb8a8\nh2h1\nremove\nb8a8\nh2h1\na8b8\nh1h2\ng8f8\nundo\nb8a8\n",
  };
  std::vector<std::string> keys[2];
  for (int i = 0; i < 2; ++i) {
    EngineRun run = RunEngine({{setup + games[i] + "go\n", "1/2-1/2"}, {"quit\n"}});
    EXPECT_EQ(EngineMoves(run.output), std::vector<std::string>{"h2h1"}) << run.output;
    EXPECT_TRUE(HasRun(run.output, {"move h2h1", "1/2-1/2 {Draw: repetition or statemate}"})) << run.output;
    keys[i] = GameKeys(run.log);
    ExpectCleanExit(run);
  }
  EXPECT_EQ(keys[0].size(), 8u);
  EXPECT_EQ(keys[1], keys[0]);
}

TEST(XboardAnalysis, ThinksWithoutMovingAndFollowsTheBoard) {
  // sd 3 makes each analysis end early and wait quietly; a move restarts it on the new position.
  EngineRun run = RunEngine({{"xboard\nnew\nsd 3\nanalyze\n", "3 "},
                             {"e2e4\n", "3 "},
                             {".\n", "stat01"},
                             {"e2e5\n", "Illegal move"},
                             {"exit\ngo\n", "move "},
                             {"quit\n"}});
  std::vector<std::string> moves = EngineMoves(run.output);
  ASSERT_EQ(moves.size(), 1u) << run.output;
  EXPECT_TRUE(LegalReply(StartFen, {"e2e4"}, moves[0])) << "the move after exit, for Black";
  EXPECT_TRUE(HasLine(run.output, "Illegal move: e2e5"));
  EXPECT_TRUE(HasLine(run.log, "-FEN:\trnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3")) << run.log;
  std::vector<std::string> status = LinesStartingWith(run.output, "stat01: ");
  ASSERT_EQ(status.size(), 1u);
  std::istringstream fields(status[0].substr(8));
  long time, nodes, depth, zero1, zero2;
  ASSERT_TRUE(fields >> time >> nodes >> depth >> zero1 >> zero2) << status[0];
  EXPECT_EQ(depth, 3);
  EXPECT_GT(nodes, 0);
  EXPECT_GE(ThinkingLines(run.output.substr(0, run.output.find("move "))).size(), 2u);
  ExpectCleanExit(run);
}

}  // namespace
