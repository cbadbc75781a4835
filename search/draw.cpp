// The draw test on the game history: dead material, the fifty-move rule and repetitions.
#include <algorithm>

#include "eval/eval.h"
#include "search/search.h"

namespace {

// The nearest earlier position that can equal the current one lies four plies back.
constexpr int NearestRepeat = 4;
// Shorter runs of reversible moves are not tested for repetition.
constexpr int MinRepeatCount = 6;
// More reversible moves than this end the game as a draw.
constexpr int FiftyMoveLimit = 100;

}  // namespace

// Draw by material, by the fifty-move rule, or by `count` earlier occurrences of the position
// within the current run of reversible moves, as far back as the history reaches: a run that
// began before the set-up is scanned from the first record on. The side to move is not in the
// key, so only positions an even number of plies back can be the same.
bool IsDraw(int count) {
  if (TooLittleMaterial()) return true;
  int reversible = T.HistoryPtr->IrreversibleCount;
  if (reversible < MinRepeatCount) return false;
  if (reversible > FiftyMoveLimit) return true;
  int reach = std::min(reversible, int(T.HistoryPtr - T.GameHistory));
  int found = 0;
  for (int k = NearestRepeat; k <= reach; k += 2)
    if (T.HistoryPtr[-k].key == T.HistoryPtr->key && ++found == count) return true;
  return false;
}

// Makes and takes back the move on the current record, so the history gets exactly the record
// MakeMove would write; only quiet moves can lead back to an earlier position.
bool RepeatsAfter(Move move, int count) {
  if (move == 0 || TypeOf(move) != Quiet) return false;
  SaveSnapshot(T.CurPly);
  MakeMove(move);
  bool drawn = IsDraw(count);
  UnmakeMove(move);
  return drawn;
}
