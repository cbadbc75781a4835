// The engine's control as the interface meets it: lines that arrive while a search runs and are
// meant for the next one, the time a move may take (none at all with an empty budget, more while
// an iteration fails low, cut short by a command all the same), the limits of "go" that stop a
// search by themselves, the figures of the info lines, the FEN's halfmove clock, and the log that
// only the engine's own session touches.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_process.h"
#include "tests/movegen_helpers.h"

namespace {

const std::string Middlegame = "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq -";
const std::string NoBook = "uci\nsetoption name OwnBook value false\n";

// The number after `name` in a line such as "info depth 5 ... nodes 1234 ...", or -1.
long long FieldOf(const std::string& line, const std::string& name) {
  size_t at = line.find(" " + name + " ");
  return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + name.size() + 2);
}

std::vector<std::string> InfoLines(const std::string& output) { return LinesStartingWith(output, "info depth "); }

// The first move of an info line's variation, empty without one.
std::string PvMove(const std::string& info) {
  size_t at = info.find(" pv ");
  if (at == std::string::npos) return "";
  std::istringstream words(info.substr(at + 4));
  std::string move;
  words >> move;
  return move;
}

// The output in pieces, each ending with its "bestmove" line; the rest after the last is dropped.
std::vector<std::vector<std::string>> Searches(const std::string& output) {
  std::vector<std::vector<std::string>> searches(1);
  for (const std::string& line : SplitLines(output)) {
    searches.back().push_back(line);
    if (line.rfind("bestmove", 0) == 0) searches.emplace_back();
  }
  searches.pop_back();
  return searches;
}

// The move of a "bestmove" line.
std::string BestMove(const std::string& line) {
  std::istringstream words(line);
  std::string word, move;
  words >> word >> move;
  return move;
}

// A UCI session without the book whose one "go" has to answer by itself: the input stays open, so
// a search that waits for "stop" runs into the timeout.
EngineRun RunUciSearch(const std::string& commands, int timeoutMs = 5000) {
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = timeoutMs;
  return RunEngine({{NoBook + commands, "bestmove"}, {"quit\n"}}, options);
}

// The xboard thinking lines "DEPTH SCORE TIME NODES PV" of an output, as depth and score.
struct Thinking {
  long depth, score;
};

std::vector<Thinking> ThinkingLines(const std::string& output) {
  std::vector<Thinking> found;
  for (const std::string& line : SplitLines(output)) {
    std::istringstream fields(line);
    long depth, score, time, nodes;
    if (fields >> depth >> score >> time >> nodes) found.push_back({depth, score});
  }
  return found;
}

// ---- Lines queued during one search belong to the next ----

// "stop" ends the first search; the "go infinite" and "stop" behind it in the same write are the
// next search and its end, and must not be swallowed by the first.
TEST(CoreLineQueue, UciStopThenANewSearchInOneWrite) {
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 5000;
  EngineRun run = RunEngine({{NoBook + "position startpos\ngo infinite\n", "info depth 4"},
                             {"stop\nposition startpos moves e2e4\ngo infinite\nstop\n", "bestmove"},
                             {"", "bestmove"},
                             {"quit\n"}},
                            options);
  std::vector<std::string> answers = LinesStartingWith(run.output, "bestmove");
  ASSERT_EQ(answers.size(), 2u) << run.output;
  EXPECT_TRUE(LegalReply(StartFen, {}, BestMove(answers[0]))) << answers[0];
  EXPECT_TRUE(LegalReply(StartFen, {"e2e4"}, BestMove(answers[1]))) << answers[1];
  ExpectCleanExit(run);
}

// The "quit" behind a new "go infinite" ends that search without a move, and the engine with it.
TEST(CoreLineQueue, UciQuitBehindANewSearchEndsTheEngine) {
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 5000;
  EngineRun run = RunEngine({{NoBook + "position fen " + Middlegame + "\ngo infinite\n", "info depth 4"},
                             {"stop\ngo infinite\nquit\n"}},
                            options);
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << run.output;
  ExpectCleanExit(run);
}

// During a long "st" search, "force" drops the move and the rest of the write sets up and starts
// the next search; its "?" asks for that search's move at once.
TEST(CoreLineQueue, XboardMoveNowBehindANewSearch) {
  const std::string fen = "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3";
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 10000;  // each search would take 30 seconds
  EngineRun run = RunEngine({{"xboard\nnew\nst 30\npost\ngo\n", "4 "},
                             {"force\nsetboard " + fen + "\ngo\n?\n", "move "},
                             {"quit\n"}},
                            options);
  std::vector<std::string> moves = EngineMoves(run.output);
  ASSERT_EQ(moves.size(), 1u) << run.output;
  EXPECT_TRUE(LegalReply(fen.c_str(), {}, moves[0])) << moves[0];
  ExpectCleanExit(run);
}

// A "stop" whose first letters arrive during a search and the rest only after the search has
// ended by itself (under "infinite", the move then waits for "stop") is still a "stop".
TEST(CoreLineQueue, StopSplitAcrossTheEndOfTheSearch) {
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = SlowBuild ? 30000 : 5000;  // depth 6 takes seconds in a slow build
  EngineRun run = RunEngine({{NoBook + "position fen " + Middlegame + "\ngo infinite depth 6\n", "info depth 2"},
                             {"st", "info depth 6"},
                             {"op\n", "bestmove"},
                             {"quit\n"}},
                            options);
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << run.output;
  ExpectCleanExit(run);
}

// ---- Time use ----

// Black to move, losing: from about 0.8 s on its iteration fails low for over a minute, so a
// budget of a few seconds ends inside the fail low and the engine takes extra time.
const std::string FailingLow = "8/8/3K4/Pk1Pp3/4P3/8/8/8 b - -";

// A command sent during that extra time acts at once: "?" and "stop" bring the move, "quit" ends
// the engine. The log shows that the extra time was granted, so the command did arrive in it.
TEST(CoreTimeUse, CommandsActDuringFailLowExtraTime) {
  if (SlowBuild) GTEST_SKIP() << "the fail low comes too late for the budget in a slow build";
  // A budget of 3 s and 59 s of extra time.
  const std::string xboard = "xboard\nnew\nlevel 40 5 0\ntime 12100\notim 12100\npost\nsetboard " + FailingLow + "\ngo\n";
  const std::string uci = NoBook + "position fen " + FailingLow + "\ngo wtime 121000 btime 121000\n";
  struct Case {
    std::string start;
    std::string searching;  // the first iteration's line
    std::string command;    // sent 3.5 s later
    std::string answer;     // empty: the engine ends
  } cases[] = {
      {xboard, "2 ", "?\n", "move "},
      {xboard, "2 ", "quit\n", ""},
      {uci, "info depth 2", "stop\n", "bestmove "},
  };
  for (const Case& c : cases) {
    EngineOptions options;
    options.closeInput = false;
    options.timeoutMs = 10000;
    std::vector<EngineStep> steps = {{c.start, c.searching}, {c.command, c.answer, false, 3500}};
    if (!c.answer.empty()) steps.push_back({"quit\n"});
    EngineRun run = RunEngine(steps, options);
    EXPECT_TRUE(HasLine(run.log, "-M: FL - Extra time")) << c.command << run.log;
    EXPECT_EQ(LinesStartingWith(run.output, c.answer.empty() ? "move " : c.answer).size(), c.answer.empty() ? 0u : 1u)
        << c.command << run.output;
    ExpectCleanExit(run);
  }
}

// A budget of 0 (a clock too short to share) is one iteration, the first, and its move at once.
TEST(CoreTimeUse, EmptyBudgetSearchesOneIteration) {
  EngineRun run = RunUciSearch("position startpos\ngo wtime 100 btime 100\n");
  std::vector<std::string> infos = InfoLines(run.output);
  ASSERT_EQ(infos.size(), 1u) << run.output;
  EXPECT_EQ(FieldOf(infos[0], "depth"), 2);
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u);
  ExpectCleanExit(run);

  EngineOptions options;
  options.timeoutMs = 5000;
  run = RunEngine({{"xboard\nnew\npost\ntime 10\notim 10\nsetboard " + Middlegame + "\ngo\n", "move "}, {"quit\n"}},
                  options);
  std::vector<Thinking> lines = ThinkingLines(run.output);
  ASSERT_EQ(lines.size(), 1u) << run.output;
  EXPECT_EQ(lines[0].depth, 2);
  ExpectCleanExit(run);
}

// A game played on short clocks: every position gets its legal move after one iteration.
TEST(CoreTimeUse, ShortClocksThroughAGame) {
  const std::vector<std::string> game = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7",
                                         "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8", "h2h3", "c6b8", "d2d4", "b8d7",
                                         "c3c4", "c7c6", "c4b5", "a6b5", "b1c3", "c8b7", "c1g5", "b5b4", "c3b1", "h7h6"};
  std::vector<EngineStep> steps = {{NoBook}};
  std::string moves;
  for (size_t ply = 0; ply < game.size(); ply++) {
    int white = 400 - 10 * int(ply), black = 390 - 10 * int(ply);  // all below 410 ms: no share
    steps.push_back({"position startpos" + (ply ? " moves" + moves : "") + "\ngo wtime " + std::to_string(white) +
                         " btime " + std::to_string(black) + "\n",
                     "bestmove"});
    moves += " " + game[ply];
  }
  steps.push_back({"quit\n"});
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 10000;
  EngineRun run = RunEngine(steps, options);
  std::vector<std::vector<std::string>> searches = Searches(run.output);
  ASSERT_EQ(searches.size(), game.size()) << run.output;
  for (size_t ply = 0; ply < game.size(); ply++) {
    std::vector<std::string> played(game.begin(), game.begin() + long(ply));
    EXPECT_TRUE(LegalReply(StartFen, played, BestMove(searches[ply].back()))) << ply << " " << searches[ply].back();
    size_t infos = 0;
    for (const std::string& line : searches[ply]) infos += line.rfind("info depth ", 0) == 0;
    EXPECT_EQ(infos, 1u) << "ply " << ply;
  }
  ExpectCleanExit(run);
}

// ---- Limits of "go" that leave nothing to search for ----

// No "stop" is sent: each of these is one iteration and its move.
TEST(CoreLimits, EmptyLimitsEndTheSearch) {
  const char* cases[] = {
      "position startpos moves e2e4\ngo wtime 5000\n",  // Black's clock missing: it counts as empty
      "position startpos\ngo depth 0\n",
      "position startpos\ngo nodes 0\n",
      "position startpos\ngo movetime 0\n",
  };
  for (const char* commands : cases) {
    EngineRun run = RunUciSearch(commands);
    EXPECT_EQ(InfoLines(run.output).size(), 1u) << commands << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << commands;
    ExpectCleanExit(run);
  }
}

// ---- Info lines ----

// Whatever cuts a search, the last line the interface sees before "bestmove" begins with the move
// played. These positions change their mind at the depths a few dozen milliseconds reach, so a
// cut often falls inside an iteration that has found a new move; half the searches start from a
// cleared table, half from what the previous ones left.
TEST(CoreInfo, LastLineShowsTheMovePlayed) {
  const std::string fens[] = {
      "3r4/Qpkb1R2/3q3p/4p1p1/2B5/8/PPP2B2/2K5 w - -",
      "4k3/p2p4/1r4p1/8/4P2r/q1b1Q3/P1P5/3R1KR1 b - -",
      "2rq3k/3r1p1p/p2p1pb1/bppB4/2P1PQPN/P2P3P/1PR5/5RK1 w - -",
      Middlegame,
  };
  constexpr int Count = 48;
  std::vector<EngineStep> steps = {{NoBook}};
  for (int i = 0; i < Count; i++)
    steps.push_back({std::string(i % 2 ? "" : "ucinewgame\n") + "position fen " + fens[i % 4] + "\ngo movetime " +
                         std::to_string(15 + i * 7 % 41) + "\n",
                     "bestmove"});
  steps.push_back({"quit\n"});
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 20000;
  EngineRun run = RunEngine(steps, options);
  std::vector<std::vector<std::string>> searches = Searches(run.output);
  ASSERT_EQ(searches.size(), size_t(Count)) << run.output;
  int differing = 0;
  for (const std::vector<std::string>& search : searches) {
    std::string shown;
    for (const std::string& line : search)
      if (line.rfind("info depth ", 0) == 0) shown = PvMove(line);
    std::string played = BestMove(search.back());
    if (shown != played) {
      differing++;
      ADD_FAILURE() << "shown " << shown << ", played " << played;
    }
  }
  EXPECT_EQ(differing, 0);
  ExpectCleanExit(run);
}

// The selective depth is the deepest ply reached, so never less than the depth: also for a
// position without a move and for an iteration taken from the table.
TEST(CoreInfo, SelectiveDepthAtLeastTheDepth) {
  const char* cases[] = {
      "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 10\n",           // stalemate
      "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - moves a1a8\ngo depth 5\n",  // mated
      "position startpos\ngo depth 6\n",
  };
  for (const char* commands : cases) {
    EngineRun run = RunUciSearch(commands);
    for (const std::string& info : InfoLines(run.output))
      EXPECT_GE(FieldOf(info, "seldepth"), FieldOf(info, "depth")) << commands << info;
    ExpectCleanExit(run);
  }
  // The second search goes on from the first one's depth 6, which it shows first.
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 10000;
  EngineRun run = RunEngine({{NoBook + "position startpos\ngo depth 6\n", "bestmove"}, {"go depth 7\n", "bestmove"}, {"quit\n"}},
                            options);
  std::vector<std::vector<std::string>> searches = Searches(run.output);
  ASSERT_EQ(searches.size(), 2u) << run.output;
  for (const std::string& line : searches[1]) {
    if (line.rfind("info depth ", 0) == 0) {
      EXPECT_GE(FieldOf(line, "seldepth"), FieldOf(line, "depth")) << line;
    }
  }
  ExpectCleanExit(run);
}

// "hashfull" counts the entries of the current search: after a search has filled a small table,
// a shallow search of another position reports little.
TEST(CoreInfo, HashfullCountsThisSearch) {
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = SlowBuild ? 60000 : 15000;  // the filling search runs slower in a slow build
  EngineRun run = RunEngine({{NoBook + "setoption name Hash value 4\nposition startpos\ngo nodes 1500000\n", "bestmove"},
                             {"position fen " + Middlegame + "\ngo depth 2\n", "bestmove"},
                             {"quit\n"}},
                            options);
  std::vector<std::vector<std::string>> searches = Searches(run.output);
  ASSERT_EQ(searches.size(), 2u) << run.output;
  std::vector<std::string> filling = InfoLines(run.output.substr(0, run.output.find("bestmove")));
  ASSERT_FALSE(filling.empty());
  EXPECT_GE(FieldOf(filling.back(), "hashfull"), 300) << filling.back();
  for (const std::string& line : searches[1]) {
    if (line.rfind("info depth ", 0) == 0) {
      EXPECT_LE(FieldOf(line, "hashfull"), 20) << line;
    }
  }
  ExpectCleanExit(run);
}

// ---- The FEN's halfmove clock ----

// A rook up, but with 99 reversible moves behind it White's move reaches the fiftieth: a draw.
TEST(CoreFen, HalfmoveClockCounts) {
  struct Case {
    std::string clock;
    bool drawn;
  } cases[] = {{"99 150", true}, {"0 150", false}};
  for (const Case& c : cases) {
    EngineRun run = RunUciSearch("position fen 8/8/8/4k3/8/8/4K3/4R3 w - - " + c.clock + "\ngo depth 6\n");
    std::vector<std::string> infos = InfoLines(run.output);
    ASSERT_FALSE(infos.empty()) << c.clock;
    if (c.drawn) {
      EXPECT_EQ(FieldOf(infos.back(), "cp"), 0) << infos.back();
    } else {
      EXPECT_GE(FieldOf(infos.back(), "cp"), 300) << infos.back();
    }
    ExpectCleanExit(run);
  }
  EngineOptions options;
  options.timeoutMs = 10000;
  EngineRun run = RunEngine({{"xboard\nnew\nlevel 40 5 0\ntime 30000\notim 30000\npost\nsd 6\n"
                              "setboard 8/8/8/4k3/8/8/4K3/4R3 w - - 99 150\ngo\n",
                              "move "},
                             {"quit\n"}},
                            options);
  std::vector<Thinking> lines = ThinkingLines(run.output);
  ASSERT_FALSE(lines.empty()) << run.output;
  EXPECT_EQ(lines.back().depth, 6) << run.output;
  EXPECT_EQ(lines.back().score, 0) << run.output;
  ExpectCleanExit(run);
}

// ---- Start-up and the log ----

// Runs a program with its arguments in a fresh folder whose Tovrel.log holds "keep\n"; returns
// the exit status and leaves the log's contents in `log`.
int RunInFolderWithLog(const std::string& command, std::string& log) {
  std::string folder = (std::filesystem::temp_directory_path() / "tovrel-log-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return -1;
  std::ofstream(folder + "/Tovrel.log") << "keep\n";
  int status = std::system(("cd '" + folder + "' && " + command + " < /dev/null > /dev/null 2>&1").c_str());
  log = ReadFile(folder + "/Tovrel.log");
  std::filesystem::remove_all(folder);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the engine's session empties the log: the commands a user types at a shell, and the tools
// built on the same library, leave an earlier game's log alone.
TEST(CoreStartup, OnlyTheEngineEmptiesTheLog) {
  struct Case {
    std::string command;
    int exitCode;
  } cases[] = {
      {std::string(TOVREL_BINARY) + " --help", 0},
      {std::string(TOVREL_BINARY) + " --version", 0},
      {std::string(TOVREL_BINARY) + " --bogus", 2},
      {std::string(TOVREL_BINARY) + " bench x", 2},
#ifdef TOVREL_PERFT_BINARY
      {std::string(TOVREL_PERFT_BINARY) + " '4k3/8/8/8/8/8/8/4K3 w - - 0 1' 2", 0},
      {std::string(TOVREL_PERFT_BINARY) + " --bogus", 2},
      {std::string(TOVREL_PERFT_BINARY), 2},
#endif
#ifdef TOVREL_BENCH_BINARY
      {std::string(TOVREL_BENCH_BINARY) + " x", 2},
#endif
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(RunInFolderWithLog(c.command, log), c.exitCode) << c.command;
    EXPECT_EQ(log, "keep\n") << c.command;
  }
  for (const char* session : {"uci\nquit\n", "xboard\nquit\n"}) {
    EngineOptions options;
    options.files = {{"Tovrel.log", "keep\n"}};
    options.timeoutMs = 5000;
    EngineRun run = RunEngine({{session}}, options);
    EXPECT_EQ(run.log.find("keep"), std::string::npos) << session << run.log;
    ExpectCleanExit(run);
  }
}

// ---- Analysis ----

// Thinking output switched on and off while the analysis searches (a race for a sanitizer build to
// find) changes nothing else: "exit" and "quit" end the engine as usual.
TEST(CoreAnalysis, PostAndNopostDuringAnalysis) {
  std::vector<EngineStep> steps = {{"xboard\nnew\nforce\nsetboard " + Middlegame + "\nanalyze\n", "2 "}};
  for (int i = 0; i < 10; i++) steps.push_back({"post\nnopost\n", "", false, 10});
  steps.push_back({"exit\nquit\n"});
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 5000;
  EngineRun run = RunEngine(steps, options);
  EXPECT_TRUE(EngineMoves(run.output).empty()) << run.output;
  EXPECT_TRUE(HasLine(run.log, "::cmd:: exit"));
  ExpectCleanExit(run);
}

}  // namespace
