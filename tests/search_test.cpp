// The search: mates, stalemate, repetitions at the root, aspiration re-searches, book entries in
// the tree, the stop flag, the log lines of a search, and the bench signature.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "control/control.h"
#include "engine_process.h"
#include "knight_shuffle.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

constexpr const char* BackRankMate = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -";
constexpr const char* RookEnding = "8/5pk1/R5p1/7p/7P/6P1/r4PK1/8 w - -";
constexpr const char* Middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -";

class SearchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override {
    TimeUpFlag = 0;
    StopFlag = 0;
  }
  void TearDown() override {
    Bounds.depth = 127;
    StopFlag = 0;
    T.CurPly = T.PlyStack;
  }

  static void Search(uint32_t depth) {
    Bounds.depth = depth;
    Think();
    EXPECT_EQ(T.CurPly, T.PlyStack);
  }
  static std::string Text(Move move) {
    char text[8];
    MoveToText(text, move);
    return text;
  }
  // Legal in the current position: generated, and the opponent cannot take the king after it.
  static bool IsLegal(Move move) {
    PlyRecord* ply = &T.PlyStack[1];
    MoveEntry* end = MoveGenerators[T.SideToMove](ply->moves);
    bool found = false;
    for (MoveEntry* e = ply->moves; end && e < end; e++) found |= e->move == move;
    if (!found) return false;
    T.CurPly = ply;
    SaveSnapshot(ply);
    MakeMove(move);
    bool safe = MoveGenerators[T.SideToMove](ply[1].moves) != nullptr;
    UnmakeMove(move);
    T.CurPly = T.PlyStack;
    return safe;
  }
  static int RootKeyOf(Move move) {
    for (MoveEntry* e = T.PlyStack[1].moves; e < T.PlyStack[1].end; e++)
      if (e->move == move) return e->key;
    ADD_FAILURE() << "no root entry for " << Text(move);
    return 0;
  }
};

TEST_F(SearchTest, MateInOneEndsTheSearchAtOnce) {
  ASSERT_TRUE(SetBoard(BackRankMate, false));
  Search(20);
  EXPECT_EQ(Text(Main.result.move), "d1d8");
  EXPECT_EQ(Main.result.key, 8099);
  EXPECT_EQ(Main.mateFound, 1);
  EXPECT_EQ(T.IterationDepth, 2u);
}

TEST_F(SearchTest, MateInTwo) {
  ASSERT_TRUE(SetBoard("7k/8/5K2/8/8/8/8/R7 w - -", false));  // 1.Kg6 or 1.Kf7, then Ra8# or Rh1#
  Search(20);
  EXPECT_EQ(Main.result.key, 8097);
  EXPECT_EQ(Main.mateFound, 1);
  EXPECT_TRUE(Text(Main.result.move) == "f6g6" || Text(Main.result.move) == "f6f7") << Text(Main.result.move);
}

// Set up without a previous move: mate and stalemate are told apart all the same. A stalemate
// scores 0 in the table; the result has no move, and a score only when the game is drawn.
TEST_F(SearchTest, NoLegalMoveAtTheRoot) {
  struct Case {
    const char* fen;
    int resultScore, tableScore;
    uint8_t mate;
  } cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - -", -8100, -8100, 1},
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 0, 0, 0},  // stalemate: the draw is claimed
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false));
    Search(8);
    EXPECT_EQ(Main.result.move, 0) << c.fen;
    EXPECT_EQ(Main.result.key, c.resultScore) << c.fen;
    EXPECT_EQ(Main.mateFound, c.mate) << c.fen;
    auto root = FindEntry();
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(EntryScore(*root), c.tableScore) << c.fen;
    EXPECT_EQ(root->move, 0);
  }
}

// A root position seen once before is searched like any other, also when its table slot has a
// move to play, so that a won game is not drawn by the repetition the table's move would walk
// into. A position that has really occurred three times is drawn without a move.
TEST_F(SearchTest, RepeatedRootPosition) {
  ASSERT_TRUE(SetBoard(StartFen, false));
  T.CurPly = &T.PlyStack[1];
  PlayShuffle(0, 6);
  Search(6);
  EXPECT_GT(T.Nodes, 0u);
  EXPECT_TRUE(IsLegal(Main.result.move)) << Text(Main.result.move);

  ASSERT_NE(LoadSlot(CurrentBucket()[0]).move, 0);
  Search(8);
  EXPECT_GT(T.Nodes, 0u);
  EXPECT_EQ(CompletedDepth, 8u);
  EXPECT_TRUE(IsLegal(Main.result.move)) << Text(Main.result.move);

  T.CurPly = &T.PlyStack[1];
  PlayShuffle(6, 4);
  ClearTT();
  Search(6);
  EXPECT_EQ(Main.result.move, 0);
  EXPECT_EQ(Main.result.key, 0);  // the draw is claimed
}

// The halfmove clock of the set-up counts toward the fifty-move rule: one move before the draw,
// the won rook ending is worth nothing, while the same ending with the clock at 0 is won.
TEST_F(SearchTest, FiftyMoveRuleCountsFromTheClock) {
  ASSERT_TRUE(SetBoard("8/8/8/4k3/8/8/4K3/4R3 w - - 99 150", false));
  Search(6);
  EXPECT_EQ(Main.result.key, 0);
  EXPECT_TRUE(IsLegal(Main.result.move)) << Text(Main.result.move);
  ASSERT_TRUE(SetBoard("8/8/8/4k3/8/8/4K3/4R3 w - - 0 150", false));
  Search(6);
  EXPECT_GT(Main.result.key, 300);
}

// The line shown for an iteration follows the table but checks every move: a slot's move that is
// not legal ends the line before it, a move that repeats a position ends it after it, and a line
// that ends in mate says so.
TEST_F(SearchTest, ShownLineIsLegal) {
  // White is in check from the rook on e8 and may not castle out of it.
  ASSERT_TRUE(SetBoard("4r1k1/8/8/8/8/8/8/R3K2R w KQ -", false));
  Variation line;
  ReadVariation(WhiteShortWord, 10, line);
  EXPECT_EQ(line.length, 0);

  // Knights out and back, after one round played in the game: the table's line would go round
  // for ever.
  ASSERT_TRUE(SetBoard(StartFen, false));
  T.CurPly = &T.PlyStack[1];
  PlayShuffle(0, 4);
  for (int i = 0; i < 4; i++) {
    StoreTT(1, Exact, 0, ShuffleMove(i));
    SaveSnapshot(T.CurPly);
    MakeMove(ShuffleMove(i));
    T.CurPly++;
  }
  for (int i = 3; i >= 0; i--) {
    T.CurPly--;
    UnmakeMove(ShuffleMove(i));
  }
  ReadVariation(0, 20, line);
  EXPECT_EQ(line.length, 2);  // knights out again: a position of the game
  EXPECT_FALSE(line.mates);

  ASSERT_TRUE(SetBoard(BackRankMate, false));
  Search(4);
  ReadVariation(Main.result.move, 10, line);
  ASSERT_EQ(line.length, 1);
  EXPECT_EQ(Text(line.moves[0]), "d1d8");
  EXPECT_TRUE(line.mates);
  EXPECT_EQ(MateMoves(Main.result.key, line), 1);
}

// A stored exact root score starts the search one deeper with a window around it; a score far
// from the truth fails low or high, and the re-search must give the true score.
TEST_F(SearchTest, AspirationFailuresAreSearchedAgain) {
  ASSERT_TRUE(SetBoard(Middlegame, false));
  Search(3);
  int truth = Main.result.key;
  Move best = Main.result.move;
  for (int seed : {truth + 400, truth - 400}) {
    ASSERT_TRUE(SetBoard(Middlegame, false));
    StoreTT(2, Exact, seed, 0);
    Search(3);
    EXPECT_EQ(T.IterationDepth, 4u) << seed;  // only depth 3 was searched
    EXPECT_EQ(Main.result.key, truth) << seed;
    EXPECT_EQ(Main.result.move, best) << seed;
    EXPECT_EQ(FailLowFlag, 0) << seed;
  }
}

// A probe reads a bucket only when a slot's tag matches the key, so after a search with many
// replacements every tag must still be the low byte of its slot's keyHigh.
TEST_F(SearchTest, TagsFollowTheirSlots) {
  ASSERT_TRUE(SetBoard(Middlegame, false));
  Search(6);
  size_t filled = 0, wrong = 0;
  for (int side = 0; side < 2; side++)
    for (int bucket = 0; bucket < 1 << TTBucketBits; bucket++)
      for (int n = 0; n < 2; n++) {
        const HashEntry slot = LoadSlot(TransTable[side][bucket][n]);
        filled += slot.keyHigh != 0;
        wrong += TransTags[side][bucket][n] != uint8_t(slot.keyHigh);
      }
  EXPECT_GT(filled, 10000u);
  EXPECT_EQ(wrong, 0u);
}

// Book entries give a move and no score. Black's only move is Kg8, and the book knows the
// position after Kg8 Rh2, which the quiescence search meets below it. Taken as a value, the
// book's placeholder score would refute Kg8 and make the engine claim that it is mated.
TEST_F(SearchTest, BookPositionsInTheTreeKeepTheirValue) {
  const Move h8g8 = MakeMoveWord(7, 6, Quiet), h1h2 = MakeMoveWord(63, 55, Quiet);
  ASSERT_TRUE(SetBoard("7k/8/6K1/8/8/8/8/7R b - -", false));
  T.CurPly = &T.PlyStack[1];
  SaveSnapshot(T.CurPly);
  MakeMove(h8g8);
  T.CurPly++;
  SaveSnapshot(T.CurPly);
  MakeMove(h1h2);
  StoreBookEntry(MakeMoveWord(6, 7, Quiet));
  UnmakeMove(h1h2);
  T.CurPly--;
  UnmakeMove(h8g8);

  Search(2);
  EXPECT_EQ(Main.mateFound, 0);
  EXPECT_EQ(Main.result.move, h8g8);
  EXPECT_GT(Main.result.key, -2000);
  EXPECT_LT(Main.result.key, 0);
}

TEST_F(SearchTest, StopBeforeTheFirstIterationStillGivesALegalMove) {
  ASSERT_TRUE(SetBoard(Middlegame, false));
  StopFlag = 1;
  Search(20);
  EXPECT_LE(T.Nodes, 2u);
  EXPECT_TRUE(IsLegal(Main.result.move)) << Text(Main.result.move);
}

TEST_F(SearchTest, StopFlagEndsARunningSearch) {
  ASSERT_TRUE(SetBoard(Middlegame, false));
  uint64_t key = T.Pos.HashKey;
  Bounds.depth = 127;
  // The searching thread takes this thread's game, and reports its own state after the search.
  ShareGame();
  auto search = std::async(std::launch::async, [] {
    TakeSharedGame();
    Think();
    return std::tuple(T.Pos.HashKey, T.HistoryPtr == T.GameHistory, T.CurPly == T.PlyStack, PositionIsConsistent());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  StopFlag = 1;
  ASSERT_EQ(search.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto [searchedKey, historyBack, stackBack, consistent] = search.get();
  EXPECT_EQ(searchedKey, key);
  EXPECT_TRUE(historyBack);
  EXPECT_TRUE(stackBack);
  EXPECT_TRUE(consistent);
  EXPECT_TRUE(IsLegal(Main.result.move)) << Text(Main.result.move);
}

// The log of a whole engine: the position, a mate found at depth 2, and the per-iteration lines
// that begin at depth 5 and follow depth by depth.
// An hour of analysis passes 2^32 nodes on one thread: the counters and their sum go on past it.
TEST(SearchNodes, CountPastTwoToTheThirtyTwo) {
  T.Nodes = (uint64_t(1) << 32) - 2;
  T.QuiesceNodes = uint64_t(1) << 32;
  for (int k = 0; k < 4; k++) CountNode(T.Nodes);
  EXPECT_EQ(T.Nodes, (uint64_t(1) << 32) + 2);
  EXPECT_EQ(SearchNodes(), (uint64_t(1) << 33) + 2);
  T.Nodes = 0;
  T.QuiesceNodes = 0;
}

TEST(SearchLog, MateLine) {
  EngineRun run = RunEngine(
      {{std::string("xboard\nsetboard ") + BackRankMate + "\ntime 3000\notim 3000\ngo\n", "move "}, {"quit\n"}});
  EXPECT_TRUE(HasLine(run.output, "move d1d8"));
  EXPECT_TRUE(HasLine(run.log, std::string("-FEN:\t") + BackRankMate));
  EXPECT_TRUE(HasLine(run.log, "--- MATE: 8099"));
  EXPECT_EQ(run.log.find("-E:N= "), std::string::npos);
}

TEST(SearchLog, IterationLinesFromDepthFive) {
  EngineRun run = RunEngine(
      {{std::string("xboard\nsetboard ") + RookEnding + "\ntime 6000\notim 6000\ngo\n", "move "}, {"quit\n"}});
  int expected = 5;
  for (const std::string& line : SplitLines(run.log)) {
    if (line.rfind("-E:N= ", 0) != 0) continue;
    size_t depthAt = line.find('\t') + 1;
    EXPECT_EQ(line.substr(depthAt, line.find(':', depthAt) - depthAt), std::to_string(expected)) << line;
    EXPECT_NE(line.find("\t", line.find(":\t", depthAt) + 2), std::string::npos) << line;
    expected++;
  }
  EXPECT_GT(expected, 5) << run.log;
}

#ifdef TOVREL_BENCH_BINARY
// The node total of a short bench run: it changes with any change of search behaviour. Update it
// on purpose, in the commit that changes the behaviour.
// The bench's node total, run by `command` in a fresh folder.
unsigned long long BenchTotal(const std::string& command) {
  char dir[] = "/tmp/tovrel-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 0;
  FILE* pipe = popen((std::string("cd ") + dir + " && " + command).c_str(), "r");
  if (pipe == nullptr) return 0;
  char line[256];
  unsigned long long total = 0;
  while (std::fgets(line, sizeof line, pipe)) std::sscanf(line, "total %llu nodes", &total);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::remove((std::string(dir) + "/Tovrel.log").c_str());
  rmdir(dir);
  return total;
}

TEST(BenchTest, NodeTotalMatchesRecord) {
  constexpr unsigned long long RecordedNodesAtDepth4 = 637292;
  EXPECT_EQ(BenchTotal(std::string(TOVREL_BENCH_BINARY) + " 4"), RecordedNodesAtDepth4);
}

// The selective search's bench has a signature of its own.
TEST(BenchTest, SelectiveNodeTotalMatchesRecord) {
  constexpr unsigned long long RecordedSelectiveNodesAtDepth9 = 954480;
  EXPECT_EQ(BenchTotal(std::string(TOVREL_BINARY) + " --selective-search bench 9"), RecordedSelectiveNodesAtDepth9);
}

// And so has the strongest setting's, the selective search with the extended evaluation: the
// flags in either order, and tovrel-bench's the same.
TEST(BenchTest, StrongestNodeTotalMatchesRecord) {
  constexpr unsigned long long RecordedStrongestNodesAtDepth9 = 697666;
  EXPECT_EQ(BenchTotal(std::string(TOVREL_BINARY) + " --selective-search --extended-evaluation bench 9"),
            RecordedStrongestNodesAtDepth9);
  EXPECT_EQ(BenchTotal(std::string(TOVREL_BENCH_BINARY) + " --extended-evaluation --selective-search 9"),
            RecordedStrongestNodesAtDepth9);
}
#endif

}  // namespace
