// Check detection on hand-picked moves: direct, discovered and double checks, castling, en
// passant, the lines deliberately not examined, and the word 0 right after a set-up.
#include <bit>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "tests/movegen_helpers.h"

namespace {

using CheckTest = MovegenFixture;

struct CheckCase {
  const char* fen;
  const char* move;  // played as a game move; nullptr examines the set-up position with move 0
  int kind;
  std::vector<const char*> checkers;
  const char* why;
};

const CheckCase Cases[] = {
    {"7k/8/8/6N1/8/8/8/K7 w - - 0 1", "g5f7", 2, {"f7"}, "knight"},
    {"4k3/8/8/8/8/3B4/8/4K3 w - - 0 1", "d3b5", 3, {"b5"}, "bishop along the diagonal"},
    {"8/8/4k3/3p4/4P3/8/8/K3R3 w - - 0 1", "e4d5", 1 + 4, {"d5", "e1"}, "pawn check opening the rook's file"},
    {"k3r3/8/8/4p3/3P4/4K3/8/8 b - - 0 1", "e5d4", 1 + 4, {"d4", "e8"}, "the same for Black"},
    {"8/8/5k2/8/8/8/8/4K2R w K - 0 1", "e1g1", 4, {"f1"}, "castled rook"},
    {"8/3p4/8/R3P2k/8/8/8/K7 b - - 0 1", "d7d5 e5d6", 4, {"a5"}, "en passant empties the rank"},
    {"8/R3P2k/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 4, {"a7"}, "queen promotion opening a rank"},
    {"6k1/8/8/8/8/8/8/K2R4 w - - 0 1", "d1d8", 4, {"d8"}, "rook along the rank"},
    {"8/R3Pk2/8/8/8/8/8/K7 w - - 0 1", "e7e8q", 3, {"e8"}, "a checking queen promotion's second line is not examined"},
    {"4k3/8/3N4/8/8/8/8/4K3 b - - 0 1", nullptr, 2, {"d6"}, "no last move: every piece is examined"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 0, {}, "quiet move"},
};

// Plays the case's moves as game moves, all but the last first, and returns the last one.
Move PlayCase(const CheckCase& c) {
  if (c.move == nullptr) {
    PlayFrom(c.fen);
    return 0;
  }
  std::vector<std::string> words;
  for (std::string rest = c.move; !rest.empty();) {
    const size_t blank = rest.find(' ');
    words.push_back(rest.substr(0, blank));
    rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
  }
  std::vector<const char*> texts;
  for (const std::string& w : words) texts.push_back(w.c_str());
  PlayFrom(c.fen, texts);
  return T.HistoryPtr[-1].move;
}

TEST_F(CheckTest, HandPickedMoves) {
  for (const CheckCase& c : Cases) {
    const Move move = PlayCase(c);
    CheckInfo info{};
    EXPECT_EQ(DetectCheck(&info, move), c.kind) << c.why;
    EXPECT_EQ(info.kind, c.kind) << c.why;
    Bitboard checkers = 0;
    for (const char* sq : c.checkers) checkers |= SquareMask[SquareOf(sq)];
    EXPECT_EQ(info.checkers, checkers) << c.why;
    const int expectedSq = c.checkers.empty() ? -1 : c.checkers.size() == 1 ? SquareOf(c.checkers[0]) : 64;
    EXPECT_EQ(info.checkerSq, expectedSq) << c.why;
    // A single slider's line is its attack set; pawns, knights and double checks have none.
    const Bitboard ray = c.kind == 3 ? BishopAttacksOf(expectedSq) : c.kind == 4 ? RookAttacksOf(expectedSq) : 0;
    if (c.kind != 0) {
      EXPECT_EQ(info.ray, ray) << c.why;
    }
  }
}

// A search skips some moves unmade when they give no check: MayGiveCheck, asked before the move,
// may clear no move that DetectCheck finds checking once it is made. Every move a few plies deep
// from positions full of checks, discoveries, castlings, promotions and en-passant captures;
// the walk also shows that the test clears moves at all.
void WalkChecks(int depth, long& cleared) {
  MoveEntry* end = MoveGenerators[T.SideToMove](T.CurPly->moves);
  if (!end) return;  // the move that led here was illegal
  // Asked after the generation, which takes a castled king off its pseudo-square.
  const Bitboard lines = EnemyKingLines();
  for (MoveEntry* e = T.CurPly->moves; e < end; e++) {
    const Move move = e->move;
    const bool may = MayGiveCheck(move, lines);
    cleared += !may;
    SaveSnapshot(T.CurPly);
    PushMove(move);
    CheckInfo info{};
    if (DetectCheck(&info, move) != 0) {
      EXPECT_TRUE(may) << MoveText(move) << " gives check";
    }
    if (depth > 1) WalkChecks(depth - 1, cleared);
    PopMove(move);
  }
}

TEST_F(CheckTest, MayGiveCheckClearsNoCheckingMove) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  for (const char* fen : fens) {
    PlayFrom(fen);
    long cleared = 0;
    WalkChecks(3, cleared);
    EXPECT_GT(cleared, 0) << fen;
  }
}

}  // namespace
