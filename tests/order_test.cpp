// Move ordering: selection and the marking of the hash move and killers, on lists long enough for
// the four-entries-at-a-time scans and short enough for the plain ones, against one entry at a time.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "search/order.h"

namespace {

// Lists of every length up to 40 with few distinct keys, so that ties are common, and keys from
// both ends of the range.
std::vector<std::vector<MoveEntry>> SampleLists() {
  std::mt19937 random(7);
  std::vector<std::vector<MoveEntry>> lists;
  for (int length = 1; length <= 40; length++)
    for (int keys : {2, 5, 60000}) {
      std::vector<MoveEntry> list;
      for (int i = 0; i < length; i++)
        list.push_back(MoveEntry{int16_t(int(random() % keys) - keys / 2), Move(1000 + i)});
      lists.push_back(list);
    }
  return lists;
}

TEST(MoveOrder, SelectionOrdersLikeOneEntryAtATime) {
  for (std::vector<MoveEntry> list : SampleLists()) {
    std::vector<MoveEntry> expected = list;
    for (size_t cur = 0; cur < expected.size(); cur++) {
      size_t best = cur;
      for (size_t e = cur + 1; e < expected.size(); e++)
        if (expected[e].key > expected[best].key) best = e;
      std::swap(expected[cur], expected[best]);
    }
    for (MoveEntry* cur = list.data(); cur < list.data() + list.size(); cur++)
      SelectBest(cur, list.data() + list.size());
    for (size_t i = 0; i < list.size(); i++) {
      ASSERT_EQ(list[i].move, expected[i].move) << "entry " << i << " of " << list.size();
      ASSERT_EQ(list[i].key, expected[i].key);
    }
  }
}

// The hash move, then killer1, then killer2 take their keys wherever they stand in the list, in
// the same group of four or apart, and a killer that is also the hash move keeps the hash key.
TEST(MoveOrder, HashMoveAndKillersAreMarkedWhereverTheyStand) {
  PlyRecord* ply = &T.PlyStack[2];
  for (int length = 1; length <= 40; length++)
    for (int at = 0; at < length; at++)
      for (int spread : {1, 5}) {
        for (int i = 0; i < length; i++) ply->moves[i] = MoveEntry{int16_t(-20000 - i), Move(1000 + i)};
        ply->end = ply->moves + length;
        const Move hash = Move(1000 + at), killer1 = Move(1000 + (at + spread) % length);
        ply->killer1 = killer1;
        ply->killer2 = Move(1000 + (at + 2 * spread) % length);
        MarkSpecialMoves(ply, hash);
        for (int i = 0; i < length; i++) {
          const Move m = ply->moves[i].move;
          const int16_t expected = m == hash           ? HashMoveKey
                                   : m == killer1      ? Killer1Key
                                   : m == ply->killer2 ? Killer2Key
                                                       : int16_t(-20000 - i);
          ASSERT_EQ(ply->moves[i].key, expected) << "length " << length << ", hash at " << at << ", entry " << i;
        }
      }
}

}  // namespace
