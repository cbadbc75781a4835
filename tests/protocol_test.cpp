// The engine as the interface sees it: the handshake, the log, set-up, the end of input, and
// playing games with moves, mates, draws and refused moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control.h"
#include "tests/engine_process.h"
#include "tests/movegen_helpers.h"

namespace {

const std::string Handshake = "\nfeature done=0\nfeature setboard=1\nfeature done=1\n";

// The opponent plays e2e4; in force mode the engine's reply must be asked for.
std::string OpponentE2E4(bool forced) { return forced ? "force\ne2e4\ngo\n" : "e2e4\n"; }

TEST(ProtocolStart, HandshakeForAnyFirstWord) {
  struct Case {
    const char* input;
    std::string output;
  } cases[] = {
      {"xboard\n", Handshake},
      {"  xboardish\n", Handshake},  // only the first six letters count
      {"ucinewgame\n", "Engine works only with xboard protocol ver. 2\n" + Handshake},  // only "uci" speaks UCI
      {"", "Engine works only with xboard protocol ver. 2\n" + Handshake},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{c.input}});
    EXPECT_EQ(run.output, c.output) << c.input;
    EXPECT_EQ(run.log, "-M: end of input\n") << c.input;  // the first word is not a command
    ExpectCleanExit(run);
  }
}

TEST(ProtocolStart, LogIsEmptiedAtStart) {
  EngineOptions options;
  options.files = {{"Tovrel.log", "a line of an earlier run\n"}};
  options.closeInput = false;  // "quit" alone must end the engine
  EngineRun run = RunEngine({{"xboard\nquit\n"}}, options);
  EXPECT_EQ(run.log, "::cmd:: quit\n");
  ExpectCleanExit(run);
}

TEST(ProtocolLog, CommandWordsButNotTheirArguments) {
  std::string longWord(300, 'a');
  EngineRun run =
      RunEngine({{"xboard\nprotover 2\naccepted done\nlevel 40 0:30 0\n"
                  "time 30000\notim 28000\ntime -5\npost\n" +
                  longWord + "\nhard\n"}});
  std::vector<std::string> expected = {
      "::cmd:: protover",
      "::cmd:: 2",
      "::cmd:: accepted",
      "::cmd:: done",
      "::cmd:: level",
      "::cmd:: time",
      "::cmd:: time",
      "::cmd:: post",  // no otim: post is a command
      "::cmd:: " + longWord.substr(0, 255) + "... (longer than 255 characters, ignored)",
      "::cmd:: hard"};
  EXPECT_EQ(LinesStartingWith(run.log, "::cmd:: "), expected);
  EXPECT_EQ(run.output, Handshake);
  ExpectCleanExit(run);
}

TEST(ProtocolSetboard, LogsTheLineAndRefusals) {
  struct Case {
    std::string input;
    std::vector<std::string> logRun;
    bool bookError;
  } cases[] = {
      {"setboard 8/8/8/8/8/8/8/8 w - -\n",
       {"setboard  8/8/8/8/8/8/8/8 w - -", "", "-M: tellusererror Illegal position"},
       false},
      // The interface's answer to the feature line: setboard with an empty rest of line.
      {"accepted setboard\n", {"setboard ", "", "-M: tellusererror Illegal position"}, false},
      {"setboard 4k3/8/8/8/8/8/8/4K3 w - -\n",
       {"setboard  4k3/8/8/8/8/8/8/4K3 w - -", "", "-\ttellusererror BOOK ERROR!", ""},
       true},
      {"setboard " + std::string(5000, '8') + "\n", {"-M: tellusererror Illegal position"}, false},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{"xboard\n" + c.input + "quit\n"}});
    EXPECT_TRUE(HasRun(run.log, c.logRun)) << c.input.substr(0, 60) << "\n" << run.log.substr(0, 500);
    EXPECT_TRUE(HasLine(run.log, "::cmd:: quit")) << c.input.substr(0, 60);
    EXPECT_EQ(HasLine(run.output, "tellusererror BOOK ERROR!"), c.bookError) << c.input.substr(0, 60);
    EXPECT_EQ(run.output.find("Illegal position"), std::string::npos);
    ExpectCleanExit(run);
  }
}

TEST(ProtocolEnd, InterruptIsIgnoredAndQuitEnds) {
  EngineOptions options;
  options.closeInput = false;
  EngineRun run =
      RunEngine({{"xboard\n", "feature done=1"}, {"new\nforce\n", "", true}, {"e2e4\nquit\n"}}, options);
  EXPECT_TRUE(HasLine(run.log, "::cmd:: quit"));
  EXPECT_TRUE(EngineMoves(run.output).empty());
  ExpectCleanExit(run);
}

TEST(ProtocolEnd, EndOfInputWhileWaitingEnds) {
  EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + "e2e4\n", "move "}});
  EXPECT_EQ(EngineMoves(run.output).size(), 1u);
  EXPECT_TRUE(HasLine(run.log, "-M: end of input"));
  ExpectCleanExit(run);
}

TEST(ProtocolGame, GoPlaysWhitesFirstMove) {
  EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + "go\n", "move "}, {"quit\n"}});
  std::vector<std::string> moves = EngineMoves(run.output);
  ASSERT_EQ(moves.size(), 1u) << run.output;
  EXPECT_TRUE(LegalReply(StartFen, {}, moves[0])) << moves[0];
  EXPECT_TRUE(HasLine(run.log, "move " + moves[0]));
  EXPECT_TRUE(HasLine(run.output, "tellusererror BOOK ERROR!"));  // no book in the run directory
  ExpectCleanExit(run);
}

TEST(ProtocolGame, OpponentMoveGetsReplyUnlessForced) {
  // Waiting: e2e4 is answered at once. Force: e2e4 is only played, and "go" asks for the reply.
  for (bool forced : {false, true}) {
    EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + OpponentE2E4(forced), "move "}, {"quit\n"}});
    std::vector<std::string> moves = EngineMoves(run.output);
    ASSERT_EQ(moves.size(), 1u) << forced << run.output;
    EXPECT_TRUE(LegalReply(StartFen, {"e2e4"}, moves[0])) << moves[0];
    EXPECT_EQ(GameMovesLogged(run.log), 2u) << run.log;
    ExpectCleanExit(run);
  }
}

TEST(ProtocolGame, IllegalMoveIsRefusedAndChangesNothing) {
  // Each refused word leaves the starting position and the state as they were, so e2e4 is then
  // played and answered as usual.
  for (const char* word : {"e7e5", "e2e5", "d4d5", "e1g1", "e2e4q"}) {
    for (bool forced : {false, true}) {
      std::string input = "xboard\nnew\n" + ShortClock + (forced ? "force\n" : "") + word + "\n";
      EngineRun run = RunEngine({{input + OpponentE2E4(forced), "move "}, {"quit\n"}});
      EXPECT_TRUE(HasLine(run.output, std::string("Illegal move: ") + word)) << word << forced;
      EXPECT_TRUE(HasLine(run.log, std::string("::cmd:: ") + word));
      std::vector<std::string> moves = EngineMoves(run.output);
      ASSERT_EQ(moves.size(), 1u) << word << forced << run.output;
      EXPECT_TRUE(LegalReply(StartFen, {"e2e4"}, moves[0])) << word << forced << moves[0];
      EXPECT_EQ(GameMovesLogged(run.log), 2u) << run.log;
      ExpectCleanExit(run);
    }
  }
}

// A command's argument is read only when it is a number: any other word runs as the next command,
// so a result comment that ends "on time}" cannot swallow the force that follows it.
TEST(ProtocolGame, NoCommandIsTakenForAnArgument) {
  for (const char* words : {"result 0-1 {Black wins on time}\n", "time\n", "time 300 otim\n", "level 40\n", "level}\n"}) {
    EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + words + "force\ne2e4\nquit\n"}});
    EXPECT_TRUE(HasLine(run.log, "::cmd:: force")) << words;
    EXPECT_TRUE(EngineMoves(run.output).empty()) << words << run.output;
    EXPECT_EQ(GameMovesLogged(run.log), 1u) << words << run.log;
    ExpectCleanExit(run);
  }
}

// The en-passant square belongs to a pawn's capture alone: a king may step onto it, and after
// "white" or "black" hands the move to the other side it is gone until its own side is to move
// again. A takeback plays the side switches again with the moves.
TEST(ProtocolGame, EnPassantSquareAfterKingStepsAndSideChanges) {
  struct Case {
    const char* input;
    size_t movesPlayed;
    std::vector<std::string> refusals;
  } cases[] = {
      {"setboard 8/8/8/8/5k2/8/4P3/7K w - -\ne2e4\nf4e3\n", 2, {}},
      {"new\nforce\ne2e4\nwhite\nf2e3\n", 1, {"Illegal move: f2e3"}},
      {"new\nforce\ne2e4\nwhite\nf2f4\n", 2, {}},
      {"new\nforce\ne2e4\na7a6\ne4e5\nd7d5\nblack\nwhite\ne5d6\n", 5, {}},
      {"new\nforce\ne2e4\na7a6\ne4e5\nd7d5\nblack\na6a5\nundo\nwhite\ne5d6\n", 6, {}},
      // After the takeback Black is to move again, as "black" made it before e7e5.
      {"new\nforce\nblack\ne7e5\nundo\ne2e4\ne7e5\n", 2, {"Illegal move: e2e4"}},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{std::string("xboard\n") + c.input + "quit\n"}});
    EXPECT_EQ(GameMovesLogged(run.log), c.movesPlayed) << c.input << run.log;
    EXPECT_EQ(LinesStartingWith(run.output, "Illegal move"), c.refusals) << c.input << run.output;
    ExpectCleanExit(run);
  }
}

TEST(ProtocolGame, EngineMatesAsWhite) {
  EngineRun run = RunEngine(
      {{"xboard\nnew\n" + ShortClock + "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - -\ngo\n", "1-0"}, {"quit\n"}});
  EXPECT_TRUE(HasRun(run.output, {"move a1a8", "1-0 {Tovrel mates 1}"})) << run.output;
  EXPECT_TRUE(HasLine(run.log, "-M: 1-0 {Tovrel mates 1}8099"));
  ExpectCleanExit(run);
}

// After "white" or "black" the claim names the side that really mated.
TEST(ProtocolGame, ClaimsAfterASideSwitchNameTheMatingSide) {
  struct Case {
    const char* setup;
    std::vector<std::string> run;
  } cases[] = {
      {"setboard 6k1/5ppp/8/8/8/8/8/R5K1 b - -\nwhite\n", {"move a1a8", "1-0 {Tovrel mates 1}"}},
      {"setboard 1r5k/8/8/8/8/8/5PPP/6K1 w - -\nblack\nb8b1\n", {"0-1 {Black mates 0}"}},
      {"setboard r5k1/8/8/8/8/8/5PPP/6K1 w - -\nblack\n", {"move a8a1", "0-1 {Tovrel mates 1}"}},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + c.setup + "go\n", c.run.back()}, {"quit\n"}});
    EXPECT_TRUE(HasRun(run.output, c.run)) << c.setup << run.output;
    ExpectCleanExit(run);
  }
}

TEST(ProtocolGame, EngineIsMatedAsWhite) {
  EngineRun run = RunEngine(
      {{"xboard\nnew\n" + ShortClock + "setboard 7k/8/8/8/8/8/5PPP/r5K1 w - -\ngo\n", "0-1"}, {"quit\n"}});
  EXPECT_TRUE(HasLine(run.output, "0-1 {Black mates 0}")) << run.output;
  EXPECT_TRUE(EngineMoves(run.output).empty());
  EXPECT_TRUE(HasRun(run.log, {"-M: 0-1 {Black mates 0}", ""}));
  ExpectCleanExit(run);
}

TEST(ProtocolGame, ClaimsDrawOnThirdRepetition) {
  // White's king has one legal move at each turn, h1-h2 and back, while Black's king shuffles
  // a8-b8 from the set-up on. Black moves first, so it is the engine's fourth move, h2h1, that
  // brings the set-up position back a third time.
  std::vector<EngineStep> steps = {
      {"xboard\nnew\n" + ShortClock + "setboard k5r1/8/8/8/7p/7P/8/7K b - -\na8b8\ngo\n", "move "}};
  for (const char* black : {"b8a8", "a8b8", "b8a8"}) steps.push_back({ShortClock + black + "\n", "move "});
  steps.push_back({"quit\n"});
  EngineRun run = RunEngine(steps);
  std::vector<std::string> expected = {"h1h2", "h2h1", "h1h2", "h2h1"};
  EXPECT_EQ(EngineMoves(run.output), expected) << run.output;
  EXPECT_TRUE(HasRun(run.output, {"move h2h1", "1/2-1/2 {Draw: repetition or statemate}"})) << run.output;
  EXPECT_EQ(LinesStartingWith(run.output, "1/2-1/2").size(), 1u) << run.output;
  EXPECT_TRUE(HasLine(run.log, "-M: 1/2-1/2 {Draw: repetition} (case 4)"));
  ExpectCleanExit(run);
}

}  // namespace
