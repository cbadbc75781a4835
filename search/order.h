// Move ordering shared by the alpha-beta, quiescence and root searches: the hash move first,
// then the ply's two killers, then the generator's keys (or, at the root, the previous
// iteration's scores), highest key first.
#pragma once

#include <utility>

#include "search/search.h"

inline constexpr int16_t HashMoveKey = 30000;
inline constexpr int16_t Killer1Key = 21002;
inline constexpr int16_t Killer2Key = 21001;

// Lifts the hash move and the ply's killers above every generated key.
inline void MarkSpecialMoves(PlyRecord* ply, Move hashMove) {
  for (MoveEntry* e = ply->moves; e < ply->end; e++) {
    if (e->move == hashMove)
      e->key = HashMoveKey;
    else if (e->move == ply->killer1)
      e->key = Killer1Key;
    else if (e->move == ply->killer2)
      e->key = Killer2Key;
  }
}

// Swaps the highest-keyed entry of [cur, end) into cur; on equal keys the earlier one wins.
inline void SelectBest(MoveEntry* cur, MoveEntry* end) {
  MoveEntry* best = cur;
  for (MoveEntry* e = cur + 1; e < end; e++)
    if (e->key > best->key) best = e;
  std::swap(*cur, *best);
}
