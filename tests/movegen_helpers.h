// Helpers of the move-generation, check-detection and perft tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "control/control.h"
#include "movegen/movegen.h"

inline int SquareOf(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

inline std::string MoveText(Move move) {
  char text[8];
  MoveToText(text, move);
  return text;
}

// Sets up a FEN and plays game moves (coordinate texts) on it.
inline void PlayFrom(const char* fen, const std::vector<const char*>& moves = {}) {
  ASSERT_TRUE(SetBoard(fen, false)) << fen;
  for (const char* text : moves) {
    ASSERT_TRUE(PlayGameMove(TextToMove(text))) << text;
  }
}

// Whether `reply` is legal after `moves` from `fen`, judged by the library in this process.
inline bool LegalReply(const char* fen, const std::vector<std::string>& moves, const std::string& reply) {
  static bool tablesReady = (InitTables(), true);
  (void)tablesReady;
  if (!SetBoard(fen, false)) return false;
  for (const std::string& move : moves)
    if (!PlayGameMove(TextToMove(move.c_str()))) return false;
  return TextToMove(reply.c_str()) != 0;
}

// Makes a move the way the search does: the node's generation first (which resolves a castling
// transit), then the snapshot, the move and the next ply record. Leaves a castling king on its
// pseudo-square, unlike a game move.
inline void MakeSearchMove(Move move) {
  const MoveEntry* first = T.CurPly->moves;
  const MoveEntry* end = MoveGenerators[T.SideToMove](T.CurPly->moves);
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(std::any_of(first, end, [move](const MoveEntry& e) { return e.move == move; }))
      << MoveText(move) << " is generated";
  SaveSnapshot(T.CurPly);
  MakeMove(move);
  ++T.CurPly;
}

class MovegenFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override { T.CurPly = &T.PlyStack[1]; }
};
