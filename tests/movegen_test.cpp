// Move generators: the worked lists with their keys and order, castling refutation and transit
// resolution, and en passant from both sides.
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "tests/movegen_helpers.h"

namespace {

using GenerateTest = MovegenFixture;

// "move key" per entry, in list order.
std::vector<std::string> Listing(const MoveEntry* first, const MoveEntry* end) {
  std::vector<std::string> out;
  for (const MoveEntry* e = first; e < end; ++e) out.push_back(MoveText(e->move) + " " + std::to_string(e->key));
  return out;
}

std::vector<std::string> Texts(const MoveEntry* first, const MoveEntry* end) {
  std::vector<std::string> out;
  for (const MoveEntry* e = first; e < end; ++e) out.push_back(MoveText(e->move));
  return out;
}


TEST_F(GenerateTest, InitialPositionListsInScanOrderWithPieceSquareKeys) {
  PlayFrom(StartFen);
  MoveEntry* end = GenerateWhiteMoves(T.CurPly->moves);
  ASSERT_NE(end, nullptr);
  const std::vector<std::string> expected = {
      "g1h3 -27986", "g1f3 -27972", "b1c3 -27972", "b1a3 -27986", "h2h4 -28000", "g2g4 -28000", "f2f4 -27997",
      "e2e4 -27979", "d2d4 -27979", "c2c4 -27997", "b2b4 -28000", "a2a4 -28000", "h2h3 -28000", "g2g3 -28001",
      "f2f3 -28001", "e2e3 -27989", "d2d3 -27989", "c2c3 -27999", "b2b3 -28001", "a2a3 -28000"};
  EXPECT_EQ(Listing(T.CurPly->moves, end), expected);

  // Black reads the tables at 63 - square, mirroring files too: f7f6 scores like c2c3.
  PlayFrom(StartFen, {"e2e4"});
  end = GenerateBlackMoves(T.CurPly->moves);
  ASSERT_NE(end, nullptr);
  const std::vector<std::string> order = {"g8h6", "g8f6", "b8c6", "b8a6", "h7h5", "g7g5", "f7f5",
                                          "e7e5", "d7d5", "c7c5", "b7b5", "a7a5", "h7h6", "g7g6",
                                          "f7f6", "e7e6", "d7d6", "c7c6", "b7b6", "a7a6"};
  EXPECT_EQ(Texts(T.CurPly->moves, end), order);
  EXPECT_EQ(T.CurPly->moves[14].key, -27999);
  EXPECT_EQ(T.CurPly->moves[17].key, -28001);
}

TEST_F(GenerateTest, EnPassantOpensTheListAfterE4D5E5F5) {
  PlayFrom(StartFen, {"e2e4", "d7d5", "e4e5", "f7f5"});
  MoveEntry* end = GenerateWhiteMoves(T.CurPly->moves);
  ASSERT_NE(end, nullptr);
  const std::vector<std::string> expected = {
      "e5f6", "g1e2", "g1h3", "g1f3", "b1c3", "b1a3", "d1e2", "d1f3", "d1g4", "d1h5", "f1e2",
      "f1d3", "f1c4", "f1b5", "f1a6", "h2h4", "g2g4", "f2f4", "d2d4", "c2c4", "b2b4", "a2a4",
      "h2h3", "g2g3", "f2f3", "d2d3", "c2c3", "b2b3", "a2a3", "e5e6", "e1e2"};
  EXPECT_EQ(Texts(T.CurPly->moves, end), expected);
  EXPECT_EQ(TypeOf(T.CurPly->moves[0].move), EnPassant);
  EXPECT_EQ(T.CurPly->moves[0].key, -19950);
}

TEST_F(GenerateTest, CaptureListHoldsCapturesAndPromotionsOnly) {
  PlayFrom("n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1");
  MoveEntry* end = GenerateWhiteCaptures(T.CurPly->moves);
  ASSERT_NE(end, nullptr);
  const std::vector<std::string> expected = {
      "b7a8q -18840", "b7a8n -19690", "b7a8r -19720", "b7a8b -19730", "b7c8q -18840", "b7c8n -19690",
      "b7c8r -19720", "b7c8b -19730", "b7b8q -19200", "b7b8n -20050", "b7b8r -20080", "b7b8b -20090",
      "h1f2 -20160",  "f1h2 -20160",  "e2f2 -20850"};
  EXPECT_EQ(Listing(T.CurPly->moves, end), expected);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(TypeOf(T.CurPly->moves[i].move), (i < 8 ? CapturePromoQueen : PromoQueen) + i % 4);
}

// The reply list to the check given by the last of `moves`.
std::vector<std::string> EvasionListing(const char* fen, const char* move) {
  PlayFrom(fen, {move});
  CheckInfo& info = T.CurPly->checkInfo;
  EXPECT_NE(DetectCheck(&info, T.HistoryPtr[-1].move), 0);
  MoveEntry* end = EvasionGenerators[T.SideToMove](T.CurPly->moves, &info);
  EXPECT_NE(end, nullptr);
  return end ? Listing(T.CurPly->moves, end) : std::vector<std::string>{};
}

TEST_F(GenerateTest, EvasionListsOfTheWorkedExamples) {
  // Rook check along the e-file: the knight blocks on e2 or e4; the king may not step onto e2.
  std::vector<std::string> list = EvasionListing("3r2k1/8/8/8/8/2N5/3P4/4K2R b - - 0 1", "d8e8");
  const int16_t* king = PstByMaterial[PstKing][T.Pos.Material];
  auto kingStep = [&](const char* to) {
    return "e1" + std::string(to) + " " + std::to_string(-21000 + king[SquareOf(to)] - king[SquareOf("e1")]);
  };
  EXPECT_EQ(list, (std::vector<std::string>{"c3e2 -20310", "c3e4 -20310", kingStep("f1"), kingStep("d1"),
                                            kingStep("f2")}));

  // Rook check along the eighth rank: the pawn blocks by promoting, the king steps off the rank.
  list = EvasionListing("K7/4P3/8/7r/8/8/8/7k b - - 0 1", "h5h8");
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 4),
            (std::vector<std::string>{"e7e8q -20800", "e7e8n -20801", "e7e8r -20802", "e7e8b -20803"}));
  EXPECT_EQ(list[4].substr(0, 4), "a8b7");
  EXPECT_EQ(list[5].substr(0, 4), "a8a7");
}

// Generations of the full and the capture generator that complete, each from the same position.
int CompletedGenerations() {
  const Position made = T.Pos;
  MoveEntry list[MoveListSize];
  const int full = MoveGenerators[T.SideToMove](list) != nullptr;
  const Position afterFull = T.Pos;
  T.Pos = made;
  const int captures = CaptureGenerators[T.SideToMove](list) != nullptr;
  EXPECT_EQ(std::memcmp(&T.Pos, &afterFull, sizeof T.Pos), 0) << "both generators leave the same position";
  return full + captures;
}

// After Black's short castling, White's generation refutes it when any of e8, f8, g8 is attacked.
TEST_F(GenerateTest, CastlingThroughAttackIsRefutedByTheNextGeneration) {
  struct Case {
    const char* fen;
    const char* why;
  };
  const Case cases[] = {
      {"4k2r/8/8/8/8/B7/8/4K3 b k - 0 1", "bishop attacks f8"},
      {"4k2r/3P4/8/8/8/8/8/4K3 b k - 0 1", "pawn attacks e8, the square the king left"},
      {"4k2r/8/8/8/8/8/8/4RK2 b k - 0 1", "castling out of check is generated and refuted"},
      {"4k2r/8/8/8/8/8/8/K5R1 b k - 0 1", "rook attacks g8, where the king lands"},
  };
  for (const Case& c : cases) {
    PlayFrom(c.fen);
    MakeSearchMove(BlackShortWord);
    EXPECT_EQ(CompletedGenerations(), 0) << c.why;
    EXPECT_EQ(BlackKingSq, PseudoBlackShort) << c.why << ": a refuting generation leaves the transit";
  }
}

// A completed generation puts the castled king on its real square and clears that side's rights
// and transit flag, keeping its castled flag; the capture generator does so on an empty list too.
TEST_F(GenerateTest, CompletedGenerationResolvesTheCastlingTransit) {
  PlayFrom("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
  MakeSearchMove(BlackShortWord);
  EXPECT_EQ(CaptureGenerators[T.SideToMove](T.CurPly->moves), T.CurPly->moves);
  EXPECT_EQ(BlackKingSq, 6);
  EXPECT_EQ(T.Pos.Castling, BlackCastledShort);

  PlayFrom("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  MakeSearchMove(WhiteLongWord);
  EXPECT_EQ(WhiteKingSq, PseudoWhiteLong);
  EXPECT_NE(MoveGenerators[T.SideToMove](T.CurPly->moves), nullptr);
  EXPECT_EQ(WhiteKingSq, 58);
  EXPECT_EQ(T.Pos.Castling, WhiteCastledLong);
}

// A pawn that has just stepped twice past two enemy pawns: one en-passant entry from each capture
// direction, the one toward the a-file first in the list.
TEST_F(GenerateTest, EnPassantFromBothSidesForBothColours) {
  struct Case {
    const char* fen;
    const char* doubleStep;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"4k3/3p4/8/2P1P3/8/8/8/4K3 b - - 0 1", "d7d5", "e5d6", "c5d6"},
      {"4k3/8/8/8/2p1p3/8/3P4/4K3 w - - 0 1", "d2d4", "e4d3", "c4d3"},
  };
  for (const Case& c : cases) {
    PlayFrom(c.fen, {c.doubleStep});
    for (const Generator* generators : {MoveGenerators, CaptureGenerators}) {
      MoveEntry* end = generators[T.SideToMove](T.CurPly->moves);
      ASSERT_NE(end, nullptr);
      std::vector<std::string> enPassant;
      for (MoveEntry* e = T.CurPly->moves; e < end; ++e)
        if (TypeOf(e->move) == EnPassant) enPassant.push_back(MoveText(e->move) + " " + std::to_string(e->key));
      EXPECT_EQ(MoveText(T.CurPly->moves[0].move), c.first);
      EXPECT_EQ(enPassant, (std::vector<std::string>{c.first + std::string(" -19950"), c.second + std::string(" -19950")}));
    }
  }
}

}  // namespace
