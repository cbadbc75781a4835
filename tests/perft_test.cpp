// Perft: the reference counts of tests/data/perft.txt through tovrel-perft, for every position and its
// colour-flipped twin; the tool's output and its refusals; and, at every node of a small tree
// of every position, the properties of make/unmake, the three generators and check detection.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "eval/eval.h"
#include "tests/movegen_helpers.h"

namespace {

// Leaf counts up to which a position is tested: the perft counts keep the whole test well under
// a minute in Release and within the time limit in sanitizer and unoptimised builds.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr uint64_t PerftBudget = 20000000;
#else
constexpr uint64_t PerftBudget = 1000000;
#endif
constexpr uint64_t TreeBudget = 100000;

struct PerftLine {
  std::string fen;
  std::vector<uint64_t> counts;  // by depth, from 1
};

void PrintTo(const PerftLine& line, std::ostream* out) { *out << line.fen; }

std::vector<PerftLine> ReadPerftFile() {
  std::vector<PerftLine> lines;
  std::ifstream in(TOVREL_SOURCE_DIR "/tests/data/perft.txt");
  for (std::string text; std::getline(in, text);) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    PerftLine line;
    std::getline(fields, line.fen, ';');
    for (std::string count; std::getline(fields, count, ';');) line.counts.push_back(std::stoull(count));
    lines.push_back(line);
  }
  return lines;
}

// The deepest depth whose count stays within the budget (at least 1).
size_t DepthWithin(const PerftLine& line, uint64_t budget) {
  size_t depth = 1;
  while (depth < line.counts.size() && line.counts[depth] <= budget) ++depth;
  return depth;
}

char SwapCase(char c) { return std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c)); }

// The colour-flipped twin: ranks in reverse order with colours swapped, the other side to move,
// the castling rights swapped and the en-passant square mirrored across the middle rank.
std::string FlipFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling, ep;
  in >> placement >> side >> castling >> ep;
  std::vector<std::string> ranks;
  std::istringstream rankText(placement);
  for (std::string rank; std::getline(rankText, rank, '/');) ranks.insert(ranks.begin(), rank);
  std::string out;
  for (const std::string& rank : ranks) {
    if (!out.empty()) out += '/';
    for (char c : rank) out += SwapCase(c);
  }
  std::string rights;
  for (char c : {'k', 'q', 'K', 'Q'})
    if (castling.find(c) != std::string::npos) rights += SwapCase(c);
  if (ep != "-") ep[1] = char('9' - (ep[1] - '0'));
  return out + (side == "w" ? " b " : " w ") + (rights.empty() ? "-" : rights) + " " + ep + " 0 1";
}

struct ToolRun {
  int exitCode;
  std::string output;  // standard output and standard error together
};

ToolRun RunPerftTool(const std::vector<std::string>& args) {
  std::string command = "'" TOVREL_PERFT_BINARY "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " 2>&1";
  ToolRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

uint64_t ToolTotal(const std::string& fen, size_t depth) {
  const ToolRun run = RunPerftTool({fen, std::to_string(depth)});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const size_t at = run.output.rfind("total ");
  return at == std::string::npos ? 0 : std::stoull(run.output.substr(at + 6));
}

class PerftFile : public ::testing::TestWithParam<PerftLine> {};

TEST_P(PerftFile, CountsOfThePositionAndItsColourTwin) {
  const PerftLine& line = GetParam();
  const size_t depth = DepthWithin(line, PerftBudget);
  EXPECT_EQ(ToolTotal(line.fen, depth), line.counts[depth - 1]) << "depth " << depth;
  EXPECT_EQ(ToolTotal(FlipFen(line.fen), depth), line.counts[depth - 1]) << FlipFen(line.fen) << " depth " << depth;
}

INSTANTIATE_TEST_SUITE_P(ReferenceFile, PerftFile, ::testing::ValuesIn(ReadPerftFile()));

// A missing file would instantiate no position at all and pass silently.
TEST(PerftReference, CountsAreInTheRepository) { EXPECT_GE(ReadPerftFile().size(), 20u); }

TEST(PerftTool, PrintsEveryLegalRootMoveAndTheTotal) {
  const PerftLine kiwipete = ReadPerftFile().at(1);
  ToolRun run = RunPerftTool({kiwipete.fen, "2"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::istringstream lines(run.output);
  std::vector<std::string> moves;
  uint64_t sum = 0, total = 0;
  for (std::string move, count; lines >> move >> count;) {
    if (move == "total") {
      total = std::stoull(count);
    } else {
      moves.push_back(move);
      sum += std::stoull(count);
    }
  }
  EXPECT_EQ(moves.size(), kiwipete.counts[0]);
  EXPECT_TRUE(std::is_sorted(moves.begin(), moves.end()));
  EXPECT_EQ(sum, kiwipete.counts[1]);
  EXPECT_EQ(total, kiwipete.counts[1]);

  // Game moves first, then timing on standard error.
  run = RunPerftTool({"--time", StartFen, "1", "e2e4", "e7e5", "g1f3"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("total 29\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("nodes/s"), std::string::npos) << run.output;
}

TEST(PerftTool, RefusesBadInputWithExitCodeTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {StartFen},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq -", "1"},
      {StartFen, "two"},
      {StartFen, "-1"},
      {StartFen, "1", "e2e5"},
      {StartFen, "1", "e7e5"},
      {StartFen, "1", "e2e4", "hello"},
  };
  for (const auto& args : cases) {
    const ToolRun run = RunPerftTool(args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(run.output.rfind("tovrel-perft: ", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find("total"), std::string::npos) << run.output;
  }
}

// ---- Properties at every node of small trees ----

constexpr uint16_t AllRights = CastleWK | CastleWQ | CastleBK | CastleBQ;
std::vector<Move> Path;  // the moves from the tree's root to the node under test

std::string PathText() {
  std::string text = "after";
  for (Move m : Path) text += " " + MoveText(m);
  return text;
}

// The pieces of the side that just moved attacking the king of the side to move, piece by piece.
Bitboard AttackersOfKing() {
  const int k = T.Pos.KingSq[T.SideToMove], mover = int(T.SideToMove ^ 1);
  Bitboard pawns = 0;
  for (Bitboard p = T.Pos.PieceBB[2 - mover]; p;) {
    const int s = PopSquare(p);
    if ((k >> 3) == (s >> 3) + (mover == White ? -1 : 1) && std::abs((k & 7) - (s & 7)) == 1) pawns |= SquareMask[s];
  }
  return pawns | (KnightAttacks[k] & T.Pos.PieceBB[4 - mover]) |
         (RookAttacksOf(k) & (T.Pos.PieceBB[8 - mover] | T.Pos.PieceBB[10 - mover])) |
         (BishopAttacksOf(k) & (T.Pos.PieceBB[6 - mover] | T.Pos.PieceBB[10 - mover]));
}

// The check a move gives, from every attacker of the king, without the lines that check
// detection deliberately leaves out: discovered checks after castling, by a bishop along a
// diagonal, by a rook along a rank or file, by a queen that is not promoted, and the second line
// of a promoted queen that checks itself.
CheckInfo ExpectedCheck(Move move) {
  static constexpr int CastledRook[4] = {5, 61, 3, 59};
  const int type = TypeOf(move), k = T.Pos.KingSq[T.SideToMove];
  const bool castling = type >= BlackCastleShort, promoted = type >= PromoQueen && !castling;
  const int moved = castling ? CastledRook[type - BlackCastleShort] : MoveTo(move), code = T.Pos.Board[moved];
  const Bitboard attackers = AttackersOfKing(), straight = RookAttacksOf(k);
  const Bitboard direct = attackers & SquareMask[moved];
  Bitboard discovered = attackers & ~direct;
  if (castling || (code >= 9 && (!promoted || direct))) discovered = 0;
  if (code == 5 || code == 6) discovered &= straight;
  if ((code == 7 || code == 8) && !promoted) discovered &= ~straight;

  auto single = [&](Bitboard checker, int kind) {
    const int sq = LowSquare(checker);
    const Bitboard ray = kind == 4 ? RookAttacksOf(sq) : kind == 3 ? BishopAttacksOf(sq) : 0;
    return CheckInfo{checker, ray, int8_t(sq), uint8_t(kind)};
  };
  const int directKind = code <= 2 ? 1 : code <= 4 ? 2 : (direct & straight) ? 4 : 3;
  const int lineKind = (discovered & straight) ? 4 : 3;
  if (direct && discovered) return CheckInfo{direct | discovered, 0, 64, uint8_t(directKind + lineKind)};
  if (direct) return single(direct, directKind);
  if (discovered) return single(discovered, lineKind);
  return CheckInfo{0, 0, -1, 0};
}

// The moves of a list that the opponent's next generation does not refute, sorted.
std::vector<Move> LegalMoves(const MoveEntry* first, const MoveEntry* end) {
  std::vector<Move> legal;
  SaveSnapshot(T.CurPly);
  for (const MoveEntry* e = first; e < end; ++e) {
    MakeMove(e->move);
    ++T.CurPly;
    if (MoveGenerators[T.SideToMove](T.CurPly->moves)) legal.push_back(e->move);
    --T.CurPly;
    UnmakeMove(e->move);
  }
  std::sort(legal.begin(), legal.end());
  return legal;
}

// In check, the evasion generator's legal moves are the full generator's, except an en-passant
// capture that does not take the checker.
void CheckEvasions(const CheckInfo& detected) {
  CheckInfo info = detected;
  MoveEntry evasions[MoveListSize];
  const MoveEntry* end = EvasionGenerators[T.SideToMove](evasions, &info);
  ASSERT_NE(end, nullptr) << PathText();
  std::vector<Move> expected;
  for (Move m : LegalMoves(T.CurPly->moves, T.CurPly->end))
    if (TypeOf(m) != EnPassant || MoveTo(m) + EpCaptureOffset[T.SideToMove] == detected.checkerSq)
      expected.push_back(m);
  EXPECT_EQ(LegalMoves(evasions, end), expected) << PathText();
}

void CheckDetection(Move move) {
  CheckInfo info{};
  const int kind = DetectCheck(&info, move);
  const CheckInfo expected = ExpectedCheck(move);
  EXPECT_EQ(kind, expected.kind) << PathText();
  EXPECT_EQ(info.kind, expected.kind) << PathText();
  EXPECT_EQ(info.checkers, expected.checkers) << PathText();
  EXPECT_EQ(info.checkerSq, expected.checkerSq) << PathText();
  if (expected.kind != 0) {
    EXPECT_EQ(info.ray, expected.ray) << PathText();
    CheckEvasions(info);
  }
}

// Entries of the captures, en-passant captures and promotions by origin square, in list order.
std::map<int, std::vector<std::pair<int, Move>>> CapturesByOrigin(const MoveEntry* first, const MoveEntry* end) {
  std::map<int, std::vector<std::pair<int, Move>>> groups;
  for (const MoveEntry* e = first; e < end; ++e)
    if (TypeOf(e->move) != Quiet && TypeOf(e->move) < BlackCastleShort) groups[MoveFrom(e->move)].emplace_back(e->key, e->move);
  return groups;
}

// The legality test alone, the capture generator, then the full one into the node's list: they
// refute alike, resolve a castling transit alike, and the generators agree on the captures and
// promotions. True when the move was legal.
bool CheckGenerators() {
  const Position made = T.Pos;
  const bool legal = TurnLegal[T.SideToMove]();
  const Position afterTest = T.Pos;
  T.Pos = made;
  MoveEntry captures[MoveListSize];
  const MoveEntry* capturesEnd = CaptureGenerators[T.SideToMove](captures);
  const Position afterCaptures = T.Pos;
  T.Pos = made;
  T.CurPly->end = MoveGenerators[T.SideToMove](T.CurPly->moves);
  EXPECT_EQ(capturesEnd == nullptr, T.CurPly->end == nullptr) << PathText();
  EXPECT_EQ(legal, T.CurPly->end != nullptr) << PathText();
  if (T.CurPly->end == nullptr || capturesEnd == nullptr) return T.CurPly->end != nullptr;
  EXPECT_EQ(std::memcmp(&T.Pos, &afterCaptures, sizeof T.Pos), 0) << PathText();
  EXPECT_EQ(std::memcmp(&T.Pos, &afterTest, sizeof T.Pos), 0) << PathText();
  EXPECT_EQ(CapturesByOrigin(captures, capturesEnd), CapturesByOrigin(T.CurPly->moves, T.CurPly->end)) << PathText();
  return true;
}

// The position after MakeMove against its invariants; `lost` holds the castling rights whose
// keys MakeMove has toggled since the set-up.
void CheckInvariants(uint16_t lost) {
  EXPECT_TRUE(PositionIsConsistent()) << PathText();
  EXPECT_EQ(T.Pos.HashKey, ComposeHashKey(lost)) << PathText();
  EXPECT_EQ(T.HistoryPtr->key, T.Pos.HashKey) << PathText();
}

// Walks the tree below the current node, whose moves are generated; returns the leaf count.
uint64_t Walk(int depth, uint16_t lost) {
  SaveSnapshot(T.CurPly);
  uint64_t leaves = 0;
  for (const MoveEntry* m = T.CurPly->moves; m < T.CurPly->end && !::testing::Test::HasFailure(); ++m) {
    const Position before = T.Pos;
    const HistoryRecord* history = T.HistoryPtr;
    const uint16_t rights = T.Pos.Castling;
    Path.push_back(m->move);
    MakeMove(m->move);
    ++T.CurPly;
    const uint16_t nowLost = lost ^ (rights & ~T.Pos.Castling & AllRights);
    CheckInvariants(nowLost);
    if (CheckGenerators()) {
      CheckDetection(m->move);
      leaves += depth > 1 ? Walk(depth - 1, nowLost) : 1;
    }
    --T.CurPly;
    UnmakeMove(m->move);
    EXPECT_EQ(std::memcmp(&T.Pos, &before, sizeof T.Pos), 0) << "unmake, " << PathText();
    EXPECT_EQ(T.HistoryPtr, history) << PathText();
    Path.pop_back();
  }
  return leaves;
}

class PerftTree : public ::testing::TestWithParam<PerftLine> {
 protected:
  static void SetUpTestSuite() { InitTables(); }
};

TEST_P(PerftTree, EveryNodeKeepsTheInvariants) {
  const PerftLine& line = GetParam();
  const size_t depth = DepthWithin(line, TreeBudget);
  PlayFrom(line.fen.c_str());
  T.CurPly = &T.PlyStack[1];
  Path.clear();
  T.CurPly->end = MoveGenerators[T.SideToMove](T.CurPly->moves);
  ASSERT_NE(T.CurPly->end, nullptr);
  EXPECT_EQ(Walk(int(depth), 0), line.counts[depth - 1]) << "depth " << depth;
}

INSTANTIATE_TEST_SUITE_P(ReferenceFile, PerftTree, ::testing::ValuesIn(ReadPerftFile()));

}  // namespace
