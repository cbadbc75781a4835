// Tables, rotated layouts, FEN set-up, make/unmake edge cases and move notation.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>

#include "board/board.h"
#include "control/control.h"
#include "movegen/movegen.h"
#include "tests/movegen_helpers.h"

namespace {

Bitboard Squares(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* n : names) b |= 0x8000000000000000ull >> SquareOf(n);
  return b;
}

class BoardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override { T.CurPly = &T.PlyStack[1]; }
};

// Attacks traced square by square, as the tables must give them.
Bitboard TraceRay(int s, Bitboard occupied, const int (*dirs)[2], int n) {
  Bitboard r = 0;
  for (int d = 0; d < n; d++)
    for (int row = (s >> 3) + dirs[d][0], file = (s & 7) + dirs[d][1]; row >= 0 && row < 8 && file >= 0 && file < 8;
         row += dirs[d][0], file += dirs[d][1]) {
      Bitboard bit = 0x8000000000000000ull >> (row * 8 + file);
      r |= bit;
      if (occupied & bit) break;
    }
  return r;
}

TEST_F(BoardTest, TableEdgeCases) {
  EXPECT_EQ(KingAttacks[63], Squares({"g1", "h2", "g2"}));
  EXPECT_EQ(KingAttacks[65], KingAttacks[62]);
  EXPECT_EQ(KingAttacks[66], KingAttacks[2]);
  EXPECT_EQ(std::popcount(RookReach[SquareOf("e4")]), 14);
  EXPECT_EQ(RookReach[SquareOf("e4")], (0x0808080808080808ull | 0x00000000FF000000ull) & ~Squares({"e4"}));
  EXPECT_EQ(std::popcount(BishopReach[SquareOf("e4")]), 13);
  EXPECT_EQ(RankAttacks[0][0xFF], Squares({"b8"}));
  EXPECT_EQ(RankAttacks[0][0x80], 0x7F00000000000000ull);
  for (int f = 0; f < 8; f++) {
    EXPECT_EQ(FileAbove[f], 0u);
    EXPECT_EQ(FileBelow[56 + f], 0u);
  }
  EXPECT_EQ(FileAbove[SquareOf("e2")], Squares({"e8", "e7", "e6", "e5", "e4", "e3"}));
  EXPECT_EQ(EpR90[19], MaskR90[SquareOf("d6")] | MaskR90[SquareOf("d5")]);
  for (int s = 0; s < 16; s++) EXPECT_EQ(EpR90[s], 0u);
  EXPECT_EQ(SquareMask[0], 0x8000000000000000ull);
  EXPECT_EQ(SquareMask[63], 1u);
  EXPECT_EQ(SquareMask[PseudoWhiteShort], Squares({"e1", "f1", "g1"}));
  EXPECT_EQ(SquareMask[PseudoBlackLong], Squares({"c8", "d8", "e8"}));
}

TEST_F(BoardTest, PieceSquareTablesFollowMaterial) {
  // Initial material uses the first table of every kind; 70 the second; 14 the endgame king and
  // pawn; material above 127 (many promotions) stays with the first band.
  const int16_t* k78 = PstByMaterial[PstKing][78];
  EXPECT_EQ(k78[SquareOf("g1")], 12);
  EXPECT_EQ(k78[PseudoWhiteShort], k78[SquareOf("g1")]);
  EXPECT_EQ(PstByMaterial[PstPawn][78][SquareOf("d2")], -9);
  EXPECT_EQ(PstByMaterial[PstPawn][70][SquareOf("a7")], 19);
  EXPECT_EQ(PstByMaterial[PstKing][70][SquareOf("a8")], 4);
  EXPECT_EQ(PstByMaterial[PstKnight][70][SquareOf("a1")], -15);
  EXPECT_EQ(PstByMaterial[PstKing][14][SquareOf("a1")], -16);
  EXPECT_EQ(PstByMaterial[PstKing][14][SquareOf("d4")], 8);
  EXPECT_EQ(PstByMaterial[PstKing][20][SquareOf("e5")], 4);
  EXPECT_EQ(PstByMaterial[PstPawn][14][SquareOf("a7")], 42);
  EXPECT_EQ(PstByMaterial[PstQueen][200], PstByMaterial[PstQueen][71]);
  EXPECT_EQ(PstByMaterial[PstPawn][255], PstByMaterial[PstPawn][78]);
}

// Independent statement of the three layouts: layout position of each square.
int R90Position(int s) { return (7 - (s & 7)) * 8 + (s >> 3); }

TEST_F(BoardTest, RotationsMatchTheLayoutsSquareBySquare) {
  int a1h8[64], a8h1[64], pos = 0;
  for (int d = 0; d <= 14; d++)
    for (int row = 7; row >= 0; row--)
      if (d - row >= 0 && d - row < 8) a1h8[row * 8 + d - row] = pos++;
  pos = 0;
  for (int c = 7; c >= -7; c--)
    for (int row = 0; row < 8; row++)
      if (row + c >= 0 && row + c < 8) a8h1[row * 8 + row + c] = pos++;
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(RotateR90(SquareMask[s]), 1ull << (63 - R90Position(s))) << s;
    EXPECT_EQ(RotateA1H8(SquareMask[s]), 1ull << (63 - a1h8[s])) << s;
    EXPECT_EQ(RotateA8H1(SquareMask[s]), 1ull << (63 - a8h1[s])) << s;
  }
  EXPECT_EQ(RotateR90(SquareMask[SquareOf("e1")]), 1ull << 32);
  EXPECT_EQ(RotateA1H8(SquareMask[SquareOf("a1")]), 1ull << 35);
  EXPECT_EQ(RotateA8H1(SquareMask[SquareOf("a1")]), 1ull);
  EXPECT_EQ(RotateR90(~0ull), ~0ull);
  EXPECT_EQ(RotateA1H8(0), 0u);
}

TEST_F(BoardTest, SlideLookupsEqualTracedRays) {
  static const int RookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int BishopDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  uint64_t seed = 12345;
  for (int trial = 0; trial < 300; trial++) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    Bitboard occ = seed & (seed >> 7) & (seed << 3);  // sparse and dense mixes
    if (trial % 3 == 0) occ = seed;
    T.Pos.Occupied = occ;
    T.Pos.OccupiedR90 = RotateR90(occ);
    T.Pos.OccupiedA1H8 = RotateA1H8(occ);
    T.Pos.OccupiedA8H1 = RotateA8H1(occ);
    for (int s = 0; s < 64; s++) {
      ASSERT_EQ(RookAttacksOf(s), TraceRay(s, occ, RookDirs, 4)) << trial << " " << s;
      ASSERT_EQ(BishopAttacksOf(s), TraceRay(s, occ, BishopDirs, 4)) << trial << " " << s;
    }
  }
  // The slider's own bit does not matter.
  EXPECT_EQ(DiagA1H8Attacks[SquareOf("h8")][3], Squares({"g7"}));
  EXPECT_EQ(DiagA1H8Attacks[SquareOf("h8")][1], Squares({"g7", "f6", "e5", "d4", "c3", "b2", "a1"}));
  EXPECT_EQ(DiagA8H1Attacks[SquareOf("a8")][0xC0], Squares({"b7"}));
}

TEST_F(BoardTest, ZobristKeysAreDistinctAndNonZero) {
  std::set<uint64_t> keys;
  for (auto& row : ZobristKeys)
    for (uint64_t k : row) {
      EXPECT_NE(k, 0u);
      keys.insert(k);
    }
  EXPECT_EQ(keys.size(), 13u * 64u);
}


TEST_F(BoardTest, SetUpOfTheStartingPosition) {
  ASSERT_TRUE(SetBoard(StartFen, false));
  EXPECT_EQ(T.Pos.Material, 78);
  EXPECT_EQ(T.Pos.Castling, 0x1B);
  EXPECT_EQ(WhiteKingSq, 60);
  EXPECT_EQ(BlackKingSq, 4);
  EXPECT_EQ(T.SideToMove, 1u);
  EXPECT_EQ(T.Pos.EpSquare, 0);
  EXPECT_EQ(T.Pos.Occupied, 0xFFFF00000000FFFFull);
  EXPECT_EQ(T.Pos.HashKey, ComposeHashKey(0));
  EXPECT_EQ(T.HistoryPtr, T.GameHistory);
  EXPECT_EQ(T.GameHistory[0].key, T.Pos.HashKey);
  EXPECT_TRUE(PositionIsConsistent());
  EXPECT_EQ(std::memcmp(T.Pos.GameBoard, T.Pos.Board, 64), 0);
  // Spaces anywhere between the fields, castling letters beyond four ignored.
  ASSERT_TRUE(SetBoard("   rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR   b   KQkqKQ", false));
  EXPECT_EQ(T.SideToMove, 0u);
  EXPECT_EQ(T.Pos.Castling, 0x1B);
}

struct EpCase {
  const char* fen;
  int ep;  // expected EpSquare, 0 for none
};

TEST_F(BoardTest, EnPassantFieldCountsOnlyAfterADoubleStep) {
  const EpCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", SquareOf("e3")},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", SquareOf("f6")},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 0},   // wrong side to move
      {"rnbqkbnr/pppppppp/8/8/8/4P3/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0},   // e3 occupied, no pawn on e4
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPPNPPP/RNBQKB1R b KQkq e3 0 1", 0},   // e2 not empty
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq z9 0 1", 0},   // not a square
  };
  for (const EpCase& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false)) << c.fen;
    EXPECT_EQ(T.Pos.EpSquare, c.ep) << c.fen;
    EXPECT_EQ(T.Pos.GameEpSquare, c.ep) << c.fen;
    EXPECT_EQ(T.Pos.HashKey, ComposeHashKey(0)) << c.fen;
  }
}

TEST_F(BoardTest, CastlingLettersNeedKingAndRookAtHome) {
  struct {
    const char* fen;
    uint16_t castling;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0x1B},
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq -", CastleWK | CastleBQ},
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq -", CastleBK | CastleBQ},
      {"1r2k2r/8/8/8/8/8/8/R3K2R b Kk -", CastleWK | CastleBK},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false)) << c.fen;
    EXPECT_EQ(T.Pos.Castling, c.castling) << c.fen;
  }
}

// The halfmove clock starts the fifty-move counter; a missing or malformed one counts as 0, and
// the move number is never taken for it.
TEST_F(BoardTest, HalfmoveClockStartsTheFiftyMoveCounter) {
  struct {
    const char* fen;
    int counter;
  } cases[] = {
      {"8/8/8/4k3/8/8/4K3/4R3 w - - 99 150", 99},
      {"8/8/8/4k3/8/8/4K3/4R3 w - - 7", 7},
      {"8/8/8/4k3/8/8/4K3/4R3 w -   -   42   3", 42},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 12 40", 12},
      {"8/8/8/4k3/8/8/4K3/4R3 w - -", 0},
      {"8/8/8/4k3/8/8/4K3/4R3 w - - x 9", 0},
      {"8/8/8/4k3/8/8/4K3/4R3 w - - 12x 9", 0},
      {"8/8/8/4k3/8/8/4K3/4R3 w - - -5 9", 0},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(SetBoard(c.fen, false)) << c.fen;
    EXPECT_EQ(T.HistoryPtr, T.GameHistory) << c.fen;
    EXPECT_EQ(T.HistoryPtr->IrreversibleCount, c.counter) << c.fen;
  }
  ASSERT_TRUE(SetBoard("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 37", false));
  EXPECT_EQ(T.Pos.EpSquare, SquareOf("e3"));
  EXPECT_EQ(T.HistoryPtr->IrreversibleCount, 0);

  // The counter aside, the four-field form sets up exactly what the six-field form does.
  ASSERT_TRUE(SetBoard("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 12 40", false));
  Position withClock = T.Pos;
  ASSERT_TRUE(SetBoard("r3k2r/8/8/8/8/8/8/R3K2R w Kq -", false));
  EXPECT_EQ(std::memcmp(&T.Pos, &withClock, sizeof T.Pos), 0);

  // Moves count on from the clock, and a takeback goes back to it.
  ASSERT_TRUE(SetBoard("8/8/8/4k3/8/8/4K3/4R3 w - - 30 60", false));
  T.CurPly = &T.PlyStack[0];
  ASSERT_TRUE(PlayGameMove(TextToMove("e1a1")));
  ASSERT_TRUE(PlayGameMove(TextToMove("e5d5")));
  EXPECT_EQ(T.HistoryPtr->IrreversibleCount, 32);
  ASSERT_TRUE(TakeBackGameMoves(1));
  EXPECT_EQ(T.HistoryPtr->IrreversibleCount, 31);
  ASSERT_TRUE(TakeBackGameMoves(1));
  EXPECT_EQ(T.HistoryPtr, T.GameHistory);
  EXPECT_EQ(T.HistoryPtr->IrreversibleCount, 30);
  T.CurPly = &T.PlyStack[1];
}

TEST_F(BoardTest, RefusedSetUpKeepsThePreviousGame) {
  ASSERT_TRUE(SetBoard(StartFen, false));
  T.CurPly = &T.PlyStack[0];
  ASSERT_TRUE(PlayGameMove(TextToMove("e2e4")));
  T.CurPly = &T.PlyStack[1];
  Position before = T.Pos;
  HistoryRecord* history = T.HistoryPtr;
  const char* refused[] = {
      "",                                                         // empty
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",     // bad side
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq -",      // too few squares
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN9 w KQkq -",     // bad digit
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw KQkq -",    // tab is no space
      "8/8/8/8/8/8/8/8 w - -",                                    // no kings
      "k7/8/8/8/8/8/8/KK6 w - -",                                 // two white kings
      "kP6/8/8/8/8/8/8/K7 w - -",                                 // pawn on the last rank
      "k7/8/8/8/8/8/8/K6p b - -",                                 // pawn on the first rank
      "k7/8/8/8/8/8/8/R6K w - -",                                 // side not to move in check
      "k7/1K6/8/8/8/8/8/8 b - -",                                 // kings side by side
      "k7/QQQQQQQQ/QQQQQQQQ/8/8/8/8/K7 b - -",                    // more pieces than promotions give
  };
  for (const char* fen : refused) {
    EXPECT_FALSE(SetBoard(fen, false)) << fen;
    EXPECT_EQ(std::memcmp(&T.Pos, &before, sizeof T.Pos), 0) << fen;
    EXPECT_EQ(T.HistoryPtr, history) << fen;
    EXPECT_EQ(T.SideToMove, 0u) << fen;
    EXPECT_EQ(T.GameSide, 0u) << fen;
  }
}

TEST_F(BoardTest, PlacementEdgeCases) {
  // Uneven ranks are accepted while the squares add up; a digit past h1 ends the placement.
  ASSERT_TRUE(SetBoard("4k3/8/8/8/8/8/8/4K3 w - -", false));
  uint64_t key = T.Pos.HashKey;
  std::string unevenRanks = "4k" + std::string(55, '1') + "K3 w - -";
  ASSERT_TRUE(SetBoard(unevenRanks.c_str(), false));
  EXPECT_EQ(T.Pos.HashKey, key);
  EXPECT_FALSE(SetBoard("4k3/8/8/8/8/8/8/4K2 9w - -", false));
  ASSERT_TRUE(SetBoard("4k3/8/8/8/8/8/8/4K28 w - -", false));
  EXPECT_EQ(T.Pos.Occupied, Squares({"e8", "e1"}));
}

// Plays moves (coordinate text) from a FEN with a saved snapshot per move, as the search does.
void Play(std::initializer_list<const char*> moves) {
  for (const char* text : moves) {
    MoveEntry list[MoveListSize];
    MoveGenerators[T.SideToMove](list);  // resolves a castling transit like a search node
    SaveSnapshot(T.CurPly);
    MakeMove(TextToMove(text));
    T.CurPly++;
  }
}

TEST_F(BoardTest, MakeAndUnmakeEdgeCases) {
  ASSERT_TRUE(SetBoard(StartFen, false));
  uint64_t start = T.Pos.HashKey;
  Move e2e4 = TextToMove("e2e4");
  SaveSnapshot(T.CurPly);
  MakeMove(e2e4);
  EXPECT_EQ(T.Pos.EpSquare, SquareOf("e3"));
  EXPECT_EQ(T.Pos.HashKey, ComposeHashKey(0));
  EXPECT_EQ(T.HistoryPtr->IrreversibleCount, 0) << "a pawn move resets the fifty-move counter";
  UnmakeMove(e2e4);
  EXPECT_EQ(T.Pos.HashKey, start);
  EXPECT_EQ(T.HistoryPtr, T.GameHistory);

  // White castles short: pseudo-square, rook on f1, the other right lost with its key.
  ASSERT_TRUE(SetBoard("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", false));
  Position before = T.Pos;
  SaveSnapshot(T.CurPly);
  MakeMove(WhiteShortWord);
  EXPECT_EQ(WhiteKingSq, PseudoWhiteShort);
  EXPECT_EQ(T.Pos.Board[SquareOf("f1")], 7);
  EXPECT_EQ(T.Pos.Board[SquareOf("h1")], 0);
  EXPECT_EQ(T.Pos.Castling, (0x1B & ~CastleWQ) | 0x045);
  EXPECT_EQ(T.Pos.HashKey, ComposeHashKey(CastleWQ));
  EXPECT_TRUE(WhitePieces & SquareMask[SquareOf("g1")]);
  EXPECT_FALSE(WhitePieces & SquareMask[SquareOf("e1")]);
  EXPECT_TRUE(PositionIsConsistent());
  UnmakeMove(WhiteShortWord);
  EXPECT_EQ(std::memcmp(&T.Pos, &before, sizeof T.Pos), 0);

  // Rxa8 takes the rook and both a-file rights; a later king move changes only the king keys.
  ASSERT_TRUE(SetBoard("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", false));
  Play({"a1a8"});
  EXPECT_EQ(T.Pos.Castling, CastleWK | CastleBK);
  EXPECT_EQ(T.Pos.HashKey, ComposeHashKey(CastleWQ | CastleBQ));
  EXPECT_EQ(T.Pos.Material, 15);
  Play({"e8e7", "e1e2"});
  EXPECT_EQ(T.Pos.Castling, 0);
  EXPECT_EQ(T.Pos.HashKey, ComposeHashKey(0x1B));
  EXPECT_EQ(T.HistoryPtr->IrreversibleCount, 2);

  // A king that captures leaves no code behind on its square; unmake puts the victim back.
  ASSERT_TRUE(SetBoard("4k3/8/8/8/8/8/5n2/4K3 w - -", false));
  before = T.Pos;
  Move kxf2 = TextToMove("e1f2");
  Play({"e1f2"});
  EXPECT_EQ(T.Pos.Board[SquareOf("f2")], 0);
  EXPECT_TRUE(PositionIsConsistent());
  T.CurPly--;
  UnmakeMove(kxf2);
  EXPECT_EQ(std::memcmp(&T.Pos, &before, sizeof T.Pos), 0);

  // En passant, and a capture-promotion on h8 that clears Black's short right.
  ASSERT_TRUE(SetBoard("r3k2r/6P1/8/3pP3/8/8/8/4K3 w kq d6 0 1", false));
  before = T.Pos;
  Move ep = TextToMove("e5d6");
  ASSERT_EQ(TypeOf(ep), EnPassant);
  Play({"e5d6"});
  EXPECT_EQ(T.Pos.Board[SquareOf("d5")], 0);
  EXPECT_EQ(T.Pos.Material, 12);
  EXPECT_TRUE(PositionIsConsistent());
  T.CurPly--;
  UnmakeMove(ep);
  EXPECT_EQ(std::memcmp(&T.Pos, &before, sizeof T.Pos), 0);
  Play({"g7h8q"});
  EXPECT_EQ(T.CurPly[-1].materialDelta, 8 - 5);
  EXPECT_EQ(T.Pos.Castling, CastleBQ);
  EXPECT_EQ(T.Pos.Board[SquareOf("h8")], 9);
  EXPECT_TRUE(PositionIsConsistent());
}

TEST_F(BoardTest, MoveNotation) {
  ASSERT_TRUE(SetBoard("r2qk2r/4P3/8/3pP3/8/2N5/8/R3K2R w KQkq d6 0 1", false));
  char buf[8];
  struct {
    const char* text;
    Move move;
  } cases[] = {
      {"e7e8q", 0},  // the king on e8 blocks, though its square holds 0 in the board array
      {"e7d8n", MakeMoveWord(SquareOf("e7"), SquareOf("d8"), CapturePromoKnight)},
      {"e7d8", 0},  // a promotion names its piece
      {"e7d8x", 0},
      {"e5d6", MakeMoveWord(SquareOf("e5"), SquareOf("d6"), EnPassant)},
      {"c3d5", MakeMoveWord(SquareOf("c3"), SquareOf("d5"), Capture)},
      {"c3e4", MakeMoveWord(SquareOf("c3"), SquareOf("e4"), Quiet)},
      {"e1g1", WhiteShortWord},
      {"e1c1", WhiteLongWord},
      {"e8g8", 0},  // not White's move
      {"a1a8", MakeMoveWord(SquareOf("a1"), SquareOf("a8"), Capture)},
      {"quit", 0},
      {"1-0", 0},
      {"e2", 0},
      {"i2i4", 0},
  };
  for (auto& c : cases) EXPECT_EQ(TextToMove(c.text), c.move) << c.text;
  EXPECT_STREQ((MoveToText(buf, MakeMoveWord(SquareOf("e7"), SquareOf("e8"), CapturePromoQueen)), buf), "e7e8q");
  const std::pair<Move, const char*> castlings[] = {
      {WhiteShortWord, "e1g1"}, {WhiteLongWord, "e1c1"}, {BlackShortWord, "e8g8"}, {BlackLongWord, "e8c8"}};
  for (auto [move, text] : castlings) EXPECT_STREQ((MoveToText(buf, move), buf), text);
  char* end = MoveToText(buf, MakeMoveWord(SquareOf("b1"), SquareOf("c3"), Quiet));
  EXPECT_EQ(end - buf, 4);
  ASSERT_TRUE(SetBoard("4k3/8/8/8/8/8/8/4K2R w - -", false));
  EXPECT_EQ(TextToMove("e1g1"), 0) << "no right, no castling";
  // A king may step onto the en-passant square; only a pawn's step there captures en passant.
  ASSERT_TRUE(SetBoard("8/8/8/8/4Pk2/8/8/7K b - e3", false));
  EXPECT_EQ(TextToMove("f4e3"), MakeMoveWord(SquareOf("f4"), SquareOf("e3"), Quiet));
}

TEST_F(BoardTest, PositionText) {
  char buf[96];
  ASSERT_TRUE(SetBoard(StartFen, false));
  PositionText(buf);
  EXPECT_STREQ(buf, StartFen);
  ASSERT_TRUE(SetBoard("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w Kq f6 0 3", false));
  PositionText(buf);
  EXPECT_STREQ(buf, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w Kq f6");
  ASSERT_TRUE(SetBoard("8/8/8/2k5/8/8/8/4K3 b - -", false));
  PositionText(buf);
  EXPECT_STREQ(buf, "8/8/8/2k5/8/8/8/4K3 b - -");
}

}  // namespace
