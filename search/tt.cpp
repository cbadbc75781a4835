// Transposition table, principal variation and the draw test.
#include "search/search.h"

HashEntry TransTable[2][1 << TTBucketBits][2];

void ClearTT() {}
bool ProbeTT(int, int&, int&, int&, Move& hashMove) {
  hashMove = 0;
  return false;
}
void StoreTT(int, Bound, int, Move) {}
void PvText(char* buffer, int) { buffer[0] = 0; }
bool IsDraw(int) { return false; }
bool RepeatsAfter(Move, int) { return false; }
