// The extended evaluation: every term a (middlegame, endgame) pair of Weights, summed for each
// side and blended by the phase; then the rules of a few endings.
//
// Each colour's terms live in its own function, the two written line for line so that a diff
// between them shows only the colour changes. Both sides' sums are positive for their own side;
// EvaluateExtended subtracts Black's from White's. A side's pieces are scored in one pass that also
// gathers what they attack (Attacks), which the threats and the enemy king's safety read after
// both passes.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>

#include "eval/eval.h"
#include "eval/extended.h"
#include "eval/sets.h"

std::atomic<bool> ExtendedEvaluationOn{false};

namespace {

struct Score {
  int mg = 0, eg = 0;
};
inline void Add(Score& s, int weight, int times = 1) {
  s.mg += Weights[weight].mg * times;
  s.eg += Weights[weight].eg * times;
}

// The phase: 1 a knight or bishop, 2 a rook, 4 a queen, at most PhaseFull (the starting set).
constexpr int PhaseFull = 24;

// The attacks on a king beyond which its danger grows no more.
constexpr int MostKingUnits = 60;

// What a known win adds to the sum: enough to tell it from the same material that is no win, and
// little enough that no side gives up material to reach it.
constexpr int KnownWin = 400;

constexpr Bitboard RowMask(int row) { return 0xFFull << (8 * (7 - row)); }
// The rows where a knight or bishop finds an outpost: White's fourth to sixth ranks, Black's fifth
// to third.
constexpr Bitboard WhiteOutpostRows = RowMask(2) | RowMask(3) | RowMask(4);
constexpr Bitboard BlackOutpostRows = RowMask(5) | RowMask(4) | RowMask(3);

inline int Row(int s) { return s >> 3; }
inline int FileOf(int s) { return s & 7; }
inline Bitboard FileMask(int s) { return FileA >> FileOf(s); }
inline int Distance(int a, int b) { return std::max(std::abs(Row(a) - Row(b)), std::abs(FileOf(a) - FileOf(b))); }
inline int Count(Bitboard b) { return std::popcount(b); }

// A king on a castling pseudo-square stands, for the evaluation, where the castling takes it.
inline int RealKingSquare(int k) {
  for (const CastlingRule& c : CastlingRules)
    if (c.pseudoSquare == k) return c.kingTo;
  return k;
}

// The table entries of a piece of the kind on s: White's read their row from the eighth rank down,
// Black's from the first up; both fold the files e to h onto d to a.
inline int WhitePst(int kind, int s) {
  return PstWeights + 32 * kind + 4 * Row(s) + std::min(FileOf(s), 7 - FileOf(s));
}
inline int BlackPst(int kind, int s) {
  return PstWeights + 32 * kind + 4 * (7 - Row(s)) + std::min(FileOf(s), 7 - FileOf(s));
}

// What each side attacks, by side index, and the attacks on each side's king.
struct Attacks {
  Bitboard pawns[2];
  Bitboard minors[2];  // by knights and bishops
  Bitboard rooks[2];
  Bitboard all[2];  // by every piece, pawns and king included
  Bitboard kingZone[2];
  int kingUnits[2];  // the weighted attacks of the enemy pieces on the side's king zone
  int kingAttackers[2];
};

// Adds a piece's attacks on the enemy king's zone to that king's tally.
inline void TallyKingAttack(Attacks& a, int king, Bitboard attacks, int unit) {
  if (Bitboard hit = attacks & a.kingZone[king]) {
    a.kingUnits[king] += Weights[KingAttackUnits + unit].mg * Count(hit);
    a.kingAttackers[king]++;
  }
}

// ---- Pawns: structure, and passed pawns with their path and the kings ----

Bitboard WhitePawnStructure(Score& s) {
  const Bitboard pawns = WhitePawns, enemy = BlackPawns;
  const Bitboard isolated = pawns & ~Beside(Files(pawns));
  const Bitboard doubled = pawns & Below(pawns);
  const Bitboard supportable = pawns & Beside(pawns | Above(pawns));
  const Bitboard backward = pawns & ~supportable & ~isolated & (BlackPawnAttacks() >> 8);
  const Bitboard connected = pawns & (Beside(pawns) | WhitePawnAttacks());
  const Bitboard stoppers = Below(enemy);
  const Bitboard passed = pawns & ~(stoppers | Beside(stoppers)) & ~Below(pawns);
  Add(s, MaterialWeights, Count(pawns));
  Add(s, Isolated, Count(isolated));
  Add(s, Doubled, Count(doubled));
  Add(s, Backward, Count(backward));
  for (Bitboard set = pawns; set;) Add(s, WhitePst(PstPawn, PopSquare(set)));
  for (Bitboard set = connected; set;) Add(s, Connected + 6 - Row(PopSquare(set)));
  for (Bitboard set = passed; set;) Add(s, PassedByRank + 6 - Row(PopSquare(set)));
  return passed;
}

void WhitePassedPawns(Score& s, Bitboard passed, int ownKing, int enemyKing) {
  while (passed) {
    const int sq = PopSquare(passed), rank = 6 - Row(sq), stop = sq - 8;
    if (!(FileAbove[sq] & T.Pos.Occupied)) Add(s, PassedFree + rank);
    Add(s, PassedOwnKing + rank, Distance(ownKing, stop));
    Add(s, PassedEnemyKing + rank, Distance(enemyKing, stop));
  }
}

Bitboard BlackPawnStructure(Score& s) {
  const Bitboard pawns = BlackPawns, enemy = WhitePawns;
  const Bitboard isolated = pawns & ~Beside(Files(pawns));
  const Bitboard doubled = pawns & Above(pawns);
  const Bitboard supportable = pawns & Beside(pawns | Below(pawns));
  const Bitboard backward = pawns & ~supportable & ~isolated & (WhitePawnAttacks() << 8);
  const Bitboard connected = pawns & (Beside(pawns) | BlackPawnAttacks());
  const Bitboard stoppers = Above(enemy);
  const Bitboard passed = pawns & ~(stoppers | Beside(stoppers)) & ~Above(pawns);
  Add(s, MaterialWeights, Count(pawns));
  Add(s, Isolated, Count(isolated));
  Add(s, Doubled, Count(doubled));
  Add(s, Backward, Count(backward));
  for (Bitboard set = pawns; set;) Add(s, BlackPst(PstPawn, PopSquare(set)));
  for (Bitboard set = connected; set;) Add(s, Connected + Row(PopSquare(set)) - 1);
  for (Bitboard set = passed; set;) Add(s, PassedByRank + Row(PopSquare(set)) - 1);
  return passed;
}

void BlackPassedPawns(Score& s, Bitboard passed, int ownKing, int enemyKing) {
  while (passed) {
    const int sq = PopSquare(passed), rank = Row(sq) - 1, stop = sq + 8;
    if (!(FileBelow[sq] & T.Pos.Occupied)) Add(s, PassedFree + rank);
    Add(s, PassedOwnKing + rank, Distance(ownKing, stop));
    Add(s, PassedEnemyKing + rank, Distance(enemyKing, stop));
  }
}

// The terms of the pawns alone, per pawn structure: a search meets the same few again and again,
// so each is computed once into the slot its pawns hash to (the designed evaluation's slot), and
// an entry is taken only when both pawn sets are equal. The entries hold weighted sums: whoever
// changes Weights clears the cache (ClearPawnCache) on every thread that evaluates.
struct PawnEntry {
  Bitboard white, black;
  Score sums[2];       // by side index
  Bitboard passed[2];  // each side's passed pawns
  bool filled;
};
thread_local constinit PawnEntry PawnCache[1 << PawnCacheBits];

const PawnEntry& PawnTerms() {
  PawnEntry& e = PawnCache[PawnSlotIndex()];
  if (e.filled && e.white == WhitePawns && e.black == BlackPawns) return e;
  e = PawnEntry{WhitePawns, BlackPawns, {}, {}, true};
  e.passed[White] = WhitePawnStructure(e.sums[White]);
  e.passed[Black] = BlackPawnStructure(e.sums[Black]);
  return e;
}

// ---- Pieces: material, tables, mobility, outposts, files and the seventh rank ----

// Mobility counts the squares a piece attacks that no enemy pawn covers and no own pawn or king
// stands on.
void WhitePieceTerms(Score& s, Attacks& a, int ownKing, int enemyKing) {
  const Bitboard area = ~(a.pawns[Black] | WhitePawns | SquareMask[ownKing]);
  const bool seventh = Row(enemyKing) == 0 || (BlackPawns & RowMask(1));
  for (Bitboard set = WhiteKnights; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = KnightAttacks[sq];
    Add(s, MaterialWeights + 1);
    Add(s, WhitePst(PstKnight, sq));
    Add(s, KnightMobility + Count(attacks & area));
    if ((SquareMask[sq] & WhiteOutpostRows & a.pawns[White]) && !(Beside(Above(SquareMask[sq])) & BlackPawns))
      Add(s, KnightOutpost);
    a.minors[White] |= attacks;
    TallyKingAttack(a, Black, attacks, 0);
  }
  for (Bitboard set = WhiteBishops; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = BishopAttacksOf(sq);
    Add(s, MaterialWeights + 2);
    Add(s, WhitePst(PstBishop, sq));
    Add(s, BishopMobility + Count(attacks & area));
    if ((SquareMask[sq] & WhiteOutpostRows & a.pawns[White]) && !(Beside(Above(SquareMask[sq])) & BlackPawns))
      Add(s, BishopOutpost);
    a.minors[White] |= attacks;
    TallyKingAttack(a, Black, attacks, 1);
  }
  if (BothSquareColours(WhiteBishops)) Add(s, BishopPairWeight);
  for (Bitboard set = WhiteRooks; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = RookAttacksOf(sq);
    Add(s, MaterialWeights + 3);
    Add(s, WhitePst(PstRook, sq));
    Add(s, RookMobility + Count(attacks & area));
    if (!(FileMask(sq) & WhitePawns)) Add(s, FileMask(sq) & BlackPawns ? RookHalfOpenFile : RookOpenFile);
    if (Row(sq) == 1 && seventh) Add(s, RookOnSeventh);
    a.rooks[White] |= attacks;
    TallyKingAttack(a, Black, attacks, 2);
  }
  for (Bitboard set = WhiteQueens; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = RookAttacksOf(sq) | BishopAttacksOf(sq);
    Add(s, MaterialWeights + 4);
    Add(s, WhitePst(PstQueen, sq));
    Add(s, QueenMobility + Count(attacks & area));
    if (Row(sq) == 1 && seventh) Add(s, QueenOnSeventh);
    a.all[White] |= attacks;
    TallyKingAttack(a, Black, attacks, 3);
  }
  Add(s, WhitePst(PstKing, ownKing));
  a.all[White] |= a.pawns[White] | a.minors[White] | a.rooks[White] | KingAttacks[ownKing];
}

void BlackPieceTerms(Score& s, Attacks& a, int ownKing, int enemyKing) {
  const Bitboard area = ~(a.pawns[White] | BlackPawns | SquareMask[ownKing]);
  const bool seventh = Row(enemyKing) == 7 || (WhitePawns & RowMask(6));
  for (Bitboard set = BlackKnights; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = KnightAttacks[sq];
    Add(s, MaterialWeights + 1);
    Add(s, BlackPst(PstKnight, sq));
    Add(s, KnightMobility + Count(attacks & area));
    if ((SquareMask[sq] & BlackOutpostRows & a.pawns[Black]) && !(Beside(Below(SquareMask[sq])) & WhitePawns))
      Add(s, KnightOutpost);
    a.minors[Black] |= attacks;
    TallyKingAttack(a, White, attacks, 0);
  }
  for (Bitboard set = BlackBishops; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = BishopAttacksOf(sq);
    Add(s, MaterialWeights + 2);
    Add(s, BlackPst(PstBishop, sq));
    Add(s, BishopMobility + Count(attacks & area));
    if ((SquareMask[sq] & BlackOutpostRows & a.pawns[Black]) && !(Beside(Below(SquareMask[sq])) & WhitePawns))
      Add(s, BishopOutpost);
    a.minors[Black] |= attacks;
    TallyKingAttack(a, White, attacks, 1);
  }
  if (BothSquareColours(BlackBishops)) Add(s, BishopPairWeight);
  for (Bitboard set = BlackRooks; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = RookAttacksOf(sq);
    Add(s, MaterialWeights + 3);
    Add(s, BlackPst(PstRook, sq));
    Add(s, RookMobility + Count(attacks & area));
    if (!(FileMask(sq) & BlackPawns)) Add(s, FileMask(sq) & WhitePawns ? RookHalfOpenFile : RookOpenFile);
    if (Row(sq) == 6 && seventh) Add(s, RookOnSeventh);
    a.rooks[Black] |= attacks;
    TallyKingAttack(a, White, attacks, 2);
  }
  for (Bitboard set = BlackQueens; set;) {
    const int sq = PopSquare(set);
    const Bitboard attacks = RookAttacksOf(sq) | BishopAttacksOf(sq);
    Add(s, MaterialWeights + 4);
    Add(s, BlackPst(PstQueen, sq));
    Add(s, QueenMobility + Count(attacks & area));
    if (Row(sq) == 6 && seventh) Add(s, QueenOnSeventh);
    a.all[Black] |= attacks;
    TallyKingAttack(a, White, attacks, 3);
  }
  Add(s, BlackPst(PstKing, ownKing));
  a.all[Black] |= a.pawns[Black] | a.minors[Black] | a.rooks[Black] | KingAttacks[ownKing];
}

// ---- The king: its pawn shelter on its file and the two beside, and the attacks on its zone ----

// The danger grows with the square of the attacks, once two enemy pieces take part.
void KingDangerTerms(Score& s, const Attacks& a, int side) {
  if (a.kingAttackers[side] < 2) return;
  const int units = std::min(a.kingUnits[side], MostKingUnits);
  s.mg -= Weights[KingDanger].mg * units * units / 256;
  s.eg -= Weights[KingDanger].eg * units / 16;
}

void WhiteKingTerms(Score& s, int king) {
  const int centre = std::clamp(FileOf(king), 1, 6);
  const Bitboard ahead = Row(king) ? ~0ull << (8 * (8 - Row(king))) : 0;
  for (int file = centre - 1; file <= centre + 1; file++) {
    const Bitboard fileMask = FileA >> file, own = WhitePawns & fileMask & ahead;
    const int distance = own ? Row(king) - Row(LowSquare(own)) : 0;
    Add(s, KingShelter + (distance == 1 ? 0 : distance == 2 ? 1 : 2));
    if (!((WhitePawns | BlackPawns) & fileMask)) Add(s, KingOpenFile);
  }
}

void BlackKingTerms(Score& s, int king) {
  const int centre = std::clamp(FileOf(king), 1, 6);
  const Bitboard ahead = Row(king) < 7 ? (1ull << (8 * (7 - Row(king)))) - 1 : 0;
  for (int file = centre - 1; file <= centre + 1; file++) {
    const Bitboard fileMask = FileA >> file, own = BlackPawns & fileMask & ahead;
    const int distance = own ? std::countl_zero(own) / 8 - Row(king) : 0;
    Add(s, KingShelter + (distance == 1 ? 0 : distance == 2 ? 1 : 2));
    if (!((WhitePawns | BlackPawns) & fileMask)) Add(s, KingOpenFile);
  }
}

// ---- Threats: pieces attacked by lesser ones, and pieces attacked and not defended ----

void WhiteThreats(Score& s, const Attacks& a, int enemyKing) {
  Add(s, ThreatByPawn + 0, Count(a.pawns[White] & BlackKnights));
  Add(s, ThreatByPawn + 1, Count(a.pawns[White] & BlackBishops));
  Add(s, ThreatByPawn + 2, Count(a.pawns[White] & BlackRooks));
  Add(s, ThreatByPawn + 3, Count(a.pawns[White] & BlackQueens));
  Add(s, ThreatByMinor + 0, Count(a.minors[White] & BlackRooks));
  Add(s, ThreatByMinor + 1, Count(a.minors[White] & BlackQueens));
  Add(s, ThreatByRook, Count(a.rooks[White] & BlackQueens));
  Add(s, Hanging, Count(BlackPieces & ~SquareMask[enemyKing] & a.all[White] & ~a.all[Black]));
}

void BlackThreats(Score& s, const Attacks& a, int enemyKing) {
  Add(s, ThreatByPawn + 0, Count(a.pawns[Black] & WhiteKnights));
  Add(s, ThreatByPawn + 1, Count(a.pawns[Black] & WhiteBishops));
  Add(s, ThreatByPawn + 2, Count(a.pawns[Black] & WhiteRooks));
  Add(s, ThreatByPawn + 3, Count(a.pawns[Black] & WhiteQueens));
  Add(s, ThreatByMinor + 0, Count(a.minors[Black] & WhiteRooks));
  Add(s, ThreatByMinor + 1, Count(a.minors[Black] & WhiteQueens));
  Add(s, ThreatByRook, Count(a.rooks[Black] & WhiteQueens));
  Add(s, Hanging, Count(WhitePieces & ~SquareMask[enemyKing] & a.all[Black] & ~a.all[White]));
}

// ---- Endings of few pieces ----

// King and pawn against king, the pawn White's (on pawn, kings on strong and weak): a win when
// the defending king is outside the pawn's square or the attacking king stands on a key square
// (two ranks in front of the pawn on its file or the two beside, and one rank in front too from
// the fifth rank on), a draw when the defending king holds the corner in front of a rook pawn;
// unknown (the sum, `score`, alone) otherwise and whenever the pawn falls at once.
int WhitePawnEnding(int score, int pawn, int strong, int weak) {
  const bool weakToMove = T.SideToMove == Black;
  if (weakToMove && Distance(weak, pawn) == 1 && Distance(strong, pawn) > 1) return score;
  const int queening = FileOf(pawn), rows = Row(pawn) - (Row(pawn) == 6);
  const int win = score + KnownWin + 20 * (6 - Row(pawn));
  if (Distance(weak, queening) - weakToMove > rows && !(FileAbove[pawn] & SquareMask[strong])) return win;
  if (FileOf(pawn) == 0 || FileOf(pawn) == 7) return Distance(weak, queening) <= 1 && Row(weak) < Row(pawn) ? 0 : score;
  const int keyRow = Row(pawn) - 2, keyFile = FileOf(strong) - FileOf(pawn);
  const bool onKeyRow = Row(strong) == keyRow || (Row(pawn) <= 3 && Row(strong) == keyRow + 1);
  if (Row(pawn) >= 2 && onKeyRow && std::abs(keyFile) <= 1) return win;
  return score;
}

int BlackPawnEnding(int score, int pawn, int strong, int weak) {
  const bool weakToMove = T.SideToMove == White;
  if (weakToMove && Distance(weak, pawn) == 1 && Distance(strong, pawn) > 1) return score;
  const int queening = 56 + FileOf(pawn), rows = 7 - Row(pawn) - (Row(pawn) == 1);
  const int win = score - KnownWin - 20 * (Row(pawn) - 1);
  if (Distance(weak, queening) - weakToMove > rows && !(FileBelow[pawn] & SquareMask[strong])) return win;
  if (FileOf(pawn) == 0 || FileOf(pawn) == 7) return Distance(weak, queening) <= 1 && Row(weak) > Row(pawn) ? 0 : score;
  const int keyRow = Row(pawn) + 2, keyFile = FileOf(strong) - FileOf(pawn);
  const bool onKeyRow = Row(strong) == keyRow || (Row(pawn) >= 4 && Row(strong) == keyRow - 1);
  if (Row(pawn) <= 5 && onKeyRow && std::abs(keyFile) <= 1) return win;
  return score;
}

// Bishop and knight against the bare king (weak): the attacking side wins by driving it to a
// corner of the bishop's colour, its own king close. The bonus, added to the sum, is down to 50
// for a king in the far corner.
int MatingBonus(int weak, int strong, Bitboard bishop) {
  const bool dark = bishop & DarkSquares;
  const int corner = std::min(Distance(weak, dark ? SqA1 : SqA8), Distance(weak, dark ? SqH8 : SqH1));
  return KnownWin - 40 * corner - 10 * Distance(weak, strong);
}

// The rules of the endings, on White's score: pawnless endings where the side ahead is up less
// than a rook, or holds two knights alone, are drawish; bishops of opposite colours halve the
// score; bishop and knight against the king, and king and pawn against king, as above.
int KnownEndings(int score, int whiteKing, int blackKing) {
  const Bitboard pawns = WhitePawns | BlackPawns;
  const int white = 3 * Count(WhiteKnights | WhiteBishops) + 5 * Count(WhiteRooks) + 9 * Count(WhiteQueens);
  const int black = 3 * Count(BlackKnights | BlackBishops) + 5 * Count(BlackRooks) + 9 * Count(BlackQueens);
  if (!pawns) {
    if (!black && white == 6 && Count(WhiteKnights) == 1 && WhiteBishops)
      return score + MatingBonus(blackKing, whiteKing, WhiteBishops);
    if (!white && black == 6 && Count(BlackKnights) == 1 && BlackBishops)
      return score - MatingBonus(whiteKing, blackKing, BlackBishops);
    if ((!black && white == 6 && Count(WhiteKnights) == 2) || (!white && black == 6 && Count(BlackKnights) == 2))
      return score / 16;
    if (std::abs(white - black) < 4) return score / 4;
    return score;
  }
  if (!white && !black && Count(pawns) == 1)
    return WhitePawns ? WhitePawnEnding(score, LowSquare(WhitePawns), whiteKing, blackKing)
                      : BlackPawnEnding(score, LowSquare(BlackPawns), blackKing, whiteKing);
  if (white == 3 && black == 3 && Count(WhiteBishops) == 1 && Count(BlackBishops) == 1 &&
      !(WhiteBishops & DarkSquares) != !(BlackBishops & DarkSquares))
    return score / 2;
  return score;
}

// The scores of the positions evaluated lately, per thread: a search evaluates the same node again
// in each of its re-searches and iterations. An entry is the position's key (HashKey, with the side
// to move folded in), whose low 16 bits, nearly all repeated by the slot's number, hold the score
// instead; 0 is empty.
constexpr int ScoreCacheBits = 15;
constexpr uint64_t ScoreBits = 0xFFFF;
constexpr uint64_t BlackToMoveKey = 0x9D39247E33776D41ull;
thread_local constinit uint64_t ScoreCache[1 << ScoreCacheBits];

// The score itself, computed afresh.
int Evaluated() {
  const int whiteKing = RealKingSquare(WhiteKingSq), blackKing = RealKingSquare(BlackKingSq);
  Attacks a{};
  a.pawns[White] = WhitePawnAttacks();
  a.pawns[Black] = BlackPawnAttacks();
  a.kingZone[White] = KingAttacks[whiteKing] | SquareMask[whiteKing];
  a.kingZone[Black] = KingAttacks[blackKing] | SquareMask[blackKing];
  const PawnEntry& pawns = PawnTerms();
  Score white = pawns.sums[White], black = pawns.sums[Black];
  WhitePassedPawns(white, pawns.passed[White], whiteKing, blackKing);
  BlackPassedPawns(black, pawns.passed[Black], blackKing, whiteKing);
  WhitePieceTerms(white, a, whiteKing, blackKing);
  BlackPieceTerms(black, a, blackKing, whiteKing);
  WhiteKingTerms(white, whiteKing);
  BlackKingTerms(black, blackKing);
  KingDangerTerms(white, a, White);
  KingDangerTerms(black, a, Black);
  WhiteThreats(white, a, blackKing);
  BlackThreats(black, a, whiteKing);
  Add(T.SideToMove == White ? white : black, Tempo);
  const int phase = std::min(PhaseFull, Count(WhiteKnights | WhiteBishops | BlackKnights | BlackBishops) +
                                            2 * Count(WhiteRooks | BlackRooks) + 4 * Count(WhiteQueens | BlackQueens));
  const int mg = white.mg - black.mg, eg = white.eg - black.eg;
  const int score = KnownEndings((mg * phase + eg * (PhaseFull - phase)) / PhaseFull, whiteKing, blackKing);
  const int bounded = std::clamp(score, -EvalLimit, EvalLimit);
  return T.SideToMove == White ? bounded : -bounded;
}

}  // namespace

void ClearExtendedPawnCache() {
  std::fill(std::begin(PawnCache), std::end(PawnCache), PawnEntry{});
  std::fill(std::begin(ScoreCache), std::end(ScoreCache), 0);
}

int EvaluateExtended() {
  const uint64_t key = T.Pos.HashKey ^ (T.SideToMove == Black ? BlackToMoveKey : 0);
  uint64_t& slot = ScoreCache[key & ((1 << ScoreCacheBits) - 1)];
  if (slot && ((slot ^ key) & ~ScoreBits) == 0) return int16_t(slot & ScoreBits);
  const int score = Evaluated();
  slot = (key & ~ScoreBits) | uint16_t(score);
  return score;
}
