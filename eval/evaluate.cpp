// Static evaluation: material, material-dependent piece-square tables, the pawn shield of a
// castled king, pawn structure, rooks behind passed pawns and on open files, the bishop pair.
//
// Every term is summed as White minus Black. Each colour's terms live in its own function, the
// two written line for line so that a diff between them shows only the colour changes; Black's
// functions return Black's points as positive numbers and Evaluate subtracts them.
#include <algorithm>
#include <bit>
#include <iterator>

#include "eval/eval.h"
#include "eval/extended.h"
#include "eval/sets.h"

namespace {

constexpr int IsolatedPenalty = 20;
constexpr int DoubledPenalty = 8;
constexpr int PassedPerRank = 8;
constexpr int RookBehindPassed = 15;
constexpr int BishopPair = 12;
constexpr int RookFileBonus = 8;
constexpr int ShieldPawn = 4;
constexpr int ShieldCorner = 2;
// Above this much material a king still wants its pawn shield.
constexpr int ShieldMaterial = 35;

// The wings a castled king shelters on, the pawns in front of them, and the two of those pawns
// nearest the corner.
constexpr Bitboard WhiteKingWing = 0x07ull, WhiteQueenWing = 0xE0ull;                  // f1-h1, a1-c1
constexpr Bitboard WhiteKingShield = 0x0700ull, WhiteQueenShield = 0xE000ull;          // f2-h2, a2-c2
constexpr Bitboard WhiteKingCorner = 0x0300ull, WhiteQueenCorner = 0xC000ull;          // g2-h2, a2-b2
constexpr Bitboard BlackKingWing = 0x07ull << 56, BlackQueenWing = 0xE0ull << 56;      // f8-h8, a8-c8
constexpr Bitboard BlackKingShield = 0x07ull << 48, BlackQueenShield = 0xE0ull << 48;  // f7-h7, a7-c7
constexpr Bitboard BlackKingCorner = 0x03ull << 48, BlackQueenCorner = 0xC0ull << 48;  // g7-h7, a7-b7

// Shield points of one wing: four per pawn in front, two more for a pawn near the corner.
inline int ShieldPoints(Bitboard pawns, Bitboard shield, Bitboard corner) {
  return ShieldPawn * std::popcount(pawns & shield) + (pawns & corner ? ShieldCorner : 0);
}

int WhiteShield() {
  Bitboard king = SquareMask[WhiteKingSq];
  int points = 0;
  if ((king & WhiteKingWing) && !(WhiteRooks & WhiteKingWing))
    points += ShieldPoints(WhitePawns, WhiteKingShield, WhiteKingCorner);
  if ((king & WhiteQueenWing) && !(WhiteRooks & WhiteQueenWing))
    points += ShieldPoints(WhitePawns, WhiteQueenShield, WhiteQueenCorner);
  return points;
}

int BlackShield() {
  Bitboard king = SquareMask[BlackKingSq];
  int points = 0;
  if ((king & BlackKingWing) && !(BlackRooks & BlackKingWing))
    points += ShieldPoints(BlackPawns, BlackKingShield, BlackKingCorner);
  if ((king & BlackQueenWing) && !(BlackRooks & BlackQueenWing))
    points += ShieldPoints(BlackPawns, BlackQueenShield, BlackQueenCorner);
  return points;
}

// Pawn terms, taken over whole sets: a pawn is isolated with no own pawn beside its file, doubled
// with another own pawn on its file, and passed with no enemy pawn ahead on its file or beside
// it. A passed pawn scores by its advance; only the front pawn of a doubled pair counts as
// passed, and only a single passed pawn, collected in `passers`, can earn the rook behind it.
// `files` are the files holding the side's own pawns.
int WhitePawnTerms(const int16_t* table, Bitboard files, Bitboard& passers) {
  const Bitboard doubled = WhitePawns & (Above(WhitePawns) | Below(WhitePawns));
  const Bitboard isolated = WhitePawns & ~Beside(files);
  const Bitboard stoppers = Below(BlackPawns);
  const Bitboard passed = WhitePawns & ~(stoppers | Beside(stoppers)) & ~Below(WhitePawns);
  passers = passed & ~doubled;
  int sum = -IsolatedPenalty * std::popcount(isolated) - DoubledPenalty * std::popcount(doubled);
  for (Bitboard set = WhitePawns; set;) sum += PawnValue + table[PopSquare(set)];
  for (Bitboard set = passed; set;) sum += PassedPerRank * (7 - (PopSquare(set) >> 3));
  return sum;
}

int BlackPawnTerms(const int16_t* table, Bitboard files, Bitboard& passers) {
  const Bitboard doubled = BlackPawns & (Below(BlackPawns) | Above(BlackPawns));
  const Bitboard isolated = BlackPawns & ~Beside(files);
  const Bitboard stoppers = Above(WhitePawns);
  const Bitboard passed = BlackPawns & ~(stoppers | Beside(stoppers)) & ~Above(BlackPawns);
  passers = passed & ~doubled;
  int sum = -IsolatedPenalty * std::popcount(isolated) - DoubledPenalty * std::popcount(doubled);
  for (Bitboard set = BlackPawns; set;) sum += PawnValue + table[PopSquare(set) ^ 63];
  for (Bitboard set = passed; set;) sum += PassedPerRank * (PopSquare(set) >> 3);
  return sum;
}

int WhiteRooksBehind(Bitboard passers) {
  int sum = 0;
  while (passers)
    if (FileBelow[PopSquare(passers)] & WhiteRooks) sum += RookBehindPassed;
  return sum;
}

int BlackRooksBehind(Bitboard passers) {
  int sum = 0;
  while (passers)
    if (FileAbove[PopSquare(passers)] & BlackRooks) sum += RookBehindPassed;
  return sum;
}

// The pawn terms depend on the pawns and the pawn table alone, and a search meets the same few
// pawn structures again and again: each is computed once into the slot its pawns hash to. An
// entry is taken only when both pawn sets and the table are equal, so a hit is exact.
struct PawnEntry {
  Bitboard white, black;
  const int16_t* table;
  Bitboard passers[2];  // each side's single passed pawns, by side index
  Bitboard files[2];    // the files holding each side's pawns, by side index
  int score;            // White's pawn terms minus Black's
};
thread_local constinit PawnEntry PawnCache[1 << PawnCacheBits];

inline PawnEntry& PawnSlot() { return PawnCache[PawnSlotIndex()]; }

const PawnEntry& PawnStructure(const int16_t* table) {
  PawnEntry& e = PawnSlot();
  if (e.white == WhitePawns && e.black == BlackPawns && e.table == table) return e;
  e = PawnEntry{WhitePawns, BlackPawns, table, {0, 0}, {Files(BlackPawns), Files(WhitePawns)}, 0};
  e.score = WhitePawnTerms(table, e.files[White], e.passers[White]) -
            BlackPawnTerms(table, e.files[Black], e.passers[Black]);
  return e;
}

// A rook scores once on a file without own pawns and again on one without any pawn.
int WhiteRookFiles(const PawnEntry& pawns) {
  const Bitboard own = pawns.files[White], any = own | pawns.files[Black];
  return RookFileBonus * (std::popcount(WhiteRooks & ~own) + std::popcount(WhiteRooks & ~any));
}

int BlackRookFiles(const PawnEntry& pawns) {
  const Bitboard own = pawns.files[Black], any = own | pawns.files[White];
  return RookFileBonus * (std::popcount(BlackRooks & ~own) + std::popcount(BlackRooks & ~any));
}

// The pieces' values and table entries are summed with the position.
int WhitePieceTerms(const PawnEntry& pawns) {
  return (BothSquareColours(WhiteBishops) ? BishopPair : 0) + WhiteRookFiles(pawns);
}

int BlackPieceTerms(const PawnEntry& pawns) {
  return (BothSquareColours(BlackBishops) ? BishopPair : 0) + BlackRookFiles(pawns);
}

}  // namespace

// The extended evaluation's cache shares the slot's index; only the designed one is prefetched.
void PrefetchPawnSlot() { Prefetch(&PawnSlot()); }

void ClearPawnCache() {
  std::fill(std::begin(PawnCache), std::end(PawnCache), PawnEntry{});
  ClearExtendedPawnCache();
}

// Static score in centipawns from the side to move's view. The pawn terms come from the pawn cache
// and the pieces' values and table entries from the position's running sums (PlacementSum); the
// kings' tables, the shield, the rooks behind passed pawns and on files and the bishop pair are
// computed on every call.
int Evaluate() {
  if (TooLittleMaterial()) return 0;
  if (ExtendedEvaluationOn.load(std::memory_order_relaxed)) return EvaluateExtended();
  int m = T.Pos.Material;
  const int16_t* kingTable = PstByMaterial[PstKing][m];
  int sum = kingTable[WhiteKingSq] - kingTable[BlackKingSq];
  if (m > ShieldMaterial) sum += WhiteShield() - BlackShield();
  const PawnEntry& pawns = PawnStructure(PstByMaterial[PstPawn][m]);
  sum += pawns.score + WhiteRooksBehind(pawns.passers[White]) - BlackRooksBehind(pawns.passers[Black]);
  sum += PlacementAt(T.Pos.PlacementSum, m) + WhitePieceTerms(pawns) - BlackPieceTerms(pawns);
  // Promoted material can push the sum past the illegal-position marker and the mate scores.
  int score = std::clamp(sum, -EvalLimit, EvalLimit);
  return T.SideToMove == White ? score : -score;
}
