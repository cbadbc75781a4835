// Static evaluation: each term checked on a small position or a pair of positions that differ in
// that term alone, and the symmetry that keeps White's and Black's code in step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "control/control.h"
#include "eval/eval.h"
#include "eval_positions.h"
#include "movegen/movegen.h"

namespace {

class EvalTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }

  static int EvalOf(const std::string& fen) {
    EXPECT_TRUE(SetBoard(fen.c_str(), false)) << fen;
    return Evaluate();
  }
  // Table entry for the current material, read from White's side.
  static int Pst(PstKind kind, int square) { return PstByMaterial[kind][T.Pos.Material][square]; }
};

TEST_F(EvalTest, InitialPositionIsLevelForEitherSide) {
  EXPECT_EQ(EvalOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"), 0);
  EXPECT_EQ(EvalOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"), 0);
}

TEST_F(EvalTest, DeadDrawOnlyWithoutPawnsAndBelowFourMaterial) {
  EXPECT_EQ(EvalOf("7k/8/8/8/8/8/8/K1N5 w - -"), 0);
  EXPECT_EQ(EvalOf("7k/8/8/8/8/8/8/K1B5 b - -"), 0);
  EXPECT_GT(EvalOf("7k/8/8/8/8/8/8/K1NN4 w - -"), 500);
  EXPECT_GT(EvalOf("7k/8/8/8/8/8/7P/K7 w - -"), 50);
}

// A king on g1 behind f2, g2, h2 earns 4 + 4 + 4 + 2 while Material is above 35; a rook on h1
// takes the shield away. Rooks on a1 and h1 score alike otherwise, so the difference is the shield.
TEST_F(EvalTest, PawnShieldNeedsMaterialAboveThirtyFive) {
  struct Case {
    const char *rookA1, *rookH1;
    int shield;
  } cases[] = {
      {"3q2kr/p4ppp/8/8/8/8/P4PPP/R2Q2K1 w - -", "3q2kr/p4ppp/8/8/8/8/P4PPP/3Q2KR w - -", 14},  // 36
      {"3q2kr/p5pp/8/8/8/8/P4PPP/R2Q2K1 w - -", "3q2kr/p5pp/8/8/8/8/P4PPP/3Q2KR w - -", 0},    // 35
  };
  for (const Case& c : cases) EXPECT_EQ(EvalOf(c.rookA1) - EvalOf(c.rookH1), c.shield) << c.rookA1;
}

TEST_F(EvalTest, PassedPawnAndRookBehindIt) {
  // Kings on a1 and a8 cancel: the king tables are symmetric.
  int pawnOnly = EvalOf("k7/4P3/8/8/8/8/8/K7 w - -");
  EXPECT_EQ(pawnOnly, 100 + Pst(PstPawn, 12) - 20 + 48);
  int withRook = EvalOf("k7/4P3/8/8/8/8/8/K3R3 w - -");
  EXPECT_EQ(withRook, 100 + Pst(PstPawn, 12) - 20 + 48 + 15 + 500 + Pst(PstRook, 60));
}

// e2 and e4 alone on the d-, e- and f-files: both isolated and doubled, only e4 passed.
TEST_F(EvalTest, DoubledIsolatedPawnsOnlyFrontOnePassed) {
  int score = EvalOf("k7/8/8/8/4P3/8/4P3/K7 w - -");
  EXPECT_EQ(score, 200 + Pst(PstPawn, 36) + Pst(PstPawn, 52) - 2 * 20 - 2 * 8 + 24);
}

// A rook on the empty d-file against one on the e-file: the difference is the file bonus.
TEST_F(EvalTest, RookFileBonus) {
  struct Case {
    const char *rookD1, *rookE1;
    int eFileBonus;
  } cases[] = {
      {"k7/8/8/4p3/8/8/8/K2R4 w - -", "k7/8/8/4p3/8/8/8/K3R3 w - -", 8},           // only Black's pawn
      {"k7/8/4p3/8/8/4P3/8/K2R4 w - -", "k7/8/4p3/8/8/4P3/8/K3R3 w - -", 0},       // own pawn too
  };
  for (const Case& c : cases) {
    int d1 = EvalOf(c.rookD1);
    d1 -= Pst(PstRook, 59);
    int e1 = EvalOf(c.rookE1);
    e1 -= Pst(PstRook, 60);
    EXPECT_EQ(d1 - e1, 16 - c.eFileBonus) << c.rookE1;
  }
}

TEST_F(EvalTest, BishopPairNeedsBothSquareColours) {
  struct Case {
    const char* fen;
    int first, second;
    bool pair;
  } cases[] = {
      {"k7/8/8/8/8/8/8/K1B2B2 w - -", 58, 61, true},   // c1 dark, f1 light
      {"k7/8/8/8/8/8/8/K2B1B2 w - -", 59, 61, false},  // d1 and f1 both light
      {"k7/8/8/8/8/8/8/K1B1B3 w - -", 58, 60, false},  // c1 and e1 both dark
  };
  for (const Case& c : cases) {
    int score = EvalOf(c.fen);
    EXPECT_EQ(score, 630 + Pst(PstBishop, c.first) + Pst(PstBishop, c.second) + (c.pair ? 12 : 0)) << c.fen;
  }
}

// White's and Black's terms are written separately: the reflected position must score the same
// for its side to move, and the other side to move must see the negated score.
TEST_F(EvalTest, ColourReflectionScoresTheSame) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - -",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
      "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - -",
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - -",
      "1k6/2p5/8/1P6/8/8/5PPP/5RK1 w - -",
  };
  for (const char* fen : fens) {
    int score = EvalOf(fen);
    EXPECT_EQ(EvalOf(ColourTwin(fen, true)), score) << fen;
    std::string other = fen;
    size_t side = other.find(' ') + 1;
    other[side] = other[side] == 'w' ? 'b' : 'w';
    EXPECT_EQ(EvalOf(other), -score) << other;
  }
}

// Nine promoted queens and every other piece: the sum would pass the illegal-position marker.
TEST_F(EvalTest, HeavyPromotedMaterialStaysBelowTheMateScores) {
  EXPECT_EQ(EvalOf("QQQ5/QQQ5/QQQ5/8/7k/8/8/BBNNRR1K w - -"), EvalLimit);
  EXPECT_EQ(EvalOf("QQQ5/QQQ5/QQQ5/8/7k/8/8/BBNNRR1K b - -"), -EvalLimit);
}

const std::vector<const char*> Starts = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
};

// The pawn cache answers for every position whose pawns it has seen, whatever else changed since
// (pieces, material band, rooks behind passed pawns): its answers must be the computed ones.
TEST_F(EvalTest, PawnCacheScoresEqualUncachedScores) {
  const std::vector<int> uncached = RandomGameScores(Starts, 2, 60, 20240611, false);
  EXPECT_GT(uncached.size(), 300u);
  EXPECT_EQ(RandomGameScores(Starts, 2, 60, 20240611, true), uncached);
}

}  // namespace
