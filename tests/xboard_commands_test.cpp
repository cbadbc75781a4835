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
  long nodes;
  std::vector<std::string> pv;
};

bool ParseThinking(const std::string& line, Thinking& t) {
  std::istringstream fields(line);
  long time;
  if (!(fields >> t.depth >> t.score >> time >> t.nodes) || time < 0 || t.nodes < 0) return false;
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

constexpr const char* Middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -";

// A long clock: without "st" or "?" a move would take about 25 seconds.
const std::string LongClock = "level 40 0:00 0\ntime 100000\notim 100000\n";

// The selective search and the extended evaluation: the command line chooses them in the xboard
// mode, the options in UCI. Both search the same tree, the selective one far smaller at the same
// depth than the full-width search's, which the options set back to false search again.
TEST(XboardSelective, CommandLineAndUciOptionSearchTheSameSmallerTree) {
  constexpr int Depth = 7;
  auto xboardNodes = [](const std::vector<std::string>& arguments) {
    EngineOptions options;
    options.arguments = arguments;
    EngineRun run = RunEngine(
        {{"xboard\nnew\n" + LongClock + "post\nsd " + std::to_string(Depth) + "\nsetboard " + Middlegame + "\ngo\n",
          "move "},
         {"quit\n"}},
        options);
    ExpectCleanExit(run);
    for (const Thinking& t : ThinkingLines(run.output))
      if (t.depth == Depth) return t.nodes;
    return -1L;
  };
  auto uciNodes = [](const std::string& options) {
    EngineRun run = RunEngine({{"uci\nsetoption name OwnBook value false\n" + options + "position fen " + Middlegame +
                                    "\ngo depth " + std::to_string(Depth) + "\n",
                                "bestmove"},
                               {"quit\n"}});
    ExpectCleanExit(run);
    const std::string depth = "info depth " + std::to_string(Depth) + " ";
    for (const std::string& info : LinesStartingWith(run.output, depth)) {
      size_t at = info.find(" nodes ");
      if (at != std::string::npos) return std::atol(info.c_str() + at + 7);
    }
    return -1L;
  };
  const long full = xboardNodes({});
  const long selective = xboardNodes({"--selective-search"});
  ASSERT_GT(full, 0);
  ASSERT_GT(selective, 0);
  EXPECT_LT(selective * 10, full);
  EXPECT_EQ(uciNodes("setoption name Selective Search value true\n"), selective);
  EXPECT_EQ(uciNodes("setoption name Selective Search value true\nsetoption name Selective Search value false\n"), full);
  EXPECT_EQ(xboardNodes({"--selective-search", "--threads", "1"}), selective);
  // The extended evaluation, on either search: its own tree, chosen alike by flag and option.
  const std::string extended = "setoption name Extended Evaluation value true\n";
  const long strongest = xboardNodes({"--selective-search", "--extended-evaluation"});
  ASSERT_GT(strongest, 0);
  EXPECT_NE(strongest, selective);
  EXPECT_EQ(xboardNodes({"--extended-evaluation", "--threads", "1", "--selective-search"}), strongest);
  EXPECT_EQ(uciNodes(extended + "setoption name Selective Search value true\n"), strongest);
  EXPECT_EQ(uciNodes(extended + "setoption name Extended Evaluation value false\n"), full);
  EXPECT_EQ(uciNodes(extended), xboardNodes({"--extended-evaluation"}));
}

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
      // A limit below the first iteration runs the first one; a negative limit is refused.
      {"post\nsd 1\ngo\n", "move ", {2}, 0},
      {"post\nsd 0\ngo\n", "move ", {2}, 0},
      {"post\nsd 3\nsd -3\ngo\n", "move ", {2, 3}, 28},
      {"post\nsd 1\nsetboard 6k1/8/8/8/8/8/5PPP/r5K1 w - -\ngo\n", "0-1", {2}, -100000},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + c.commands, c.answer}, {"quit\n"}});
    std::vector<Thinking> lines = ThinkingLines(run.output);
    std::vector<int> depths;
    for (const Thinking& t : lines) {
      depths.push_back(t.depth);
      EXPECT_LE(t.pv.size(), size_t(t.depth)) << c.commands;
    }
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

// After an analysis the table's root slot holds another line than the mate the game search finds:
// the line shown begins with the move played all the same, and counts the mate on the board.
TEST(XboardThinking, LineBeginsWithTheMovePlayed) {
  EngineRun run = RunEngine({{"xboard\nnew\npost\nforce\nsetboard 1k6/8/1K6/8/8/8/7R/8 w - -\nanalyze\n", "2 "},
                             {"h2h7\n", "10 "},
                             {"b8a8\nexit\n" + ShortClock + "go\n", "1-0"},
                             {"quit\n"}});
  ASSERT_EQ(EngineMoves(run.output), std::vector<std::string>{"h7h8"}) << run.output;
  std::vector<Thinking> lines = ThinkingLines(run.output.substr(0, run.output.find("move ")));
  ASSERT_FALSE(lines.empty()) << run.output;
  EXPECT_EQ(lines.back().pv, std::vector<std::string>{"h7h8"}) << run.output;
  EXPECT_EQ(lines.back().score, 100001);
  ExpectCleanExit(run);
}

// Black is mated in two moves after f7e7, whichever depth shows the line.
TEST(XboardThinking, MateDistanceIsCountedOnTheBoard) {
  EngineRun run = RunEngine({{"xboard\nforce\nsetboard 7k/5Q2/8/6K1/8/8/8/8 w - -\npost\nanalyze\n", "5 "},
                             {"f7e7\n", "4 -"},
                             {"exit\nquit\n"}});
  std::string after = run.output.substr(run.output.find("\n", run.output.find("5 1000")));
  std::vector<Thinking> lines = ThinkingLines(after);
  ASSERT_FALSE(lines.empty()) << run.output;
  for (const Thinking& t : lines) {
    EXPECT_EQ(t.score, -100002) << run.output;
    EXPECT_EQ(t.pv[0], "h8g8");
  }
  ExpectCleanExit(run);
}

// A root that occurred before in the game and has no move in the table is searched: the engine
// sees its mate instead of moving blind, in a game and in analysis.
TEST(XboardThinking, RepeatedRootIsSearched) {
  const std::string setup = "xboard\nforce\nsetboard 8/7k/5Q2/6K1/8/8/8/8 w - -\nf6e7\nh7g8\ne7f6\ng8h7\nf6e7\nh7g8\npost\n";
  for (const char* command : {"sd 4\ngo\n", "analyze\n"}) {
    EngineRun run = RunEngine({{setup + ShortClock + command, "3 1000"}, {"exit\nquit\n"}});
    std::vector<Thinking> lines = ThinkingLines(run.output);
    ASSERT_GE(lines.size(), 2u) << command << run.output;
    EXPECT_GT(lines[1].score, 100000) << command << run.output;
    ExpectCleanExit(run);
  }
}

// A root that occurred before, with the table's move ready, is searched all the same: after the
// table's line (which the search goes on from) every iteration counts nodes.
TEST(XboardThinking, RepeatedRootWithATableMoveIsSearched) {
  EngineOptions options;
  options.closeInput = false;
  EngineRun run = RunEngine({{"xboard\nsetboard rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 2 3\npost\n"
                              "time 3000\notim 3000\nsd 5\ngo\n",
                              "move "},
                             {"force\nundo\ng1f3\ng8f6\nf3g1\nf6g8\ntime 3000\notim 3000\nsd 7\ngo\n", "move "},
                             {"quit\n"}},
                            options);
  std::vector<std::string> lines = SplitLines(run.output);
  size_t second = 0;
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].rfind("move ", 0) == 0) second = i;
  std::vector<Thinking> thinking;
  Thinking t;
  for (size_t i = second; i-- > 0 && lines[i].rfind("move ", 0) != 0;)
    if (ParseThinking(lines[i], t)) thinking.push_back(t);
  ASSERT_GE(thinking.size(), 2u) << run.output;
  thinking.pop_back();  // the table's line, shown first
  for (const Thinking& line : thinking) {
    EXPECT_GT(line.nodes, 0) << run.output;
    EXPECT_LT(line.depth, 30) << run.output;
  }
  ExpectCleanExit(run);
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
  for (const char* commands : {"st 1\ngo\n", "st 0.5\ngo\n", "go\n?\n"}) {
    auto start = std::chrono::steady_clock::now();
    EngineRun run = RunEngine({{"xboard\nnew\n" + LongClock + commands, "move "}, {"quit\n"}});
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(EngineMoves(run.output).size(), 1u) << commands << run.output;
    EXPECT_TRUE(LegalReply(StartFen, {}, EngineMoves(run.output)[0]));
    EXPECT_LT(seconds.count(), 10) << commands;
    ExpectCleanExit(run);
  }
}

// The commands after which the engine must not move stop its search at once, with no move; so
// does the end of input. Every other command waits for the move.
TEST(XboardCommands, CommandsThatEndTheGameStopTheSearchWithoutAMove) {
  const std::string thinking = "xboard\nnew\npost\n" + LongClock + "force\nsetboard " + std::string(Middlegame) + "\ngo\n";
  struct Case {
    std::vector<EngineStep> steps;
    const char* answer;  // the engine's last line
  } cases[] = {
      {{{"quit\n"}}, ""},
      {{{"force\nping 1\n", "pong 1"}, {"quit\n"}}, "pong 1"},
      {{{"new\nping 1\n", "pong 1"}, {"quit\n"}}, "pong 1"},
      {{{"result 1-0 {White resigns}\nping 1\n", "pong 1"}, {"quit\n"}}, "pong 1"},
      {{{"setboard 4k3/8/8/8/8/8/8/4K3 w - -\nping 1\n", "pong 1"}, {"quit\n"}}, "pong 1"},
      {{}, ""},  // the end of input
  };
  for (Case& c : cases) {
    c.steps.insert(c.steps.begin(), {thinking, "2 "});
    auto start = std::chrono::steady_clock::now();
    EngineRun run = RunEngine(c.steps);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(EngineMoves(run.output).empty()) << c.steps.back().text << run.output;
    EXPECT_LT(seconds.count(), 10) << c.steps.back().text;
    if (*c.answer) {
      EXPECT_EQ(SplitLines(run.output).back(), c.answer);
    }
    ExpectCleanExit(run);
  }
}

// A line that has not ended yet does not hold up the move.
TEST(XboardCommands, PartialLineDoesNotStallTheClock) {
  EngineOptions options;
  options.timeoutMs = 15000;
  EngineRun run = RunEngine({{"xboard\nnew\n" + LongClock + "st 1\nforce\nsetboard " + std::string(Middlegame) + "\ngo\npin", "move "},
                             {"g 4\n", "pong 4"},
                             {"quit\n"}},
                            options);
  EXPECT_TRUE(HasRun(run.output, {"move " + EngineMoves(run.output).at(0), "pong 4"})) << run.output;
  ExpectCleanExit(run);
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

// Back in a position searched before, the analysis shows what it knows at once: the table's line
// at the depth it was searched to, before the search goes deeper.
TEST(XboardAnalysis, ReturnToASearchedPositionShowsItsLineAtOnce) {
  // The analysis of the position after a3a4 has begun; "exit" stops the one after the takeback
  // before its first iteration completes.
  EngineRun run = RunEngine({{"xboard\nforce\nsetboard " + std::string(Middlegame) + "\npost\nanalyze\n", "6 "},
                             {"a3a4\n", "2 "},
                             {"undo\nexit\nquit\n"}});
  std::vector<Thinking> lines = ThinkingLines(run.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_GE(lines.back().depth, 6) << run.output;
  EXPECT_EQ(lines.back().nodes, 0) << run.output;
  ExpectCleanExit(run);
}

// "." right after a restart of the analysis reports the new search only.
TEST(XboardAnalysis, StatusReportsTheCurrentSearch) {
  EngineRun run = RunEngine({{"xboard\nforce\nsetboard " + std::string(Middlegame) + "\nanalyze\npost\n", "6 "},
                             {"sd 3\n.\n", "stat01"},
                             {"exit\nquit\n"}});
  std::vector<std::string> status = LinesStartingWith(run.output, "stat01: ");
  ASSERT_EQ(status.size(), 1u);
  std::istringstream fields(status[0].substr(8));
  long time, nodes, depth;
  ASSERT_TRUE(fields >> time >> nodes >> depth) << status[0];
  EXPECT_LE(depth, 3) << status[0];
  ExpectCleanExit(run);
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
