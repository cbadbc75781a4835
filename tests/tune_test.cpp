// The weights tuner, tovrel-tune: its table writer against eval/weights.cpp, the quiet positions
// it extracts from games, and a fit whose reported errors the table it writes reproduces.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "eval/extended.h"
#include "tests/engine_process.h"

namespace {

// The (mg, eg) pairs of a table's text, each written "{mg, eg},", with where each stands. (Read by
// hand: std::regex draws a false warning from GCC 12 in the sanitizers' build.)
struct PairAt {
  size_t at, length;
  Weight weight;
};
std::vector<PairAt> PairsOf(const std::string& text) {
  std::vector<PairAt> pairs;
  for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
    int mg = 0, eg = 0, length = 0;
    if (std::sscanf(text.c_str() + at, "{%d, %d},%n", &mg, &eg, &length) == 2 && length > 0)
      pairs.push_back({at, size_t(length), {int16_t(mg), int16_t(eg)}});
  }
  return pairs;
}

class Tune : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("tovrel-tune-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Path(const char* name) const { return (dir / name).string(); }

  // Runs tovrel-tune with the arguments; its exit status, with its standard output and error.
  int Run(const std::string& arguments, std::string& output) const {
    const std::string command =
        std::string("'") + TOVREL_TUNE_BINARY + "' " + arguments + " >'" + Path("output.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    output = ReadFile(Path("output.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir;
};

TEST_F(Tune, WriterReproducesTheTableSource) {
  std::string output;
  ASSERT_EQ(Run("write '" + Path("weights.cpp") + "'", output), 0) << output;
  const std::string source = ReadFile(TOVREL_SOURCE_DIR "/eval/weights.cpp");
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(ReadFile(Path("weights.cpp")), source);
}

// A table given by --weights is the fit's start: one in the writer's layout is read and written
// back unchanged (no iteration), any other is refused.
TEST_F(Tune, FitStartsFromATableInTheWritersLayoutOnly) {
  const std::string source = ReadFile(TOVREL_SOURCE_DIR "/eval/weights.cpp");
  // The first and the last pair of the table, where they stand.
  const std::vector<PairAt> pairs = PairsOf(source);
  ASSERT_EQ(pairs.size(), size_t(WeightCount));
  const size_t lastAt = pairs.back().at, lastLength = pairs.back().length;
  auto replaced = [&](size_t at, size_t length, const std::string& by) {
    return source.substr(0, at) + by + source.substr(at + length);
  };
  const size_t firstAt = pairs.front().at, firstLength = pairs.front().length;
  struct Case {
    const char* name;
    std::string table;
    bool read;
  } cases[] = {
      {"the table compiled in", source, true},
      {"values changed", replaced(lastAt, lastLength, "{-15, 30000},").replace(firstAt, firstLength, "{100, -7},"),
       true},
      {"a pair missing", replaced(lastAt, lastLength, ""), false},
      {"a pair too many", replaced(lastAt, lastLength, source.substr(lastAt, lastLength) + " {1, 1},"), false},
      {"other spacing", replaced(firstAt, firstLength, "{100,-7},"), false},
      {"no table", "", false},
  };
  std::ofstream(Path("positions.txt")) << "0.5 " << StartFen << "\n";
  for (const Case& c : cases) {
    std::ofstream(Path("start.cpp"), std::ios::binary) << c.table;
    std::filesystem::remove(Path("out.cpp"));
    std::string output;
    const int status = Run("fit --iterations 0 --threads 1 --weights '" + Path("start.cpp") + "' '" +
                               Path("positions.txt") + "' '" + Path("out.cpp") + "'",
                           output);
    EXPECT_EQ(status, c.read ? 0 : 2) << c.name << ": " << output;
    if (c.read)
      EXPECT_EQ(ReadFile(Path("out.cpp")), c.table) << c.name;
    else
      EXPECT_NE(output.find("not a weights table"), std::string::npos) << c.name << ": " << output;
  }
}

// Five games with --skip 2: the first plies, a capture, a check, an en-passant capture, a
// promotion, mate scores of either sign and a position whose side to move can win a pawn are left
// out; the unfinished game gives nothing; a game starting with Black to move numbers its first
// move "1...".
const char* const Games = R"([Event "checks and captures"]
[Result "1-0"]

1. e2e4 {+0.30/8 0.10s} e7e5 {-0.20/8 0.10s} 2. f1c4 b8c6 3. c4f7 {+1.00/8 0.1s}
e8e7 {-1.00/8 0.1s} 4. f7b3 {+M12/9 0.01s} g8f6 5. g1f3 1-0

[Event "en passant and promotion"]
[FEN "4k3/8/8/8/3p4/7p/4P3/K7 b - - 0 1"]
[Result "0-1"]

1... e8d7 2. a1b1 h3h2 3. e2e4 d4e3 4. b1c2 h2h1q 5. c2d3 {-M3/4 0.01s} 0-1

[Event "unfinished"]
[Result "*"]

1. d2d4 d7d5 2. c1f4 c8f5 *

[Event "drawn"]
[Result "1/2-1/2"]

1. g1f3 g8f6 2. f3g1 1/2-1/2

[Event "a pawn left to take"]
[Result "1/2-1/2"]

1. d2d4 e7e5 2. g1f3 b8c6 3. d4e5 1/2-1/2
)";

TEST_F(Tune, ExtractKeepsTheQuietPositionsWithTheirResults) {
  std::ofstream(Path("games.pgn")) << Games;
  std::string output;
  ASSERT_EQ(Run("extract --skip 2 '" + Path("games.pgn") + "' '" + Path("positions.txt") + "'", output), 0) << output;
  EXPECT_EQ(ReadFile(Path("positions.txt")),
            "1 rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6\n"     // before 2. f1c4
            "1 rnbqkbnr/pppp1ppp/8/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR b KQkq -\n"    // before 2... b8c6
            "1 r1bq1bnr/ppppk1pp/2n5/4p3/4P3/1B6/PPPP1PPP/RNBQK1NR b KQ -\n"    // before 4... g8f6
            "1 r1bq1b1r/ppppk1pp/2n2n2/4p3/4P3/1B6/PPPP1PPP/RNBQK1NR w KQ -\n"  // before 5. g1f3
            "0 8/3k4/8/8/3p4/7p/4P3/1K6 b - -\n"                                // before 2... h3h2
            "0 8/3k4/8/8/3p4/8/4P2p/1K6 w - -\n"                                // before 3. e2e4
            "0 8/3k4/8/8/8/4p3/7p/1K6 w - -\n"                                  // before 4. b1c2
            "0.5 rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -\n"    // before 2. f3g1
            // not before 2. g1f3, where d4e5 wins a pawn; before 2... b8c6, where e5d4 only trades
            "0.5 rnbqkbnr/pppp1ppp/8/4p3/3P4/5N2/PPP1PPPP/RNBQKB1R b KQkq -\n");
  EXPECT_NE(output.find("5 games, 4 finished, 9 positions"), std::string::npos) << output;
}

TEST_F(Tune, ExtractRefusesBadGamesAndWritesNothing) {
  struct Case {
    const char* name;
    const char* games;
    const char* message;
  } cases[] = {
      {"illegal move", "[Result \"1-0\"]\n\n1. e2e4 e7e5 2. e4e5 1-0\n", "line 1: illegal move e4e5"},
      {"not a move", "[Result \"0-1\"]\n\n1. e4 e5 0-1\n", "line 1: illegal move e4"},
      {"bad start", "[Event \"x\"]\n[FEN \"8/8/8/8/8/8/8/8 w - -\"]\n[Result \"1-0\"]\n\n1. e2e4 1-0\n", "bad FEN"},
      {"second game", "[Result \"1-0\"]\n\n1. e2e4 1-0\n\n[Result \"0-1\"]\n\n1. e2e5 0-1\n",
       "line 5: illegal move e2e5"},
  };
  for (const Case& c : cases) {
    std::ofstream(Path("games.pgn")) << c.games;
    std::string output;
    EXPECT_EQ(Run("extract --skip 0 '" + Path("games.pgn") + "' '" + Path("positions.txt") + "'", output), 2) << c.name;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.name << ": " << output;
    EXPECT_FALSE(std::filesystem::exists(Path("positions.txt"))) << c.name;
  }
}

// The mean squared error of the positions under the weights compiled in, as the tuner defines it.
double Error(const std::vector<std::pair<std::string, double>>& positions, double k) {
  ExtendedEvaluationOn = true;
  double sum = 0;
  for (const auto& [fen, result] : positions) {
    EXPECT_TRUE(SetUpPosition(fen.c_str())) << fen;
    const int eval = T.SideToMove == White ? Evaluate() : -Evaluate();
    const double d = result - 1.0 / (1.0 + std::pow(10.0, -k * eval / 400.0));
    sum += d * d;
  }
  ExtendedEvaluationOn = false;
  return sum / double(positions.size());
}

// The bench positions with made-up results; the fit must lower the error, and the table it writes
// must give exactly the errors it reports, before with the weights compiled in and after with its
// own, with the pawn's middlegame value kept. Unless told to fit every weight, it fits none of
// these few positions' weights; the groups it is told to keep it leaves as they are, and the
// others within the bound it is given.
TEST_F(Tune, FitLowersTheErrorItReportsAndWritesItsWeights) {
  std::ifstream bench(TOVREL_SOURCE_DIR "/data/bench.epd");
  std::vector<std::pair<std::string, double>> positions;
  std::ofstream file(Path("positions.txt"));
  for (std::string fen; std::getline(bench, fen);) {
    if (fen.empty()) continue;
    const double result = (positions.size() % 3) / 2.0;
    positions.emplace_back(fen, result);
    file << (result == 0.5 ? "0.5" : result == 1 ? "1" : "0") << " " << fen << "\n";
  }
  file.close();
  ASSERT_GE(positions.size(), 20u);

  std::string output;
  // With no weight shown by enough positions the fit changes none.
  ASSERT_EQ(Run("fit --fewest 1000 --threads 3 '" + Path("positions.txt") + "' '" + Path("weights.cpp") + "'", output),
            0)
      << output;
  EXPECT_EQ(ReadFile(Path("weights.cpp")), ReadFile(TOVREL_SOURCE_DIR "/eval/weights.cpp"));
  ASSERT_EQ(
      Run("fit --iterations 2 --fewest 0 --threads 3 '" + Path("positions.txt") + "' '" + Path("weights.cpp") + "'",
          output),
      0)
      << output;
  double before = 0, after = 0, k = 0;
  const size_t errors = output.find("error before ");
  ASSERT_NE(errors, std::string::npos) << output;
  ASSERT_EQ(std::sscanf(output.c_str() + errors, "error before %lf, after %lf, K %lf", &before, &after, &k), 3)
      << output;
  EXPECT_LT(after, before);
  EXPECT_NEAR(Error(positions, k), before, 1e-8);

  // The table written, read back into the weights.
  const std::string table = ReadFile(Path("weights.cpp"));
  std::vector<Weight> fitted;
  for (const PairAt& p : PairsOf(table)) fitted.push_back(p.weight);
  ASSERT_EQ(fitted.size(), size_t(WeightCount));
  EXPECT_EQ(fitted[MaterialWeights].mg, Weights[MaterialWeights].mg);
  std::vector<Weight> original(Weights, Weights + WeightCount);
  std::copy(fitted.begin(), fitted.end(), Weights);
  ClearPawnCache();  // its sums are of the weights before
  EXPECT_NEAR(Error(positions, k), after, 1e-8);
  std::copy(original.begin(), original.end(), Weights);
  ClearPawnCache();

  // A group kept stays as it starts while the others move, none by more than --within.
  ASSERT_EQ(Run("fit --iterations 2 --step 2 --fewest 0 --threads 3 --within 3 --keep Material --keep Pst '" +
                    Path("positions.txt") + "' '" + Path("kept.cpp") + "'",
                output),
            0)
      << output;
  std::vector<Weight> kept;
  for (const PairAt& p : PairsOf(ReadFile(Path("kept.cpp")))) kept.push_back(p.weight);
  ASSERT_EQ(kept.size(), size_t(WeightCount));
  bool othersMoved = false;
  for (int i = 0; i < WeightCount; i++) {
    if (i < PstWeights + 6 * 32) {
      EXPECT_TRUE(kept[i].mg == original[i].mg && kept[i].eg == original[i].eg) << "weight " << i;
    } else {
      othersMoved = othersMoved || kept[i].mg != original[i].mg || kept[i].eg != original[i].eg;
      EXPECT_LE(std::abs(kept[i].mg - original[i].mg), 3) << "weight " << i;
      EXPECT_LE(std::abs(kept[i].eg - original[i].eg), 3) << "weight " << i;
    }
  }
  EXPECT_TRUE(othersMoved);
  EXPECT_NE(Run("fit --keep Nothing '" + Path("positions.txt") + "' '" + Path("kept.cpp") + "'", output), 0);
}

}  // namespace
