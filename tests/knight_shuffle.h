// Repetitions for the draw tests: from the starting position both sides move a knight out and
// back, g1f3 g8f6 f3g1 f6g8, over and over. After 4k plies the starting position is back.
#pragma once

#include "board/board.h"

// Move i of the cycle (i counted from 0).
inline Move ShuffleMove(int i) {
  constexpr Move cycle[4] = {MakeMoveWord(62, 45, Quiet), MakeMoveWord(6, 21, Quiet), MakeMoveWord(45, 62, Quiet),
                             MakeMoveWord(21, 6, Quiet)};
  return cycle[i % 4];
}

// Plays plies first .. first + count - 1 of the cycle as game moves, never taken back.
inline void PlayShuffle(int first, int count) {
  for (int i = first; i < first + count; i++) MakeMove(ShuffleMove(i));
}
