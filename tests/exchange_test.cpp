// The static exchange on a move's square, which the selective search orders and prunes by.
#include <gtest/gtest.h>

#include "control/control.h"
#include "movegen/movegen.h"
#include "search/selective.h"

namespace {

class ExchangeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override { T.CurPly = &T.PlyStack[1]; }
  void TearDown() override { T.CurPly = T.PlyStack; }
};

// Each case's balance for the side to move, in centipawns, and the position left as it was.
TEST_F(ExchangeTest, BalanceOfTheCapturesOnTheSquare) {
  struct Case {
    const char* fen;
    const char* move;
    int balance;
  } cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", PawnValue},                          // nothing recaptures
      {"4k3/8/2p5/3p4/8/8/8/3RK3 w - -", "d1d5", PawnValue - RookValue},             // the pawn takes back
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", PawnValue},                        // the rook behind x-rays
      {"3rk3/8/8/3p4/8/8/3R4/4K3 w - -", "d2d5", PawnValue - RookValue},             // no second rook
      {"4k3/8/2p5/3n4/8/8/8/3QK3 w - -", "d1d5", KnightValue - QueenValue},          // the queen is lost
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", PawnValue},                          // en passant
      {"3rk3/4P3/8/8/8/8/8/4K3 w - -", "e7d8q", RookValue + QueenValue - PawnValue - QueenValue},  // the king takes
      {"4k3/8/8/8/8/8/3r4/3RK3 w - -", "e1d2", RookValue},                           // but an undefended one
      {"4k3/8/8/2b5/8/8/8/3NK3 w - -", "d1e3", -KnightValue},                        // a quiet move onto an attacked square
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false)) << c.fen;
    const Move move = TextToMove(c.move);
    ASSERT_NE(move, 0) << c.fen << " " << c.move;
    const uint64_t key = T.Pos.HashKey;
    const Bitboard occupied = T.Pos.Occupied;
    EXPECT_EQ(StaticExchange(move), c.balance) << c.fen << " " << c.move;
    EXPECT_EQ(T.Pos.HashKey, key);
    EXPECT_EQ(T.Pos.Occupied, occupied);
    EXPECT_TRUE(PositionIsConsistent()) << c.fen;
  }
  // A king that takes a defended piece (no legal move: its word is made by hand, e1 and d2 being
  // squares 60 and 51) would be taken: the exchange says so, by far.
  ASSERT_TRUE(SetBoard("4k3/8/8/8/8/2b5/3p4/4K3 w - -", false));
  EXPECT_LT(StaticExchange(MakeMoveWord(60, 51, Capture)), -QueenValue);
}

}  // namespace
