// The extended evaluation: its symmetry between the colours on positions of varied games, and the
// rules of the endings it knows, each on a position and its twins.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "control/control.h"
#include "eval/eval.h"
#include "eval/extended.h"
#include "eval_positions.h"
#include "movegen/movegen.h"

namespace {

class ExtendedEvalTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override { ExtendedEvaluationOn = true; }
  void TearDown() override { ExtendedEvaluationOn = false; }

  static int EvalOf(const std::string& fen) {
    EXPECT_TRUE(SetBoard(fen.c_str(), false)) << fen;
    return Evaluate();
  }
  // White's score of the position.
  static int WhiteScore(const std::string& fen) {
    const int score = EvalOf(fen);
    return T.SideToMove == White ? score : -score;
  }
};

const std::vector<const char*> Starts = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
};

// Positions of seeded random games from varied openings, and positions of the endings below.
std::vector<std::string> VariedPositions() {
  std::vector<std::string> positions = {
      "8/8/8/8/8/5k2/8/KNN5 w - -",   "4k3/8/8/8/8/8/8/3RK1b1 w - -",       "8/5k2/4b3/2p5/4P3/2B5/5PPK/8 w - -",
      "7k/8/5K2/8/8/8/8/2B1N3 b - -", "8/8/5k2/1P6/8/8/8/7K b - -",         "8/8/5k2/1P6/8/8/8/7K w - -",
      "4k3/8/3K4/8/3P4/8/8/8 b - -",  "4k3/8/8/3K4/3P4/8/8/8 b - -",        "1k6/8/8/P7/1K6/8/8/8 w - -",
      "8/8/8/P7/1K6/8/8/6k1 w - -",   "6k1/5ppp/8/8/8/8/5PPP/3QR1K1 w - -",
  };
  ForEachRandomGamePosition(Starts, 3, 80, 20261220, [&] {
    char text[128];
    PositionText(text);
    positions.push_back(text);
  });
  return positions;
}

// Every term is written once for each colour: a slip in one of the two shows as a position whose
// twins score differently for their side to move.
TEST_F(ExtendedEvalTest, TwinsScoreTheSameForTheSideToMove) {
  const std::vector<std::string> positions = VariedPositions();
  EXPECT_GT(positions.size(), 1000u);
  for (const std::string& fen : positions) {
    const int score = EvalOf(fen);
    EXPECT_EQ(EvalOf(ColourTwin(fen, false)), score) << fen;
    EXPECT_EQ(EvalOf(ColourTwin(fen, true)), score) << fen;
  }
}

// The pawn cache answers for every position whose pawns it has seen: its answers must be the
// computed ones, whatever else changed (pieces, kings, the passed pawns' paths).
TEST_F(ExtendedEvalTest, PawnCacheScoresEqualUncachedScores) {
  const std::vector<int> uncached = RandomGameScores(Starts, 2, 80, 20261221, false);
  EXPECT_GT(uncached.size(), 500u);
  EXPECT_EQ(RandomGameScores(Starts, 2, 80, 20261221, true), uncached);
}

// The rules of the endings, each checked on a position and against what the sum alone gives
// (the same kind of position the rule leaves alone), from White's side; the twins test above
// holds them for Black too.
TEST_F(ExtendedEvalTest, KnownEndings) {
  // Two knights cannot force mate; a rook against a bishop is drawish; a rook alone wins.
  EXPECT_LE(std::abs(WhiteScore("8/8/8/8/8/5k2/8/KNN5 w - -")), 50);
  const int rookAgainstBishop = WhiteScore("4k3/8/8/8/8/8/8/3RK1b1 w - -");
  EXPECT_GT(rookAgainstBishop, 0);
  EXPECT_LT(rookAgainstBishop * 2, WhiteScore("4k3/8/8/8/8/8/8/3RK3 w - -") - 300);
  // Bishops of opposite colours halve what two pawns more give with bishops of one colour.
  const int opposite = WhiteScore("8/5k2/4b3/2p5/4P3/2B5/5PPK/8 w - -");
  EXPECT_GT(opposite, 0);
  EXPECT_LT(opposite, WhiteScore("8/5kb1/8/2p5/4P3/2B5/5PPK/8 w - -") - 50);
  // Bishop and knight mate in the bishop's corner: the dark-squared bishop drives the king to h8
  // or a1, not to a8 or h1.
  const int rightCorner = WhiteScore("7k/8/5K2/8/8/8/8/2B1N3 b - -");
  const int wrongCorner = WhiteScore("k7/8/2K5/8/8/8/8/2B1N3 b - -");
  EXPECT_GT(wrongCorner, 300);
  EXPECT_GT(rightCorner, wrongCorner + 100);
  // King and pawn against king.
  enum Outcome { Won, Drawn, LeftToTheSum };
  struct Case {
    const char* fen;
    Outcome outcome;
  } pawnEndings[] = {
      {"8/8/7k/1P6/8/8/8/7K b - -", Won},             // outside the square, even with Black to move
      {"8/8/5k2/1P6/8/8/8/7K b - -", LeftToTheSum},   // inside it
      {"8/8/5k2/1P6/8/8/8/7K w - -", Won},            // outside it with White to move
      {"4k3/8/3K4/8/3P4/8/8/8 b - -", Won},           // the king on a key square
      {"4k3/8/8/3K4/3P4/8/8/8 b - -", LeftToTheSum},  // not yet on one
      {"1k6/8/8/P7/1K6/8/8/8 w - -", Drawn},          // the rook pawn's corner held
      {"8/8/8/P7/1K6/8/8/6k1 w - -", Won},            // the rook pawn runs
  };
  for (const Case& c : pawnEndings) {
    const int score = WhiteScore(c.fen);
    if (c.outcome == Won)
      EXPECT_GE(score, 450) << c.fen;  // the sum and the 400 of a known win
    else if (c.outcome == Drawn)
      EXPECT_EQ(score, 0) << c.fen;
    else
      EXPECT_TRUE(score > 0 && score < 400) << c.fen << " " << score;
  }
}

}  // namespace
