// The selective search's quiescence: at its first ply it also tries the quiet moves that give
// check and do not lose the piece.
#include <gtest/gtest.h>

#include <utility>

#include "control/control.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/selective.h"

namespace {

class SelectiveQuiesceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override { StopFlag = 0; }
  void TearDown() override { T.CurPly = T.PlyStack; }

  // The quiescence score of the position for the side to move, with the table cleared first (an
  // entry of the other kind of search would settle the node), and the quiescence nodes it took.
  static std::pair<int, uint64_t> Quiesce(const char* fen, bool checks) {
    EXPECT_TRUE(SetBoard(fen, false)) << fen;
    ClearTT();
    T.CurPly = RootPly() + 1;
    T.CurPly->checkKnown = 0;
    const uint64_t before = T.QuiesceNodes;
    const int score = SelectiveQuiesce(-MateScore, MateScore, checks);
    EXPECT_EQ(T.CurPly, RootPly() + 1) << fen;
    EXPECT_TRUE(PositionIsConsistent()) << fen;
    return {score, T.QuiesceNodes - before};
  }
};

// Each position's score with the quiet checks against the one with captures alone: a check that
// mates, forks or uncovers an attack wins; one onto a square the opponent holds is not tried.
TEST_F(SelectiveQuiesceTest, QuietChecksAtTheFirstPly) {
  enum Outcome { Mates, Wins, Same };
  struct Case {
    const char* fen;
    Outcome outcome;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", Mates},  // Rd8 on the back rank
      {"r3k3/8/N7/8/8/8/8/4K3 w - -", Wins},         // Nc7+ forks king and rook
      {"4k3/1qp3p1/8/8/4N3/8/8/4R1K1 w - -", Wins},  // Nc5, uncovering the rook, hits the queen
      {"r3k3/8/Nb6/8/8/8/8/4K3 w - -", Same},        // the bishop would take on c7
      {"r3k3/8/N7/8/8/8/8/4K3 b - -", Same},         // no quiet check: only the rook takes
  };
  for (const Case& c : cases) {
    const auto [plain, plainNodes] = Quiesce(c.fen, false);
    const auto [checking, checkingNodes] = Quiesce(c.fen, true);
    EXPECT_LT(plain, EvalLimit) << c.fen;
    switch (c.outcome) {
      case Mates:
        EXPECT_GT(checking, EvalLimit) << c.fen;
        break;
      case Wins:
        EXPECT_GE(checking - plain, 2 * PawnValue) << c.fen << ": " << plain << " then " << checking;
        break;
      case Same:
        EXPECT_EQ(checking, plain) << c.fen;
        EXPECT_EQ(checkingNodes, plainNodes) << c.fen;
        break;
    }
  }
}

// In check the first ply searches every evasion, quiet or not: the king's one step out of the
// rook's check is no mate.
TEST_F(SelectiveQuiesceTest, EvasionsInCheckStayWhole) {
  const int score = Quiesce("3R2k1/5pp1/8/8/8/8/5PPP/6K1 b - -", true).first;
  EXPECT_GT(score, -EvalLimit);
}

}  // namespace
