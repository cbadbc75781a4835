// The extended evaluation, the opt-in one beside the designed Evaluate: each term has a
// middlegame and an endgame value, blended by the phase (the knights, bishops, rooks and queens
// left); material and piece-square tables of its own, mobility, king safety, threats, passed
// pawns with their path and the kings' distances, outposts, rooks and queens on the seventh, and
// the known draws and wins of few pieces.
//
// Its weights are one table of (middlegame, endgame) pairs, Weights, in groups (WeightGroups);
// tools/tune fits them to the results of Tovrel's own games and writes eval/weights.cpp. The
// search never changes them; the tuner does, between evaluations, on its own threads.
#pragma once

#include <atomic>
#include <cstdint>

struct Weight {
  int16_t mg, eg;
};

// The first weight of each group in Weights. A piece-square table has 32 entries, the files a to
// d of each row from the eighth rank down, White's view; files e to h read their mirror on a to d.
enum WeightIndex : int {
  MaterialWeights = 0,                   // pawn, knight, bishop, rook, queen
  PstWeights = MaterialWeights + 5,      // six tables of 32, in PstKind order
  KnightMobility = PstWeights + 6 * 32,  // by the squares reached, 0..8
  BishopMobility = KnightMobility + 9,   // 0..13
  RookMobility = BishopMobility + 14,    // 0..14
  QueenMobility = RookMobility + 15,     // 0..27
  KingAttackUnits = QueenMobility + 28,  // per attacker: knight, bishop, rook, queen
  KingDanger = KingAttackUnits + 4,      // the penalty's scale, see KingSafety
  KingShelter = KingDanger + 1,          // per file around the king: pawn one ahead, two ahead, none
  KingOpenFile = KingShelter + 3,        // a file around the king without own pawn and without enemy pawn
  ThreatByPawn = KingOpenFile + 1,       // a knight, bishop, rook, queen attacked by a pawn
  ThreatByMinor = ThreatByPawn + 4,      // a rook or queen attacked by a knight or bishop
  ThreatByRook = ThreatByMinor + 2,      // a queen attacked by a rook
  Hanging = ThreatByRook + 1,            // a piece attacked and not defended
  PassedByRank = Hanging + 1,            // by the pawn's rank from its side, 2..7 (entries 0..5)
  PassedFree = PassedByRank + 6,         // the path to the eighth free, by rank 2..7
  PassedOwnKing = PassedFree + 6,        // per square of own king's distance to the stop square, by rank
  PassedEnemyKing = PassedOwnKing + 6,   // per square of enemy king's distance, by rank
  Isolated = PassedEnemyKing + 6,
  Doubled = Isolated + 1,
  Backward = Doubled + 1,
  Connected = Backward + 1,  // a pawn beside or behind-diagonal to an own pawn, by rank 2..7
  BishopPairWeight = Connected + 6,
  RookOpenFile = BishopPairWeight + 1,   // no pawn on the file
  RookHalfOpenFile = RookOpenFile + 1,   // only enemy pawns on the file
  RookOnSeventh = RookHalfOpenFile + 1,  // with the enemy king on the eighth or enemy pawns on the seventh
  QueenOnSeventh = RookOnSeventh + 1,
  KnightOutpost = QueenOnSeventh + 1,  // defended by a pawn, no enemy pawn can ever attack it
  BishopOutpost = KnightOutpost + 1,
  Tempo = BishopOutpost + 1,  // the side to move's
  WeightCount = Tempo + 1,
};

struct WeightGroup {
  const char* name;
  int first, count;
};
inline constexpr WeightGroup WeightGroups[] = {
    {"Material", MaterialWeights, 5},
    {"Pst", PstWeights, 6 * 32},
    {"KnightMobility", KnightMobility, 9},
    {"BishopMobility", BishopMobility, 14},
    {"RookMobility", RookMobility, 15},
    {"QueenMobility", QueenMobility, 28},
    {"KingAttackUnits", KingAttackUnits, 4},
    {"KingDanger", KingDanger, 1},
    {"KingShelter", KingShelter, 3},
    {"KingOpenFile", KingOpenFile, 1},
    {"ThreatByPawn", ThreatByPawn, 4},
    {"ThreatByMinor", ThreatByMinor, 2},
    {"ThreatByRook", ThreatByRook, 1},
    {"Hanging", Hanging, 1},
    {"PassedByRank", PassedByRank, 6},
    {"PassedFree", PassedFree, 6},
    {"PassedOwnKing", PassedOwnKing, 6},
    {"PassedEnemyKing", PassedEnemyKing, 6},
    {"Isolated", Isolated, 1},
    {"Doubled", Doubled, 1},
    {"Backward", Backward, 1},
    {"Connected", Connected, 6},
    {"BishopPair", BishopPairWeight, 1},
    {"RookOpenFile", RookOpenFile, 1},
    {"RookHalfOpenFile", RookHalfOpenFile, 1},
    {"RookOnSeventh", RookOnSeventh, 1},
    {"QueenOnSeventh", QueenOnSeventh, 1},
    {"KnightOutpost", KnightOutpost, 1},
    {"BishopOutpost", BishopOutpost, 1},
    {"Tempo", Tempo, 1},
};
// The groups cover the table in order, without gaps.
static_assert([] {
  int next = 0;
  for (const WeightGroup& g : WeightGroups) {
    if (g.first != next) return false;
    next += g.count;
  }
  return next == WeightCount;
}());

// The weights (eval/weights.cpp).
extern Weight Weights[WeightCount];

// Chooses the extended evaluation for every thread's Evaluate; changes only while no search runs.
extern std::atomic<bool> ExtendedEvaluationOn;

// The extended evaluation of the position for the side to move, within EvalLimit.
int EvaluateExtended();
// Its caches of pawn terms and of scores forgotten (ClearPawnCache does both evaluations'; after a
// change of Weights every evaluating thread must clear them).
void ClearExtendedPawnCache();
