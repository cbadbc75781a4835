// The UCI mode as a GUI or match runner sees it: the handshake and options, positions with their
// moves and refusals, the limits of "go", exactly one bestmove per "go", the commands that
// arrive during a search, and the analysis words: MultiPV lines, searchmoves and mate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_process.h"
#include "tests/movegen_helpers.h"

namespace {

const std::string Middlegame = "r1bqkb1r/pp2pppp/2np1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq -";

std::string Options() {
  return "option name Hash type spin default 13 min 4 max 16384\n"
         "option name Clear Hash type button\n"
         "option name Threads type spin default 1 min 1 max 256\n"
         "option name OwnBook type check default true\n"
         "option name Move Overhead type spin default 10 min 0 max 5000\n"
         "option name Ponder type check default false\n"
         "option name MultiPV type spin default 1 min 1 max 256\n"
         "option name Selective Search type check default false\n"
         "option name Extended Evaluation type check default false\n";
}

// The number after `name` in a line such as "info depth 5 ... nodes 1234 ...", or -1.
long long FieldOf(const std::string& line, const std::string& name) {
  size_t at = line.find(" " + name + " ");
  return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + name.size() + 2);
}

std::vector<std::string> InfoLines(const std::string& output) {
  std::vector<std::string> lines;
  for (const std::string& line : LinesStartingWith(output, "info depth ")) lines.push_back(line);
  return lines;
}

// The commands that put the selective search on, and both it and the extended evaluation; each
// search test runs with the defaults and with each of these.
const std::string Selective = "setoption name Selective Search value true\n";
const std::string Strongest = Selective + "setoption name Extended Evaluation value true\n";
const std::string Searches[] = {"", Selective, Strongest};

// A whole run without the book that ends when its one "go" has answered.
EngineRun RunUci(const std::string& commands) {
  EngineOptions options;
  options.closeInput = false;
  return RunEngine({{"uci\nsetoption name OwnBook value false\n" + commands, "bestmove"}, {"quit\n"}}, options);
}

// The table and the book are taken at the first command that needs them; here there is no book.
TEST(UciStart, HandshakeAndLog) {
  EngineRun run = RunEngine({{"uci\nisready\nfoo bar\n"}});
  EXPECT_EQ(run.output, "id name Tovrel\nid author the Tovrel developers\n" + Options() +
                            "uciok\ninfo string no book: Tovrel.book is missing or damaged\nreadyok\n"
                            "info string unknown command: foo\n");
  EXPECT_EQ(run.log, "::cmd:: uci\n::cmd:: isready\n-M: book not loaded\n::cmd:: foo bar\n-M: end of input\n");
  ExpectCleanExit(run);
}

// Every refusal names its word and changes nothing.
TEST(UciStart, OptionsRefuseUnknownNamesAndBadValues) {
  struct Case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"setoption name Hash value 3", "info string option Hash: value '3' refused, nothing changed"},
      {"setoption name Hash value 16385", "info string option Hash: value '16385' refused, nothing changed"},
      {"setoption name Hash value 12x", "info string option Hash: value '12x' refused, nothing changed"},
      {"setoption name Threads value 0", "info string option Threads: value '0' refused, nothing changed"},
      {"setoption name Threads value 257", "info string option Threads: value '257' refused, nothing changed"},
      {"setoption name MultiPV value 0", "info string option MultiPV: value '0' refused, nothing changed"},
      {"setoption name MultiPV value 257", "info string option MultiPV: value '257' refused, nothing changed"},
      {"setoption name OwnBook value yes", "info string option OwnBook: value 'yes' refused, nothing changed"},
      {"setoption name Contempt value 10", "info string unknown option: Contempt"},
      {"setoption name Ponder value true", ""},
      {"setoption name move overhead value 50", ""},  // names are matched without case
      {"setoption name Clear Hash", ""},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{std::string("uci\nsetoption name OwnBook value false\n") + c.command + "\nisready\n"}});
    std::string expected = std::string(c.answer) + (*c.answer ? "\n" : "") + "readyok\n";
    EXPECT_EQ(run.output.substr(run.output.find("uciok\n") + 6), expected) << c.command;
    ExpectCleanExit(run);
  }
}

// The game's moves arrive whole with every "position": castling, en passant and a promotion with
// capture, sent at once or as a game that grows, give the same position, and each game move is
// played (and logged) once.
TEST(UciPosition, MovesOfEveryKind) {
  const std::string fen = "position fen r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1 moves ";
  const std::string moves[] = {"e5d6", "e8g8", "b7a8q", "f8a8", "e1c1"};
  std::string whole = fen, growing;
  for (const std::string& move : moves) {
    whole += move + " ";
    growing += whole + "\n";
  }
  for (const std::string& positions : {whole + "\n", growing}) {
    EngineRun run = RunUci(positions + "go depth 2\n");
    EXPECT_TRUE(HasLine(run.log, "-FEN:\tr5k1/8/3P4/8/8/8/8/2KR3R b - -")) << positions << run.log;
    EXPECT_EQ(GameMovesLogged(run.log), 5u) << positions;
    EXPECT_EQ(LinesStartingWith(run.output, "info string"), std::vector<std::string>{}) << positions;
    ExpectCleanExit(run);
  }
}

// The FEN's halfmove clock reaches the fifty-move rule: a rook up is worth nothing one move
// before the draw, and clearly more with the clock at 0.
TEST(UciPosition, HalfmoveClockCountsTowardTheFiftyMoveRule) {
  struct Case {
    std::string clock;
    long long lowest, highest;
  } cases[] = {{"99", 0, 0}, {"0", 300, 1000}};
  for (const Case& c : cases) {
    EngineRun run = RunUci("position fen 8/8/8/4k3/8/8/4K3/4R3 w - - " + c.clock + " 150\ngo depth 6\n");
    std::vector<std::string> infos = InfoLines(run.output);
    ASSERT_FALSE(infos.empty()) << run.output;
    EXPECT_GE(FieldOf(infos.back(), "cp"), c.lowest) << infos.back();
    EXPECT_LE(FieldOf(infos.back(), "cp"), c.highest) << infos.back();
    ExpectCleanExit(run);
  }
}

// A refused FEN keeps the position as it was; an illegal move keeps the moves before it.
TEST(UciPosition, RefusalsLeaveALegalPosition) {
  struct Case {
    std::string commands;
    std::string answer;
    std::string position;
  } cases[] = {
      {"position startpos moves e2e4\nposition fen 8/8/8/8/8/8/8/8 w - - moves e2e4\n",
       "info string refused fen 8/8/8/8/8/8/8/8 w - -: the position stays as it was",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
      {"position fen 4k3/8/8/8/8/8/8/4K2R b K - 0 1\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8e7 e1f1\n",
       "info string refused move e1f1: the position is the one before it", "8/4k3/8/8/8/8/8/5RK1 w - -"},
      {"position startpos moves e2e4 e7e5 e1e3 g1f3\n", "info string refused move e1e3: the position is the one before it",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6"},
      {"position startpos moves e2e5\n", "info string refused move e2e5: the position is the one before it",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"position banana\n", "info string position: refused banana: expected startpos or fen",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
  };
  for (const Case& c : cases) {
    EngineRun run = RunUci(c.commands + "go depth 2\n");
    EXPECT_EQ(LinesStartingWith(run.output, "info string"), std::vector<std::string>{c.answer}) << c.commands;
    EXPECT_TRUE(HasLine(run.log, "-FEN:\t" + c.position)) << c.commands << run.log;
    EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u) << c.commands;
    ExpectCleanExit(run);
  }
}

// Mate and stalemate have no move; a drawn position still gets one, since the GUI judges the game.
TEST(UciGo, BestMoveWithoutAndWithLegalMoves) {
  struct Case {
    std::string position;
    bool hasMove;
  } cases[] = {
      {"fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - moves a1a8", false},
      {"fen 7k/5Q2/6K1/8/8/8/8/8 b - -", false},
      {"fen 4k3/8/8/8/8/8/8/3BK3 w - -", true},
      {"startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", true},
  };
  for (const Case& c : cases) {
    EngineRun run = RunUci("position " + c.position + "\ngo wtime 2000 btime 2000\n");
    std::vector<std::string> answers = LinesStartingWith(run.output, "bestmove");
    ASSERT_EQ(answers.size(), 1u) << c.position;
    EXPECT_EQ(answers[0] != "bestmove 0000", c.hasMove) << c.position << " " << answers[0];
    ExpectCleanExit(run);
  }
  EngineRun run = RunUci("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - -\ngo depth 5\n");
  EXPECT_TRUE(HasLine(run.output, "bestmove a1a8")) << run.output;
  EXPECT_EQ(FieldOf(InfoLines(run.output).back(), "score mate"), 1) << run.output;
}

// "depth" ends after that iteration; "nodes" stops a search that would otherwise go on to the
// deepest iteration, and no completed iteration counts more nodes than allowed.
TEST(UciGo, DepthAndNodeLimits) {
  EngineRun run = RunUci("position fen " + Middlegame + "\ngo depth 4\n");
  std::vector<std::string> infos = InfoLines(run.output);
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(FieldOf(infos.back(), "depth"), 4) << run.output;
  EXPECT_GE(FieldOf(infos.back(), "seldepth"), 4);
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u);

  run = RunUci("position fen " + Middlegame + "\ngo nodes 30000\n");
  infos = InfoLines(run.output);
  ASSERT_FALSE(infos.empty());
  for (const std::string& info : infos) EXPECT_LE(FieldOf(info, "nodes"), 30000) << info;
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), 1u);
  ExpectCleanExit(run);
}

// The selective search, stopped while it searches a root move with the full window because that
// move beat the best one on the null window, plays that move: the iteration that changes its mind
// plays the new move from there on, where the default search plays the last completed iteration's
// move. Each change of mind of each position up to the depth is stopped at Stops node limits
// spread over its iteration; some of them must play the new move.
TEST(UciGo, StoppedSelectiveIterationPlaysTheMoveThatBeatTheBest) {
  struct Case {
    const char* fen;
    int depth;
  } cases[] = {
      {"8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -", 10},
      {"r1bqr1k1/pp1nb1p1/4p2p/3p1p2/3P4/P1N1PNP1/1PQ2PP1/3RKB1R w K -", 9},
  };
  constexpr int Stops = 16;
  // The word after `word ` in a line.
  auto after = [](const std::string& line, const std::string& word) {
    const size_t from = line.find(word + " ") + word.size() + 1;
    return line.substr(from, line.find(' ', from) - from);
  };
  int changes = 0;
  for (const Case& c : cases) {
    const std::string position = Selective + "position fen " + c.fen + "\n";
    std::vector<std::string> infos = InfoLines(RunUci(position + "go depth " + std::to_string(c.depth) + "\n").output);
    for (size_t k = 1; k < infos.size(); k++) {
      const std::string was = after(infos[k - 1], " pv"), is = after(infos[k], " pv");
      if (was == is) continue;
      changes++;
      const long long begin = FieldOf(infos[k - 1], "nodes"), end = FieldOf(infos[k], "nodes");
      int playsNewMove = 0;
      for (int stop = 1; stop <= Stops; stop++) {
        const long long nodes = begin + (end - begin) * stop / (Stops + 1);
        EngineRun run = RunUci(position + "go nodes " + std::to_string(nodes) + "\n");
        std::vector<std::string> answers = LinesStartingWith(run.output, "bestmove ");
        ASSERT_EQ(answers.size(), 1u) << run.output;
        playsNewMove += after(answers[0], "bestmove") == is;
      }
      EXPECT_GT(playsNewMove, 0) << c.fen << " depth " << FieldOf(infos[k], "depth") << ": " << was << " then " << is;
    }
  }
  EXPECT_GE(changes, 4) << "the positions no longer change their minds: pick others";
}

// The table's size changes what it can hold (hashfull) and nothing of a search that fits into
// every size: the same nodes and the same line.
TEST(UciGo, HashSizeKeepsTheSearchExact) {
  std::string reference;
  long long fullAtDefault = 0;
  for (const char* hash : {"13", "64", "1024"}) {
    EngineRun run = RunUci("setoption name Hash value 64\nisready\nsetoption name Hash value " + std::string(hash) +
                           "\nposition fen " + Middlegame + "\ngo depth 5\n");
    std::string last = InfoLines(run.output).back();
    std::string search = last.substr(0, last.find(" nps ")) + last.substr(last.find(" pv "));
    if (reference.empty()) {
      reference = search;
      fullAtDefault = FieldOf(last, "hashfull");
    }
    EXPECT_EQ(search, reference) << hash;
    if (std::string(hash) == "1024") {
      EXPECT_LT(FieldOf(last, "hashfull"), fullAtDefault) << last;
    }
    ExpectCleanExit(run);
  }
}

#ifdef TOVREL_SHIPPED_BOOK
// From the start position the book answers, unless OwnBook is off; a FEN has no book.
TEST(UciGo, BookFromTheStartPositionOnly) {
  EngineOptions options;
  options.closeInput = false;
  options.files = {{"Tovrel.book", ReadFile(TOVREL_SHIPPED_BOOK)}};
  struct Case {
    std::string commands;
    bool book;
  } cases[] = {
      {"position startpos\n", true},
      {"setoption name OwnBook value false\nposition startpos\n", false},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n", false},
  };
  for (const Case& c : cases) {
    EngineRun run = RunEngine({{"uci\n" + c.commands + "go movetime 100\n", "bestmove"}, {"quit\n"}}, options);
    EXPECT_EQ(LinesStartingWith(run.output, "info string book move").size(), c.book ? 1u : 0u) << c.commands << run.output;
    EXPECT_EQ(InfoLines(run.output).empty(), c.book) << c.commands;
    ExpectCleanExit(run);
  }
}
#endif

// While a search runs "isready" is answered at once and the search goes on; "stop" brings the
// one bestmove, also under "infinite" after the search has ended by itself (a mate found), and a
// "stop" with no search running brings none.
TEST(UciGo, IsReadyAndStopDuringASearch) {
  EngineOptions options;
  options.closeInput = false;
  EngineRun run = RunEngine({{"uci\nsetoption name OwnBook value false\nposition fen " + Middlegame + "\ngo infinite\n", "info depth 3"},
                             {"isready\n", "readyok"},
                             {"", "info depth"},
                             {"stop\n", "bestmove"},
                             {"stop\nisready\n", "readyok"},
                             {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - -\ngo infinite\n", "info depth"},
                             {"isready\n", "readyok"},
                             {"stop\n", "bestmove"},
                             {"quit\n"}},
                            options);
  std::vector<std::string> lines = SplitLines(run.output);
  std::vector<std::string> answers;
  for (const std::string& line : lines)
    if (line.rfind("info depth", 0) != 0 && line.rfind("option", 0) != 0 && line.rfind("id ", 0) != 0) answers.push_back(line);
  ASSERT_EQ(answers.size(), 6u) << run.output;
  EXPECT_EQ(answers[1], "readyok");
  EXPECT_EQ(answers[2].rfind("bestmove ", 0), 0u);
  EXPECT_EQ(answers[3], "readyok");
  EXPECT_EQ(answers[4], "readyok");
  EXPECT_EQ(answers[5], "bestmove a1a8");
  EXPECT_TRUE(HasRun(run.log, {"::cmd:: isready", "::cmd:: stop"})) << run.log;
  ExpectCleanExit(run);
}

// "quit" and the end of input end a search that would never end by itself, without a bestmove.
TEST(UciGo, QuitAndEndOfInputDuringASearch) {
  for (const char* end : {"quit\n", ""}) {
    EngineOptions options;
    options.closeInput = *end == 0;
    options.timeoutMs = 10000;
    EngineRun run = RunEngine({{"uci\nsetoption name OwnBook value false\nposition fen " + Middlegame + "\ngo infinite\n", "info depth 3"}, {end}}, options);
    EXPECT_TRUE(LinesStartingWith(run.output, "bestmove").empty()) << end;
    ExpectCleanExit(run);
  }
}

// Every kind of "go" answers with exactly one bestmove, the refused words with an info string.
TEST(UciGo, OneBestMovePerGo) {
  const char* gos[] = {
      "go depth 3",
      "go nodes 5000",
      "go movetime 50",
      "go wtime 300 btime 300 movestogo 1",
      "go wtime 1000 btime 1000 winc 100 binc 100",
      "go wtime -50 btime -50",
      "go depth 3 searchmoves e2e4 a2a3",
      "go depth 3 mate 2",
      "go depth 3 mate 0",
  };
  std::vector<EngineStep> steps = {{"uci\nsetoption name OwnBook value false\nposition fen " + Middlegame + "\n"}};
  for (const char* go : gos) steps.push_back({std::string(go) + "\n", "bestmove"});
  steps.push_back({"stop\nisready\n", "readyok"});
  steps.push_back({"quit\n"});
  EngineOptions options;
  options.closeInput = false;
  EngineRun run = RunEngine(steps, options);
  EXPECT_EQ(LinesStartingWith(run.output, "bestmove").size(), std::size(gos)) << run.output;
  EXPECT_EQ(LinesStartingWith(run.output, "info string go:").size(), 2u) << run.output;  // e2e4, mate 0
  ExpectCleanExit(run);
}

// ---- MultiPV, searchmoves and mate ----

const std::string MateInTwo = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -";  // d5f6 g7f6 c4f7
const std::string MateInThree = "7k/8/8/5K2/8/8/8/6R1 w - -";  // no shorter mate; f5g6 starts one
const std::string MatedInFew = "7k/8/5K2/8/8/8/8/6R1 b - -";   // Black is mated within a few moves

// An info line's score as one number in the engine's order: a mate in N above every centipawn
// score, being mated in N below them, sooner mates further out.
long long ScoreOf(const std::string& info) {
  if (info.find(" score mate ") == std::string::npos) return FieldOf(info, "cp");
  long long mate = FieldOf(info, "mate");
  return mate > 0 ? 100000 - mate : -100000 - mate;
}

// The moves after " pv ".
std::vector<std::string> PvOf(const std::string& info) {
  size_t at = info.find(" pv ");
  std::vector<std::string> moves;
  if (at == std::string::npos) return moves;
  std::istringstream in(info.substr(at + 4));
  for (std::string move; in >> move;) moves.push_back(move);
  return moves;
}

std::string BestMoveOf(const std::string& output) {
  std::vector<std::string> answers = LinesStartingWith(output, "bestmove ");
  if (answers.size() != 1) return "";
  std::istringstream in(answers[0].substr(9));
  std::string move;
  in >> move;
  return move;
}

// Each line a legal line from the position, replayed by the engine's own move check in this process.
void ExpectLegalLine(const std::string& fen, const std::vector<std::string>& pv) {
  for (size_t i = 0; i < pv.size(); i++)
    EXPECT_TRUE(LegalReply(fen.c_str(), std::vector<std::string>(pv.begin(), pv.begin() + std::ptrdiff_t(i)), pv[i]))
        << fen << ": " << pv[i] << " after " << i << " moves";
}

// Every iteration shows its lines numbered 1..K in order, each a legal line with its own first
// move (one of the searchmoves, when given), scores never rising; bestmove is line 1's move.
// The root of the two-move case has fewer moves than lines asked for.
TEST(UciMultiPv, LinesAreLegalDistinctAndOrdered) {
  struct Case {
    std::string fen;
    std::string commands;
    size_t lines;
    std::set<std::string> allowed;  // empty: any move
  } cases[] = {
      {Middlegame, "setoption name MultiPV value 3\ngo depth 6\n", 3, {}},
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "setoption name MultiPV value 4\ngo depth 5\n", 4, {}},
      {"k7/8/8/8/8/8/8/r6K w - -", "setoption name MultiPV value 3\ngo depth 5\n", 2, {}},
      // A dead-drawn root is searched and shown as any other.
      {"8/6k1/8/8/8/8/4K3/6N1 w - -", "setoption name MultiPV value 3\ngo depth 4\n", 3, {}},
      {Middlegame, "setoption name MultiPV value 3\ngo depth 5 searchmoves h2h4 a2a3\n", 2, {"h2h4", "a2a3"}},
      // Helpers search every root move beside the lines, and never store the root's entry.
      {Middlegame, "setoption name Threads value 2\nsetoption name MultiPV value 3\ngo depth 7\n", 3, {}},
      {Middlegame,
       "setoption name Threads value 2\nsetoption name MultiPV value 2\ngo depth 6 searchmoves h2h4 a2a3\n",
       2,
       {"h2h4", "a2a3"}},
  };
  for (const std::string& search : Searches)
  for (const Case& c : cases) {
    EngineRun run = RunUci(search + "position fen " + c.fen + "\n" + c.commands);
    std::vector<std::string> infos = InfoLines(run.output);
    ASSERT_FALSE(infos.empty()) << search << c.commands;
    ASSERT_EQ(infos.size() % c.lines, 0u) << run.output;
    for (size_t first = 0; first < infos.size(); first += c.lines) {
      std::set<std::string> moves;
      for (size_t k = 0; k < c.lines; k++) {
        const std::string& info = infos[first + k];
        EXPECT_EQ(FieldOf(info, "depth"), FieldOf(infos[first], "depth")) << info;
        EXPECT_EQ(FieldOf(info, "multipv"), static_cast<long long>(k + 1)) << info;
        std::vector<std::string> pv = PvOf(info);
        ASSERT_FALSE(pv.empty()) << info;
        ExpectLegalLine(c.fen, pv);
        EXPECT_TRUE(moves.insert(pv[0]).second) << "first move twice: " << info;
        EXPECT_TRUE(c.allowed.empty() || c.allowed.count(pv[0])) << info;
        if (k > 0) {
          EXPECT_LE(ScoreOf(info), ScoreOf(infos[first + k - 1])) << info;
        }
      }
    }
    EXPECT_EQ(BestMoveOf(run.output), PvOf(infos[infos.size() - c.lines])[0]) << run.output;
    ExpectCleanExit(run);
  }
}

// With one line, never set or set back from 3, the info lines have no multipv field and the
// searches are the same: nothing of the lines' search stays behind.
TEST(UciMultiPv, OneLineKeepsTheOutput) {
  auto searchLines = [](const std::string& options) {
    EngineRun run = RunUci(options + "position fen " + Middlegame + "\ngo depth 5\n");
    std::vector<std::string> lines;
    for (const std::string& info : InfoLines(run.output)) {
      EXPECT_EQ(info.find("multipv"), std::string::npos) << info;
      lines.push_back(info.substr(0, info.find(" nps ")) + info.substr(info.find(" hashfull ")));
    }
    lines.push_back(LinesStartingWith(run.output, "bestmove").at(0));
    return lines;
  };
  std::vector<std::string> plain = searchLines("");
  EXPECT_EQ(plain.size(), 5u);
  EXPECT_EQ(searchLines("setoption name MultiPV value 3\nsetoption name MultiPV value 1\n"), plain);
}

// The root holds only the legal moves named; a refused word is named, and with none legal every
// move is searched. The words after the moves are read as usual (depth 4).
TEST(UciSearchMoves, RestrictTheRoot) {
  struct Case {
    std::string go;
    std::set<std::string> allowed;  // empty: any move
    std::vector<std::string> refusals;
    long long depth;
  } cases[] = {
      {"go depth 5 searchmoves a2a3", {"a2a3"}, {}, 5},
      {"go searchmoves h2h4 e2e4 zz a2a4 h2h4 depth 4",
       {"h2h4", "a2a4"},
       {"info string go: searchmoves: refused e2e4: no legal move here",
        "info string go: searchmoves: refused zz: no legal move here"},
       4},
      {"go depth 3 searchmoves e2e4",
       {},
       {"info string go: searchmoves: refused e2e4: no legal move here",
        "info string go: searchmoves names no legal move; searching every move"},
       3},
  };
  for (const Case& c : cases) {
    EngineRun run = RunUci("position fen " + Middlegame + "\n" + c.go + "\n");
    EXPECT_EQ(LinesStartingWith(run.output, "info string"), c.refusals) << c.go;
    std::vector<std::string> infos = InfoLines(run.output);
    ASSERT_FALSE(infos.empty()) << c.go;
    EXPECT_EQ(FieldOf(infos.back(), "depth"), c.depth) << c.go;
    for (const std::string& info : infos) EXPECT_TRUE(c.allowed.empty() || c.allowed.count(PvOf(info).at(0))) << info;
    std::string best = BestMoveOf(run.output);
    EXPECT_TRUE(c.allowed.empty() ? !best.empty() : c.allowed.count(best) != 0) << c.go << "\n" << run.output;
    ExpectCleanExit(run);
  }
}

// The table keeps nothing of a restricted root that a later search of every move would start
// from: that search begins at the first depth, not with the restricted result.
TEST(UciSearchMoves, LaterSearchStartsAfresh) {
  EngineOptions options;
  options.closeInput = false;
  const std::string position = "position fen " + Middlegame + "\n";
  EngineRun run = RunEngine({{"uci\nsetoption name OwnBook value false\n" + position + "go depth 5 searchmoves a2a3\n", "bestmove"},
                             {position + "go depth 5\n", "bestmove"},
                             {"quit\n"}},
                            options);
  std::vector<std::string> lines = SplitLines(run.output);
  auto isBest = [](const std::string& line) { return line.rfind("bestmove", 0) == 0; };
  auto first = std::find_if(lines.begin(), lines.end(), isBest);
  ASSERT_NE(first, lines.end()) << run.output;
  EXPECT_EQ(first->rfind("bestmove a2a3", 0), 0u) << *first;
  auto second = std::find_if(first, lines.end(), [](const std::string& line) { return line.rfind("info depth", 0) == 0; });
  ASSERT_NE(second, lines.end()) << run.output;
  EXPECT_EQ(FieldOf(*second, "depth"), 2) << *second;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isBest), 2) << run.output;
  ExpectCleanExit(run);
}

// "go mate N" ends by itself once the side to move mates in at most N moves, and goes on past a
// longer mate or one against it until its depth. Without "mate" the search ends early at a mate
// against the side to move, which shows what "mate" changes. The selective search, which prunes
// quiet moves near its horizon, sees the rook's quiet mate in three at a greater depth.
TEST(UciGoMate, EndsAtAMateWithinTheLimit) {
  struct Case {
    std::string search;
    std::string fen;
    std::string go;
    long long minDepth, maxDepth;  // of the last info line
    std::string score;             // how the last info line's score begins
    std::string best;              // empty: any move
  } cases[] = {
      {"", MateInTwo, "go mate 2", 2, 3, "mate 2", "d5f6"},
      {"", MateInThree, "go mate 3", 2, 5, "mate 3", "f5g6"},
      {"", MateInThree, "go mate 1 depth 8", 8, 8, "mate 3", "f5g6"},
      {"", MatedInFew, "go mate 5 depth 8", 8, 8, "", ""},
      {"", MatedInFew, "go depth 8", 2, 7, "mate -", ""},
      {Selective, MateInTwo, "go mate 2", 2, 3, "mate 2", "d5f6"},
      {Selective, MateInThree, "go mate 3", 2, 20, "mate 3", "f5g6"},
      {Selective, MateInThree, "go mate 1 depth 20", 20, 20, "mate 3", "f5g6"},
      {Selective, MatedInFew, "go mate 5 depth 8", 8, 8, "", ""},
      {Selective, MatedInFew, "go depth 20", 2, 19, "mate -", ""},
  };
  for (const Case& c : cases) {
    EngineRun run = RunUci(c.search + "position fen " + c.fen + "\n" + c.go + "\n");
    std::vector<std::string> infos = InfoLines(run.output);
    ASSERT_FALSE(infos.empty()) << c.search << c.go;
    EXPECT_GE(FieldOf(infos.back(), "depth"), c.minDepth) << c.go << "\n" << run.output;
    EXPECT_LE(FieldOf(infos.back(), "depth"), c.maxDepth) << c.go << "\n" << run.output;
    EXPECT_NE(infos.back().find(" score " + c.score), std::string::npos) << c.go << ": " << infos.back();
    std::string best = BestMoveOf(run.output);
    EXPECT_TRUE(c.best.empty() ? !best.empty() : best == c.best) << c.go << "\n" << run.output;
    EXPECT_TRUE(LinesStartingWith(run.output, "info string").empty()) << run.output;
    ExpectCleanExit(run);
  }
}

// Untimed and without a depth, "go mate 1" on a mate in 3 searches on (depth 7 and "isready"
// answered while it runs) until "stop" brings its move.
TEST(UciGoMate, LongerMateWaitsForStop) {
  EngineOptions options;
  options.closeInput = false;
  options.timeoutMs = 20000;
  EngineRun run = RunEngine({{"uci\nsetoption name OwnBook value false\nposition fen " + MateInThree + "\ngo mate 1\n", "info depth 7"},
                             {"isready\n", "readyok"},
                             {"stop\n", "bestmove"},
                             {"quit\n"}},
                            options);
  std::vector<std::string> lines = SplitLines(run.output);
  auto ready = std::find(lines.begin(), lines.end(), "readyok");
  auto best = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("bestmove", 0) == 0; });
  ASSERT_NE(best, lines.end()) << run.output;
  EXPECT_LT(ready, best) << run.output;
  EXPECT_EQ(best->rfind("bestmove f5g6", 0), 0u) << *best;
  ExpectCleanExit(run);
}

}  // namespace

// The nodes of every search's iteration of a depth, in order.
std::vector<long long> NodesAtDepth(const std::string& output, long long depth) {
  std::vector<long long> nodes;
  for (const std::string& info : InfoLines(output))
    if (FieldOf(info, "depth") == depth) nodes.push_back(FieldOf(info, "nodes"));
  return nodes;
}

// A GUI's limit of nodes is on the sum of every thread's nodes, as the output counts them.
TEST(UciGo, NodeLimitCountsEveryThread) {
  for (const char* threads : {"1", "2", "4"}) {
    EngineRun run = RunUci(std::string("setoption name Threads value ") + threads + "\nposition fen " + Middlegame +
                           "\ngo nodes 100000\n");
    std::vector<std::string> infos = InfoLines(run.output);
    ASSERT_FALSE(infos.empty()) << threads;
    for (const std::string& info : infos) EXPECT_LE(FieldOf(info, "nodes"), 101000) << threads << ": " << info;
    ExpectCleanExit(run);
  }
}

// UCI's new game starts from nothing: the same search after each "ucinewgame" counts the same
// nodes, whatever the searches before it left in the killers of every thread and, in the
// selective search, in its histories and its corrections of the evaluation.
TEST(UciNewGame, TheSameSearchAgainIsTheSame) {
  for (const std::string& setting : Searches) {
    const long long depth = setting.empty() ? 6 : 9;
    const std::string search = "ucinewgame\nposition fen " + Middlegame + "\ngo depth " + std::to_string(depth) + "\n";
    EngineOptions options;
    options.closeInput = false;
    EngineRun run = RunEngine({{"uci\nsetoption name OwnBook value false\n" + setting + search, "bestmove"},
                               {search, "bestmove"},
                               {search, "bestmove"},
                               {"quit\n"}},
                              options);
    std::vector<long long> nodes = NodesAtDepth(run.output, depth);
    ASSERT_EQ(nodes.size(), 3u) << setting << run.output;
    EXPECT_EQ(nodes[1], nodes[0]) << setting;
    EXPECT_EQ(nodes[2], nodes[0]) << setting;
    ExpectCleanExit(run);
  }
}

// An analysis GUI steps through positions with "position fen" and no "ucinewgame": the table
// keeps what it learnt, so a position searched before is searched again from its entries.
TEST(UciPosition, AnotherGameKeepsTheTable) {
  const std::string other = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  EngineOptions options;
  options.closeInput = false;
  EngineRun run =
      RunEngine({{"uci\nsetoption name OwnBook value false\nposition fen " + Middlegame + "\ngo depth 6\n", "bestmove"},
                 {"position fen " + other + "\ngo depth 3\n", "bestmove"},
                 {"position fen " + Middlegame + "\ngo depth 6\n", "bestmove"},
                 {"quit\n"}},
                options);
  std::vector<long long> nodes = NodesAtDepth(run.output, 6);
  ASSERT_EQ(nodes.size(), 2u) << run.output;
  EXPECT_LT(nodes[1], nodes[0] / 2) << run.output;
  ExpectCleanExit(run);
}

#ifdef TOVREL_SHIPPED_BOOK
// After "quit" nothing more is answered, not even a "go" that came before it during a search and
// that the book would answer without a search.
TEST(UciGo, NothingAnsweredAfterQuit) {
  EngineOptions options;
  options.closeInput = false;
  options.files = {{"Tovrel.book", ReadFile(TOVREL_SHIPPED_BOOK)}};
  EngineRun run = RunEngine({{"uci\nposition fen " + Middlegame + "\ngo infinite\n", "info depth 3"},
                             {"position startpos\ngo wtime 1000 btime 1000\nquit\n"}},
                            options);
  EXPECT_TRUE(LinesStartingWith(run.output, "bestmove").empty()) << run.output;
  ExpectCleanExit(run);
}
#endif

// Whether the moves from the FEN end in checkmate, judged by the library in this process.
bool EndsInMate(const std::string& fen, const std::vector<std::string>& moves) {
  if (!LegalReply(fen.c_str(), {}, moves.empty() ? "" : moves[0])) return false;
  for (const std::string& move : moves)
    if (!PlayGameMove(TextToMove(move.c_str()))) return false;
  return InCheck() && !HasLegalMove();
}

// Beside helpers, which store bounds of their own moves in the table, every line that shows a
// mate in N is a mate in N on the board, as with one thread: here each of the three lines mates in
// two.
TEST(UciMultiPv, MateLinesWithThreadsMateAsShown) {
  const std::string fen = "k7/8/1K6/8/8/8/8/1Q6 w - -";
  for (const std::string& search : Searches)
  for (const char* threads : {"2", "4", "4", "4"}) {
    EngineRun run = RunUci(search + "setoption name Threads value " + threads +
                           "\nsetoption name MultiPV value 3\nposition fen " + fen + "\ngo depth 9\n");
    std::vector<std::string> mates;
    for (const std::string& info : InfoLines(run.output))
      if (info.find(" score mate ") != std::string::npos) mates.push_back(info);
    ASSERT_FALSE(mates.empty()) << run.output;
    for (const std::string& info : mates) {
      EXPECT_EQ(FieldOf(info, "mate"), 2) << info;
      std::vector<std::string> pv = PvOf(info);
      ASSERT_GE(pv.size(), 3u) << info;
      EXPECT_TRUE(EndsInMate(fen, std::vector<std::string>(pv.begin(), pv.begin() + 3)))
          << threads << " threads: " << info;
    }
    ExpectCleanExit(run);
  }
}
